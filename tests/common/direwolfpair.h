#pragma once

// Two real AX.25 packet engines (Debian's direwolf) joined by one audio path: what is written
// into A's KISS or AGWPE port comes out of B's. Instance A transmits its audio into a named
// pipe through an ALSA "file" PCM; instance B decodes that pipe from its standard input. Both
// offer a KISS and an AGWPE TCP port on every interface, so run the test in a network
// namespace of its own (privatenetwork.h).

#include "common/privatenetwork.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class DirewolfPair
{
public:
    struct Engine {
        QProcess process;
        quint16 agwPort = 0;
        quint16 kissPort = 0;
    };

    ~DirewolfPair() { stop(); }

    static QString direwolf() { return QStandardPaths::findExecutable(QStringLiteral("direwolf")); }

    // Starts B, then A, in the current working directory (their configurations, the pipe and
    // A's home go there) and waits until both accept on both ports. False, with the reason in
    // error(), when direwolf is missing or an engine does not come up.
    bool start()
    {
        const QString program = direwolf();
        if (program.isEmpty()) {
            m_error = QStringLiteral("direwolf is not installed (Debian package direwolf)");
            return false;
        }
        const QString dir = QDir::currentPath();
        const QString pipe = dir + QStringLiteral("/audio.pipe");
        if (mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0
            || !QDir().mkpath(dir + QStringLiteral("/home"))) {
            m_error = QStringLiteral("cannot make the audio pipe in ") + dir;
            return false;
        }
        QFile asoundrc(dir + QStringLiteral("/home/.asoundrc"));
        if (!asoundrc.open(QIODevice::WriteOnly)) {
            m_error = asoundrc.errorString();
            return false;
        }
        asoundrc.write(QStringLiteral("pcm.dravinpipe {\n  type file\n  slave.pcm \"null\"\n"
                                      "  file \"%1\"\n  format \"raw\"\n}\n")
                           .arg(pipe)
                           .toUtf8());
        asoundrc.close();

        // B holds the pipe open for reading and writing, so that A's open for writing never
        // waits.
        m_pipe = pipe;
        m_bCommand =
            QStringLiteral("exec '%1' -c b.conf -t 0 -r 48000 - <>audio.pipe").arg(program);
        if (!m_start(m_b, QStringLiteral("b"), QStringLiteral("stdin null"),
                     QStringLiteral("sh"), {QStringLiteral("-c"), m_bCommand}, QString())) {
            m_error = QStringLiteral("direwolf B could not start: ") + m_b.process.readAll();
            return false;
        }
        if (!m_start(m_a, QStringLiteral("a"), QStringLiteral("null dravinpipe"), program,
                     {QStringLiteral("-c"), QStringLiteral("a.conf"), QStringLiteral("-t"),
                      QStringLiteral("0")},
                     dir + QStringLiteral("/home"))) {
            m_error = QStringLiteral("direwolf A could not start: ") + m_a.process.readAll();
            return false;
        }
        return true;
    }

    void stop()
    {
        for (Engine *e : {&m_a, &m_b})
            m_stop(*e);
    }

    // Stops B and starts it again on the same ports, as when the engine is restarted under a
    // connected program. While B is down the test holds the audio pipe open for reading, so A
    // never writes into a pipe without a reader. False, with the reason in error(), when B
    // does not come back.
    bool restartB()
    {
        const int hold = ::open(QFile::encodeName(m_pipe).constData(), O_RDWR | O_NONBLOCK);
        m_stop(m_b);
        const bool ok = m_launch(m_b, QStringLiteral("sh"), {QStringLiteral("-c"), m_bCommand},
                                 QString());
        if (hold >= 0)
            ::close(hold);
        if (!ok)
            m_error = QStringLiteral("direwolf B did not come back: ") + m_b.process.readAll();
        return ok;
    }

    QString error() const { return m_error; }
    // The sending engine and the receiving engine.
    const Engine &a() const { return m_a; }
    const Engine &b() const { return m_b; }

private:
    static bool portAccepts(quint16 port)
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        const bool ok = s.waitForConnected(200);
        s.abort();
        return ok;
    }

    static bool m_start(Engine &engine, const QString &name, const QString &audio,
                        const QString &command, const QStringList &args, const QString &home)
    {
        engine.agwPort = freeTcpPort();
        engine.kissPort = freeTcpPort();
        QFile conf(name + QStringLiteral(".conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(
            QStringLiteral("ADEVICE %1\nARATE 48000\nMODEM 9600\nAGWPORT %2\nKISSPORT %3\n")
                .arg(audio)
                .arg(engine.agwPort)
                .arg(engine.kissPort)
                .toUtf8());
        conf.close();
        return m_launch(engine, command, args, home);
    }

    static void m_stop(Engine &engine)
    {
        if (engine.process.state() == QProcess::NotRunning)
            return;
        engine.process.terminate();
        if (!engine.process.waitForFinished(3000)) {
            engine.process.kill();
            engine.process.waitForFinished(3000);
        }
    }

    // Starts the engine on its configuration and waits until it accepts on both ports.
    static bool m_launch(Engine &engine, const QString &command, const QStringList &args,
                         const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!home.isEmpty())
            env.insert(QStringLiteral("HOME"), home);
        engine.process.setProcessEnvironment(env);
        engine.process.setProcessChannelMode(QProcess::MergedChannels);
        engine.process.start(command, args);
        if (!engine.process.waitForStarted(5000))
            return false;
        return QTest::qWaitFor(
            [&] {
                return engine.process.state() == QProcess::Running
                       && portAccepts(engine.agwPort) && portAccepts(engine.kissPort);
            },
            10000);
    }

    Engine m_a;
    Engine m_b;
    QString m_error;
    QString m_pipe;
    QString m_bCommand;
};

} // namespace testsupport
