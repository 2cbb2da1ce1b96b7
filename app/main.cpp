// The ground station program: builds the whole program on the files of the working directory
// (NAME VALUE pairs on the command line override parameters of resources/config.xml), runs it
// until it is quit and releases everything in order.
#include "app/startup.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // A file that reaches the file-size limit (RLIMIT_FSIZE) takes no more: the write fails as
    // on a full disk, and the logs cut back what did not fit, instead of the signal ending the
    // program in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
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
