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

// The value of `count` decimal digits at `p`; -1 when one of them is no digit.
int digits(const char *p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// `text` in the layout "yyyy-MM-dd hh:mm:ss" (with ".zzz" after it when `withMs`) as a time in
// UTC; invalid for any other text or an impossible date or time. Read by hand: Qt's format
// parser costs tens of microseconds a call, and a date-time it reads as a whole is local time.
QDateTime utcTime(const QByteArray &text, bool withMs)
{
    if (text.size() != (withMs ? 23 : 19))
        return QDateTime();
    const char *p = text.constData();
    if (p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':'
        || (withMs && p[19] != '.'))
        return QDateTime();
    const int year = digits(p, 4);
    const int month = digits(p + 5, 2);
    const int day = digits(p + 8, 2);
    const int hour = digits(p + 11, 2);
    const int minute = digits(p + 14, 2);
    const int second = digits(p + 17, 2);
    const int ms = withMs ? digits(p + 20, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || ms < 0)
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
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
    return utcTime(text.left(text.size() - int(sizeof(kKissTimeSuffix)) + 1), true);
}

QDateTime csvTime(const QByteArray &text)
{
    return utcTime(text, false);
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
