// The whole program under UDP load, from outside: the headless program runs on the sample
// resources with the UDP link on 127.0.0.1, a History depth of 100 000, the structured log on
// and its error log (the message window exists headless too, and every received datagram
// writes its info line to both and to standard error, which goes to a file). A sender pushes
// telemetry datagrams, one "Housekeeping" report each, at a steady rate to the program's port.
// Each report carries its sequence number in two of its fields, so the lines of the
// structured log tell which messages arrived and when the program wrote them.
//
// Reported per rate: datagrams sent, read by the program (its "Received IPv4 datagram" lines),
// dropped by the system at the program's socket (its drop counter), written to the structured
// log; the rate the program wrote them at, the lag from sending to writing (99th percentile,
// worst), the program's CPU time per message and its peak resident memory.
//
// Each run starts once the program reads: a probe datagram (no message) is sent until its
// receive line shows in the error log.
//
// With --shown each rate runs twice: headless as above, then with the window shown, the
// program's start-up built in this process (as the tests of the program do) under Xvfb, the
// History, Fields, Hex View and Output docks visible and the History's autoscroll on. A 10 ms
// timer in the program's thread measures how late the event loop serves it while the datagrams
// arrive (worst and 99th percentile); CPU time is then that of the program's thread. Without a
// display the benchmark runs itself again under xvfb-run.
//
// With --flood N, N datagrams of the largest size (2977 messages each) are sent as fast as
// possible instead; reported are the resident memory before, at its peak and after, what was
// dropped and written, and whether a well-formed datagram sent once the flood has been read
// reaches the structured log.
//
// With --kiss-flood N, the program runs with its window shown (as with --shown) on the KISS
// link instead, to a TNC on 127.0.0.1 that writes N frames of the largest size the link takes
// (47 000 reports, about 1 MiB each) as fast as the link reads them; reported are the time
// until all reached the structured log, how late the 10 ms timer came meanwhile, the resident
// memory before and at its peak, and whether a frame sent after them is written.
//
// Usage: bench_udp_endtoend [--program PATH] [--resources DIR] [--count N] [--rate R ...]
//                           [--ramp] [--shown] [--flood N] [--kiss-flood N] [--keep]
//                           [NAME VALUE ...]
//   --program    the program (default: ../app/dravin-station beside this benchmark's directory)
//   --resources  the sample resources (default: resources/ of the source tree this build was
//                configured from)
//   --count      datagrams per run (default 100000)
//   --rate       datagrams per second, one run each (default 5000)
//   --ramp       after the given rates, doubles the rate until a run loses messages
//   --shown      also runs every rate with the window shown (in-process, under Xvfb)
//   --flood      the flood run (headless) instead of the paced runs
//   --kiss-flood the KISS flood run (window shown) instead of the paced runs
//   --keep       keeps the working directories (their paths are printed)
//   NAME VALUE   more settings for the program
// Run from a Release build without sanitizers.

#include "benchsupport.h"
#include "app/frame/outputdock.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "transport/ax25_interface.h"
#include "transport/kiss.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Messages in a datagram of the largest size: 65 507 bytes hold 2977 of 22 bytes.
constexpr int kFloodPerDatagram = 2977;

struct Options {
    QString program;
    QString resources;
    int count = 100000;
    QList<double> rates;
    bool ramp = false;
    bool shown = false;
    int flood = 0;
    int kissFlood = 0;
    bool keep = false;
    QStringList extra;
};

struct Result {
    double rate = 0;
    bool shown = false;
    int sent = 0;
    double sendSeconds = 0;
    qint64 readByProgram = 0;
    qint64 socketDrops = -1;
    int logged = 0;
    double writeRate = 0;
    double lagP99Ms = 0;
    double lagMaxMs = 0;
    double cpuUsPerMessage = 0;
    qint64 peakRssKb = 0;
    double lateP99Ms = -1;
    double lateMaxMs = -1;
    bool ok = true;
};

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).path());
        QFile::remove(dst);
        if (!QFile::copy(src, dst))
            return false;
    }
    return true;
}

// One "Housekeeping" report of the power unit (0x10) to the ground station (0x01); the
// sequence number travels in BusVoltage (low 16 bits) and Mode (high 8 bits).
QByteArray housekeeping(quint32 seq)
{
    QByteArray m = QByteArray::fromHex("8101" "1000" "0100" "0E00"
                                       "0000" "FF06" "15" "40600000" "57" "A55A03" "00");
    m[8] = char((seq >> 8) & 0xFF);
    m[9] = char(seq & 0xFF);
    m[21] = char((seq >> 16) & 0xFF);
    return m;
}

