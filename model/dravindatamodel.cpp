#include "model/dravindatamodel.h"
#include "model/xmldocumentfile.h"
#include "model/quotedtext.h"
#include "model/xmltextmember.h"
#include "model/xmltokenreader.h"

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

namespace {

// The reader's file and syntax errors go to the process's standard output.
void writeStdout(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Widest field a numeric type can be read from or written to without passing its value;
// 0 for the types whose length is not bounded by a value type.
quint32 valueTypeBits(DravinFieldRecord::FieldType type)
{
    switch (type) {
    case DravinFieldRecord::INT:
    case DravinFieldRecord::UINT:
    case DravinFieldRecord::TIME_T:
    case DravinFieldRecord::DOUBLE:
        return 64;
    case DravinFieldRecord::FLOAT:
        return 32;
    default:
        return 0;
    }
}

template <typename Pass, typename Map, typename Accept>
typename Map::mapped_type advancePass(std::unique_ptr<Pass> &pass, const Map &map, bool restart,
                                      Accept accept)
{
    if (restart || !pass)
        pass.reset(new Pass(map));
    while (!pass->atEnd()) {
        const auto entry = pass->cursor.value();
        ++pass->cursor;
        if (entry && accept(entry))
            return entry;
    }
    pass.reset();
    return nullptr;
}

// The values of the Device element read last, which every packet started in it takes.
struct DeviceValues {
    QString modelName;
    quint32 scheme = 0;   // not reset by a new Device: kept until the next SchemeVersion
};

// The records the elements of a description file act on, each the one of its kind started
// last (null before the first); an element whose record has not been started is ignored.
struct WorkingRecords {
    DeviceValues device;
    std::unique_ptr<DravinPacketRecord> packet;
    std::unique_ptr<DravinFieldRecord> field;
    std::unique_ptr<DravinLimitRecord> limit;
    bool skip = false;   // the packet is dropped at its end tag
};

// Elements whose text goes into a member of a record.
const XmlTextMember<DeviceValues> kDeviceTexts[] = {
    {"DevModel", &DeviceValues::modelName, XmlText::Append},
    {"SchemeVersion", &DeviceValues::scheme, XmlNumber::Decimal},
};
const XmlTextMember<DravinPacketRecord> kPacketTexts[] = {
    {"PacId", &DravinPacketRecord::PacId, XmlNumber::C},
    {"PacName", &DravinPacketRecord::PacName, XmlText::Append},
    {"PacDesc", &DravinPacketRecord::PacDesc, XmlText::Append},
    {"DataLen", &DravinPacketRecord::DataLen, XmlNumber::C},
};
const XmlTextMember<DravinFieldRecord> kFieldTexts[] = {
    {"FldOffset", &DravinFieldRecord::FldOffset, XmlNumber::C},
    {"FldLen", &DravinFieldRecord::FldLen, XmlNumber::C},
    {"FldName", &DravinFieldRecord::FldName, XmlText::Append},
    {"FldDesc", &DravinFieldRecord::FldDesc, XmlText::Append},
    {"FldValue", &DravinFieldRecord::FldValue, XmlText::Append},
};
const XmlTextMember<DravinLimitRecord> kLimitTexts[] = {
    {"LimDesc", &DravinLimitRecord::LimDesc, XmlText::Append},
    {"LimValue", &DravinLimitRecord::LimValue, XmlText::Append},
};

// The children of MemoryBlock and MemoryAccess, each read as its whole text content.
const XmlTextMember<DravinMemoryDesc> kMemoryBlockTexts[] = {
    {"MemName", &DravinMemoryDesc::MemName, XmlText::Replace},
    {"MemDesc", &DravinMemoryDesc::MemDesc, XmlText::Replace},
    {"MemAddr", &DravinMemoryDesc::MemAddr, XmlNumber::C},
    {"MemSize", &DravinMemoryDesc::MemSize, XmlNumber::C},
};
const XmlTextMember<DravinMemAccessDesc> kMemoryAccessTexts[] = {
    {"EnterMemModeCmd", &DravinMemAccessDesc::EnterMemModeCmd, XmlNumber::C},
    {"ExitMemModeCmd", &DravinMemAccessDesc::ExitMemModeCmd, XmlNumber::C},
    {"WriteMemCmd", &DravinMemAccessDesc::WriteMemCmd, XmlNumber::C},
    {"FWUpdateCmd", &DravinMemAccessDesc::FWUpdateCmd, XmlNumber::C},
    {"WriteMemBlockSz", &DravinMemAccessDesc::WriteMemBlockSz, XmlNumber::C},
    {"WriteMemPause", &DravinMemAccessDesc::WriteMemPause, XmlNumber::C},
    {"WriteMemAddrFld", &DravinMemAccessDesc::WriteMemAddrFld, XmlText::Replace},
    {"WriteMemSizeFld", &DravinMemAccessDesc::WriteMemSizeFld, XmlText::Replace},
    {"WriteMemDataFld", &DravinMemAccessDesc::WriteMemDataFld, XmlText::Replace},
    {"FWUpdAddrFld", &DravinMemAccessDesc::FWUpdAddrFld, XmlText::Replace},
    {"FWUpdSizeFld", &DravinMemAccessDesc::FWUpdSizeFld, XmlText::Replace},
    {"FWUpdCrc32Fld", &DravinMemAccessDesc::FWUpdCrc32Fld, XmlText::Replace},
    {"DefaultWriteMem", &DravinMemAccessDesc::DefaultWriteMem, XmlText::Replace},
};

// The words of an enumeration in the order of its values, compared exactly.
const char *const kPacketTypes[] = {"command", "datain"};
const char *const kByteOrders[] = {"BE", "LE"};
const char *const kLimitTypes[] = {"=", ">", ">=", "<", "<=", "!=", "enum", "pattern"};
const char *const kLimitActions[] = {"none", "info", "warning", "deny"};

// Sets `member` to the value whose word is `text`; false, and nothing set, for another text.
template <typename Record, typename Enum, std::size_t N>
bool setWord(Record &record, Enum Record::*member, const char *const (&words)[N],
             const QString &text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(words[i])) {
            record.*member = Enum(i);
            return true;
        }
    }
    return false;
}

