// The text table file of the queue (".que") and the schedule (".sch"): one message line per row
// in row order, each with its send time and notes:
//   SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, time:5.5, notes:check

#include "tables/dravintablemodel.h"

#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextDecoder>

#include <cmath>
#include <memory>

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

// The lines of a text file read piece by piece as UTF-8: what is held is one piece and the
// line being read, whatever the size of the file, and no line is held past
// DravinTableModel::kMaxFileLineLength characters. A line ends with LF, CR LF or a lone CR, and
// also with CR CR LF or LF CR, the ends of a CR LF or LF file whose line ends were converted
// once more; an empty line therefore is two line ends of one kind (LF LF, CR LF CR LF, CR CR).
class LineReader
{
public:
    enum Result { Line, End, TooLong };

    LineReader(QIODevice &in, qint64 linesBefore)
        : m_in(in),
          m_decoder(QTextCodec::codecForName("UTF-8")->makeDecoder()),
          m_lineNumber(linesBefore)
    {
    }

    // The next line without its end.
    Result next(QString &line)
    {
        bool empty = false;
        return advance(&line, empty);
    }

    // Past the next line without keeping it: only one piece is held, however long the line,
    // and no line is too long to skip. `empty` tells whether the line was empty.
    Result skip(bool &empty) { return advance(nullptr, empty); }

    // The number of the last line read or skipped, from 1, counting `linesBefore`: a file
    // may hold more lines than an int counts (empty ones take one byte each).
    qint64 lineNumber() const { return m_lineNumber; }

private:
    Result advance(QString *line, bool &empty)
    {
        bool dropped = false;  // whether characters of this line were let go (skipping only)
        int end = m_pos;
        for (;;) {
            while (end < m_text.size() && !isLineEnd(m_text.at(end)))
                ++end;
            if (line && end - m_pos > DravinTableModel::kMaxFileLineLength) {
                ++m_lineNumber;
                return TooLong;
            }
            // A line end is up to three characters long: all of them must be in.
            if (end + 2 < m_text.size())
                break;
            // Before the next piece goes in, what was handed out is let go, and so is the line
            // read so far when it is not kept: the text held stays one piece and one line.
            const int letGo = line ? m_pos : end;
            if (!line && end > m_pos)
                dropped = true;
            m_text.remove(0, letGo);
            end -= letGo;
            m_pos = 0;
            if (!readPiece())
                break;
        }
        if (!dropped && end == m_pos && end == m_text.size())
            return End;
        ++m_lineNumber;
        empty = !dropped && end == m_pos;
        if (line)
            *line = m_text.mid(m_pos, end - m_pos);
        m_pos = end + lineEndLength(end);
        return Line;
    }

    static bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

    QChar at(int i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }

    int lineEndLength(int end) const
    {
        if (end >= m_text.size())
            return 0;
        const QChar cr(QLatin1Char('\r')), lf(QLatin1Char('\n'));
        if (m_text.at(end) == lf)
            return at(end + 1) == cr ? 2 : 1;
        if (at(end + 1) == lf)
            return 2;
        return at(end + 1) == cr && at(end + 2) == lf ? 3 : 1;
    }

    // Appends the next piece of the input; false at its end.
    bool readPiece()
    {
        if (m_atEnd)
            return false;
        char piece[kPieceSize];
        const qint64 got = m_in.read(piece, sizeof piece);
        if (got <= 0) {
            m_atEnd = true;
            return false;
        }
        m_text += m_decoder->toUnicode(piece, int(got));
        return true;
    }

    static constexpr int kPieceSize = 64 * 1024;

    QIODevice &m_in;
    std::unique_ptr<QTextDecoder> m_decoder;
    QString m_text;
    int m_pos = 0;
    qint64 m_lineNumber = 0;
    bool m_atEnd = false;
};

} // namespace

int DravinTableModel::slotSaveTableNative(const QString &fname)
{
    QSaveFile file(fname);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCritical().noquote() << tr("Can't create file %1").arg(quotedText(fname));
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
                << tr("Can't write file %1: %2").arg(quotedText(fname), writeFailureReason(file));
            return kFileShortWrite;
        }
    }
    QString why;
    if (!commitSaveFile(file, &why)) {
        qCritical().noquote() << tr("Can't write file %1: %2").arg(quotedText(fname), why);
        return kFileShortWrite;
    }
    return result;
}

bool DravinTableModel::loadFromFile(QString fname)
{
    if (fname.isEmpty())
        return false;
    // Binary: the text mode would drop a lone carriage return, joining its two lines. A
    // regular file only: a named pipe or a device would hold the window or never end; the
    // rows are bounded as they are read.
    QFile file;
    QString why;
    if (openRegularFile(file, fname, kUnboundedFile, &why) != RegularOpen::Opened) {
        qCritical().noquote() << tr("Can't open file %1").arg(quotedText(fname))
                                     + QLatin1Char('.') + reasonSentence(why);
        return false;
    }
    return loadFromDevice(file, fname, 0);
}

bool DravinTableModel::loadFromDevice(QIODevice &in, const QString &fname, qint64 linesBefore)
{
    LineReader lines(in, linesBefore);

    // Every row is read first, so a bad line leaves the table as it was.
    QVector<QSharedPointer<DravinTableRecord>> records;
    QString line;
    for (;;) {
        const LineReader::Result read = lines.next(line);
        if (read == LineReader::End)
            break;
        if (read == LineReader::TooLong) {
            qCritical().noquote()
                << tr("Queue file %1: line %2 is longer than %3 characters, longer than any row "
                      "of a table file; nothing was loaded")
                       .arg(quotedText(fname))
                       .arg(lines.lineNumber())
                       .arg(kMaxFileLineLength);
            return false;
        }
        if (line.isEmpty()) {
            // An empty line ends the table. Lines written after it are not read, but said; they
            // are only counted, one piece of the file at a time, however long they are.
            const qint64 emptyLine = lines.lineNumber();
            qint64 unread = 0;
            bool empty = false;
            while (lines.skip(empty) == LineReader::Line) {
                if (!empty)
                    ++unread;
            }
            if (unread > 0)
                qWarning().noquote()
                    << tr("Queue file %1: the table ends at the empty line %2; %3 lines after it "
                          "were not read")
                           .arg(quotedText(fname))
                           .arg(emptyLine)
                           .arg(unread);
            break;
        }
        if (records.size() >= kMaxFileRows) {
            qCritical().noquote()
                << tr("Queue file %1 holds more than %2 rows, more than a table file may hold; "
                      "nothing was loaded")
                       .arg(quotedText(fname))
                       .arg(kMaxFileRows);
            return false;
        }
        QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
        QString notes;
        double time = 0;
        if (!rec->fromStr(notes, time, line, m_pTreeModel, true)) {
            qCritical().noquote()
                << tr("Error reading queue file at \"%1\", insertion aborted")
                       .arg(quotedText(line));
            return false;
        }
        rec->timeValid = true;
        m_turnReceivedCommand(*rec);
        if (!rec->created.isValid())
            rec->created = QDateTime::currentDateTimeUtc();
        records.append(rec);
    }
    if (!m_enableHistory || records.isEmpty())
        return true;
    // Rows put aside came first. Then all rows in one block, validated once.
    applyPendingRows();
    m_insertBlock(records);
    return true;
}
