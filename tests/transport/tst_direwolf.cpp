// Sends messages through a real AX.25 packet engine (direwolf) and receives them from a second
// one. Instance A transmits its audio into a named pipe through an ALSA "file" PCM; instance B
// decodes that pipe from its standard input. Both offer a KISS and an AGWPE TCP port.

#include "agwpe_connector.h"
#include "kiss_connector.h"
#include "rxcapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the test program again inside a network namespace of its own when the system allows
// it, so that the engines, which listen on every interface, are reachable from nowhere else.
void enterPrivateNetwork(char **argv)
{
    if (std::getenv("DRAVIN_PRIVATE_NET"))
        return;
    setenv("DRAVIN_PRIVATE_NET", "1", 1);
    if (std::system("unshare -n sh -c 'ip link set lo up' >/dev/null 2>&1") != 0)
        return;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return;
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"),
                             const_cast<char *>("ip link set lo up && exec \"$0\" \"$@\""), self};
    for (char **a = argv + 1; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    // exec failed: stay in the shared network.
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

bool portAccepts(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

struct Engine {
    QProcess process;
    quint16 agwPort = 0;
    quint16 kissPort = 0;
};

const QByteArray kGround = "GRND1";
const QByteArray kBoard = "BOARD";

} // namespace

class TestDirewolf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void transfer_data();
    void transfer();

private:
    bool m_start(Engine &engine, const QString &name, const QString &audio,
                 const QString &command, const QStringList &args, const QString &home);
    std::unique_ptr<AX25_connector> m_connector(const QString &kind, const Engine &engine);

    QString m_direwolf;
    Engine m_a;
    Engine m_b;
    RxCapture m_rx;
};

bool TestDirewolf::m_start(Engine &engine, const QString &name, const QString &audio,
                           const QString &command, const QStringList &args, const QString &home)
{
    engine.agwPort = freePort();
    engine.kissPort = freePort();
    QFile conf(name + ".conf");
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QStringLiteral("ADEVICE %1\nARATE 48000\nMODEM 9600\nAGWPORT %2\nKISSPORT %3\n")
                   .arg(audio)
                   .arg(engine.agwPort)
                   .arg(engine.kissPort)
                   .toUtf8());
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty())
        env.insert("HOME", home);
    engine.process.setProcessEnvironment(env);
    engine.process.setProcessChannelMode(QProcess::MergedChannels);
    engine.process.start(command, args);
    if (!engine.process.waitForStarted(5000))
        return false;
    return QTest::qWaitFor(
        [&] {
            return engine.process.state() == QProcess::Running && portAccepts(engine.agwPort)
                   && portAccepts(engine.kissPort);
        },
        10000);
}

void TestDirewolf::initTestCase()
{
    m_direwolf = QStandardPaths::findExecutable("direwolf");
    if (m_direwolf.isEmpty())
        QSKIP("direwolf is not installed (Debian package direwolf)");

    const QString dir = QDir::currentPath();
    const QString pipe = dir + "/audio.pipe";
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QVERIFY(QDir().mkpath(dir + "/home"));
    QFile asoundrc(dir + "/home/.asoundrc");
    QVERIFY(asoundrc.open(QIODevice::WriteOnly));
    asoundrc.write(QStringLiteral("pcm.dravinpipe {\n  type file\n  slave.pcm \"null\"\n"
                                  "  file \"%1\"\n  format \"raw\"\n}\n")
                       .arg(pipe)
                       .toUtf8());
    asoundrc.close();

    // B holds the pipe open for reading and writing, so that A's open for writing never waits.
    const QString b =
        QStringLiteral("exec '%1' -c b.conf -t 0 -r 48000 - <>audio.pipe").arg(m_direwolf);
    if (!m_start(m_b, "b", "stdin null", "sh", {"-c", b}, QString()))
        QSKIP(qPrintable("direwolf B could not start: " + m_b.process.readAll()));
    const QStringList a{"-c", "a.conf", "-t", "0"};
    if (!m_start(m_a, "a", "null dravinpipe", m_direwolf, a, dir + "/home"))
        QSKIP(qPrintable("direwolf A could not start: " + m_a.process.readAll()));
}

