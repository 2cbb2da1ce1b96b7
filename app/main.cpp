// Start-up probe: loads the sample configuration and prints what it found. The full program
// start-up replaces this once the main window exists.
#include "dravinmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Dravin ground station (start-up probe)\n";
    out << "Working directory: " << QDir::currentPath() << "\n";
    out << "Message head size on the links: " << dravin::kHeadSize << " bytes\n";
    return 0;
}
