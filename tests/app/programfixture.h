#pragma once

// The program itself, run as a user runs it: the executable in a working directory of its own
// holding the sample resources, NAME VALUE pairs on its command line, the offscreen platform.
// What it does is seen from outside: its error log, its files, its sockets.

#include "common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

// The sockets of this network namespace, as the system lists them: true when one is in
// `state` (hexadecimal, as listed) with the given local or remote port.
inline bool socketListed(const QString &table, quint16 localPort, quint16 remotePort,
                         const QString &state)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList rows = QString::fromLatin1(file.readAll()).split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList cols = rows.at(i).simplified().split(' ');
        if (cols.size() < 4 || cols.at(3) != state)
            continue;
        const quint16 local = cols.at(1).section(':', 1).toUShort(nullptr, 16);
        const quint16 remote = cols.at(2).section(':', 1).toUShort(nullptr, 16);
        if ((localPort && local == localPort) || (remotePort && remote == remotePort))
            return true;
    }
    return false;
}

// Some process holds the UDP port bound.
inline bool udpPortBound(quint16 port)
{
    return socketListed(QStringLiteral("/proc/net/udp"), port, 0, QStringLiteral("07"));
}

// Some process has a TCP connection established to the port (its remote end).
inline bool tcpConnectedTo(quint16 port)
{
    return socketListed(QStringLiteral("/proc/net/tcp"), 0, port, QStringLiteral("01"));
}

// A "Housekeeping" report (0x0181) of the sample satellite's power unit (0x10) to the ground
// station (0x01) as it travels: the 8-byte head and its 14 data bytes. Every field has a fixed
// value but the bus voltage.
inline QByteArray housekeepingWire(quint16 busVoltage)
{
    QByteArray data = QByteArray::fromHex("0000" "FF06" "15" "40600000" "57" "A55A0300");
    data[0] = char(busVoltage >> 8);
    data[1] = char(busVoltage & 0xFF);
    const QByteArray head = QByteArray::fromHex("8101" "1000" "0100" "0E00");
    return head + data;
}

// The end of that report's line in the structured log: its head and the decoded values.
inline QString housekeepingLineEnd(quint16 busVoltage)
{
    return QStringLiteral(";I;0x10;0x1;14;RXOK;%1;-250;21;3.5;87;true;false;true;false;5;1440;3;0;")
        .arg(busVoltage);
}

// The structured log of that report, below the history log directory.
inline QString housekeepingLog(const QString &historyDir)
{
    return historyDir + QStringLiteral("/PCU-3_0x10/History_log_msgID_0x181.ssv");
}

// The program's process, started as a shell starts it: SIGXFSZ at its default action whatever
// the test process set (a file-size limit then ends a program that does not deal with it), and
// the file-size limit (RLIMIT_FSIZE) given, if any.
class ProgramProcess : public QProcess
{
public:
    // Negative: the limit of the test process.
    qint64 fileSizeLimit = -1;

protected:
    // In the child, between fork and exec: async-signal-safe calls only.
    void setupChildProcess() override
    {
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit;
        if (fileSizeLimit >= 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = rlim_t(fileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
};

class ProgramRun
{
public:
    // A fresh working directory below the current one, with the sample resources.
    ProgramRun()
        : m_dir(QDir::currentPath() + QStringLiteral("/program-XXXXXX"))
    {
        m_ready = m_dir.isValid() && testsupport::copySampleResources(m_dir.path());
    }

    ~ProgramRun() { stop(); }

    static QString program() { return QStringLiteral(DRAVIN_STATION_PROGRAM); }
    // Runs another build of the program instead (e.g. to compare what two builds write).
    void setProgram(const QString &path) { m_program = path; }

    // The program's files may grow to at most `bytes` (RLIMIT_FSIZE); for the next start.
    void setFileSizeLimit(qint64 bytes) { m_process.fileSizeLimit = bytes; }

    // Starts the program with the NAME VALUE pairs.
    bool start(const QStringList &pairs)
    {
        if (!m_ready)
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(m_program, pairs);
        return m_process.waitForStarted(10000);
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // How the program ended: its exit code, or the number of the signal that ended it.
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    int exitCode() const { return m_process.exitCode(); }

    // Ends the program (it has no other way to be told from outside) and waits for it.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Kills the program at once with SIGKILL (as a power cut would end it) and waits for it.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(5000);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString read(const QString &name) const
    {
        return QString::fromUtf8(testsupport::readFile(path(name)));
    }

    // Waits until the file holds `text` at least `count` times, while the program runs.
    bool waitForText(const QString &name, const QString &text, int count = 1, int ms = 20000)
    {
        return QTest::qWaitFor(
            [&] { return !running() || read(name).count(text) >= count; }, ms)
               && read(name).count(text) >= count;
    }

    // What the program wrote on its standard output and error so far.
    QString output() { return m_output += QString::fromLocal8Bit(m_process.readAll()); }

private:
    QTemporaryDir m_dir;
    QString m_program = program();
    bool m_ready = false;
    ProgramProcess m_process;
    QString m_output;
};

// Starts the headless program on a UDP link at `port` of 127.0.0.1, error log "err.log" and the
// structured log below `historyDir`, and waits until it announces the link (`announced`, in the
// program's language) and holds the port.
inline bool startHeadlessOnUdp(ProgramRun &run, quint16 port, const QString &historyDir,
                               const QString &announced =
                                   QStringLiteral("UDP connection will be used."))
{
    return run.start({"DisableGUI", "1", "ErrorLogFile", "err.log", "Interface", "UDP",
                      "UdpHostName", "127.0.0.1", "UdpPortName", QString::number(port),
                      "EnableStructuredLog", "1", "HistoryLog", historyDir})
           && run.waitForText(QStringLiteral("err.log"), announced)
           && QTest::qWaitFor([&] { return udpPortBound(port); }, 10000);
}

} // namespace
