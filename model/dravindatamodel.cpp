#include "model/dravindatamodel.h"
#include "model/textnumbers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

enum class Tag {
    Other,
    Device,
    DevModel,
    SchemeVersion,
    Packet,
    PacType,
    PacId,
    PacName,
    PacDesc,
    DataLen,
    Field,
    FldType,
    FldOffset,
    FldLen,
    FldByteOrder,
    FldEdit,
    FldName,
    FldDesc,
    FldValue,
    Limit,
    LimType,
    LimAction,
    LimDesc,
    LimValue,
    MemoryBlock,
    MemoryAccess
};

Tag tagOf(const QStringRef &name)
{
    static const struct {
        const char *name;
        Tag tag;
    } kTags[] = {
        {"Device", Tag::Device},
        {"DevModel", Tag::DevModel},
        {"SchemeVersion", Tag::SchemeVersion},
        {"Packet", Tag::Packet},
        {"PacType", Tag::PacType},
        {"PacId", Tag::PacId},
        {"PacName", Tag::PacName},
        {"PacDesc", Tag::PacDesc},
        {"DataLen", Tag::DataLen},
        {"Field", Tag::Field},
        {"FldType", Tag::FldType},
        {"FldOffset", Tag::FldOffset},
        {"FldLen", Tag::FldLen},
        {"FldByteOrder", Tag::FldByteOrder},
        {"FldEdit", Tag::FldEdit},
        {"FldName", Tag::FldName},
        {"FldDesc", Tag::FldDesc},
        {"FldValue", Tag::FldValue},
        {"Limit", Tag::Limit},
        {"LimType", Tag::LimType},
        {"LimAction", Tag::LimAction},
        {"LimDesc", Tag::LimDesc},
        {"LimValue", Tag::LimValue},
        {"MemoryBlock", Tag::MemoryBlock},
        {"MemoryAccess", Tag::MemoryAccess},
    };
    for (const auto &t : kTags) {
        if (name == QLatin1String(t.name))
            return t.tag;
    }
    return Tag::Other;
}

// State of one pass of the reader over one description file. Elements act on the record of
// their kind started last; an element whose record has not been started is ignored.
class DeviceFileReader
{
public:
    DeviceFileReader(DravinDataModel *model, QXmlStreamReader *xml) : model(model), xml(xml) {}

    // Reads the whole document; false when the XML reader reported an error.
    bool run();

private:
    QString elementText();
    bool startElement();
    void endElement();
    void finishPacket();
    void finishField();
    void finishLimit();

    DravinDataModel *model;
    QXmlStreamReader *xml;
    bool pending = false;   // the current token still has to be handled

    QString modelName;
    quint32 scheme = 0;
    std::unique_ptr<DravinPacketRecord> packet;
    std::unique_ptr<DravinFieldRecord> field;
    std::unique_ptr<DravinLimitRecord> limit;
    bool skip = false;
    QSet<QString> keys;     // packet keys stored from this file
};

bool DeviceFileReader::run()
{
    for (;;) {
        if (!pending) {
            if (xml->atEnd())
                break;
            xml->readNext();
        }
        pending = false;
        if (xml->hasError())
            return false;
        if (xml->isStartElement()) {
            if (!startElement())
                return false;
        } else if (xml->isEndElement()) {
            endElement();
        }
    }
    return !xml->hasError();
}

// The first piece of text after the current start tag (comments passed over); empty when
// a tag comes first, which is then handled by the main loop.
QString DeviceFileReader::elementText()
{
    do {
        xml->readNext();
    } while (xml->isComment() || xml->isProcessingInstruction());
    if (xml->isCharacters())
        return xml->text().toString();
    pending = true;
    return QString();
}

