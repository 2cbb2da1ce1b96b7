#pragma once

// The date-time ticker of the rack plots' key axis. Rack keys are milliseconds since
// 1970-01-01 UTC, while the library's date-time ticker counts seconds: this ticker hands it
// every key, range and step in seconds and scales its answers back to milliseconds, so that
// tick steps, day and month alignment and the labels all work on millisecond keys.

#include <qcustomplot.h>

class MsDateTimeTicker : public QCPAxisTickerDateTime
{
public:
    MsDateTimeTicker() = default;

protected:
    double getTickStep(const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
};
