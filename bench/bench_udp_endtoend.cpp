// The whole program under UDP load, from outside: the program's own binary runs the way the
// README starts it, in a fresh working directory holding a copy of the sample resources (its
// config.xml, devices, map and the rack "Power", which opens as a tab beside the History; no
// layout file yet, so the window has its default layout). Only the structured log is switched
// on (EnableStructuredLog 1), so that the lines it writes tell which messages arrived and
// when; every other setting is the sample's, also its UDP port (52800) on 127.0.0.1, which must
// be free. A sender thread pushes telemetry datagrams over loopback, one "Housekeeping" report
// each, at a steady rate to that port; each report carries its sequence number in two of its
// fields.
//
// Two ways to run the program:
//   headless  as the README runs it headless: QT_QPA_PLATFORM=offscreen, DisableGUI 1;
//   shown     with its window, as scripts/run.sh starts it without a display: on an X server
//             (Xvfb, a screen of 1600 x 1000, on a free display number) this benchmark starts
//             for the run. Meanwhile a window-manager ping (_NET_WM_PING) goes to the program's
//             main window every 10 ms; the program answers it in its GUI thread, so the time
//             to the answer tells how long that thread's event loop left the window waiting.
// Every run starts the program (and Xvfb) afresh and stops all it started at its end.
//
// Reported per run: datagrams sent, read by the program (its "Received IPv4 datagram" lines in
// its error log), dropped by the system at the program's socket (its drop counter), written to
// the structured log and lost (sent but not written); the rate the program wrote them at, the
// lag from sending to writing (99th percentile, worst); CPU time per message written of the
// whole process and of its GUI (main) thread, from /proc (utime + stime); the peak resident
// memory; shown, the ping answer times (99th percentile, worst). The columns: rate/s, window,
// sent, sent/s, read, dropped, logged, lost, logged/s, lag99ms, lagmaxms, cpu_us (process),
// gui_us (main thread), peakMiB, ping99ms, pingmxms, and with --plain plain_us, plainlog (its
// lines) and ratio (cpu_us / plain_us).
//
// With --plain, a plain receiver (udp_plain_receiver, beside this benchmark: one formatted
// line per message, one write() each) runs beside the program, and the sender sends every
// datagram to both; its CPU time per message and the ratio program / plain (whole process)
// come from the same run.
//
// Each run starts measuring once the program reads: a probe datagram (no message) is sent
// until its receive line shows in the error log.
//
// With --flood N, N datagrams of the largest size (2977 messages each) are sent to the headless
// program as fast as possible instead; reported are the resident memory before, at its peak
// and after, what was dropped and written, and whether a well-formed datagram sent once the
// flood has been read reaches the structured log.
//
// With --kiss-flood N, the program runs with its window shown (as above) on the KISS link
// instead, to a TNC on 127.0.0.1 that writes N frames of the largest size the link takes
// (47 000 reports, about 1 MiB each) as fast as the link reads them; reported are the time
// until all reached the structured log, the ping answer times meanwhile, the resident memory
// before and at its peak, and whether a frame sent after them is written.
//
// Usage: bench_udp_endtoend [--program PATH] [--resources DIR] [--count N | --seconds S]
//                           [--rate R ...] [--ramp] [--headless] [--shown] [--plain]
//                           [--port P] [--flood N] [--kiss-flood N] [--keep] [NAME VALUE ...]
//   --program    the program (default: ../app/dravin-station beside this benchmark's directory)
//   --resources  the sample resources (default: resources/ of the source tree this build was
//                configured from)
//   --count      datagrams per run (default 100000)
//   --seconds    datagrams per run: this many seconds' worth at the run's rate
//   --rate       datagrams per second, one run each (default 5000)
//   --ramp       after the given rates, doubles the rate until a run loses messages
//   --headless   runs headless (the default when --shown is not given)
//   --shown      runs with the window shown; with --headless too, each rate runs both ways
//   --plain      a plain receiver beside the program on the same datagrams
//   --port       the program listens on this port instead of the sample's (UdpPortName P)
//   --flood      the flood run (headless) instead of the paced runs
//   --kiss-flood the KISS flood run (window shown) instead of the paced runs
//   --keep       keeps the working directories (their paths are printed)
//   NAME VALUE   more settings for the program
// Run from a Release build without sanitizers.