// A value of /proc/<pid>/status (kB); pid 0 is this process.
qint64 statusValue(qint64 pid, const char *key)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User and system CPU time of a process or thread (its stat file), in clock ticks.
qint64 cpuTicks(const QString &statPath)
{
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// The row of the UDP socket bound to the port in /proc/net/udp, split into its columns.
QList<QByteArray> udpRow(quint16 port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> rows = f.readAll().split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cols = rows.at(i).simplified().split(' ');
        if (cols.size() < 13)
            continue;
        if (cols.at(1).split(':').value(1).toUShort(nullptr, 16) == port)
            return cols;
    }
    return {};
}

// The drop counter of the UDP socket bound to the port, or -1 when none is bound.
qint64 udpDrops(quint16 port)
{
    const QList<QByteArray> row = udpRow(port);
    return row.isEmpty() ? -1 : row.last().toLongLong();
}

// Bytes waiting in the socket's receive queue, or -1 when none is bound.
qint64 udpQueued(quint16 port)
{
    const QList<QByteArray> row = udpRow(port);
    return row.isEmpty() ? -1 : row.at(4).split(':').value(1).toLongLong(nullptr, 16);
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    return probe.localPort();
}

// Counts lines of a growing file, reading only what was added.
struct LineCounter {
    QString path;
    qint64 offset = 0;
    qint64 lines = 0;
    QByteArray needle; // count only lines holding this, when set
    QByteArray partial;
    qint64 update()
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
            return lines;
        const QByteArray chunk = partial + f.readAll();
        offset = f.pos();
        const int end = chunk.lastIndexOf('\n') + 1;
        partial = chunk.mid(end);
        if (needle.isEmpty()) {
            lines += chunk.left(end).count('\n');
        } else {
            int from = 0;
            while ((from = chunk.indexOf(needle, from)) >= 0 && from < end) {
                ++lines;
                from += needle.size();
            }
        }
        return lines;
    }
};

// The program under measurement: another process, or this one (its GUI thread's CPU time).
struct Target {
    qint64 pid = 0; // 0: this process
    QString statPath;
    std::function<bool()> running;
};

// A working directory holding a copy of the resources.
std::unique_ptr<QTemporaryDir> workingDirectory(const Options &opt)
{
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                               + QStringLiteral("/udp-endtoend-XXXXXX"));
    dir->setAutoRemove(!opt.keep);
    if (!dir->isValid() || !copyTree(opt.resources, dir->filePath(QStringLiteral("resources")))) {
        std::fprintf(stderr, "cannot prepare the working directory\n");
        return nullptr;
    }
    if (opt.keep)
        std::printf("working directory: %s\n", qPrintable(dir->path()));
    return dir;
}

// The program's settings for a run on the given link.
QStringList settings(const Options &opt, const QStringList &link, bool headless)
{
    return QStringList{"DisableGUI", headless ? "1" : "0", "ErrorLogFile", "err.log"} + link
           + QStringList{"EnableStructuredLog", "1", "HistoryLog", "hist", "HistoryDepth",
                         "100000"}
           + opt.extra;
}

QStringList udpLink(quint16 port)
{
    return {"Interface", "UDP", "UdpHostName", "127.0.0.1", "UdpPortName", QString::number(port)};
}

void sendTo(int fd, quint16 port, const QByteArray &bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0,
             reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

// Waits until the program reads its socket: a probe datagram (no whole message) is sent every
// 100 ms until its receive line shows in the error log. Returns the count of receive lines so
// far, or -1.
qint64 waitUntilReading(const QString &dir, quint16 port, const Target &t, LineCounter &read)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    QElapsedTimer wait;
    wait.start();
    LineCounter probes;
    probes.path = dir + QStringLiteral("/err.log");
    probes.needle = "Received IPv4 datagram: \"probe\"";
    while (probes.update() == 0 && wait.elapsed() < 60000 && t.running()) {
        sendTo(fd, port, "probe");
        QThread::msleep(100);
    }
    ::close(fd);
    if (probes.lines == 0)
        return -1;
    QThread::msleep(300); // probes still on their way
    return read.update();
}

