#pragma once

#include "model/dravinfieldrecord.h"
#include "model/snapshotpass.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

// One packet (message type) of a device model: message id, direction of use, name, data
// length and its fields (owned) in file order.
class DravinPacketRecord : public QObject
{
    Q_OBJECT
public:
    enum PacketType : quint32 { COMMAND = 0, DATAIN = 1 };
    Q_ENUM(PacketType)

    enum PacketHazard : quint32 { NONE = 0, NORMAL = 1, CAUTION = 2, SERIOS = 3, CRITICAL = 4 };
    Q_ENUM(PacketHazard)

    DravinPacketRecord();
    DravinPacketRecord(const DravinPacketRecord &other);
    ~DravinPacketRecord() override;

    // Takes DevModel, PacType, PacId, PacName, PacDesc and DataLen from `other`.
    void copyHeader(QSharedPointer<DravinPacketRecord> other);
    void copyHeader(const DravinPacketRecord &other);

    // Deletes every field and ends a running field pass; PacId, DataLen, SchemeVersion,
    // stamp and nextFieldNumber stay.
    void clearAll();

    // Stores a deep copy of `field` under nextFieldNumber (which becomes the copy's number).
    void insertField(const DravinFieldRecord &field);

    // Pass over the fields in field-number order: restart (or the first call after a pass
    // ended) takes a snapshot; each call returns the next field; null ends the pass.
    DravinFieldRecord *nextField(bool restart);

    QString toString() const;

    quint32 number;          // load number given by the data model; 0 in a new record
    quint64 stamp;           // message-server stamp id of a received record
    QString DevModel;
    PacketType PacType;
    quint32 PacId;
    QString PacName;
    QString PacDesc;
    quint32 DataLen;         // bytes
    quint32 SchemeVersion;   // bit-numbering scheme of the description
    quint32 nextFieldNumber;
    QMap<quint32, DravinFieldRecord *> fields;   // owned

private:
    using FieldPass = SnapshotPass<QMap<quint32, DravinFieldRecord *>>;
    std::unique_ptr<FieldPass> fieldPass;
};