// Elements whose text names a value. `store` stores it when the element's record was started
// and is false when the text is not one the element takes: the packet is then dropped.
struct WordElement {
    const char *tag;
    bool (*store)(WorkingRecords &r, const QString &text);
};
const WordElement kWordElements[] = {
    {"PacType",
     [](WorkingRecords &r, const QString &text) {
         return !r.packet || setWord(*r.packet, &DravinPacketRecord::PacType, kPacketTypes, text);
     }},
    {"FldType",
     [](WorkingRecords &r, const QString &text) { return !r.field || r.field->str2type(text); }},
    {"FldByteOrder",
     [](WorkingRecords &r, const QString &text) {
         return !r.field ||
                setWord(*r.field, &DravinFieldRecord::FldByteOrder, kByteOrders, text);
     }},
    {"FldEdit",
     [](WorkingRecords &r, const QString &text) {
         if (r.field)
             r.field->FldEdit = text != QLatin1String("NO");   // any other text allows edits
         return true;
     }},
    {"LimType",
     [](WorkingRecords &r, const QString &text) {
         return !r.limit || setWord(*r.limit, &DravinLimitRecord::LimType, kLimitTypes, text);
     }},
    {"LimAction",
     [](WorkingRecords &r, const QString &text) {
         return !r.limit ||
                setWord(*r.limit, &DravinLimitRecord::LimAction, kLimitActions, text);
     }},
};

// Reads the children of one memory element, the stream standing on its start tag. A child
// named in `table` is read whole (the stream then stands on its end tag); the first end tag
// met otherwise ends the element: its own, or that of a child of another name.
template <typename Record, std::size_t N>
void readMemoryElement(QXmlStreamReader *xml, const XmlTextMember<Record> (&table)[N],
                       Record *record)
{
    if (!xml || !record)
        return;
    XmlTokenReader reader(*xml, XmlTokenReader::FirstText);
    while (reader.readNextTag() && reader.isStartTag()) {
        if (const XmlTextMember<Record> *row = findXmlTextMember(table, reader.name()))
            row->store(*record, reader.wholeElementText());
    }
}

// One pass of the reader over one description file.
class DeviceFileReader
{
public:
    DeviceFileReader(DravinDataModel *model, QXmlStreamReader *xml)
        : model(model), xml(xml), reader(*xml, XmlTokenReader::FirstText)
    {
    }

    // Reads the whole document; false when the XML reader reported an error.
    bool run();

private:
    void startElement();
    template <typename Record, std::size_t N>
    bool readText(const XmlTextMember<Record> (&table)[N], Record *record);
    bool readWord();
    template <typename Desc>
    void readMemory(void (DravinDataModel::*read)(QXmlStreamReader *, Desc *),
                    QMultiMap<QString, Desc *> &stored);
    void finishPacket();
    void finishField();
    void finishLimit();

    DravinDataModel *model;
    QXmlStreamReader *xml;
    XmlTokenReader reader;
    WorkingRecords current;
    QSet<QString> keys;     // packet keys stored from this file
};

bool DeviceFileReader::run()
{
    while (reader.readNextTag()) {
        const QStringRef name = reader.name();
        if (reader.isStartTag())
            startElement();
        else if (name == QLatin1String("Packet"))
            finishPacket();
        else if (name == QLatin1String("Field"))
            finishField();
        else if (name == QLatin1String("Limit"))
            finishLimit();
    }
    return !xml->hasError();
}

