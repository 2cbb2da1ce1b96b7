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
// Usage: bench_udp_endtoend [--program PATH] [--resources DIR] [--count N] [--rate R ...]
//                           [--ramp] [--keep] [NAME VALUE ...]
//   --program    the program (default: ../app/dravin-station beside this benchmark's directory)
//   --resources  the sample resources (default: resources/ of the source tree this build was
//                configured from)
//   --count      datagrams per run (default 100000)
//   --rate       datagrams per second, one run each (default 5000)
//   --ramp       after the given rates, doubles the rate until a run loses messages
//   --keep       keeps the working directories (their paths are printed)
//   NAME VALUE   more settings for the program
// Run from a Release build without sanitizers.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    QString program;
    QString resources;
    int count = 100000;
    QList<double> rates;
    bool ramp = false;
    bool keep = false;
    QStringList extra;
};

struct Result {
    double rate = 0;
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

// A value of the program's /proc/<pid>/status (kB).
qint64 statusValue(qint64 pid, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User and system CPU time of the process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// The drop counter of the UDP socket bound to the port, or -1 when none is bound.
qint64 udpDrops(quint16 port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> rows = f.readAll().split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cols = rows.at(i).simplified().split(' ');
        if (cols.size() < 13)
            continue;
        if (cols.at(1).split(':').value(1).toUShort(nullptr, 16) == port)
            return cols.last().toLongLong();
    }
    return -1;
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

Result runOnce(const Options &opt, double rate)
{
    Result r;
    r.rate = rate;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/udp-endtoend-XXXXXX"));
    dir.setAutoRemove(!opt.keep);
    if (!dir.isValid() || !copyTree(opt.resources, dir.filePath(QStringLiteral("resources")))) {
        std::fprintf(stderr, "cannot prepare the working directory\n");
        r.ok = false;
        return r;
    }
    if (opt.keep)
        std::printf("working directory: %s\n", qPrintable(dir.path()));

    const quint16 port = freeUdpPort();
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setStandardOutputFile(dir.filePath(QStringLiteral("stdout.txt")));
    program.setStandardErrorFile(dir.filePath(QStringLiteral("stderr.txt")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(opt.program,
                  QStringList{"DisableGUI", "1", "ErrorLogFile", "err.log", "Interface", "UDP",
                              "UdpHostName", "127.0.0.1", "UdpPortName", QString::number(port),
                              "EnableStructuredLog", "1", "HistoryLog", "hist", "HistoryDepth",
                              "100000"}
                      + opt.extra);
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "the program did not start: %s\n", qPrintable(program.errorString()));
        r.ok = false;
        return r;
    }
    const qint64 pid = program.processId();
    QElapsedTimer wait;
    wait.start();
    while (udpDrops(port) < 0 && wait.elapsed() < 20000)
        QThread::msleep(20);
    if (udpDrops(port) < 0) {
        std::fprintf(stderr, "the program did not bind port %u\n", unsigned(port));
        r.ok = false;
        return r;
    }
    QThread::msleep(500); // start-up finishes (layout, racks)
    const qint64 dropsBefore = udpDrops(port);
    const qint64 cpuBefore = cpuTicks(pid);

    // The sender: as many datagrams as are due, then a short sleep; at most a few are ever
    // sent back to back.
    std::vector<qint64> sentAt(size_t(opt.count), 0);
    std::atomic<int> sent{0};
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const qint64 start = nowNs();
        const double interval = 1e9 / rate;
        int i = 0;
        while (i < opt.count) {
            const qint64 now = nowNs();
            const int due = std::min(opt.count, int((now - start) / interval) + 1);
            for (; i < due; ++i) {
                const QByteArray m = housekeeping(quint32(i));
                sentAt[size_t(i)] = nowNs();
                ::sendto(fd, m.constData(), size_t(m.size()), 0,
                         reinterpret_cast<const sockaddr *>(&to), sizeof to);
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

    const QString ssvPath = dir.filePath(QStringLiteral("hist/PCU-3_0x10/History_log_msgID_0x181.ssv"));
    LineCounter logged;
    logged.path = ssvPath;
    LineCounter read;
    read.path = dir.filePath(QStringLiteral("err.log"));
    read.needle = "Received IPv4 datagram";
    QElapsedTimer clock;
    clock.start();
    sender.join();
    r.sendSeconds = clock.elapsed() / 1000.0;
    r.sent = sent.load();

    // Waits until the structured log has every message, or stops growing for 3 s.
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 3000 && program.state() == QProcess::Running) {
        const qint64 n = logged.update();
        if (n - 2 >= r.sent)
            break;
        if (n != last) {
            last = n;
            still.restart();
        }
        QThread::msleep(100);
    }
    r.peakRssKb = statusValue(pid, "VmHWM:");
    const qint64 cpuAfter = cpuTicks(pid);
    const qint64 dropsAfter = udpDrops(port);
    r.socketDrops = dropsAfter >= 0 && dropsBefore >= 0 ? dropsAfter - dropsBefore : -1;
    r.readByProgram = read.update();
    if (program.state() != QProcess::Running) {
        std::fprintf(stderr, "the program ended during the run\n");
        r.ok = false;
    }
    program.terminate();
    program.waitForFinished(5000);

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
    return r;
}

void print(const Result &r)
{
    std::printf("%9.0f %8d %7.1f %9lld %8lld %8d %9.0f %9.1f %9.1f %8.1f %9lld\n", r.rate, r.sent,
                r.sent / std::max(r.sendSeconds, 1e-9), qlonglong(r.readByProgram),
                qlonglong(r.socketDrops), r.logged, r.writeRate, r.lagP99Ms, r.lagMaxMs,
                r.cpuUsPerMessage, qlonglong(r.peakRssKb / 1024));
    std::fflush(stdout);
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
    QCoreApplication app(argc, argv);
    Options opt;
    const QString here = QCoreApplication::applicationDirPath();
    opt.program = QDir::cleanPath(here + QStringLiteral("/../app/dravin-station"));
    opt.resources = sourceResources(here);
    const QStringList args = app.arguments().mid(1);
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
        else if (a == QLatin1String("--ramp"))
            opt.ramp = true;
        else if (a == QLatin1String("--keep"))
            opt.keep = true;
        else
            opt.extra << a;
    }
    if (opt.rates.isEmpty())
        opt.rates << 5000;
    if (opt.count <= 0 || opt.count > (1 << 24)) {
        std::fprintf(stderr, "--count must lie between 1 and %d\n", 1 << 24);
        return 2;
    }

    std::printf("program: %s\nresources: %s\ndatagrams per run: %d\n", qPrintable(opt.program),
                qPrintable(opt.resources), opt.count);
    std::printf("%9s %8s %7s %9s %8s %8s %9s %9s %9s %8s %9s\n", "rate/s", "sent", "sent/s",
                "read", "dropped", "logged", "logged/s", "lag99 ms", "lagmax ms", "cpu us",
                "peak MiB");
    bool lost = false;
    double rate = 0;
    for (double r : qAsConst(opt.rates)) {
        const Result res = runOnce(opt, r);
        print(res);
        if (!res.ok)
            return 1;
        lost = res.logged < res.sent;
        rate = r;
    }
    while (opt.ramp && !lost && rate < 5e6) {
        rate *= 2;
        const Result res = runOnce(opt, rate);
        print(res);
        if (!res.ok)
            return 1;
        lost = res.logged < res.sent;
    }
    return 0;
}
