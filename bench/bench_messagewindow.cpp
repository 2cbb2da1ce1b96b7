// The message window shown, fed the line every received datagram adds (the info line
// "hh:mm:ss: Received IPv4 datagram: ..."), at a steady rate for a few seconds per rate.
//
// Reported per rate: the lines added, the GUI thread's CPU time per second and per line (adding
// the line and the window's share of the event loop: its ticks, layout and painting, beside the
// loop's own cost, which the run at rate 0 shows), and how late a 10 ms timer beside it came
// (99th percentile and worst). Every 100th line is a warning, so that the
// view holds lines of two colours.
//
// With --long-line, the window shown is instead given one error line of that many characters
// (a malformed file line quoted whole: words of hex digits, or with --one-word a single word of
// them without spaces) among short lines; reported: the
// longest pass of the event loop (how long a 1 ms timer beside it was kept waiting) from the
// line's arrival until the window has shown it and been scrolled over it, resized and painted
// again, and the number of characters the view holds for the line.
//
// Usage: bench_messagewindow [--seconds N] [--rate R ...] [--long-line CHARS ... [--one-word]]
//   --seconds    length of each run (default 5)
//   --rate       lines per second, one run each (default 0, 1000, 10000, 30000, 100000)
//   --long-line  length of the long line, one run each (no rate runs then)
//   --one-word   the long line has no spaces
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Run from a Release
// build without sanitizers.

#include "app/frame/scrollmessagedlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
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

struct LongLineResult {
    double longestPassMs = 0;
    int viewChars = 0;
};

// Runs `step` in a pass of its own (from a timer), then lets the loop run 200 ms more.
void passThen(const std::function<void()> &step)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, step);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

LongLineResult runLongLine(int chars, bool oneWord)
{
    ScrollMessageDlg window(nullptr, QStringLiteral("Messages"), QString());
    window.resize(1200, 400);
    window.show();
    auto *view = window.findChild<QTextEdit *>();
    for (int i = 0; i < 50; ++i)
        window.addMsg(QString(), QStringLiteral("12:00:00: short line %1").arg(i), QtInfoMsg);
    passThen([] {});

    QString line = QStringLiteral("12:00:00: ERROR: Error reading queue file at \"");
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; line.size() < chars; ++i) {
        line += QLatin1String("0x");
        line += QLatin1Char(hex[(i >> 4) & 15]);
        line += QLatin1Char(hex[i & 15]);
        if (!oneWord)
            line += QLatin1Char(' ');
    }
    line.truncate(chars);

    // A pass of the loop is as long as it keeps a 1 ms timer beside it waiting: the longest
    // gap between two of its ticks, less the millisecond.
    LongLineResult r;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = clock.nsecsElapsed();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 t = clock.nsecsElapsed();
        r.longestPassMs = std::max(r.longestPassMs, double(t - lastBeat) / 1e6 - 1.0);
        lastBeat = t;
    });
    heartbeat.start(1);

    const QTextDocument *doc = view->document();
    const int blocksBefore = doc->blockCount();
    passThen([&] {
        window.addMsg(QString(), line, QtCriticalMsg);
        window.addMsg(QString(), QStringLiteral("12:00:00: after"), QtInfoMsg);
    });
    while (doc->blockCount() < blocksBefore + 2)
        passThen([] {});
    r.viewChars = doc->findBlockByNumber(blocksBefore).length() - 1;
    passThen([] {});
    // Scrolled to the top, the middle and the end, then resized (every line wraps anew) and
    // back.
    QScrollBar *bar = view->verticalScrollBar();
    passThen([&] { bar->setValue(0); });
    passThen([&] { bar->setValue(bar->maximum() / 2); });
    passThen([&] { bar->setValue(bar->maximum()); });
    passThen([&] { window.resize(700, 400); });
    passThen([&] { window.resize(1200, 400); });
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
    QList<int> longLines;
    bool oneWord = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rate") && i + 1 < args.size())
            rates << args.at(++i).toDouble();
        else if (args.at(i) == QLatin1String("--long-line") && i + 1 < args.size())
            longLines << args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--one-word"))
            oneWord = true;
    }
    if (!longLines.isEmpty()) {
        std::printf("%11s %15s %11s\n", "line chars", "longest pass ms", "view chars");
        for (int chars : qAsConst(longLines)) {
            const LongLineResult r = runLongLine(chars, oneWord);
            std::printf("%11d %15.1f %11d\n", chars, r.longestPassMs, r.viewChars);
            std::fflush(stdout);
        }
        return 0;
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