// Paced datagrams to the program, what reached its structured log, when and at what cost.
void measure(const Options &opt, double rate, const QString &dir, quint16 port, const Target &t,
             Result &r, std::atomic<qint64> &windowStart, std::atomic<qint64> &windowEnd)
{
    LineCounter read;
    read.path = dir + QStringLiteral("/err.log");
    read.needle = "Received IPv4 datagram";
    const qint64 readBefore = waitUntilReading(dir, port, t, read);
    if (readBefore < 0) {
        std::fprintf(stderr, "the program did not read its socket\n");
        r.ok = false;
        return;
    }
    const qint64 dropsBefore = udpDrops(port);
    const qint64 cpuBefore = cpuTicks(t.statPath);

    // The sender: as many datagrams as are due, then a short sleep; at most a few are ever
    // sent back to back.
    std::vector<qint64> sentAt(size_t(opt.count), 0);
    std::atomic<int> sent{0};
    windowStart = nowNs();
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const qint64 start = nowNs();
        const double interval = 1e9 / rate;
        int i = 0;
        while (i < opt.count) {
            const qint64 now = nowNs();
            const int due = std::min(opt.count, int((now - start) / interval) + 1);
            for (; i < due; ++i) {
                sentAt[size_t(i)] = nowNs();
                sendTo(fd, port, housekeeping(quint32(i)));
            }
            sent.store(i, std::memory_order_release);
            const qint64 next = start + qint64(i * interval);
            const qint64 pause = next - nowNs();
            if (pause > 0) {
                timespec ts{0, long(std::min<qint64>(pause, 100000))};
                nanosleep(&ts, nullptr);
            }
        }
        ::close(fd);
    });

    const QString ssvPath = dir + QStringLiteral("/hist/PCU-3_0x10/History_log_msgID_0x181.ssv");
    LineCounter logged;
    logged.path = ssvPath;
    QElapsedTimer clock;
    clock.start();
    sender.join();
    r.sendSeconds = clock.elapsed() / 1000.0;
    r.sent = sent.load();

    // Waits until the structured log has every message, or stops growing for 3 s.
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 3000 && t.running()) {
        const qint64 n = logged.update();
        if (n - 2 >= r.sent)
            break;
        if (n != last) {
            last = n;
            still.restart();
        }
        QThread::msleep(100);
    }
    windowEnd = nowNs();
    r.peakRssKb = statusValue(t.pid, "VmHWM:");
    const qint64 cpuAfter = cpuTicks(t.statPath);
    const qint64 dropsAfter = udpDrops(port);
    r.socketDrops = dropsAfter >= 0 && dropsBefore >= 0 ? dropsAfter - dropsBefore : -1;
    r.readByProgram = read.update() - readBefore;
    if (!t.running()) {
        std::fprintf(stderr, "the program ended during the run\n");
        r.ok = false;
    }

    // The lines: sequence number and the time the program wrote it.
    QFile ssv(ssvPath);
    std::vector<double> lags;
    qint64 firstMs = -1, lastMs = -1;
    if (ssv.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = ssv.readAll().split('\n');
        for (int i = 2; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines.at(i).split(';');
            if (f.size() < 20)
                continue;
            const qint64 ms = f.at(0).toLongLong();
            const quint32 seq = f.at(7).toUInt() | (f.at(19).toUInt() << 16);
            if (seq >= quint32(r.sent))
                continue;
            ++r.logged;
            lags.push_back(double(ms) - sentAt[seq] / 1e6);
            firstMs = firstMs < 0 ? ms : std::min(firstMs, ms);
            lastMs = std::max(lastMs, ms);
        }
    }
    if (!lags.empty()) {
        std::sort(lags.begin(), lags.end());
        r.lagP99Ms = lags[size_t(double(lags.size() - 1) * 0.99)];
        r.lagMaxMs = lags.back();
    }
    if (lastMs > firstMs)
        r.writeRate = (r.logged - 1) * 1000.0 / double(lastMs - firstMs);
    const long ticks = sysconf(_SC_CLK_TCK);
    if (r.logged > 0 && cpuAfter >= 0 && cpuBefore >= 0)
        r.cpuUsPerMessage = double(cpuAfter - cpuBefore) * 1e6 / double(ticks) / r.logged;
}

