/*
 * Keeps one packet description with its owned fields in a map ordered by number, and hands them
 * out one at a time through a pass that lives between calls. Clearing and destruction end that
 * pass before they delete the fields, since it holds pointers to them.
 */
#include "model/dravinpacketrecord.h"

#include "model/copy_map.h"

DravinPacketRecord::DravinPacketRecord()
    : QObject(),
      number(0),
      stamp(0),
      PacType(COMMAND),
      PacId(0),
      DataLen(0),
      SchemeVersion(0),
      nextFieldNumber(0)
{
}

// The QObject base starts fresh because a QObject cannot be copied, and a pass running in other is
// not carried over.
DravinPacketRecord::DravinPacketRecord(const DravinPacketRecord &other)
    : QObject(),
      number(other.number),
      stamp(other.stamp),
      DevModel(other.DevModel),
      PacType(other.PacType),
      PacId(other.PacId),
      PacName(other.PacName),
      PacDesc(other.PacDesc),
      DataLen(other.DataLen),
      SchemeVersion(other.SchemeVersion),
      nextFieldNumber(other.nextFieldNumber)
{
    copy_map(fields, other.fields);
}

DravinPacketRecord::~DravinPacketRecord()
{
    // The fields are owned; every other member releases itself.
    fieldPass.reset();
    qDeleteAll(fields);
}

void DravinPacketRecord::copyHeader(QSharedPointer<DravinPacketRecord> other)
{
    if (other)
        copyHeader(*other);
}

void DravinPacketRecord::copyHeader(const DravinPacketRecord &other)
{
    DevModel = other.DevModel;
    PacType = other.PacType;
    PacId = other.PacId;
    PacName = other.PacName;
    PacDesc = other.PacDesc;
    DataLen = other.DataLen;
}

void DravinPacketRecord::clearAll()
{
    number = 0;
    PacType = COMMAND;
    DevModel.clear();
    PacName.clear();
    PacDesc.clear();
    fieldPass.reset();
    qDeleteAll(fields);
    fields.clear();
}

void DravinPacketRecord::insertField(const DravinFieldRecord &field)
{
    // The copy is made before the delete below, so field may be the very entry that is replaced.
    auto *copy = new DravinFieldRecord(field);
    copy->number = nextFieldNumber;
    delete fields.value(nextFieldNumber, nullptr);
    fields.insert(nextFieldNumber, copy);
    ++nextFieldNumber;
}

DravinFieldRecord *DravinPacketRecord::nextField(bool restart)
{
    if (restart || !fieldPass)
        fieldPass.reset(new FieldPass(fields));
    if (fieldPass->atEnd()) {
        // With three fields the fourth call returns null; a fifth, even without restart, begins
        // again at the first.
        fieldPass.reset();
        return nullptr;
    }
    DravinFieldRecord *field = fieldPass->cursor.value();
    ++fieldPass->cursor;
    return field;
}

QString DravinPacketRecord::toString() const
{
    // One arg call fills all four markers at once, so a "%1" inside a name stays plain text.
    QString out = tr("Packet: %1 %2 %3 %4\n")
                      .arg(QString::number(PacType), DevModel, QString::number(PacId), PacName);
    for (const DravinFieldRecord *field : fields) {
        if (field)
            out += field->toString();
    }
    return out;
}
