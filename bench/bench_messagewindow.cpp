// The message window shown, fed the line every received datagram adds (the info line
// "hh:mm:ss: Received IPv4 datagram: ..."), at a steady rate for a few seconds per rate.
//
// Reported per rate: the lines added, the GUI thread's CPU time per second and per line (adding
// the line and the window's share of the event loop: its ticks, layout and painting, beside the
// loop's own cost, which the run at rate 0 shows), and how late a 10 ms timer beside it came
// (99th percentile and worst). Every 100th line is a warning, so that the
// view holds lines of two colours.
//
// Usage: bench_messagewindow [--seconds N] [--rate R ...]
//   --seconds  length of each run (default 5)
//   --rate     lines per second, one run each (default 0, 1000, 10000, 30000, 100000)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Run from a Release
// build without sanitizers.

#include "app/frame/scrollmessagedlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Result {
    qint64 lines = 0;
    double cpuMsPerSecond = 0;
    double cpuUsPerLine = 0;
    double lateP99Ms = 0;
    double lateMaxMs = 0;
};

Result run(double rate, int seconds)
{
    ScrollMessageDlg window(nullptr, QStringLiteral("Messages"), QString());
    window.resize(1200, 400);
    window.show();
    QApplication::processEvents();

    Result r;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> late;
    qint64 lastBeat = clock.nsecsElapsed();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 t = clock.nsecsElapsed();
        late.push_back(std::max(0.0, double(t - lastBeat) / 1e6 - 10.0));
        lastBeat = t;
    });
    heartbeat.start(10);

    // The lines due by the clock, added from a 1 ms timer as a receiver would add them.
    const QString line = QStringLiteral("12:00:00: Received IPv4 datagram: \"\\x81\\x01\\x10\"");
    const QString warning = QStringLiteral("12:00:00: WARNING: UDP link: slow reader %1");
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const qint64 due = qint64(double(clock.nsecsElapsed()) / 1e9 * rate);
        for (; r.lines < due; ++r.lines) {
            if (r.lines % 100 == 99)
                window.addMsg(QString(), warning.arg(r.lines), QtWarningMsg);
            else
                window.addMsg(QString(), line, QtInfoMsg);
        }
    });
    feeder.start(1);

    const double cpuBefore = threadCpuSeconds();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    const double cpu = threadCpuSeconds() - cpuBefore;
    r.cpuMsPerSecond = cpu * 1e3 / seconds;
    r.cpuUsPerLine = r.lines > 0 ? cpu * 1e6 / double(r.lines) : 0;
    r.lateP99Ms = percentile(late, 0.99);
    r.lateMaxMs = late.empty() ? 0 : *std::max_element(late.begin(), late.end());
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 5;
    QList<double> rates;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rate") && i + 1 < args.size())
            rates << args.at(++i).toDouble();
    }
    if (seconds <= 0)
        seconds = 5;
    if (rates.isEmpty())
        rates = {0, 1000, 10000, 30000, 100000};

    std::printf("%9s %9s %10s %11s %10s %11s\n", "lines/s", "lines", "cpu ms/s", "cpu us/line",
                "late99 ms", "latemax ms");
    for (double rate : qAsConst(rates)) {
        const Result r = run(rate, seconds);
        std::printf("%9.0f %9lld %10.1f %11.2f %10.1f %11.1f\n", rate, qlonglong(r.lines),
                    r.cpuMsPerSecond, r.cpuUsPerLine, r.lateP99Ms, r.lateMaxMs);
        std::fflush(stdout);
    }
    return 0;
}