#include "benchsupport.h"
#include "childprocess.h"
#include "virtualdisplay.h"
#include "windowpinger.h"
#include "transport/ax25_interface.h"
#include "transport/kiss.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::ChildProcess;
using bench::nowNs;
using bench::waitFor;

// Messages in a datagram of the largest size: 65 507 bytes hold 2977 of 22 bytes.
constexpr int kFloodPerDatagram = 2977;
// The X screen of the shown runs.
const char kScreen[] = "1600x1000x24";

struct Options {
    QString program;
    QString resources;
    int count = 100000;
    double seconds = 0;
    QList<double> rates;
    bool ramp = false;
    bool headless = false;
    bool shown = false;
    bool plain = false;
    int port = 0;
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
    double cpuUsPerMessage = -1;    // whole process
    double guiCpuUsPerMessage = -1; // its main thread
    qint64 peakRssKb = 0;
    bench::PingTimes ping; // shown
    qint64 plainLogged = -1;
    double plainCpuUsPerMessage = -1;
    bool ok = true;
};

// Copies the resources the way scripts/run.sh seeds its run directory.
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

// A value of /proc/<pid>/status (kB).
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

// CPU time of a process as a whole and of its main thread.
struct CpuClock {
    qint64 pid = 0;
    qint64 process = -1;
    qint64 mainThread = -1;
    void read()
    {
        process = cpuTicks(QStringLiteral("/proc/%1/stat").arg(pid));
        mainThread = cpuTicks(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    }
};

// Microseconds of CPU per message between two readings, or -1.
double usPerMessage(qint64 before, qint64 after, qint64 messages)
{
    if (before < 0 || after < 0 || messages <= 0)
        return -1;
    return double(after - before) * 1e6 / double(sysconf(_SC_CLK_TCK)) / double(messages);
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

void sendTo(int fd, quint16 port, const QByteArray &bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0,
             reinterpret_cast<const sockaddr *>(&to), sizeof to);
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
        if (path.isEmpty())
            return lines;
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

// The value of a parameter for a run: the last NAME VALUE pair of the overrides that names it
// (names are case-insensitive, as the program takes them), else resources/config.xml's.
QString parameter(const QString &configPath, const QStringList &overrides, const QString &name)
{
    for (int i = overrides.size() - 2; i >= 0; --i) {
        if (i % 2 == 0 && overrides.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return overrides.at(i + 1);
    }
    QFile f(configPath);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&f);
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("ParmName"))
            current = xml.readElementText().trimmed();
        else if (xml.name() == QLatin1String("ParmValue")
                 && current.compare(name, Qt::CaseInsensitive) == 0)
            return xml.readElementText().trimmed();
    }
    return QString();
}

// The UDP port the program listens on with these settings (the link's default is 8000).
quint16 udpPortOf(const QString &configPath, const QStringList &overrides)
{
    const int port = parameter(configPath, overrides, QStringLiteral("UdpPortName")).toInt();
    return quint16(port > 0 && port < 65536 ? port : 8000);
}

// The program running in a working directory of its own, headless or shown.
struct Program {
    Options opt;
    std::unique_ptr<QTemporaryDir> dir;
    QStringList settings; // NAME VALUE pairs of its command line
    bench::VirtualDisplay display;
    ChildProcess child;
    bench::WindowPinger pinger;
    bool shown = false;

