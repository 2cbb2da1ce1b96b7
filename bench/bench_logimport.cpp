// Importing a large reception log into the History dock, in the program started in-process
// (headless) on the sample resources: a KISS log ".kss" and a CSV log ".satnogs.csv" of N
// frames (default 100 000), each frame one "Housekeeping" report of the power unit. Reported
// per kind and run: the time to read and split the file alone, the time of the whole import
// (read, split, every message through the History dock into the history model, which keeps
// its configured depth), the messages per second, the rows the history holds afterwards, and
// the process's peak resident memory.
//
// Usage: bench_logimport [--frames N] [--runs R] [--resources DIR] [NAME VALUE ...]
//   --frames     frames per log (default 100000)
//   --runs       imports per kind (default 3)
//   --resources  the sample resources (default: resources/ of the source tree this build was
//                configured from)
//   NAME VALUE   more settings for the program (e.g. HistoryDepth 100000)
// Run from a Release build without sanitizers.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "model/dravinmessage.h"
#include "tables/dravintablemodel.h"
#include "transport/receptionlog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

struct Options {
    int frames = 100000;
    int runs = 3;
    QString resources;
    QStringList extra;
};

QString sourceResources(const QString &buildBench)
{
    QFile cache(buildBench + QStringLiteral("/../CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : cache.readAll().split('\n')) {
            if (line.startsWith("CMAKE_HOME_DIRECTORY:INTERNAL="))
                return QString::fromLocal8Bit(line.mid(line.indexOf('=') + 1))
                       + QStringLiteral("/resources");
        }
    }
    return QStringLiteral("resources");
}

// Frame i: port byte, AX.25 addresses, control and PID, one Housekeeping report carrying i.
QByteArray frame(int i)
{
    static const QByteArray prefix =
        QByteArray::fromHex("00" "A266B4B0AC4060" "A6829AA8A0A663" "03F0");
    dravin_message msg;
    msg.msgId = 0x0181;
    msg.source = 0x10;
    msg.destination = 0x01;
    msg.length = 14;
    QByteArray data(14, '\0');
    data[0] = char(i >> 8);
    data[1] = char(i);
    data[13] = char(0xC0); // one byte the KISS log escapes
    return prefix + dravin::toWire(msg, data);
}

bool writeLogs(int frames, const QString &kssPath, const QString &csvPath)
{
    QFile kss(kssPath);
    QFile csv(csvPath);
    if (!kss.open(QIODevice::WriteOnly) || !csv.open(QIODevice::WriteOnly))
        return false;
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    for (int i = 0; i < frames; ++i) {
        const QDateTime t = start.addMSecs(qint64(i) * 250);
        const QByteArray f = frame(i);
        QByteArray escaped = f.mid(1);
        escaped.replace("\xDB", 1, "\xDB\xDD", 2);
        escaped.replace("\xC0", 1, "\xDB\xDC", 2);
        kss.write("\xC0\x09" + t.toString(QLatin1String(receptionlog::kKissTimeFormat)).toUtf8()
                  + receptionlog::kKissTimeSuffix + "\xC0\xC0" + QByteArray(1, '\0') + escaped
                  + "\xC0");
        csv.write(t.toString(QLatin1String(receptionlog::kCsvTimeFormat)).toUtf8() + '|'
                  + f.mid(1).toHex().toUpper() + '\n');
    }
    return kss.flush() && csv.flush();
}

long peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(icons);

    Options opt;
    opt.resources = sourceResources(QCoreApplication::applicationDirPath());
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--frames") && i + 1 < args.size())
            opt.frames = args.at(++i).toInt();
        else if (a == QLatin1String("--runs") && i + 1 < args.size())
            opt.runs = args.at(++i).toInt();
        else if (a == QLatin1String("--resources") && i + 1 < args.size())
            opt.resources = args.at(++i);
        else
            opt.extra << a;
    }

    // A working directory of its own; the program reads the sample resources through a link.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/logimport-XXXXXX"));
    if (!dir.isValid() || !QDir::setCurrent(dir.path())
        || !QFile::link(QFileInfo(opt.resources).absoluteFilePath(), QStringLiteral("resources"))) {
        std::fprintf(stderr, "cannot prepare the working directory\n");
        return 1;
    }
    const QString kss = QStringLiteral("rx.kss");
    const QString csv = QStringLiteral("rx.satnogs.csv");
    if (!writeLogs(opt.frames, kss, csv)) {
        std::fprintf(stderr, "cannot write the logs\n");
        return 1;
    }

    QList<QByteArray> argBytes{QByteArrayLiteral("bench_logimport"), "DisableGUI", "1",
                               "HistoryLog", "logs/h", "EnableStructuredLog", "1"};
    for (const QString &a : opt.extra)
        argBytes << a.toLocal8Bit();
    std::vector<char *> argvProgram;
    for (QByteArray &b : argBytes)
        argvProgram.push_back(b.data());
    // The program's diagnostics go to its error log and the message window, not to the
    // terminal's figures.
    auto startup = std::make_unique<Startup>(app, int(argvProgram.size()), argvProgram.data());
    MainWindow *w = startup->mainWindow();

    std::printf("%d frames per log, %lld bytes (.kss), %lld bytes (.satnogs.csv)\n", opt.frames,
                QFileInfo(kss).size(), QFileInfo(csv).size());
    std::printf("%-14s %4s %9s %10s %12s %8s %8s\n", "log", "run", "read [ms]", "import [ms]",
                "messages/s", "rows", "RSS [MB]");
    for (const QString &path : {kss, csv}) {
        for (int run = 1; run <= opt.runs; ++run) {
            w->historyModel()->clearTable();

            QElapsedTimer timer;
            QFile file(path);
            timer.start();
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const int entries =
                receptionlog::read(file, receptionlog::kindOf(path)).size();
            const double readMs = timer.nsecsElapsed() / 1e6;
            file.close();

            timer.start();
            const int messages = w->openLogFrom(path);
            // The rows put aside go into the table with the first read.
            const int rows = int(w->historyModel()->getRecordCount());
            const double importMs = timer.nsecsElapsed() / 1e6;
            if (messages != entries) {
                std::fprintf(stderr, "import gave %d messages for %d frames\n", messages, entries);
                return 1;
            }
            std::printf("%-14s %4d %9.1f %10.1f %12.0f %8d %8ld\n", qPrintable(path), run, readMs,
                        importMs, messages / (importMs / 1000.0), rows, peakRssMb());
            std::fflush(stdout);
            QCoreApplication::processEvents();
        }
    }
    startup.reset();
    return 0;
}
