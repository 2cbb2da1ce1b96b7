#pragma once

// Records for the message log tests, on the small spacecraft of the record tests (ground
// station 0x05, EPS at 0x1A, CAM at 0x20).

#include "common/recordfixtures.h"

#include "model/dravintablerecord.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace logfixtures {

using Record = QSharedPointer<DravinTableRecord>;

// A command as the hub sends it: built from its packet item, composed, with the given status.
inline Record sentRecord(TreeModel *tree, quint32 address, quint32 id,
                         int status = DravinTableRecord::WAITSEND)
{
    TreeItem *item = tree->findDevMsg(address, id);
    if (!item)
        return Record();
    Record record(new DravinTableRecord(item));
    if (!record->composeDravinMessage())
        return Record();
    record->status = status;
    return record;
}

// A message as the hub receives it: head and bytes, resolved against the tree.
inline Record receivedRecord(TreeModel *tree, quint16 source, quint16 destination, quint16 id,
                             const QByteArray &bytes)
{
    Record record(new DravinTableRecord);
    record->message.msgId = id;
    record->message.source = source;
    record->message.destination = destination;
    record->message.length = quint16(bytes.size());
    record->dataBytes = bytes;
    record->fillFromDravinMsg(tree, true);
    return record;
}

// Lets the event loop go round once: the lines logged in the pass so far go to their files.
inline void endPass()
{
    QCoreApplication::processEvents();
}

// Every file below `dir`, as paths relative to it, sorted.
inline QStringList filesBelow(const QString &dir)
{
    QStringList files;
    const QDir top(QDir(dir).absolutePath());
    QDirIterator it(top.path(), QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << top.relativeFilePath(it.next());
    files.sort();
    return files;
}

inline QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A packet description made in the test: device model, id and fields of the given types and
// names (field numbers 0, 1, ...).
inline QSharedPointer<DravinPacketRecord>
makePacket(const QString &devModel, quint32 id,
           const QList<QPair<DravinFieldRecord::FieldType, QString>> &fields = {})
{
    QSharedPointer<DravinPacketRecord> packet(new DravinPacketRecord);
    packet->DevModel = devModel;
    packet->PacId = id;
    for (const auto &f : fields) {
        DravinFieldRecord field;
        field.FldType = f.first;
        field.FldName = f.second;
        packet->insertField(field);
    }
    return packet;
}

// A record of that packet with the given head and values, as if it had been decoded.
inline Record packetRecord(const QSharedPointer<DravinPacketRecord> &packet, int direction,
                           quint16 source, quint16 destination,
                           const QList<QVariant> &values = {})
{
    Record record(new DravinTableRecord);
    record->packet = packet;
    record->direction = direction;
    record->status = direction == DravinTableRecord::DIR_IN ? DravinTableRecord::RXOK
                                                            : DravinTableRecord::SENTOK;
    record->message.msgId = quint16(packet->PacId);
    record->message.source = source;
    record->message.destination = destination;
    record->created = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    for (int i = 0; i < values.size(); ++i)
        record->fieldValues.insert(quint32(i), values.at(i));
    return record;
}

} // namespace logfixtures