    QString path(const QString &relative) const { return dir->filePath(relative); }
    QString value(const QString &name) const
    {
        return parameter(path(QStringLiteral("resources/config.xml")), settings, name);
    }
    QString errorLog() const
    {
        const QString name = value(QStringLiteral("ErrorLogFile"));
        return path(name.isEmpty() ? QStringLiteral("error.log") : name);
    }
    quint16 udpPort() const
    {
        return udpPortOf(path(QStringLiteral("resources/config.xml")), settings);
    }
    // The structured log of the Housekeeping reports, once the program has made it.
    QString housekeepingLog() const
    {
        QDirIterator it(dir->path(), {QStringLiteral("History_log_msgID_0x181.ssv")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (p.contains(QLatin1String("/PCU-3_0x10/")))
                return p;
        }
        return QString();
    }
    bool running() { return child.running(); }
    qint64 pid() const { return child.pid(); }

    // A fresh copy of the resources, the program started on it with `link` and the extra
    // settings; shown, Xvfb first and the window found. False with a message when it failed.
    bool start(const Options &options, bool withWindow, const QStringList &link)
    {
        opt = options;
        shown = withWindow;
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                              + QStringLiteral("/udp-endtoend-XXXXXX"));
        dir->setAutoRemove(!opt.keep);
        if (!dir->isValid()
            || !copyTree(opt.resources, dir->filePath(QStringLiteral("resources")))) {
            std::fprintf(stderr, "cannot prepare the working directory\n");
            return false;
        }
        if (opt.keep)
            std::printf("working directory: %s\n", qPrintable(dir->path()));
        settings = QStringList{"EnableStructuredLog", "1"};
        if (!shown)
            settings << "DisableGUI" << "1";
        settings << link << opt.extra;

        QStringList env;
        const QStringList drop{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"};
        if (shown) {
            if (!display.start(QString::fromLatin1(kScreen), path(QStringLiteral("xvfb.txt"))))
                return false;
            env = bench::environmentWith(
                drop, {"DISPLAY=" + display.name(), QStringLiteral("QT_QPA_PLATFORM=xcb")});
        } else {
            env = bench::environmentWith(drop, {"QT_QPA_PLATFORM=offscreen"});
        }
        const int out = bench::outputFile(path(QStringLiteral("stdout.txt")));
        const int err = bench::outputFile(path(QStringLiteral("stderr.txt")));
        const bool started = child.start(opt.program, settings, dir->path(), env, out, err);
        ::close(out);
        ::close(err);
        if (!started)
            return false;
        if (shown && bench::WindowPinger::available()
            && !pinger.start(display.name(), pid(), 60000)) {
            std::fprintf(stderr, "the program's window did not show on %s\n",
                         qPrintable(display.name()));
            return false;
        }
        return true;
    }

    void stop()
    {
        pinger.stop();
        child.stop();
        display.stop();
    }
    ~Program() { stop(); }
};

// The program is not started on a port another program holds: it would not hear the stream.
bool portFree(quint16 port)
{
    if (udpDrops(port) < 0)
        return true;
    std::fprintf(stderr, "UDP port %u is bound already (another instance?): free it or give "
                         "--port\n",
                 unsigned(port));
    return false;
}

QStringList udpLinkSettings(const Options &opt)
{
    return opt.port > 0 ? QStringList{"UdpPortName", QString::number(opt.port)} : QStringList{};
}

// Waits until the program reads its socket: a probe datagram (no whole message) is sent every
// 100 ms until its receive line shows in the error log. Returns the count of receive lines so
// far, or -1.
qint64 waitUntilReading(Program &p, quint16 port, LineCounter &read)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    LineCounter probes;
    probes.path = p.errorLog();
    probes.needle = "Received IPv4 datagram: \"probe\"";
    waitFor(60000, [&] {
        if (probes.update() > 0 || !p.running())
            return true;
        sendTo(fd, port, "probe");
        QThread::msleep(80);
        return false;
    });
    ::close(fd);
    if (probes.lines == 0)
        return -1;
    QThread::msleep(300); // probes still on their way
    return read.update();
}

// Sequence numbers and write times of the structured log's lines, read in one pass.
template<typename F>
void forEachLogged(const QString &path, F take)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    int lineNo = 0;
    QByteArray line;
    while (!f.atEnd()) {
        line = f.readLine();
        if (++lineNo <= 2)
            continue; // the head lines
        // Fields 0 (time, ms), 7 (low 16 bits) and 19 (high 8 bits of the sequence number).
        qint64 ms = -1;
        quint32 low = 0, high = 0;
        int field = 0, start = 0;
        for (int i = 0; i <= line.size() && field <= 19; ++i) {
            if (i < line.size() && line.at(i) != ';')
                continue;
            const QByteArray text = QByteArray::fromRawData(line.constData() + start, i - start);
            if (field == 0)
                ms = text.toLongLong();
            else if (field == 7)
                low = text.toUInt();
            else if (field == 19)
                high = text.toUInt();
            ++field;
            start = i + 1;
        }
        if (field > 19 && ms >= 0)
            take(ms, low | (high << 16));
    }
}

