#include "model/dravintablerecord.h"

#include "model/treeitem.h"
#include "model/treemodel.h"

#include <cstdlib>
#include <cstring>

namespace {

// The user name from USER; a null text when USER is not set. Every record takes it, so the text
// is decoded once per value of USER and shared by the records (a change of USER is seen by the
// next record).
QString userName()
{
    thread_local QByteArray lastValue;
    thread_local QString lastName;
    const char *value = std::getenv("USER");
    if (!value)
        return QString();
    if (lastName.isNull() || lastValue != value) {
        lastValue = QByteArray(value);
        lastName = QString::fromUtf8(value);
    }
    return lastName;
}

} // namespace

DravinTableRecord::DravinTableRecord() : QObject()
{
    commonInit();
}

DravinTableRecord::DravinTableRecord(TreeItem *item) : QObject()
{
    commonInit();
    fromDravinTreeItem(item);
}

DravinTableRecord::DravinTableRecord(const DravinTableRecord &other) : QObject()
{
    commonInit();
    copyFromPacketTable(other);
}

DravinTableRecord::~DravinTableRecord()
{
    // The members release themselves (the header its fields); the block is the record's own.
    std::free(message.data);
}

void DravinTableRecord::commonInit()
{
    std::free(message.data);
    message = tag_dravin_message();
    dataBytes.clear();
    treeItem = nullptr;
    direction = DIR_UNDEFINED;
    status = CREATED;
    sendTime = 0;
    timeShift = 0;
    absTime = 0;
    isAbsTime = false;
    timeValid = true;
    directionValid = true;
    createdBy.clear();
    created = QDateTime();
    recId = 0;
    sender = 0;
    receiver = 0;
    notes.clear();
    stamp = 0;
    m_compact = false;
}

void DravinTableRecord::fromDravinTreeItem(TreeItem *item)
{
    if (!item)
        return;
    treeItem = item;
    recId = 0;
    if (!created.isValid())
        created = QDateTime::currentDateTimeUtc();
    createdBy = userName();
    status = CREATED;
    sender = item->mapTag.CenterAddr;
    receiver = item->mapTag.DevAddress;
    sendTime = 0;
    packet = item->packet;
    header.copyHeader(packet);
    if (direction == DIR_UNDEFINED)
        direction = header.PacType == DravinPacketRecord::COMMAND ? DIR_OUT : DIR_IN;
    initFieldValues();
}

void DravinTableRecord::initFieldValues()
{
    fieldValues.clear();
    if (!packet)
        return;
    // The fields are kept by number, so their numbers ascend and each value goes in at the end
    // without a search; a number out of that order (or repeated) is placed by the map itself.
    for (const DravinFieldRecord *field : qAsConst(packet->fields)) {
        if (field)
            fieldValues.insert(fieldValues.cend(), field->number, field->value);
    }
}

void DravinTableRecord::copyFieldValues(const DravinTableRecord &other)
{
    const QMap<quint32, QVariant> values = other.fieldValues;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        fieldValues.insert(it.key(), it.value());
}

void DravinTableRecord::copyFromPacketTable(const DravinTableRecord &other)
{
    if (&other == this)
        return;
    if (message.data)
        freeData();
    m_compact = false;
    recId = other.recId;
    created = other.created.isValid() ? other.created : QDateTime::currentDateTimeUtc();
    createdBy = other.createdBy;
    status = other.status;
    direction = other.direction;
    receiver = other.receiver;
    sender = other.sender;
    if (other.packet)
        packet = other.packet;
    header.copyHeader(other.header);
    if (other.treeItem)
        treeItem = other.treeItem;

    // The head's id and addresses come from the other record; the block and the length from
    // its data bytes, so that no reader of the block can be sent past what was copied.
    message.msgId = other.message.msgId;
    message.source = other.message.source;
    message.destination = other.message.destination;
    dataBytes = other.dataBytes;
    m_setBlock(dataBytes);

    // The description's defaults, overridden by every value of the other record: its values,
    // shared until either record changes them, with the default of any field it lacks.
    fieldValues = other.fieldValues;
    m_addMissingDefaults();
    timeShift = other.timeShift;
    absTime = other.absTime;
    isAbsTime = other.isAbsTime;
    sendTime = other.sendTime;
    notes = other.notes;
    stamp = other.stamp;
    if (other.m_compact) {
        m_compact = true;
        expandDecoded();
    }
}

void DravinTableRecord::m_addMissingDefaults()
{
    if (!packet)
        return;
    // Looking up leaves the map shared; it is changed only when a value is missing.
    for (const DravinFieldRecord *field : qAsConst(packet->fields)) {
        if (field && !qAsConst(fieldValues).contains(field->number))
            fieldValues.insert(field->number, field->value);
    }
}

void DravinTableRecord::blankCopyFromPacketTable(const DravinTableRecord &other)
{
    copyFromPacketTable(other);
    recId = 0;
}

