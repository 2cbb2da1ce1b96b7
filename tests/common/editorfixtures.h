/*
 * Feeds a device description and a bus map, both kept as XML text in the code, to the loader
 * inherited from LoadedSpacecraft, then looks up every packet to show that the result can be used.
 * deviceFile() and mapFile() only return text; load() hands both over and reports success, and
 * packet() leads to the tree items afterwards. A test therefore calls load() first and goes on
 * only if it returned true. findRow is passed on from testsupport, so tests can also reach it
 * through this namespace.
 */
#pragma once

// A small spacecraft for the editor tests: the ground station at base address 0x05 and the
// unit ED at 0x1A with a command of two editable fields (SetMode), a telemetry packet (Status),
// a command with one field of every type (AllTypes), a command whose times are to be set
// when sending (Later) and a command of a float and a double (Gains).

#include "model/dravindatamodel.h"
#include "common/modelrows.h"
#include "common/spacecraft.h"
#include "common/testsupport.h"
#include "model/treeitem.h"
#include "model/treemodel.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QModelIndex>
#include <QString>

#include <memory>

namespace editorfixtures {

// The fields level, blob and locked have no FldEdit element and all others say YES, so AllTypes
// mixes both kinds within one command. A time_t field comes in two lengths, 32 and 64 bits, in
// AllTypes as well as in Later. The double type is found only in Gains.
inline QByteArray deviceFile()
{
    // Field offsets and lengths count bits, while DataLen counts bytes: in Later, 64 bits starting
    // at 32 end at bit 96, which is the DataLen of 12. Within a packet each field starts where the
    // one before it ends, so a changed FldLen moves every later FldOffset. In AllTypes, for
    // example, gain starts at 24 and takes 32 bits, so label starts at 56.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n"
           "<Device><DevModel>ED</DevModel>\n"
           " <Packet><PacType>command</PacType><PacId>0x2b</PacId><PacName>SetMode</PacName>"
           "<PacDesc>Set the power mode</PacDesc><DataLen>2</DataLen>"
           "<Field><FldType>uint</FldType><FldName>mode</FldName><FldOffset>0</FldOffset>"
           "<FldLen>8</FldLen><FldEdit>YES</FldEdit><FldValue>3</FldValue></Field>"
           "<Field><FldType>int</FldType><FldName>trim</FldName><FldOffset>8</FldOffset>"
           "<FldLen>8</FldLen><FldEdit>YES</FldEdit><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>datain</PacType><PacId>0x10</PacId><PacName>Status</PacName>"
           "<PacDesc>Power status</PacDesc><DataLen>1</DataLen>"
           "<Field><FldType>uint</FldType><FldName>level</FldName><FldOffset>0</FldOffset>"
           "<FldLen>8</FldLen><FldValue>0</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>command</PacType><PacId>0x40</PacId><PacName>AllTypes</PacName>"
           "<DataLen>0</DataLen>"
           "<Field><FldType>int</FldType><FldName>offset</FldName><FldDesc>Signed offset</FldDesc>"
           "<FldOffset>0</FldOffset><FldLen>8</FldLen><FldEdit>YES</FldEdit><FldValue>5</FldValue></Field>"
           "<Field><FldType>uint</FldType><FldName>count</FldName><FldOffset>8</FldOffset>"
           "<FldLen>16</FldLen><FldEdit>YES</FldEdit><FldValue>7</FldValue></Field>"
           "<Field><FldType>float</FldType><FldName>gain</FldName><FldOffset>24</FldOffset>"
           "<FldLen>32</FldLen><FldEdit>YES</FldEdit><FldValue>1.5</FldValue></Field>"
           "<Field><FldType>string</FldType><FldName>label</FldName><FldOffset>56</FldOffset>"
           "<FldLen>32</FldLen><FldEdit>YES</FldEdit><FldValue>abc</FldValue></Field>"
           "<Field><FldType>data</FldType><FldName>blob</FldName><FldOffset>88</FldOffset>"
           "<FldLen>16</FldLen><FldValue>0a0b</FldValue></Field>"
           "<Field><FldType>bit</FldType><FldName>enable</FldName><FldOffset>104</FldOffset>"
           "<FldLen>1</FldLen><FldEdit>YES</FldEdit><FldValue>1</FldValue></Field>"
           "<Field><FldType>bit</FldType><FldName>locked</FldName><FldOffset>105</FldOffset>"
           "<FldLen>1</FldLen><FldValue>1</FldValue></Field>"
           "<Field><FldType>time_t</FldType><FldName>start</FldName><FldOffset>106</FldOffset>"
           "<FldLen>32</FldLen><FldEdit>YES</FldEdit><FldValue>0</FldValue></Field>"
           "<Field><FldType>time_t</FldType><FldName>stamp</FldName><FldOffset>138</FldOffset>"
           "<FldLen>64</FldLen><FldEdit>YES</FldEdit><FldValue>1500000</FldValue></Field>"
           "<Field><FldType>file</FldType><FldName>image</FldName><FldOffset>202</FldOffset>"
           "<FldLen>0</FldLen><FldEdit>YES</FldEdit><FldValue>img.bin</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>command</PacType><PacId>0x41</PacId><PacName>Later</PacName>"
           "<DataLen>12</DataLen>"
           "<Field><FldType>time_t</FldType><FldName>at</FldName><FldOffset>0</FldOffset>"
           "<FldLen>32</FldLen><FldEdit>YES</FldEdit><FldValue>111</FldValue></Field>"
           "<Field><FldType>time_t</FldType><FldName>atUs</FldName><FldOffset>32</FldOffset>"
           "<FldLen>64</FldLen><FldEdit>YES</FldEdit><FldValue>111</FldValue></Field>"
           "</Packet>\n"
           " <Packet><PacType>command</PacType><PacId>0x42</PacId><PacName>Gains</PacName>"
           "<DataLen>12</DataLen>"
           "<Field><FldType>float</FldType><FldName>gain</FldName><FldOffset>0</FldOffset>"
           "<FldLen>32</FldLen><FldEdit>YES</FldEdit><FldValue>1</FldValue></Field>"
           "<Field><FldType>double</FldType><FldName>ratio</FldName><FldOffset>32</FldOffset>"
           "<FldLen>64</FldLen><FldEdit>YES</FldEdit><FldValue>1</FldValue></Field>"
           "</Packet>\n"
           "</Device>\n"
           "</Devices>\n";
}

// DevModel repeats the model named in deviceFile(), and DevAddress is the address that packet()
// searches, so a change to either has to be made in both places.
inline QByteArray mapFile()
{
    return testsupport::busMapFile(
        "   <Device><DevModel>ED</DevModel><DevName>Power</DevName><DevDesc>Power unit</DevDesc>"
        "<DevAddress>0x1a</DevAddress></Device>\n");
}

// The device data model and the map tree built from the files above (written into the
// current directory).
struct Spacecraft : testsupport::LoadedSpacecraft {
    // True only if the files loaded and all five packets are found, so a slip in the XML text
    // shows up here and not as a null item in the middle of a test.
    bool load()
    {
        // loadFiles() has to come first because packet() goes through the tree; && stops at the
        // first failure, so nothing is looked up after a failed load. A packet added to
        // deviceFile() is checked only if its id is added here.
        return loadFiles(deviceFile(), mapFile()) && packet(0x2B) && packet(0x10)
            && packet(0x40) && packet(0x41) && packet(0x42);
    }

    // The id is the PacId from deviceFile(), for commands and telemetry alike: 0x2B asks for
    // SetMode, 0x10 for Status. Call it only after load(), since it dereferences the tree.
    TreeItem *packet(quint32 id) const { return tree->findDevMsg(0x1A, id); }
};

using testsupport::findRow;

} // namespace editorfixtures