void TestDirewolf::cleanupTestCase()
{
    for (Engine *e : {&m_a, &m_b}) {
        if (e->process.state() == QProcess::NotRunning)
            continue;
        e->process.terminate();
        if (!e->process.waitForFinished(3000)) {
            e->process.kill();
            e->process.waitForFinished(3000);
        }
    }
}

void TestDirewolf::init()
{
    m_rx.calls.clear();
}

std::unique_ptr<AX25_connector> TestDirewolf::m_connector(const QString &kind, const Engine &engine)
{
    const QString host = QStringLiteral("127.0.0.1");
    if (kind == "KISS")
        return std::make_unique<KISS_connector>(host, engine.kissPort, kGround, kBoard, 0, 1);
    return std::make_unique<AGWPE_connector>(host, engine.agwPort, kGround, kBoard, 0, 1);
}

void TestDirewolf::transfer_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<int>("msgId");

    QTest::newRow("KISS to KISS") << "KISS" << "KISS" << 0x0101;
    QTest::newRow("KISS to AGWPE") << "KISS" << "AGWPE" << 0x0202;
    QTest::newRow("AGWPE to KISS") << "AGWPE" << "KISS" << 0x0303;
    QTest::newRow("AGWPE to AGWPE") << "AGWPE" << "AGWPE" << 0x0404;
}

void TestDirewolf::transfer()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(int, msgId);

    std::unique_ptr<AX25_connector> rx = m_connector(receiver, m_b);
    std::unique_ptr<AX25_connector> tx = m_connector(sender, m_a);
    QVERIFY(QTest::qWaitFor([&] { return rx->state() == AbstractConnector::HW_READY
                                         && tx->state() == AbstractConnector::HW_READY; }, 5000));
    QSignalSpy arrived(rx->interface(), &AX25_interface::PacketArrived);
    QTest::qWait(200); // lets the engine take the raw-mode request before anything arrives

    // Data with every byte KISS must escape.
    QByteArray data = QByteArray::fromHex("C0DBDCDD00FF") + QByteArray(40, 'Z');
    tag_dravin_message msg;
    msg.msgId = static_cast<uint16_t>(msgId);
    msg.source = 0x0010;
    msg.destination = 0x00C0;
    msg.length = static_cast<uint16_t>(data.size());
    msg.data = reinterpret_cast<uint8_t *>(data.data());
    QCOMPARE(tx->dravin_send_message(&msg), qint64(data.size()));

    QVERIFY2(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 15000),
             "no frame came out of the receiving engine");
    AX25Header hdr;
    AX25_interface::fill_ax25_header(hdr, kGround, kBoard, 0, 1);
    const QByteArray expected = QByteArray(reinterpret_cast<const char *>(&hdr), 17)
                                + dravin::toWire(msg);
    QCOMPARE(arrived.front().at(0).toByteArray().toHex(' '), expected.toHex(' '));

    auto delivered = std::find_if(m_rx.calls.begin(), m_rx.calls.end(), [&](const RxCall &c) {
        return c.msg.msgId == msg.msgId;
    });
    QVERIFY(delivered != m_rx.calls.end());
    QCOMPARE(delivered->msg.source, msg.source);
    QCOMPARE(delivered->msg.destination, msg.destination);
    QCOMPARE(delivered->data, data);
    const QByteArray frame = arrived.front().at(0).toByteArray();
    const auto *prefix = reinterpret_cast<const AX25Header *>(frame.constData());
    QCOMPARE(AX25_connector::AX25_CallSignToStr(prefix->source), QString(kGround));
    QCOMPARE(AX25_connector::AX25_CallSignToStr(prefix->destination), QString(kBoard));
}

int main(int argc, char **argv)
{
    enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestDirewolf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_direwolf.moc"
