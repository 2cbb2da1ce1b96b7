#include "transport/receptionlog.h"

#include "transport/kiss.h"

#include <QDate>
#include <QIODevice>
#include <QTime>

namespace receptionlog {

const char kKissSuffix[] = ".kss";
const char kCsvSuffix[] = ".satnogs.csv";
const char kCsvTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
const char kKissTimeFormat[] = "yyyy-MM-dd hh:mm:ss.zzz";
const char kKissTimeSuffix[] = " UTC";

namespace {

// `text` read with `format` ("<date format> <time format>") as a time in UTC. Date and time
// are read apart and joined in UTC: a date-time read as a whole would be local time, which
// shifts it (and may not exist at all in the local zone).
QDateTime utcTime(const QString &text, const QString &format)
{
    const int textBlank = text.indexOf(QLatin1Char(' '));
    const int formatBlank = format.indexOf(QLatin1Char(' '));
    if (textBlank < 0)
        return QDateTime();
    const QDate date = QDate::fromString(text.left(textBlank), format.left(formatBlank));
    const QTime time = QTime::fromString(text.mid(textBlank + 1), format.mid(formatBlank + 1));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

Kind kindOf(const QString &path)
{
    if (path.endsWith(QLatin1String(kKissSuffix)))
        return Kind::Kiss;
    if (path.endsWith(QLatin1String(kCsvSuffix)))
        return Kind::Csv;
    return Kind::Unknown;
}

QDateTime kissTime(const QByteArray &text)
{
    if (!text.endsWith(kKissTimeSuffix))
        return QDateTime();
    return utcTime(QString::fromUtf8(text.left(text.size() - int(sizeof(kKissTimeSuffix)) + 1)),
                   QLatin1String(kKissTimeFormat));
}

QDateTime csvTime(const QByteArray &text)
{
    return utcTime(QString::fromUtf8(text), QLatin1String(kCsvTimeFormat));
}

QVector<ReceptionLogEntry> readKiss(const QByteArray &bytes)
{
    QVector<ReceptionLogEntry> entries;
    QDateTime pendingTime;
    const char *const data = bytes.constData();
    const int size = bytes.size();
    int start = 0;
    while (start < size) {
        int end = bytes.indexOf(KISS::FEND, start);
        if (end < 0)
            end = size;
        if (end > start) {
            const char command = data[start];
            if (command == kTimeRecord) {
                // An unreadable time (invalid) still replaces the one before: the next frame
                // is left without a time.
                pendingTime = kissTime(QByteArray::fromRawData(data + start + 1, end - start - 1));
            } else if (command == kFrameRecord) {
                ReceptionLogEntry entry;
                // The command byte 0x00 stays in front, in the place of the port byte.
                entry.frame = bytes.mid(start, end - start);
                KISS::deescape(entry.frame);
                entry.time = pendingTime;
                pendingTime = QDateTime();
                entries.append(entry);
            }
        }
        start = end + 1;
    }
    return entries;
}

QVector<ReceptionLogEntry> readCsv(QIODevice &in)
{
    QVector<ReceptionLogEntry> entries;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        const int bar = line.indexOf('|');
        if (bar < 0)
            continue;
        int frameEnd = line.indexOf('|', bar + 1);
        if (frameEnd < 0)
            frameEnd = line.size();
        ReceptionLogEntry entry;
        entry.time = csvTime(line.left(bar));
        entry.frame = QByteArray::fromHex("00" + line.mid(bar + 1, frameEnd - bar - 1));
        entries.append(entry);
    }
    return entries;
}

QVector<ReceptionLogEntry> read(QIODevice &in, Kind kind)
{
    switch (kind) {
    case Kind::Kiss:
        return readKiss(in.readAll());
    case Kind::Csv:
        return readCsv(in);
    case Kind::Unknown:
        break;
    }
    return {};
}

} // namespace receptionlog