bool DeviceFileReader::startElement()
{
    switch (tagOf(xml->name())) {
    case Tag::Other:
        break;
    case Tag::Device:
        modelName.clear();
        break;
    case Tag::DevModel:
        modelName += elementText();
        break;
    case Tag::SchemeVersion:
        scheme = decimalNumber(elementText());
        break;
    case Tag::Packet:
        packet.reset(new DravinPacketRecord);
        packet->clearAll();
        packet->DevModel = modelName;
        packet->SchemeVersion = scheme;
        skip = false;
        break;
    case Tag::PacType: {
        const QString text = elementText();
        if (!packet)
            break;
        if (text == QLatin1String("command"))
            packet->PacType = DravinPacketRecord::COMMAND;
        else if (text == QLatin1String("datain"))
            packet->PacType = DravinPacketRecord::DATAIN;
        else
            skip = true;
        break;
    }
    case Tag::PacId: {
        const QString text = elementText();
        if (packet)
            packet->PacId = cNumber(text);
        break;
    }
    case Tag::PacName: {
        const QString text = elementText();
        if (packet)
            packet->PacName += text;
        break;
    }
    case Tag::PacDesc: {
        const QString text = elementText();
        if (packet)
            packet->PacDesc += text;
        break;
    }
    case Tag::DataLen: {
        const QString text = elementText();
        if (packet)
            packet->DataLen = cNumber(text);
        break;
    }
    case Tag::Field:
        field.reset(new DravinFieldRecord);
        field->clear();
        break;
    case Tag::FldType: {
        const QString text = elementText();
        if (field && !field->str2type(text))
            skip = true;
        break;
    }
    case Tag::FldOffset: {
        const QString text = elementText();
        if (field)
            field->FldOffset = cNumber(text);
        break;
    }
    case Tag::FldLen: {
        const QString text = elementText();
        if (field)
            field->FldLen = cNumber(text);
        break;
    }
    case Tag::FldByteOrder: {
        const QString text = elementText();
        if (!field)
            break;
        if (text == QLatin1String("BE"))
            field->FldByteOrder = DravinFieldRecord::BE;
        else if (text == QLatin1String("LE"))
            field->FldByteOrder = DravinFieldRecord::LE;
        else
            skip = true;
        break;
    }
    case Tag::FldEdit: {
        const QString text = elementText();
        if (field)
            field->FldEdit = text != QLatin1String("NO");
        break;
    }
    case Tag::FldName: {
        const QString text = elementText();
        if (field)
            field->FldName += text;
        break;
    }
    case Tag::FldDesc: {
        const QString text = elementText();
        if (field)
            field->FldDesc += text;
        break;
    }
    case Tag::FldValue: {
        const QString text = elementText();
        if (field)
            field->FldValue += text;
        break;
    }
    case Tag::Limit:
        limit.reset(new DravinLimitRecord);
        limit->clear();
        break;
    case Tag::LimType: {
        static const char *const kTypes[] = {"=", ">", ">=", "<", "<=", "!=", "enum", "pattern"};
        const QString text = elementText();
        if (!limit)
            break;
        bool known = false;
        for (quint32 i = 0; i < sizeof(kTypes) / sizeof(kTypes[0]); ++i) {
            if (text == QLatin1String(kTypes[i])) {
                limit->LimType = DravinLimitRecord::LimitType(i);
                known = true;
                break;
            }
        }
        if (!known)
            skip = true;
        break;
    }
    case Tag::LimAction: {
        static const char *const kActions[] = {"none", "info", "warning", "deny"};
        const QString text = elementText();
        if (!limit)
            break;
        bool known = false;
        for (quint32 i = 0; i < sizeof(kActions) / sizeof(kActions[0]); ++i) {
            if (text == QLatin1String(kActions[i])) {
                limit->LimAction = DravinLimitRecord::LimitAction(i);
                known = true;
                break;
            }
        }
        if (!known)
            skip = true;
        break;
    }
    case Tag::LimDesc: {
        const QString text = elementText();
        if (limit)
            limit->LimDesc += text;
        break;
    }
    case Tag::LimValue: {
        const QString text = elementText();
        if (limit)
            limit->LimValue += text;
        break;
    }
    case Tag::MemoryBlock: {
        auto *desc = new DravinMemoryDesc(model);
        desc->DevModel = modelName;
        model->ReadMemoryBlockElement(xml, desc);
        if (xml->hasError()) {
            delete desc;
            return false;
        }
        model->memoryBlocks.insert(modelName, desc);
        break;
    }
    case Tag::MemoryAccess: {
        auto *desc = new DravinMemAccessDesc(model);
        desc->DevModel = modelName;
        model->ReadMemoryAccessElement(xml, desc);
        if (xml->hasError()) {
            delete desc;
            return false;
        }
        model->memoryAccess.insert(modelName, desc);
        break;
    }
    }
    return true;
}

void DeviceFileReader::endElement()
{
    switch (tagOf(xml->name())) {
    case Tag::Packet:
        finishPacket();
        break;
    case Tag::Field:
        finishField();
        break;
    case Tag::Limit:
        finishLimit();
        break;
    default:
        break;
    }
}

void DeviceFileReader::finishPacket()
{
    if (!packet)
        return;
    if (!skip) {
        const QString key = packet->DevModel + QChar(ushort(packet->PacId & 0xFFFF));
        if (keys.contains(key)) {
            qWarning() << QStringLiteral("Packet 0x%1 (%2) for device %3 already exists, skip!")
                              .arg(QString::number(packet->PacId, 16), packet->PacName,
                                   packet->DevModel);
        } else {
            model->insertPacket(*packet);
            keys.insert(key);
        }
    }
    packet.reset();
}

