// Start-up probe: loads the configuration (with NAME VALUE overrides from the command line)
// and the device descriptions of the working directory and prints what it found. The full
// program start-up replaces this once the main window exists.
#include "dravinconfigdata.h"
#include "dravindatamodel.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Dravin ground station (start-up probe)\n";
    out << "Working directory: " << QDir::currentPath() << "\n";
    out.flush();

    DravinConfigData config(QStringLiteral("resources/config.xml"));
    config.appendFromArgs(argc, argv);
    out << "Link interface: " << config.getParameter(QStringLiteral("Interface")) << "\n";
    out << "History depth: " << config.getParameter(QStringLiteral("HistoryDepth")) << "\n";
    out << "Satellite maps: " << config.getKorvelMapList().join(QStringLiteral(", ")) << "\n";
    out.flush();

    DravinDataModel devices;
    devices.loadDevXMLs();
    out << "Device packets loaded: " << devices.packets.size() << "\n";
    QString currentModel;
    for (DravinPacketRecord *p : qAsConst(devices.packets)) {
        if (p->DevModel != currentModel) {
            currentModel = p->DevModel;
            out << "  " << currentModel << "\n";
        }
        out << QStringLiteral("    0x%1 %2 %3\n")
                   .arg(p->PacId, 4, 16, QLatin1Char('0'))
                   .arg(p->PacType == DravinPacketRecord::PacketType(0) ? QStringLiteral("command  ")
                                                                        : QStringLiteral("telemetry"))
                   .arg(p->PacName);
    }
    return 0;
}
