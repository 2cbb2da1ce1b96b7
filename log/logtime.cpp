/*
 * Turns millisecond counts into log texts without keeping state between calls. The regular-log
 * text is computed by toCivil and put2 in a stack buffer, while the head text goes through
 * QDateTime.
 */
#include "log/logtime.h"

#include <QDateTime>

namespace {

struct Civil {
    qint64 year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int msec;
};

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates towards zero. Rounding down puts -1 ms on day -1 at 23:59:59.999
    // instead of giving a negative time of day.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Gregorian calendar date of a day count since 1970-01-01.
Civil toCivil(qint64 msecs)
{
    const qint64 days = floorDiv(msecs, 86400000);
    const qint64 rest = msecs - days * 86400000;
    Civil c;
    c.hour = int(rest / 3600000);
    c.minute = int(rest / 60000 % 60);
    c.second = int(rest / 1000 % 60);
    c.msec = int(rest % 1000);

    // Years are counted from March, so a leap day falls at a year's end. Day 0 gives era 4, yoe
    // 369, doy 306 and mp 10: 1 January 1970.
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    return c;
}

template <typename Out>
void put2(Out *out, int &at, int v)
{
    out[at++] = char('0' + v / 10 % 10);
    out[at++] = char('0' + v % 10);
}

} // namespace

QString regularLogTimeText(qint64 msecs)
{
    const Civil c = toCivil(msecs);
    // Exactly the 21 characters written below, with no terminator; a longer format needs a larger
    // buffer.
    char text[21];
    int at = 0;
    put2(text, at, int(((c.year % 100) + 100) % 100));
    text[at++] = '_';
    put2(text, at, c.month);
    text[at++] = '_';
    put2(text, at, c.day);
    text[at++] = ' ';
    put2(text, at, c.hour);
    text[at++] = ':';
    put2(text, at, c.minute);
    text[at++] = ':';
    put2(text, at, c.second);
    text[at++] = '.';
    text[at++] = char('0' + c.msec / 100);
    put2(text, at, c.msec % 100);
    return QString::fromLatin1(text, at);
}

QByteArray headTimeText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        .toLatin1();
}
