// The binary table block: the table packed into one run of bytes for the on-board scheduler,
// saved as the schedule's ".bin" file and sent as the payload of the schedule message. All
// integers little-endian, packed without gaps:
//   u16 number of rows, then per row: i32 send time in whole seconds since 1970 UTC, the 8-byte
//   message head (u16 id, source, destination, length n) and the n data bytes.

#include "tables/dravintablemodel.h"

#include "model/filewrite.h"
#include "model/quotedtext.h"

#include <QDebug>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

void appendLe16(QByteArray &block, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    block.append(bytes, 2);
}

void appendLe32(QByteArray &block, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    block.append(bytes, 4);
}

// The row's message head and its data: the record's own block when it has one (which holds
// exactly the head's length), else its data bytes as far as they go, zeros after them.
QByteArray wireMessage(const DravinTableRecord &rec)
{
    if (rec.message.data)
        return dravin::toWire(rec.message);
    return dravin::toWire(rec.message, rec.dataBytes);
}

} // namespace

int DravinTableModel::toByteArray(QByteArray &block)
{
    const quint32 rows = getRecordCount();
    if (rows == 0)
        return 0;
    if (rows > std::numeric_limits<quint16>::max()) {
        qCritical().noquote()
            << tr("The table holds %1 rows; a binary table block carries at most %2")
                   .arg(rows)
                   .arg(std::numeric_limits<quint16>::max());
        return kBlockOutOfRange;
    }
    appendLe16(block, quint16(rows));
    for (quint32 row = 0; row < rows; ++row) {
        const DravinTableRecord *rec = recordAsKept(row);
        if (!rec) {
            qCritical().noquote() << tr("Packet record at row %1 not found").arg(row);
            return kFileRowMissing;
        }
        const double seconds = std::trunc(rec->sendTime);
        if (!(seconds >= std::numeric_limits<qint32>::min()
              && seconds <= std::numeric_limits<qint32>::max())) {
            qCritical().noquote()
                << tr("Send time %1 of row %2 does not fit a binary table block")
                       .arg(rec->sendTime, 0, 'f', 3)
                       .arg(row);
            return kBlockOutOfRange;
        }
        appendLe32(block, qint32(seconds));
        block.append(wireMessage(*rec));
    }
    return block.size();
}

int DravinTableModel::slotSaveTableBinary(const QString &fname)
{
    QByteArray block;
    const int size = toByteArray(block);
    if (size <= 0)
        return size;
    QSaveFile file(fname);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << tr("Can't create file %1").arg(quotedText(fname));
        return kFileShortWrite;
    }
    QString why;
    if (!writeAll(file, block))
        why = writeFailureReason(file);
    else if (commitSaveFile(file, &why))
        return size;
    qCritical().noquote() << tr("Can't write file %1: %2").arg(quotedText(fname), why);
    return kFileShortWrite;
}