// When the start tag is one of `table`, its text goes into `record` (when started); false for
// another tag.
template <typename Record, std::size_t N>
bool DeviceFileReader::readText(const XmlTextMember<Record> (&table)[N], Record *record)
{
    const XmlTextMember<Record> *row = findXmlTextMember(table, reader.name());
    if (!row)
        return false;
    const QString text = reader.elementText();
    if (record)
        row->store(*record, text);
    return true;
}

bool DeviceFileReader::readWord()
{
    for (const WordElement &element : kWordElements) {
        if (reader.name() == QLatin1String(element.tag)) {
            if (!element.store(current, reader.elementText()))
                current.skip = true;
            return true;
        }
    }
    return false;
}

void DeviceFileReader::startElement()
{
    if (readText(kDeviceTexts, &current.device) || readText(kPacketTexts, current.packet.get()) ||
        readText(kFieldTexts, current.field.get()) || readText(kLimitTexts, current.limit.get()) ||
        readWord())
        return;

    const QStringRef name = reader.name();
    if (name == QLatin1String("Device")) {
        current.device.modelName.clear();
    } else if (name == QLatin1String("Packet")) {
        current.packet.reset(new DravinPacketRecord);
        current.packet->clearAll();
        current.packet->DevModel = current.device.modelName;
        current.packet->SchemeVersion = current.device.scheme;
        current.skip = false;
    } else if (name == QLatin1String("Field")) {
        current.field.reset(new DravinFieldRecord);
        current.field->clear();
    } else if (name == QLatin1String("Limit")) {
        current.limit.reset(new DravinLimitRecord);
        current.limit->clear();
    } else if (name == QLatin1String("MemoryBlock")) {
        readMemory(&DravinDataModel::ReadMemoryBlockElement, model->memoryBlocks);
    } else if (name == QLatin1String("MemoryAccess")) {
        readMemory(&DravinDataModel::ReadMemoryAccessElement, model->memoryAccess);
    }
}

// A memory block or access description of the current model, read at once. A reader error
// inside it drops it (and ends the file).
template <typename Desc>
void DeviceFileReader::readMemory(void (DravinDataModel::*read)(QXmlStreamReader *, Desc *),
                                  QMultiMap<QString, Desc *> &stored)
{
    auto *desc = new Desc(model);
    desc->DevModel = current.device.modelName;
    (model->*read)(xml, desc);
    if (xml->hasError()) {
        delete desc;
        return;
    }
    stored.insert(current.device.modelName, desc);
}

void DeviceFileReader::finishPacket()
{
    std::unique_ptr<DravinPacketRecord> &packet = current.packet;
    if (!packet)
        return;
    if (!current.skip) {
        const QString key = packet->DevModel + QChar(ushort(packet->PacId & 0xFFFF));
        if (keys.contains(key)) {
            qWarning() << QStringLiteral("Packet 0x%1 (%2) for device %3 already exists, skip!")
                              .arg(QString::number(packet->PacId, 16),
                                   quotedText(packet->PacName), quotedText(packet->DevModel));
        } else {
            model->insertPacket(*packet);
            keys.insert(key);
        }
    }
    packet.reset();
}

void DeviceFileReader::finishField()
{
    std::unique_ptr<DravinFieldRecord> &field = current.field;
    const std::unique_ptr<DravinPacketRecord> &packet = current.packet;
    if (!field)
        return;
    if (packet) {
        bool ok = true;
        field->value = DravinFieldRecord::valFromStr(field->FldValue, field->FldType,
                                                     field->FldLen, &ok);
        if (!ok) {
            qCritical() << QStringLiteral("field %1 has incompatible default value (%2) for type "
                                          "%3, Device: %4, MsgId: %5")
                               .arg(quotedText(field->FldName), quotedText(field->FldValue),
                                    QString::fromLatin1(field->value.typeName()),
                                    quotedText(packet->DevModel), QString::number(packet->PacId));
        }
        field->radix = field->FldValue.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                           ? DravinFieldRecord::RadixHex
                           : DravinFieldRecord::RadixDec;

        // A numeric field wider than its value type cannot be composed or decoded without
        // passing the value: the packet is refused.
        const quint32 bits = valueTypeBits(field->FldType);
        if (bits != 0 && field->FldLen > bits) {
            qWarning() << QStringLiteral("Field %1 of packet 0x%2 (%3) for device %4 is %5 bits "
                                         "long, more than type %6 holds (%7 bits), skip packet!")
                              .arg(quotedText(field->FldName), QString::number(packet->PacId, 16),
                                   quotedText(packet->PacName), quotedText(packet->DevModel),
                                   QString::number(field->FldLen), field->type2str(),
                                   QString::number(bits));
            current.skip = true;
        }
        packet->insertField(*field);
    }
    field.reset();
}

