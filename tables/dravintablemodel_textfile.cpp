// The text table file of the queue (".que") and the schedule (".sch"): one message line per row
// in row order, each with its send time and notes:
//   SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, time:5.5, notes:check

#include "tables/dravintablemodel.h"

#include "model/filewrite.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>

namespace {

// The send time item's value: a calendar time in whole seconds since 1970 UTC, else the
// relative shift in the shortest form that reads back to the same value.
QString timeValue(const DravinTableRecord &rec)
{
    if (rec.isAbsTime) {
        const double seconds = std::trunc(rec.absTime);
        if (seconds >= 0 && seconds < 18446744073709551616.0)
            return QString::number(quint64(seconds));
        return QString::number(seconds, 'f', 0);
    }
    return QString::number(rec.timeShift, 'g', QLocale::FloatingPointShortest);
}

// Notes go on the one line of their row: a line break inside them becomes a space.
QString oneLineNotes(QString notes)
{
    notes.replace(QLatin1String("\r\n"), QLatin1String(" "));
    notes.replace(QLatin1Char('\r'), QLatin1Char(' '));
    notes.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return notes;
}

} // namespace

int DravinTableModel::slotSaveTableNative(const QString &fname)
{
    QSaveFile file(fname);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCritical().noquote() << tr("Can't create file %1").arg(fname);
        return kFileCannotOpen;
    }
    int result = kFileOk;
    const quint32 rows = getRecordCount();
    for (quint32 row = 0; row < rows; ++row) {
        DravinTableRecord *rec = recordAsKept(row);
        if (!rec) {
            qCritical().noquote() << tr("Packet record at row %1 not found").arg(row);
            result = kFileShortWrite;
            continue;
        }
        // Each line written whole: a write that stops part-way is taken up again, so a full
        // disk is reported with its cause.
        const QString line = rec->toStr() + QStringLiteral(", time:") + timeValue(*rec)
                             + QStringLiteral(", notes:") + oneLineNotes(rec->notes)
                             + QLatin1Char('\n');
        if (!writeAll(file, line.toUtf8())) {
            qCritical().noquote()
                << tr("Can't write file %1: %2").arg(fname, writeFailureReason(file));
            return kFileShortWrite;
        }
    }
    if (!flushAll(file) || !file.commit()) {
        qCritical().noquote() << tr("Can't write file %1: %2").arg(fname, writeFailureReason(file));
        return kFileShortWrite;
    }
    return result;
}

bool DravinTableModel::loadFromFile(QString fname)
{
    if (fname.isEmpty())
        return false;
    QFile file(fname);
    // Binary: the text mode would drop a lone carriage return, joining its two lines.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << tr("Can't open file %1").arg(fname);
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString text = in.readAll();

    // The whole file is read first, so a bad line leaves the table as it was.
    QVector<QSharedPointer<DravinTableRecord>> records;
    for (int pos = 0; pos < text.size();) {
        int end = pos;
        while (end < text.size() && text.at(end) != QLatin1Char('\n')
               && text.at(end) != QLatin1Char('\r'))
            ++end;
        if (end == pos)
            break;  // an empty line ends the table
        const QString line = text.mid(pos, end - pos);
        QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
        QString notes;
        double time = 0;
        if (!rec->fromStr(notes, time, line, m_pTreeModel, true)) {
            qCritical().noquote()
                << tr("Error reading queue file at \"%1\", insertion aborted").arg(line);
            return false;
        }
        rec->timeValid = true;
        m_turnReceivedCommand(*rec);
        if (!rec->created.isValid())
            rec->created = QDateTime::currentDateTimeUtc();
        records.append(rec);
        // A line ends with LF, CR LF or a lone CR.
        pos = end;
        if (pos < text.size()) {
            const bool crlf = text.at(pos) == QLatin1Char('\r') && pos + 1 < text.size()
                              && text.at(pos + 1) == QLatin1Char('\n');
            pos += crlf ? 2 : 1;
        }
    }
    if (!m_enableHistory || records.isEmpty())
        return true;
    // Rows put aside came first. Then all rows in one block, validated once.
    applyPendingRows();
    m_insertBlock(records);
    return true;
}