void DeviceFileReader::finishField()
{
    if (!field)
        return;
    if (packet) {
        bool ok = true;
        field->value = DravinFieldRecord::valFromStr(field->FldValue, field->FldType,
                                                     field->FldLen, &ok);
        if (!ok) {
            qCritical() << QStringLiteral("field %1 has incompatible default value (%2) for type "
                                          "%3, Device: %4, MsgId: %5")
                               .arg(field->FldName, field->FldValue,
                                    QString::fromLatin1(field->value.typeName()),
                                    packet->DevModel, QString::number(packet->PacId));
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
                              .arg(field->FldName, QString::number(packet->PacId, 16),
                                   packet->PacName, packet->DevModel,
                                   QString::number(field->FldLen), field->type2str(),
                                   QString::number(bits));
            skip = true;
        }
        packet->insertField(*field);
    }
    field.reset();
}

void DeviceFileReader::finishLimit()
{
    if (!limit)
        return;
    if (field) {
        bool ok = true;
        limit->value = DravinFieldRecord::valFromStr(limit->LimValue, field->FldType,
                                                     field->FldLen, &ok);
        if (!ok) {
            qCritical() << QStringLiteral("Limit %1 for field %2 has incompatible value (%3) for "
                                          "type %4")
                               .arg(limit->LimDesc, field->FldName, limit->LimValue,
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
    if (!QFileInfo::exists(*path)) {
        writeStdout(QStringLiteral("File %1 does not exist.\n").arg(*path));
        return -20;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeStdout(QStringLiteral("Failed to open file %1.\n").arg(*path));
        return -20;
    }

    QXmlStreamReader xml(&file);
    DeviceFileReader reader(this, &xml);
    if (!reader.run()) {
        writeStdout(QStringLiteral("Error: %1 in file %2 at line %3, column %4.\n")
                        .arg(xml.errorString(), *path, QString::number(xml.lineNumber()),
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
    if (!xml || !desc)
        return;
    while (!xml->atEnd()) {
        xml->readNext();
        if (xml->isEndElement())
            break;
        if (!xml->isStartElement())
            continue;
        const QStringRef name = xml->name();
        if (name == QLatin1String("MemName"))
            desc->MemName = xml->readElementText();
        else if (name == QLatin1String("MemDesc"))
            desc->MemDesc = xml->readElementText();
        else if (name == QLatin1String("MemAddr"))
            desc->MemAddr = cNumber(xml->readElementText());
        else if (name == QLatin1String("MemSize"))
            desc->MemSize = cNumber(xml->readElementText());
    }
}

void DravinDataModel::ReadMemoryAccessElement(QXmlStreamReader *xml, DravinMemAccessDesc *desc)
{
    if (!xml || !desc)
        return;
    while (!xml->atEnd()) {
        xml->readNext();
        if (xml->isEndElement())
            break;
        if (!xml->isStartElement())
            continue;
        const QStringRef name = xml->name();
        if (name == QLatin1String("EnterMemModeCmd"))
            desc->EnterMemModeCmd = cNumber(xml->readElementText());
        else if (name == QLatin1String("ExitMemModeCmd"))
            desc->ExitMemModeCmd = cNumber(xml->readElementText());
        else if (name == QLatin1String("WriteMemCmd"))
            desc->WriteMemCmd = cNumber(xml->readElementText());
        else if (name == QLatin1String("FWUpdateCmd"))
            desc->FWUpdateCmd = cNumber(xml->readElementText());
        else if (name == QLatin1String("WriteMemBlockSz"))
            desc->WriteMemBlockSz = cNumber(xml->readElementText());
        else if (name == QLatin1String("WriteMemPause"))
            desc->WriteMemPause = cNumber(xml->readElementText());
        else if (name == QLatin1String("WriteMemAddrFld"))
            desc->WriteMemAddrFld = xml->readElementText();
        else if (name == QLatin1String("WriteMemSizeFld"))
            desc->WriteMemSizeFld = xml->readElementText();
        else if (name == QLatin1String("WriteMemDataFld"))
            desc->WriteMemDataFld = xml->readElementText();
        else if (name == QLatin1String("FWUpdAddrFld"))
            desc->FWUpdAddrFld = xml->readElementText();
        else if (name == QLatin1String("FWUpdSizeFld"))
            desc->FWUpdSizeFld = xml->readElementText();
        else if (name == QLatin1String("FWUpdCrc32Fld"))
            desc->FWUpdCrc32Fld = xml->readElementText();
        else if (name == QLatin1String("DefaultWriteMem"))
            desc->DefaultWriteMem = xml->readElementText();
    }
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