void DeviceFileReader::finishLimit()
{
    std::unique_ptr<DravinLimitRecord> &limit = current.limit;
    const std::unique_ptr<DravinFieldRecord> &field = current.field;
    if (!limit)
        return;
    if (field) {
        bool ok = true;
        limit->value = DravinFieldRecord::valFromStr(limit->LimValue, field->FldType,
                                                     field->FldLen, &ok);
        if (!ok) {
            qCritical() << QStringLiteral("Limit %1 for field %2 has incompatible value (%3) for "
                                          "type %4")
                               .arg(quotedText(limit->LimDesc), quotedText(field->FldName),
                                    quotedText(limit->LimValue),
                                    QString::fromLatin1(limit->value.typeName()));
        }
        field->insertLimit(*limit);
    }
    limit.reset();
}

} // namespace

DravinDataModel::DravinDataModel(QObject *parent) : QObject(parent), nextPacketNumber(1) {}

DravinDataModel::~DravinDataModel()
{
    packetPass.reset();
    memoryPass.reset();
    accessPass.reset();
    qDeleteAll(packets);
    packets.clear();
    qDeleteAll(memoryBlocks);
    memoryBlocks.clear();
    qDeleteAll(memoryAccess);
    memoryAccess.clear();
}

void DravinDataModel::loadDevXMLs()
{
    const QString dirPath = QStringLiteral("resources/devices/");
    QDir dir(dirPath);
    if (!dir.exists())
        return;
    QStringList names = dir.entryList(QStringList{QStringLiteral("*.xml")}, QDir::Files,
                                      QDir::Unsorted);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QString la = a.toLower();
        const QString lb = b.toLower();
        return la < lb || (la == lb && a < b);
    });
    for (const QString &name : qAsConst(names)) {
        QString path = dirPath + name;
        fromXMLFile(&path);
    }
}

int DravinDataModel::fromXMLFile(QString *path)
{
    if (!path) {
        writeStdout(QStringLiteral("Usage: xmlstreamlint <path to XML file>\n"));
        return -10;
    }
    QByteArray bytes;
    QString failure;
    if (!readXmlDocument(*path, &bytes, &failure)) {
        writeStdout(failure);
        return -20;
    }

    QXmlStreamReader xml(bytes);
    DeviceFileReader reader(this, &xml);
    if (!reader.run()) {
        writeStdout(QStringLiteral("Error: %1 in file %2 at line %3, column %4.\n")
                        .arg(xml.errorString(), quotedText(*path),
                             QString::number(xml.lineNumber()),
                             QString::number(xml.columnNumber())));
        return -30;
    }
    return 0;
}

int DravinDataModel::fromXMLFileList(QStringList *paths)
{
    if (!paths)
        return 0;
    for (QString path : qAsConst(*paths))
        fromXMLFile(&path);
    return 0;
}

DravinPacketRecord *DravinDataModel::insertPacket(const DravinPacketRecord &packet)
{
    auto *copy = new DravinPacketRecord(packet);
    copy->number = nextPacketNumber;
    delete packets.value(nextPacketNumber, nullptr);
    packets.insert(nextPacketNumber, copy);
    ++nextPacketNumber;
    return copy;
}

DravinPacketRecord *DravinDataModel::nextPacket(bool restart)
{
    return advancePass(packetPass, packets, restart, [](const DravinPacketRecord *) {
        return true;
    });
}

DravinPacketRecord *DravinDataModel::nextPacketDevModel(QString *model, bool restart)
{
    const QString wanted = model ? *model : QString();
    return advancePass(packetPass, packets, restart, [&wanted](const DravinPacketRecord *p) {
        return p->DevModel == wanted;
    });
}

DravinMemoryDesc *DravinDataModel::nextMemoryDevModel(QString model, bool restart)
{
    return advancePass(memoryPass, memoryBlocks, restart, [&model](const DravinMemoryDesc *d) {
        return d->DevModel == model;
    });
}

DravinMemAccessDesc *DravinDataModel::nextMemAccessDevModel(QString model, bool restart)
{
    return advancePass(accessPass, memoryAccess, restart,
                       [&model](const DravinMemAccessDesc *d) { return d->DevModel == model; });
}

void DravinDataModel::ReadMemoryBlockElement(QXmlStreamReader *xml, DravinMemoryDesc *desc)
{
    readMemoryElement(xml, kMemoryBlockTexts, desc);
}

void DravinDataModel::ReadMemoryAccessElement(QXmlStreamReader *xml, DravinMemAccessDesc *desc)
{
    readMemoryElement(xml, kMemoryAccessTexts, desc);
}

QString DravinDataModel::toString() const
{
    QString out = QStringLiteral("Dravin data structure\n");
    for (const DravinPacketRecord *packet : packets) {
        if (packet)
            out += packet->toString();
    }
    return out;
}
