#include "racks/msdatetimeticker.h"

#include <QDateTime>
#include <QLocale>

namespace {

constexpr double kMsPerSecond = 1000.0;

QCPRange toSeconds(const QCPRange &range)
{
    return QCPRange(range.lower / kMsPerSecond, range.upper / kMsPerSecond);
}

} // namespace

double MsDateTimeTicker::getTickStep(const QCPRange &range)
{
    return QCPAxisTickerDateTime::getTickStep(toSeconds(range)) * kMsPerSecond;
}

int MsDateTimeTicker::getSubTickCount(double tickStep)
{
    return QCPAxisTickerDateTime::getSubTickCount(tickStep / kMsPerSecond);
}

// The key is taken to the nearest millisecond: a tick computed in seconds and scaled back may
// lie a hair below its instant, which the library's truncating conversion would label one
// millisecond early.
QString MsDateTimeTicker::getTickLabel(double tick, const QLocale &locale, QChar, int)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qRound64(tick), Qt::UTC);
    if (mDateTimeSpec == Qt::TimeZone)
        return locale.toString(at.toTimeZone(mTimeZone), mDateTimeFormat);
    return locale.toString(at.toTimeSpec(mDateTimeSpec), mDateTimeFormat);
}

QVector<double> MsDateTimeTicker::createTickVector(double tickStep, const QCPRange &range)
{
    // The tick origin stays in seconds, as the base class keeps it.
    QVector<double> ticks =
        QCPAxisTickerDateTime::createTickVector(tickStep / kMsPerSecond, toSeconds(range));
    for (double &tick : ticks)
        tick *= kMsPerSecond;
    return ticks;
}
