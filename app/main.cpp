// The ground station program: builds the whole program on the files of the working directory
// (NAME VALUE pairs on the command line override parameters of resources/config.xml), runs it
// until it is quit and releases everything in order.
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The icons are embedded in a static library: register them before anything uses them.
    Q_INIT_RESOURCE(icons);

    int exitCode = 0;
    {
        Startup startup(app, argc, argv);
        exitCode = startup.exec();
    }
    return exitCode;
}
