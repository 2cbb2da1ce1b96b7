#pragma once

// A small spacecraft for the table model tests: the ground station at base address 0x05, the
// power unit EPS at 0x1A (telemetry 0x10 of 4 bytes, command 0x2B of 3 bytes) and the on-board
// computer OBC at 0x30, which takes the packed schedule 0xF030 (4 bytes). Helpers build the
// messages and records the tests feed through the models.

#include "model/dravindatamodel.h"
#include "model/dravintablerecord.h"
#include "common/spacecraft.h"
#include "common/testsupport.h"
#include "tables/dravintablemodel.h"
#include "model/treemodel.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <memory>

namespace tablefixtures {

constexpr quint16 kGround = 0x05;
constexpr quint16 kEps = 0x1A;
constexpr quint16 kObc = 0x30;
constexpr quint16 kTelemetry = 0x10;
constexpr quint16 kSetMode = 0x2B;
constexpr quint16 kSchedule = 0xF030;

inline QByteArray deviceFile()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n"
           "<Device><DevModel>EPS</DevModel>\n"
           " <Packet><PacType>command</PacType><PacId>0x2b</PacId><PacName>SetMode</PacName>"
           "<DataLen>3</DataLen>"
           "<Field><FldType>uint</FldType><FldName>mode</FldName><FldOffset>0</FldOffset>"
           "<FldLen>8</FldLen><FldValue>3</FldValue></Field>"
           "<Field><FldType>uint</FldType><FldName>limit</FldName><FldOffset>8</FldOffset>"
           "<FldLen>16</FldLen><FldByteOrder>BE</FldByteOrder><FldValue>0x1234</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>datain</PacType><PacId>0x10</PacId><PacName>Telemetry</PacName>"
           "<DataLen>4</DataLen>"
           "<Field><FldType>uint</FldType><FldName>voltage</FldName><FldOffset>0</FldOffset>"
           "<FldLen>16</FldLen><FldByteOrder>LE</FldByteOrder><FldValue>0</FldValue></Field>"
           "<Field><FldType>int</FldType><FldName>current</FldName><FldOffset>16</FldOffset>"
           "<FldLen>16</FldLen><FldByteOrder>LE</FldByteOrder><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           "</Device>\n"
           "<Device><DevModel>OBC</DevModel>\n"
           " <Packet><PacType>command</PacType><PacId>0xf030</PacId><PacName>Upload table</PacName>"
           "<DataLen>4</DataLen>"
           "<Field><FldType>uint</FldType><FldName>entries</FldName><FldOffset>0</FldOffset>"
           "<FldLen>32</FldLen><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           "</Device>\n"
           "</Devices>\n";
}

inline QByteArray mapFile()
{
    return testsupport::busMapFile(
        "   <Device><DevModel>EPS</DevModel><DevName>Power</DevName><DevDesc>Power unit</DevDesc>"
        "<DevAddress>0x1a</DevAddress></Device>\n"
        "   <Device><DevModel>OBC</DevModel><DevName>Computer</DevName><DevDesc>OBC</DevDesc>"
        "<DevAddress>0x30</DevAddress></Device>\n");
}

// The device data model and the map tree built from the files above (written into the
// current directory).
struct Spacecraft : testsupport::LoadedSpacecraft {
    bool load()
    {
        return loadFiles(deviceFile(), mapFile()) && tree->findDevMsg(kEps, kTelemetry)
               && tree->findDevMsg(kObc, kSchedule);
    }
};

// A message head as the link hands it over: no data pointer, the bytes travel beside it.
inline dravin_message head(quint16 id, quint16 src, quint16 dst, quint16 length)
{
    dravin_message msg;
    msg.msgId = id;
    msg.source = src;
    msg.destination = dst;
    msg.length = length;
    msg.data = nullptr;
    return msg;
}

// The received telemetry message of EPS with voltage `voltage`.
inline dravin_message telemetryHead()
{
    return head(kTelemetry, kEps, kGround, 4);
}

inline QByteArray telemetryData(quint16 voltage)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(voltage & 0xFF);
    bytes[1] = char(voltage >> 8);
    return bytes;
}

// The record numbers of the model's rows, top to bottom.
inline QList<quint32> rowIds(DravinTableModel &model)
{
    QList<quint32> ids;
    for (uint row = 0; row < model.getRecordCount(); ++row)
        ids << model.itemAtRow(row)->recId;
    return ids;
}

// A command record of SetMode, ready to be sent.
inline QSharedPointer<DravinTableRecord> setModeCommand(TreeModel *tree)
{
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord(tree->findDevMsg(kEps, kSetMode)));
    rec->status = DravinTableRecord::WAITSEND;
    rec->composeDravinMessage();
    return rec;
}

} // namespace tablefixtures
