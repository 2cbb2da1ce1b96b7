/*
 * Builds two XML texts, a device description and a satellite map, and loads them into a device
 * data model and a map tree. The map places each model from the description at a bus address, so a
 * lookup by address and message id reaches the packet described for that model. load() has to
 * return true before a test uses the tree. The models and the temporary directory with both files
 * live as long as the Spacecraft object.
 */
#pragma once

// A small spacecraft for the message record tests: the ground station at base address 0x05, the
// power unit EPS at 0x1A and the camera CAM at 0x20. Both devices describe message id 0x10; only
// EPS describes 0x01 and 0x2B.

#include "model/dravindatamodel.h"
#include "common/spacecraft.h"
#include "common/testsupport.h"
#include "model/treemodel.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace recordfixtures {

// Field offsets and lengths count bits, while DataLen counts bytes: in SetMode, `limit` starts at
// bit 8 and takes 16, so it ends at bit 24, the 3 bytes declared. Broken departs from this, with a
// 16-bit field in a 1-byte packet.
inline QByteArray deviceFile()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n"
           "<Device><DevModel>EPS</DevModel>\n"
           " <Packet><PacType>command</PacType><PacId>0x2b</PacId><PacName>SetMode</PacName>"
           "<PacDesc>Set the power mode</PacDesc><DataLen>3</DataLen>"
           "<Field><FldType>uint</FldType><FldName>mode</FldName><FldOffset>0</FldOffset>"
           "<FldLen>8</FldLen><FldValue>3</FldValue></Field>"
           "<Field><FldType>uint</FldType><FldName>limit</FldName><FldOffset>8</FldOffset>"
           "<FldLen>16</FldLen><FldByteOrder>BE</FldByteOrder><FldValue>0x1234</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>datain</PacType><PacId>0x10</PacId><PacName>Telemetry</PacName>"
           "<PacDesc>Power telemetry</PacDesc><DataLen>4</DataLen>"
           "<Field><FldType>uint</FldType><FldName>voltage</FldName><FldOffset>0</FldOffset>"
           "<FldLen>16</FldLen><FldByteOrder>LE</FldByteOrder><FldValue>0</FldValue></Field>"
           "<Field><FldType>int</FldType><FldName>current</FldName><FldOffset>16</FldOffset>"
           "<FldLen>16</FldLen><FldByteOrder>LE</FldByteOrder><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>command</PacType><PacId>1</PacId><PacName>Reset</PacName>"
           "<DataLen>0</DataLen></Packet>\n"
           " <Packet><PacType>command</PacType><PacId>0x1f</PacId><PacName>Echo</PacName>"
           "<DataLen>2</DataLen>"
           "<Field><FldType>data</FldType><FldName>payload</FldName><FldOffset>0</FldOffset>"
           "<FldLen>16</FldLen><FldValue>0000</FldValue></Field>"
           "</Packet>\n"
           "</Device>\n"
           "<Device><DevModel>CAM</DevModel>\n"
           " <Packet><PacType>datain</PacType><PacId>0x10</PacId><PacName>Frame</PacName>"
           "<DataLen>1</DataLen>"
           "<Field><FldType>uint</FldType><FldName>count</FldName><FldOffset>0</FldOffset>"
           "<FldLen>8</FldLen><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>datain</PacType><PacId>0x30</PacId><PacName>Broken</PacName>"
           "<DataLen>1</DataLen>"
           "<Field><FldType>uint</FldType><FldName>wide</FldName><FldOffset>0</FldOffset>"
           "<FldLen>16</FldLen><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           "</Device>\n"
           "</Devices>\n";
}

// Each DevModel here must match a DevModel in deviceFile(), since that name is what ties an
// address to its packets.
inline QByteArray mapFile()
{
    return testsupport::busMapFile(
        "   <Device><DevModel>EPS</DevModel><DevName>Power</DevName><DevDesc>Power unit</DevDesc>"
        "<DevAddress>0x1a</DevAddress></Device>\n"
        "   <Device><DevModel>CAM</DevModel><DevName>Camera</DevName><DevDesc>Camera</DevDesc>"
        "<DevAddress>0x20</DevAddress></Device>\n");
}

// The device data model and the map tree built from the files above (written into the
// current directory).
struct Spacecraft : testsupport::LoadedSpacecraft {
    bool load()
    {
        // loadFiles() builds the tree without checking it, so finding SetMode at EPS shows that
        // map and descriptions were joined. The order matters: `tree` is still null when a first
        // loadFiles() fails. CAM is not probed.
        return loadFiles(deviceFile(), mapFile()) && tree->findDevMsg(0x1A, 0x2B) != nullptr;
    }
};

} // namespace recordfixtures