// Paced datagrams to the program (and the plain receiver, on `plainPort`), what reached its
// structured log, when and at what cost.
void measure(double rate, int count, Program &p, quint16 port, ChildProcess *plain,
             quint16 plainPort, const QString &plainPath, Result &r)
{
    LineCounter read;
    read.path = p.errorLog();
    read.needle = "Received IPv4 datagram";
    const qint64 readBefore = waitUntilReading(p, port, read);
    if (readBefore < 0) {
        std::fprintf(stderr, "the program did not read its socket\n");
        r.ok = false;
        return;
    }
    const qint64 dropsBefore = udpDrops(port);
    CpuClock cpuBefore{p.pid()}, plainBefore{plain ? plain->pid() : 0};
    cpuBefore.read();
    if (plain)
        plainBefore.read();

    // The sender: as many datagrams as are due, then a short sleep; at most a few are ever
    // sent back to back.
    std::vector<qint64> sentAt(size_t(count), 0);
    std::atomic<int> sent{0};
    const qint64 windowStart = nowNs();
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const qint64 start = nowNs();
        const double interval = 1e9 / rate;
        int i = 0;
        while (i < count) {
            const qint64 now = nowNs();
            const int due = std::min(count, int((now - start) / interval) + 1);
            for (; i < due; ++i) {
                const QByteArray datagram = housekeeping(quint32(i));
                sentAt[size_t(i)] = nowNs();
                sendTo(fd, port, datagram);
                if (plain)
                    sendTo(fd, plainPort, datagram);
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

    LineCounter logged;
    LineCounter plainLines;
    plainLines.path = plainPath;
    QElapsedTimer clock;
    clock.start();
    sender.join();
    r.sendSeconds = clock.elapsed() / 1000.0;
    r.sent = sent.load();

    // Waits until the structured log (and the plain receiver's file) has every message, or
    // neither has grown for 3 s.
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 3000 && p.running()) {
        if (logged.path.isEmpty())
            logged.path = p.housekeepingLog();
        const qint64 n = logged.update() + (plain ? plainLines.update() : 0);
        if (logged.lines - 2 >= r.sent && (!plain || plainLines.lines >= r.sent))
            break;
        if (n != last) {
            last = n;
            still.restart();
        }
        QThread::msleep(100);
    }
    const qint64 windowEnd = nowNs();
    CpuClock cpuAfter{p.pid()}, plainAfter{plain ? plain->pid() : 0};
    cpuAfter.read();
    if (plain)
        plainAfter.read();
    r.peakRssKb = statusValue(p.pid(), "VmHWM:");
    const qint64 dropsAfter = udpDrops(port);
    r.socketDrops = dropsAfter >= 0 && dropsBefore >= 0 ? dropsAfter - dropsBefore : -1;
    r.readByProgram = read.update() - readBefore;
    if (!p.running()) {
        std::fprintf(stderr, "the program ended during the run\n");
        r.ok = false;
    }
    if (p.shown) {
        p.pinger.stop();
        r.ping = p.pinger.times(windowStart, windowEnd);
    }

    // The lines: sequence number and the time the program wrote it.
    std::vector<double> lags;
    qint64 firstMs = -1, lastMs = -1;
    forEachLogged(logged.path, [&](qint64 ms, quint32 seq) {
        if (seq >= quint32(r.sent))
            return;
        ++r.logged;
        lags.push_back(double(ms) - sentAt[seq] / 1e6);
        firstMs = firstMs < 0 ? ms : std::min(firstMs, ms);
        lastMs = std::max(lastMs, ms);
    });
    if (!lags.empty()) {
        std::sort(lags.begin(), lags.end());
        r.lagP99Ms = lags[size_t(double(lags.size() - 1) * 0.99)];
        r.lagMaxMs = lags.back();
    }
    if (lastMs > firstMs)
        r.writeRate = (r.logged - 1) * 1000.0 / double(lastMs - firstMs);
    r.cpuUsPerMessage = usPerMessage(cpuBefore.process, cpuAfter.process, r.logged);
    r.guiCpuUsPerMessage = usPerMessage(cpuBefore.mainThread, cpuAfter.mainThread, r.logged);
    if (plain) {
        r.plainLogged = plainLines.update();
        r.plainCpuUsPerMessage =
            usPerMessage(plainBefore.process, plainAfter.process, r.plainLogged);
    }
}

// The plain receiver, started in `dir` on a free port; its port, or 0.
quint16 startPlainReceiver(const QString &dir, ChildProcess &plain)
{
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/udp_plain_receiver");
    const QString portFile = dir + QStringLiteral("/plain-port.txt");
    const int out = bench::outputFile(portFile);
    const bool started =
        plain.start(program, {"0", dir + QStringLiteral("/plain.txt")}, dir,
                    bench::environmentWith({}, {}), out, -1);
    ::close(out);
    QByteArray text;
    if (started) {
        waitFor(10000, [&] {
            QFile f(portFile);
            text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return text.endsWith('\n') || !plain.running();
        });
    }
    const quint16 port =
        text.startsWith("port ") ? quint16(text.mid(5).trimmed().toUInt()) : quint16(0);
    if (port == 0)
        std::fprintf(stderr, "the plain receiver did not start\n");
    return port;
}

Result runPaced(const Options &opt, double rate, bool shown)
{
    Result r;
    r.rate = rate;
    r.shown = shown;
    const int count = opt.seconds > 0 ? std::max(1, int(rate * opt.seconds)) : opt.count;
    Program p;
    const QStringList link = udpLinkSettings(opt);
    // The port the run's settings give, checked before the program takes it.
    if (!portFree(udpPortOf(opt.resources + QStringLiteral("/config.xml"), link + opt.extra))) {
        r.ok = false;
        return r;
    }
    if (!p.start(opt, shown, link)) {
        r.ok = false;
        return r;
    }
    const quint16 port = p.udpPort();
    if (!waitFor(30000, [&] { return udpDrops(port) >= 0 || !p.running(); })
        || !p.running()) {
        std::fprintf(stderr, "the program did not bind port %u\n", unsigned(port));
        r.ok = false;
        return r;
    }
    ChildProcess plain;
    quint16 plainPort = 0;
    if (opt.plain && (plainPort = startPlainReceiver(p.dir->path(), plain)) == 0) {
        r.ok = false;
        return r;
    }
    measure(rate, count, p, port, opt.plain ? &plain : nullptr, plainPort,
            p.path(QStringLiteral("plain.txt")), r);
    plain.stop();
    p.stop();
    return r;
}

QString figure(double v, int decimals = 1)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', decimals);
}