// Starts the headless program on a fresh copy of the resources; null when it did not start
// or bind its port.
std::unique_ptr<QProcess> startProgram(const Options &opt, const QString &dir, quint16 port)
{
    auto program = std::make_unique<QProcess>();
    program->setWorkingDirectory(dir);
    program->setStandardOutputFile(dir + QStringLiteral("/stdout.txt"));
    program->setStandardErrorFile(dir + QStringLiteral("/stderr.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program->setProcessEnvironment(env);
    program->start(opt.program, settings(opt, udpLink(port), true));
    if (!program->waitForStarted(10000)) {
        std::fprintf(stderr, "the program did not start: %s\n",
                     qPrintable(program->errorString()));
        return nullptr;
    }
    QElapsedTimer wait;
    wait.start();
    while (udpDrops(port) < 0 && wait.elapsed() < 20000)
        QThread::msleep(20);
    if (udpDrops(port) < 0) {
        std::fprintf(stderr, "the program did not bind port %u\n", unsigned(port));
        return nullptr;
    }
    return program;
}

Result runHeadless(const Options &opt, double rate)
{
    Result r;
    r.rate = rate;
    const std::unique_ptr<QTemporaryDir> dir = workingDirectory(opt);
    const quint16 port = freeUdpPort();
    const std::unique_ptr<QProcess> program = dir ? startProgram(opt, dir->path(), port) : nullptr;
    if (!program) {
        r.ok = false;
        return r;
    }
    Target t;
    t.pid = program->processId();
    t.statPath = QStringLiteral("/proc/%1/stat").arg(t.pid);
    QProcess *p = program.get();
    t.running = [p] { return p->state() == QProcess::Running; };
    std::atomic<qint64> from{0}, to{0};
    measure(opt, rate, dir->path(), port, t, r, from, to);
    program->terminate();
    program->waitForFinished(5000);
    return r;
}

// The whole program in this process with its window shown (History, Fields, Hex View and
// Output visible, the History's autoscroll on), and a 10 ms timer beside it: `drive` runs in a
// thread of its own and marks the window of time it measures in; how late the timer came in
// that window goes to r.lateP99Ms and r.lateMaxMs. Peak resident memory counts from the start.
void runInProcess(const QString &dir, const QStringList &programSettings,
                  const std::function<void(const Target &, std::atomic<qint64> &,
                                           std::atomic<qint64> &)> &drive,
                  Result &r)
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();

    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    // Standard error goes to a file, as the headless program's does.
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    const int errFd = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errFd, 2);
    ::close(errFd);
    QByteArrayList bytes{QByteArrayLiteral("dravin-station")};
    for (const QString &a : programSettings)
        bytes << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    {
        auto app = qobject_cast<QApplication *>(QCoreApplication::instance());
        Startup startup(*app, int(argv.size()), argv.data());
        MainWindow *w = startup.mainWindow();
        const QList<QWidget *> docks{w->historyDock(), w->fieldsDock(), w->hexDock(),
                                     w->outputDock()};
        for (QWidget *dock : docks)
            dock->setVisible(true);
        if (!w->historyDock()->m_pAutoscrollBox->isChecked())
            w->historyDock()->m_pAutoscrollBox->click();

        std::vector<qint64> beats;
        beats.reserve(1000000);
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { beats.push_back(nowNs()); });
        heartbeat.start(10);

        Target t;
        t.statPath = QStringLiteral("/proc/self/task/%1/stat").arg(long(::syscall(SYS_gettid)));
        t.running = [] { return true; };
        std::atomic<qint64> from{0}, to{0};
        std::thread driver([&] {
            drive(t, from, to);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        startup.exec();
        driver.join();
        heartbeat.stop();

        // How late each beat came after the one before, in the measured window.
        std::vector<double> late;
        for (size_t i = 1; i < beats.size(); ++i) {
            if (beats[i - 1] < from.load() || beats[i] > to.load())
                continue;
            late.push_back(std::max(0.0, (beats[i] - beats[i - 1]) / 1e6 - 10.0));
        }
        if (!late.empty()) {
            std::sort(late.begin(), late.end());
            r.lateP99Ms = late[size_t(double(late.size() - 1) * 0.99)];
            r.lateMaxMs = late.back();
        }
    }
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    QDir::setCurrent(previous);
}

Result runShown(const Options &opt, double rate)
{
    Result r;
    r.rate = rate;
    r.shown = true;
    const std::unique_ptr<QTemporaryDir> dir = workingDirectory(opt);
    if (!dir) {
        r.ok = false;
        return r;
    }
    const quint16 port = freeUdpPort();
    runInProcess(dir->path(), settings(opt, udpLink(port), false),
                 [&](const Target &t, std::atomic<qint64> &from, std::atomic<qint64> &to) {
                     measure(opt, rate, dir->path(), port, t, r, from, to);
                 },
                 r);
    return r;
}

void print(const Result &r)
{
    std::printf("%9.0f %8s %8d %7.1f %9lld %8lld %8d %9.0f %9.1f %9.1f %8.1f %9lld", r.rate,
                r.shown ? "shown" : "headless", r.sent, r.sent / std::max(r.sendSeconds, 1e-9),
                qlonglong(r.readByProgram), qlonglong(r.socketDrops), r.logged, r.writeRate,
                r.lagP99Ms, r.lagMaxMs, r.cpuUsPerMessage, qlonglong(r.peakRssKb / 1024));
    if (r.shown)
        std::printf(" %9.1f %9.1f", r.lateP99Ms, r.lateMaxMs);
    std::printf("\n");
    std::fflush(stdout);
}

// Datagrams of the largest size as fast as possible, then one well-formed datagram.
bool runFlood(const Options &opt)
{
    const std::unique_ptr<QTemporaryDir> dir = workingDirectory(opt);
    const quint16 port = freeUdpPort();
    const std::unique_ptr<QProcess> program = dir ? startProgram(opt, dir->path(), port) : nullptr;
    if (!program)
        return false;
    Target t;
    t.pid = program->processId();
    QProcess *p = program.get();
    t.running = [p] { return p->state() == QProcess::Running; };
    LineCounter read;
    read.path = dir->filePath(QStringLiteral("err.log"));
    read.needle = "Received IPv4 datagram";
    const qint64 readBefore = waitUntilReading(dir->path(), port, t, read);
    if (readBefore < 0) {
        std::fprintf(stderr, "the program did not read its socket\n");
        return false;
    }
    const qint64 rssBefore = statusValue(t.pid, "VmRSS:");
    const qint64 dropsBefore = udpDrops(port);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    quint32 seq = 0;
    QElapsedTimer clock;
    clock.start();
    for (int d = 0; d < opt.flood; ++d) {
        QByteArray datagram;
        for (int i = 0; i < kFloodPerDatagram; ++i)
            datagram += housekeeping(seq++);
        sendTo(fd, port, datagram);
    }
    const double sendSeconds = clock.elapsed() / 1000.0;

    // Until the socket's queue is empty and the structured log has not grown for 3 s.
    const QString ssvPath =
        dir->filePath(QStringLiteral("hist/PCU-3_0x10/History_log_msgID_0x181.ssv"));
    LineCounter logged;
    logged.path = ssvPath;
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    while ((still.elapsed() < 3000 || udpQueued(port) > 0) && clock.elapsed() < 300000
           && t.running()) {
        const qint64 n = logged.update();
        if (n != last) {
            last = n;
            still.restart();
        }
        QThread::msleep(100);
    }
    const qint64 rssPeak = statusValue(t.pid, "VmHWM:");
    const qint64 rssAfter = statusValue(t.pid, "VmRSS:");
    const qint64 drops = udpDrops(port) - dropsBefore;
    const qint64 loggedFlood = logged.update() - 2;

    // The well-formed datagram after it.
    const quint32 goodSeq = seq;
    sendTo(fd, port, housekeeping(goodSeq));
    ::close(fd);
    const QByteArray goodLine = ";" + QByteArray::number(goodSeq & 0xFFFF) + ";";
    bool goodArrived = false;
    QElapsedTimer wait;
    wait.start();
    while (!goodArrived && wait.elapsed() < 10000) {
        QFile ssv(ssvPath);
        if (ssv.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = ssv.readAll().split('\n');
            for (int i = lines.size() - 1; i >= 2 && !goodArrived; --i) {
                const QList<QByteArray> f = lines.at(i).split(';');
                goodArrived = f.size() >= 20
                              && (f.at(7).toUInt() | (f.at(19).toUInt() << 16)) == goodSeq;
            }
        }
        if (!goodArrived)
            QThread::msleep(100);
    }
    std::printf("flood: %d datagrams of %d messages (%.1f MB) sent in %.2f s; dropped at the "
                "socket %lld, read %lld, written %lld\n",
                opt.flood, kFloodPerDatagram, opt.flood * kFloodPerDatagram * 22 / 1e6,
                sendSeconds, qlonglong(drops), qlonglong(read.update() - readBefore),
                qlonglong(loggedFlood));
    std::printf("resident memory: %lld MiB before, %lld MiB peak (+%lld), %lld MiB after; "
                "datagram after the flood written: %s\n",
                qlonglong(rssBefore / 1024), qlonglong(rssPeak / 1024),
                qlonglong((rssPeak - rssBefore) / 1024), qlonglong(rssAfter / 1024),
                goodArrived ? "yes" : "no");
    program->terminate();
    program->waitForFinished(5000);
    return goodArrived;
}

// The housekeeping reports numbered `first` to `first + count - 1` as one AX.25 frame in KISS
// framing, the way a TNC hands it on.
QByteArray kissFrameOf(quint32 first, int count)
{
    AX25Header hdr;
    AX25_interface::fill_ax25_header(hdr, "Q3ZXV", "Q3ZXV", 0, 1);
    QByteArray frame(1, KISS::FEND);
    frame.reserve(2 + int(sizeof hdr) + 2 * count * 22 + 1);
    frame.append(reinterpret_cast<const char *>(&hdr), int(sizeof hdr));
    for (int i = 0; i < count; ++i)
        frame += housekeeping(first + quint32(i));
    KISS::escape(frame, 2);
    frame.append(KISS::FEND);
    return frame;
}

// Frames of the largest size the KISS link takes (47 000 messages, about 1 MiB each) from a
// TNC on 127.0.0.1 to the program with its window shown, as fast as the link takes them, then
// one frame of one message.
bool runKissFlood(const Options &opt)
{
    constexpr int kPerFrame = 47000;
    const std::unique_ptr<QTemporaryDir> dir = workingDirectory(opt);
    if (!dir)
        return false;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(server, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(server, 1) != 0
        || ::getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return false;
    }
    const quint16 port = ntohs(addr.sin_port);
    const QStringList link{"Interface", "KISSTCP", "KISSTCP_Hostname", "127.0.0.1",
                           "KISSTCP_Port", QString::number(port)};
    const QString ssvPath =
        dir->filePath(QStringLiteral("hist/PCU-3_0x10/History_log_msgID_0x181.ssv"));
    Result r;
    qint64 rssBefore = -1;
    qint64 logged = 0;
    double sendSeconds = 0;
    double allSeconds = 0;
    bool goodArrived = false;
    const quint32 total = quint32(opt.kissFlood) * kPerFrame;
    runInProcess(
        dir->path(), settings(opt, link, false),
        [&](const Target &, std::atomic<qint64> &from, std::atomic<qint64> &to) {
            pollfd pending{server, POLLIN, 0};
            if (::poll(&pending, 1, 20000) != 1)
                return;
            const int fd = ::accept(server, nullptr, nullptr);
            QThread::msleep(500); // the window settles
            std::vector<QByteArray> frames;
            for (int f = 0; f < opt.kissFlood; ++f)
                frames.push_back(kissFrameOf(quint32(f) * kPerFrame, kPerFrame));
            rssBefore = statusValue(0, "VmRSS:");
            LineCounter lines;
            lines.path = ssvPath;
            QElapsedTimer clock;
            clock.start();
            from = nowNs();
            bool sent = true;
            for (const QByteArray &frame : frames)
                sent = sent && bench::sendAll(fd, frame);
            sendSeconds = clock.elapsed() / 1000.0;
            // Until the structured log has every message, or stops growing for 3 s.
            qint64 last = -1;
            QElapsedTimer still;
            still.start();
            while (sent && still.elapsed() < 3000) {
                const qint64 n = lines.update() - 2;
                if (n >= qint64(total))
                    break;
                if (n != last) {
                    last = n;
                    still.restart();
                }
                QThread::msleep(20);
            }
            allSeconds = clock.elapsed() / 1000.0;
            to = nowNs();
            logged = lines.update() - 2;
            // One frame of one message after the flood.
            bench::sendAll(fd, kissFrameOf(total, 1));
            QElapsedTimer wait;
            wait.start();
            while (!goodArrived && wait.elapsed() < 10000) {
                goodArrived = lines.update() - 2 > logged;
                if (!goodArrived)
                    QThread::msleep(20);
            }
            ::close(fd);
        },
        r);
    ::close(server);
    const qint64 rssPeak = statusValue(0, "VmHWM:");
    std::printf("KISS flood: %d frame(s) of %d messages (%.2f MB on the link) written in %.2f s, "
                "all written to the structured log after %.2f s: %lld of %u\n",
                opt.kissFlood, kPerFrame,
                double(kissFrameOf(0, kPerFrame).size()) * opt.kissFlood / 1e6,
                sendSeconds, allSeconds, qlonglong(logged), total);
    std::printf("window (10 ms timer) late: %.1f ms at the 99th percentile, %.1f ms at worst; "
                "resident memory %lld MiB before, %lld MiB peak; frame after the flood "
                "written: %s\n",
                r.lateP99Ms, r.lateMaxMs, qlonglong(rssBefore / 1024), qlonglong(rssPeak / 1024),
                goodArrived ? "yes" : "no");
    return goodArrived && logged == qint64(total);
}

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

} // namespace

