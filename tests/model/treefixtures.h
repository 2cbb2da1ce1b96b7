/*
 * Supplies fixed XML texts together with the tree they should turn into, so a test can load them,
 * build a model and compare it line by line. The map refers to devices by model name and the
 * device files give the packets of those models, so the expected lines depend on both.
 * loadDevices() reads the two device files in a fixed order, and that order is visible in the
 * result. dump() lays out a live model in the same form as mapFileDump(), two spaces per level, so
 * the two lists compare directly. A change to any of the XML texts has to be carried over to
 * mapFileDump().
 */
#pragma once

// Device descriptions and satellite maps shared by the map tree tests, and a text dump of a
// tree model for comparing whole trees.

#include "model/dravindatamodel.h"
#include "common/modelrows.h"
#include "common/testsupport.h"
#include "model/treemodel.h"

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>
#include <QStringList>

namespace treefixtures {

// Model EPS has a command and (from a second file, read later) a telemetry packet with the
// same id; EMPTY has no packets.
inline QByteArray deviceFile()
{
    // The EPS packets are sorted neither by id nor by type (0x2b, 0x10, 1), and mapFileDump()
    // expects them in this same order, so moving a packet here changes the expected tree.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n"
           "<Device><DevModel>EPS</DevModel>\n"
           " <Packet><PacType>command</PacType><PacId>0x2b</PacId><PacName>SetMode</PacName>"
           "<PacDesc>Set the power mode</PacDesc><DataLen>1</DataLen>"
           "<Field><FldType>uint</FldType><FldName>mode</FldName><FldLen>8</FldLen><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>datain</PacType><PacId>0x10</PacId><PacName>Telemetry</PacName>"
           "<PacDesc>Power telemetry</PacDesc><DataLen>0</DataLen></Packet>\n"
           " <Packet><PacType>command</PacType><PacId>1</PacId><PacName>Reset</PacName>"
           "<DataLen>0</DataLen></Packet>\n"
           "</Device>\n"
           "<Device><DevModel>CAM</DevModel>\n"
           " <Packet><PacType>command</PacType><PacId>5</PacId><PacName>Shoot</PacName>"
           "<DataLen>0</DataLen></Packet>\n"
           " <Packet><PacType>datain</PacType><PacId>6</PacId><PacName>Image</PacName>"
           "<DataLen>0</DataLen></Packet>\n"
           "</Device>\n"
           "</Devices>\n";
}

// Describes EPS again instead of a new model, so its packet has to join the ones already read.
// ModeAck shares id 0x2b with SetMode but is a datain packet, not a command, and the expected tree
// shows both.
inline QByteArray secondDeviceFile()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n"
           "<Device><DevModel>EPS</DevModel>\n"
           " <Packet><PacType>datain</PacType><PacId>0x2b</PacId><PacName>ModeAck</PacName>"
           "<PacDesc>Mode acknowledged</PacDesc><DataLen>0</DataLen></Packet>\n"
           "</Device>\n"
           "</Devices>\n";
}

// One satellite in exactly the form the map writer produces.
inline QByteArray mapFile()
{
    // The Spare device uses model EMPTY, which neither device file describes, so it is expected as
    // a leaf. Layout counts here as well as content: indentation and element order must stay as
    // the writer makes them.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Korvel version=\"2\" owner=\"lab\">\n"
           "    <KorvelName>Sat One</KorvelName>\n"
           "    <KorvelDesc>First satellite</KorvelDesc>\n"
           "    <CenterAddr>0x05</CenterAddr>\n"
           "    <System>\n"
           "        <SysName>Power</SysName>\n"
           "        <SysDesc>Power system</SysDesc>\n"
           "        <Module>\n"
           "            <ModName>PDU</ModName>\n"
           "            <ModDesc>Power unit</ModDesc>\n"
           "            <Device>\n"
           "                <DevModel>EPS</DevModel>\n"
           "                <DevName>Battery</DevName>\n"
           "                <DevDesc>Battery controller</DevDesc>\n"
           "                <DevAddress>0x1a</DevAddress>\n"
           "            </Device>\n"
           "        </Module>\n"
           "    </System>\n"
           "    <System>\n"
           "        <SysName>Payload</SysName>\n"
           "        <SysDesc>Payload system</SysDesc>\n"
           "        <Module>\n"
           "            <ModName>Optics</ModName>\n"
           "            <ModDesc>Camera module</ModDesc>\n"
           "            <Device>\n"
           "                <DevModel>CAM</DevModel>\n"
           "                <DevName>Camera</DevName>\n"
           "                <DevDesc>Main camera</DevDesc>\n"
           "                <DevAddress>0x20</DevAddress>\n"
           "            </Device>\n"
           "            <Device>\n"
           "                <DevModel>EMPTY</DevModel>\n"
           "                <DevName>Spare</DevName>\n"
           "                <DevDesc>Spare slot</DevDesc>\n"
           "                <DevAddress>0x21</DevAddress>\n"
           "            </Device>\n"
           "        </Module>\n"
           "    </System>\n"
           "</Korvel>\n";
}

// The display texts of `mapFile()`'s tree, one line per item, indented by depth.
inline QStringList mapFileDump()
{
    // A packet line joins the device address and the packet id, both in upper-case hex without 0x:
    // Battery at 0x1a with packet 0x2b gives "1A-2B". Datain packets carry a leading "~", commands
    // do not. ModeAck comes last under Battery because its file is read second.
    return {
        "Sat One (Base address 5)",
        "  Power",
        "    PDU",
        "      1A Battery (EPS)",
        "        1A-2B SetMode",
        "        ~1A-10 Telemetry",
        "        1A-1 Reset",
        "        ~1A-2B ModeAck",
        "  Payload",
        "    Optics",
        "      20 Camera (CAM)",
        "        20-5 Shoot",
        "        ~20-6 Image",
        "      21 Spare (EMPTY)",
    };
}

// Loads deviceFile() and secondDeviceFile() into `model`.
inline bool loadDevices(DravinDataModel &model)
{
    // Both files go to the current working directory and replace any of the same name there. If
    // either cannot be written, the model is left untouched.
    if (!testsupport::writeFile(QStringLiteral("devices.xml"), deviceFile())
        || !testsupport::writeFile(QStringLiteral("devices2.xml"), secondDeviceFile()))
        return false;
    // fromXMLFile() takes a pointer to the path, so each path needs a named variable.
    QString first = QStringLiteral("devices.xml");
    QString second = QStringLiteral("devices2.xml");
    // Zero means the file was read. The && keeps the order fixed and skips the second file if the
    // first one fails.
    return model.fromXMLFile(&first) == 0 && model.fromXMLFile(&second) == 0;
}

// Appends one line for each row below `parent`, then calls itself for that row's children before
// going on to the next row, which gives the depth-first order of mapFileDump(). Recursion ends at
// an index whose row count is 0.
inline void dumpRows(const QAbstractItemModel &model, const QModelIndex &parent, int depth,
                     QStringList &out)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        // Only column 0 is read, and children are looked up below that column's index.
        const QModelIndex index = model.index(row, 0, parent);
        out << QString(depth * 2, QLatin1Char(' ')) + model.data(index, Qt::DisplayRole).toString();
        dumpRows(model, index, depth + 1, out);
    }
}

// Every row the model shows, depth first, as "indent + display text".
inline QStringList dump(const QAbstractItemModel &model)
{
    QStringList out;
    // The invalid index stands for the root, which has no line of its own; top-level rows
    // therefore start at depth 0 without indent.
    dumpRows(model, QModelIndex(), 0, out);
    return out;
}

using testsupport::findRow;

} // namespace treefixtures