void printHeader()
{
    std::printf("%9s %8s %8s %7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n",
                "rate/s", "window", "sent", "sent/s", "read", "dropped", "logged", "lost",
                "logged/s", "lag99ms", "lagmaxms", "cpu_us", "gui_us", "peakMiB", "ping99ms",
                "pingmxms", "plain_us", "plainlog", "ratio");
}

void print(const Result &r)
{
    const double ratio = r.plainCpuUsPerMessage > 0 && r.cpuUsPerMessage >= 0
                             ? r.cpuUsPerMessage / r.plainCpuUsPerMessage
                             : -1;
    std::printf("%9.0f %8s %8d %7.0f %8lld %8lld %8d %8d %8.0f %8.1f %8.1f %8s %8s %8lld %8s "
                "%8s %8s %8s %8s\n",
                r.rate, r.shown ? "shown" : "headless", r.sent,
                r.sent / std::max(r.sendSeconds, 1e-9), qlonglong(r.readByProgram),
                qlonglong(r.socketDrops), r.logged, r.sent - r.logged, r.writeRate, r.lagP99Ms,
                r.lagMaxMs, qPrintable(figure(r.cpuUsPerMessage)),
                qPrintable(figure(r.guiCpuUsPerMessage)), qlonglong(r.peakRssKb / 1024),
                qPrintable(figure(r.ping.p99Ms)), qPrintable(figure(r.ping.maxMs)),
                qPrintable(figure(r.plainCpuUsPerMessage)),
                r.plainLogged < 0 ? "-" : qPrintable(QString::number(r.plainLogged)),
                qPrintable(figure(ratio, 2)));
    if (r.ping.unanswered > 0)
        std::printf("          (%d pings were not answered before the run ended)\n",
                    r.ping.unanswered);
    std::fflush(stdout);
}