void DravinTableRecord::copyDravinMessage(const tag_dravin_message &msg)
{
    uint8_t *block = nullptr;
    uint16_t length = 0;
    if (msg.data && msg.length) {
        block = static_cast<uint8_t *>(std::malloc(msg.length));
        if (block) {
            std::memcpy(block, msg.data, msg.length);
            length = msg.length;
        }
    }
    std::free(message.data);
    message.msgId = msg.msgId;
    message.source = msg.source;
    message.destination = msg.destination;
    message.length = length;
    message.data = block;
}

void DravinTableRecord::deleteDravinMessage()
{
    if (message.data) {
        std::free(message.data);
        message.data = nullptr;
        message.length = 0;
    }
    if (!dataBytes.isEmpty())
        dataBytes.clear();
}

void DravinTableRecord::freeData()
{
    deleteDravinMessage();
    header.clearAll();
    fieldValues.clear();
}

void DravinTableRecord::resetTimeShifts()
{
    timeShift = 0;
    isAbsTime = false;
    sendTime = 0;
    absTime = 0;
}

bool DravinTableRecord::compactDecoded()
{
    if (m_compact)
        return true;
    if (status != RXOK || !packet || message.length == 0
        || dataBytes.size() != int(message.length)
        || fieldValues.size() != packet->fields.size())
        return false;
    std::free(message.data);
    message.data = nullptr;
    fieldValues.clear();
    m_compact = true;
    return true;
}

void DravinTableRecord::expandDecoded()
{
    if (!m_compact)
        return;
    m_compact = false;
    // Decoding again gives the same values; what decoding sets besides them stays as it is.
    const int keptStatus = status;
    const quint32 keptSender = sender;
    const quint32 keptReceiver = receiver;
    const quint32 keptLength = header.DataLen;
    const quint32 keptId = header.PacId;
    m_setBlock(dataBytes);
    initFieldValues();
    decomposeDravinMessage();
    status = keptStatus;
    sender = keptSender;
    receiver = keptReceiver;
    header.DataLen = keptLength;
    header.PacId = keptId;
}

int DravinTableRecord::direction_from_address(TreeModel *tree)
{
    if (receiver == 1)
        return DIR_IN;
    const quint32 id = message.msgId;
    if (tree && tree->findDevMsg(receiver, id))
        return DIR_OUT;
    if (tree && tree->findDevMsg(sender, id))
        return DIR_IN;
    return DIR_UNDEFINED;
}

QString DravinTableRecord::fillFromDravinMsg(TreeModel *tree, bool quiet)
{
    QString result;
    m_compact = false;
    // The block and the head's length follow the data bytes the record holds.
    m_setBlock(dataBytes);

    receiver = message.destination;
    sender = message.source;
    header.DevModel.clear();
    header.PacName.clear();
    header.PacDesc.clear();
    header.PacId = message.msgId;
    header.DataLen = message.length;

    if (direction == DIR_UNDEFINED) {
        direction = direction_from_address(tree);
        if (direction == DIR_UNDEFINED)
            direction = header.PacType == DravinPacketRecord::COMMAND ? DIR_OUT : DIR_IN;
    }

    const quint32 id = message.msgId;
    if (tree) {
        if (direction == DIR_IN) {
            treeItem = tree->findDevMsg(sender, id);
            if (!treeItem)
                treeItem = tree->findDevMsg(receiver, id);
        } else if (direction == DIR_OUT) {
            treeItem = tree->findDevMsg(receiver, id);
        }
    }

    TreeItem *item = treeItem;
    if (!item) {
        if (!quiet)
            result = QStringLiteral("Undefined msgid");
        status = MAPERR;
        packet.reset();
    } else {
        packet = item->packet;
        fromDravinTreeItem(item);
        const QString decodeError = decomposeDravinMessage();
        if (!quiet)
            result = decodeError;
        const quint32 describedLength = packet ? packet->DataLen : 0;
        if (describedLength == message.length) {
            // A good reception; a record that failed to decode keeps decoding's status.
            if (decodeError.isEmpty())
                status = RXOK;
        } else {
            header.DataLen = describedLength;
            if (!quiet)
                result = QStringLiteral("Invalid packet length");
            status = RXERR;
        }
    }

    if (!created.isValid())
        created = QDateTime::currentDateTimeUtc();
    // A resolved record took the user when it was bound to its packet item.
    if (!item)
        createdBy = userName();
    return result;
}

void DravinTableRecord::m_setBlock(const QByteArray &bytes)
{
    std::free(message.data);
    message.data = nullptr;
    message.length = quint16(bytes.size());
    if (message.length == 0)
        return;
    message.data = static_cast<uint8_t *>(std::malloc(message.length));
    if (!message.data) {
        message.length = 0;
        return;
    }
    std::memcpy(message.data, bytes.constData(), message.length);
}