int main(int argc, char **argv)
{
    bool shown = false;
    for (int i = 1; i < argc; ++i)
        shown = shown || qstrcmp(argv[i], "--shown") == 0 || qstrcmp(argv[i], "--kiss-flood") == 0;
    // The window needs a display: without one, the benchmark runs itself under Xvfb.
    if (shown && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                 const_cast<char *>("-s"),
                                 const_cast<char *>("-screen 0 1600x1000x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::fprintf(stderr, "no display, and xvfb-run cannot be run\n");
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    if (shown) {
        app = std::make_unique<QApplication>(argc, argv);
        Q_INIT_RESOURCE(icons);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    Options opt;
    const QString here = QCoreApplication::applicationDirPath();
    opt.program = QDir::cleanPath(here + QStringLiteral("/../app/dravin-station"));
    opt.resources = sourceResources(here);
    const QStringList args = app->arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--program") && i + 1 < args.size())
            opt.program = args.at(++i);
        else if (a == QLatin1String("--resources") && i + 1 < args.size())
            opt.resources = args.at(++i);
        else if (a == QLatin1String("--count") && i + 1 < args.size())
            opt.count = args.at(++i).toInt();
        else if (a == QLatin1String("--rate") && i + 1 < args.size())
            opt.rates << args.at(++i).toDouble();
        else if (a == QLatin1String("--flood") && i + 1 < args.size())
            opt.flood = args.at(++i).toInt();
        else if (a == QLatin1String("--kiss-flood") && i + 1 < args.size())
            opt.kissFlood = args.at(++i).toInt();
        else if (a == QLatin1String("--ramp"))
            opt.ramp = true;
        else if (a == QLatin1String("--shown"))
            opt.shown = true;
        else if (a == QLatin1String("--keep"))
            opt.keep = true;
        else
            opt.extra << a;
    }
    opt.resources = QDir(opt.resources).absolutePath();
    if (opt.rates.isEmpty())
        opt.rates << 5000;
    if (opt.count <= 0 || opt.count > (1 << 24) || opt.flood < 0 || opt.flood > 5000
        || opt.kissFlood < 0 || opt.kissFlood > 100) {
        std::fprintf(stderr, "--count must lie between 1 and %d, --flood between 0 and 5000, "
                             "--kiss-flood between 0 and 100\n",
                     1 << 24);
        return 2;
    }

    std::printf("program: %s\nresources: %s\n", qPrintable(opt.program),
                qPrintable(opt.resources));
    if (opt.flood > 0)
        return runFlood(opt) ? 0 : 1;
    if (opt.kissFlood > 0)
        return runKissFlood(opt) ? 0 : 1;

    std::printf("datagrams per run: %d\n", opt.count);
    std::printf("%9s %8s %8s %7s %9s %8s %8s %9s %9s %9s %8s %9s%s\n", "rate/s", "window",
                "sent", "sent/s", "read", "dropped", "logged", "logged/s", "lag99 ms",
                "lagmax ms", "cpu us", "peak MiB", opt.shown ? " late99 ms latemax ms" : "");
    bool lost = false;
    double rate = 0;
    auto runRate = [&](double r) {
        const Result headless = runHeadless(opt, r);
        print(headless);
        lost = headless.logged < headless.sent;
        if (!headless.ok)
            return false;
        if (opt.shown) {
            const Result res = runShown(opt, r);
            print(res);
            lost = lost || res.logged < res.sent;
            if (!res.ok)
                return false;
        }
        rate = r;
        return true;
    };
    for (double r : qAsConst(opt.rates)) {
        if (!runRate(r))
            return 1;
    }
    while (opt.ramp && !lost && rate < 5e6) {
        if (!runRate(rate * 2))
            return 1;
    }
    return 0;
}