// Datagrams of the largest size as fast as possible, then one well-formed datagram.
bool runFlood(const Options &opt)
{
    const QStringList link = udpLinkSettings(opt);
    if (!portFree(udpPortOf(opt.resources + QStringLiteral("/config.xml"), link + opt.extra)))
        return false;
    Program p;
    if (!p.start(opt, false, link))
        return false;
    const quint16 port = p.udpPort();
    if (!waitFor(30000, [&] { return udpDrops(port) >= 0 || !p.running(); })
        || !p.running()) {
        std::fprintf(stderr, "the program did not bind port %u\n", unsigned(port));
        return false;
    }
    LineCounter read;
    read.path = p.errorLog();
    read.needle = "Received IPv4 datagram";
    const qint64 readBefore = waitUntilReading(p, port, read);
    if (readBefore < 0) {
        std::fprintf(stderr, "the program did not read its socket\n");
        return false;
    }
    const qint64 rssBefore = statusValue(p.pid(), "VmRSS:");
    const qint64 dropsBefore = udpDrops(port);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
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
    LineCounter logged;
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    while ((still.elapsed() < 3000 || udpQueued(port) > 0) && clock.elapsed() < 300000
           && p.running()) {
        if (logged.path.isEmpty())
            logged.path = p.housekeepingLog();
        const qint64 n = logged.update();
        if (n != last) {
            last = n;
            still.restart();
        }
        QThread::msleep(100);
    }
    if (logged.path.isEmpty())
        logged.path = p.housekeepingLog();
    const qint64 rssPeak = statusValue(p.pid(), "VmHWM:");
    const qint64 rssAfter = statusValue(p.pid(), "VmRSS:");
    const qint64 drops = udpDrops(port) - dropsBefore;
    const qint64 loggedFlood = logged.update() - 2;

    // The well-formed datagram after it.
    const quint32 goodSeq = seq;
    sendTo(fd, port, housekeeping(goodSeq));
    ::close(fd);
    bool goodArrived = false;
    waitFor(10000, [&] {
        forEachLogged(logged.path.isEmpty() ? p.housekeepingLog() : logged.path,
                      [&](qint64, quint32 s) { goodArrived = goodArrived || s == goodSeq; });
        return goodArrived;
    });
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
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    Program p;
    if (!p.start(opt, true, link)) {
        ::close(server);
        return false;
    }
    pollfd pending{server, POLLIN, 0};
    if (::poll(&pending, 1, 30000) != 1) {
        std::fprintf(stderr, "the program did not connect to the TNC\n");
        ::close(server);
        return false;
    }
    const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(server);
    QThread::msleep(500); // the window settles
    std::vector<QByteArray> frames;
    for (int f = 0; f < opt.kissFlood; ++f)
        frames.push_back(kissFrameOf(quint32(f) * kPerFrame, kPerFrame));
    const qint64 rssBefore = statusValue(p.pid(), "VmRSS:");
    const quint32 total = quint32(opt.kissFlood) * kPerFrame;
    LineCounter lines;
    QElapsedTimer clock;
    clock.start();
    const qint64 from = nowNs();
    bool sent = true;
    for (const QByteArray &frame : frames)
        sent = sent && bench::sendAll(fd, frame);
    const double sendSeconds = clock.elapsed() / 1000.0;
    // Until the structured log has every message, or stops growing for 3 s.
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    while (sent && still.elapsed() < 3000 && p.running()) {
        if (lines.path.isEmpty())
            lines.path = p.housekeepingLog();
        const qint64 n = lines.update() - 2;
        if (n >= qint64(total))
            break;
        if (n != last) {
            last = n;
            still.restart();
        }
        QThread::msleep(20);
    }
    const double allSeconds = clock.elapsed() / 1000.0;
    const qint64 to = nowNs();
    const qint64 logged = lines.update() - 2;
    // One frame of one message after the flood.
    bench::sendAll(fd, kissFrameOf(total, 1));
    const bool goodArrived = waitFor(10000, [&] { return lines.update() - 2 > logged; });
    ::close(fd);
    const qint64 rssPeak = statusValue(p.pid(), "VmHWM:");
    p.pinger.stop();
    const bench::PingTimes ping = p.pinger.times(from, to);
    p.stop();
    std::printf("KISS flood: %d frame(s) of %d messages (%.2f MB on the link) written in %.2f s, "
                "all written to the structured log after %.2f s: %lld of %u\n",
                opt.kissFlood, kPerFrame,
                double(kissFrameOf(0, kPerFrame).size()) * opt.kissFlood / 1e6, sendSeconds,
                allSeconds, qlonglong(logged), total);
    std::printf("window ping answered within %s ms at the 99th percentile, %s ms at worst; "
                "resident memory %lld MiB before, %lld MiB peak; frame after the flood "
                "written: %s\n",
                qPrintable(figure(ping.p99Ms)), qPrintable(figure(ping.maxMs)),
                qlonglong(rssBefore / 1024), qlonglong(rssPeak / 1024),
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
    QCoreApplication app(argc, argv);
    Options opt;
    const QString here = QCoreApplication::applicationDirPath();
    opt.program = QDir::cleanPath(here + QStringLiteral("/../app/dravin-station"));
    opt.resources = sourceResources(here);
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("--program") && more)
            opt.program = args.at(++i);
        else if (a == QLatin1String("--resources") && more)
            opt.resources = args.at(++i);
        else if (a == QLatin1String("--count") && more)
            opt.count = args.at(++i).toInt();
        else if (a == QLatin1String("--seconds") && more)
            opt.seconds = args.at(++i).toDouble();
        else if (a == QLatin1String("--rate") && more)
            opt.rates << args.at(++i).toDouble();
        else if (a == QLatin1String("--port") && more)
            opt.port = args.at(++i).toInt();
        else if (a == QLatin1String("--flood") && more)
            opt.flood = args.at(++i).toInt();
        else if (a == QLatin1String("--kiss-flood") && more)
            opt.kissFlood = args.at(++i).toInt();
        else if (a == QLatin1String("--ramp"))
            opt.ramp = true;
        else if (a == QLatin1String("--headless"))
            opt.headless = true;
        else if (a == QLatin1String("--shown"))
            opt.shown = true;
        else if (a == QLatin1String("--plain"))
            opt.plain = true;
        else if (a == QLatin1String("--keep"))
            opt.keep = true;
        else
            opt.extra << a;
    }
    opt.resources = QDir(opt.resources).absolutePath();
    opt.program = QFileInfo(opt.program).absoluteFilePath();
    opt.headless = opt.headless || !opt.shown;
    if (opt.rates.isEmpty())
        opt.rates << 5000;
    const bool ratesOk = std::all_of(opt.rates.cbegin(), opt.rates.cend(),
                                     [](double r) { return r > 0 && r <= 5e6; });
    if (opt.count <= 0 || opt.count > (1 << 24) || opt.seconds < 0 || opt.seconds > 3600
        || !ratesOk || opt.port < 0 || opt.port > 65535 || opt.flood < 0 || opt.flood > 5000
        || opt.kissFlood < 0 || opt.kissFlood > 100 || opt.extra.size() % 2 != 0) {
        std::fprintf(stderr, "--count must lie between 1 and %d, --seconds between 0 and 3600, "
                             "--rate between 0 and 5e6, --port between 1 and 65535, --flood "
                             "between 0 and 5000, --kiss-flood between 0 and 100; settings "
                             "come as NAME VALUE pairs\n",
                     1 << 24);
        return 2;
    }
    if ((opt.shown || opt.kissFlood > 0) && !bench::WindowPinger::available())
        std::printf("built without libxcb: the window's ping answer times are not measured\n");

    std::printf("program: %s\nresources: %s\n", qPrintable(opt.program),
                qPrintable(opt.resources));
    if (opt.flood > 0)
        return runFlood(opt) ? 0 : 1;
    if (opt.kissFlood > 0)
        return runKissFlood(opt) ? 0 : 1;

    if (opt.seconds > 0)
        std::printf("datagrams per run: %g s worth at its rate\n", opt.seconds);
    else
        std::printf("datagrams per run: %d\n", opt.count);
    printHeader();
    bool lost = false;
    double rate = 0;
    auto runRate = [&](double r) {
        for (const bool shown : {false, true}) {
            if (!(shown ? opt.shown : opt.headless))
                continue;
            const Result res = runPaced(opt, r, shown);
            if (res.sent > 0)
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
