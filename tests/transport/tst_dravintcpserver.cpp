/*
 * Runs a real DravinTCPserver on loopback and checks what its clients receive, what goes to the
 * hardware side and which clients it announces as come or gone. Three kinds of client write the
 * messages they get as text lines in one format, so a test compares whole lines; a fourth
 * registers and never reads. The server and the in-process clients share the test's thread, so
 * nothing moves at the server unless the event loop runs, which the waits do. Each test builds its
 * own server and usually registers clients, waits for their lines, clears them and then sends. Ids
 * and stamps therefore start afresh in each test.
 */
#include "transport/DravinTcpClient.h"
#include "transport/DravinTcpServer.h"
#include "transport/dravin_ba.h"
#include "common/testsupport.h"
#include "common/qtmessages.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <limits>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Upper limit in milliseconds for a single wait. The waits that poll a condition end as soon as it
// holds, so a large value costs time only when a test fails.
const int kWait = 10000;

// One line per message, as the Python client writes it.
QString msgLine(const dcs_dravin_to_app_t &d, const QByteArray &data)
{
    // The id is padded to four hex digits, so 0x0102 gives "id=0x0102". The data goes in last and
    // is plain hex, or nothing at all for an empty message.
    return QString("msg dir=%1 status=%2 stamp=%3 tag=%4 id=0x%5 src=%6 dst=%7 data=%8")
        .arg(d.dir)
        .arg(d.status)
        .arg(d.stampId)
        .arg(d.tag)
        .arg(d.msgId, 4, 16, QChar('0'))
        .arg(d.source)
        .arg(d.destination)
        .arg(QString(data.toHex()));
}

// Builds a framed registration record: the version in bytes 0 to 3, little-endian, the name from
// byte 4 and the simulator flag in byte 36. The bytes not written stay zero, so a short name is
// zero-terminated.
QByteArray clientInfo(const QByteArray &name, bool simulator, uint32_t version = 101)
{
    QByteArray rec(dravin_ba::kClientInfoSize, '\0');
    qToLittleEndian<quint32>(version, rec.data());
    rec.replace(4, name.size(), name);
    // Must come after the name. A name of more than 32 bytes runs past byte 35, and this write
    // puts the flag over its 33rd byte.
    rec[36] = simulator ? 1 : 0;
    return InfoToByteArray(rec, CMD_APP_INFO);
}

// Frames a message from application 3 to 4, with recId as the tag that the server returns to the
// sender. The length field has 16 bits, so data must stay below 65536 bytes.
QByteArray appMessage(uint32_t recId, uint16_t msgId, const QByteArray &data)
{
    dravin_message m;
    m.msgId = msgId;
    m.source = 3;
    m.destination = 4;
    m.length = uint16_t(data.size());
    // The message wants a pointer to writable bytes. The copy supplies them and has to outlive the
    // framing call below.
    QByteArray copy = data;
    m.data = reinterpret_cast<uint8_t *>(copy.data());
    return DravinToByteArrayClient(&m, recId);
}

// A client speaking the protocol byte by byte over a plain socket; what the server sends is
// written down one line a frame.
struct RawClient {
    // The handler captures this, so a RawClient must stay where it was built; tests that need
    // several keep them behind unique_ptr.
    explicit RawClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            buffer += socket.readAll();
            // Frames are taken from `at` on and removed together: a read may bring thousands.
            int at = 0;
            for (;;) {
                dravin_ba::FrameInfo info;
                const auto front = dravin_ba::checkFront(buffer.constData() + at,
                                                         buffer.size() - at,
                                                         dravin_ba::Reader::Application, &info);
                // Anything but a complete frame ends the pass. Its bytes stay in the buffer and
                // are looked at again when more arrive.
                if (front != dravin_ba::Front::Complete)
                    break;
                const auto *rec = reinterpret_cast<const uint8_t *>(buffer.constData() + at +
                                                                    dravin_ba::kFrameHeadSize);
                if (info.command == CMD_SRV_INFO) {
                    lines << "info " + dravin_ba::unpackServerInfo(rec).name;
                } else if (info.command == CMD_SRV_STATE) {
                    lines << QString("state %1").arg(dravin_ba::stateOf(rec));
                } else {
                    // A message record is followed by its data, whose length stands in the record;
                    // that is why the data starts after both the frame head and the record.
                    const dcs_dravin_to_app_t d = dravin_ba::unpackServerRecord(rec);
                    lines << msgLine(d, buffer.mid(at + dravin_ba::kFrameHeadSize +
                                                       dravin_ba::kServerRecordSize,
                                                   d.length));
                }
                // Steps over the whole frame, head and data included, to the next one in the same
                // read.
                at += int(info.total);
            }
            buffer.remove(0, at);
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // Blocks without running the event loop. That works although the server lives in this thread,
    // because the system completes a loopback connection before the server accepts it.
    bool connected() { return socket.waitForConnected(kWait); }
    // Sends the registration and waits for the server's answer of two lines, the server info and
    // the state. It counts from the lines already there, so earlier ones do not satisfy the wait.
    bool registerAs(const QByteArray &name, bool simulator = false, uint32_t version = 101)
    {
        if (!connected())
            return false;
        const int before = lines.size();
        send(clientInfo(name, simulator, version));
        return waitForLines(before + 2);
    }
    // The flush hands the bytes to the system at once, as far as it takes them, instead of leaving
    // them for the next pass of the event loop.
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Runs the event loop until at least n lines are there in total, not n new ones. Tests clear
    // the lines first or count on from what they had.
    bool waitForLines(int n) { return QTest::qWaitFor([&] { return lines.size() >= n; }, kWait); }

    QTcpSocket socket;
    QByteArray buffer;
    QStringList lines;
};

// The Python client in a process of its own.
struct PyClient {
    // Starting does not wait for the process; a test learns that the client has registered by
    // waiting for its first two lines.
    PyClient(quint16 port, bool simulator, const QString &name)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            // Takes whole lines only. The start of a line stays in the process buffer until its
            // end arrives.
            while (process.canReadLine())
                lines << QString::fromLatin1(process.readLine()).trimmed();
        });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start("python3", {testsupport::sourceDir() + "/tests/transport/msgserver_client.py",
                                  QString::number(port), simulator ? "1" : "0", name});
    }
    // Closes the client's standard input and gives it five seconds to end before killing it, so
    // that no process is left over when a test fails halfway.
    ~PyClient()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void command(const QString &line) { process.write((line + "\n").toLatin1()); }
    bool waitForLines(int n) { return QTest::qWaitFor([&] { return lines.size() >= n; }, kWait); }

    QProcess process;
    QStringList lines;
};

// The project's own client, its messages and states written down like the others'.
struct OwnClient {
    // Writes states and messages but no server info, so the first line here is "state 0" where the
    // other clients have two lines. The unknown state is left out because it is the client's own
    // and not one the server sent.
    explicit OwnClient(quint16 port) : client("127.0.0.1", port)
    {
        QObject::connect(&client, &DravinTCPclient::signal_dravin_RX_message,
                         [this](const dravin_message &, const QByteArray &data,
                                const dcs_dravin_to_app_t &d) { lines << msgLine(d, data); });
        QObject::connect(&client, &DravinTCPclient::hw_connStateChanged,
                         [this](DravinTCPclient::HwConnState s) {
                             if (s != DravinTCPclient::HwConnUnknown)
                                 lines << QString("state %1").arg(uint32_t(s));
                         });
    }
    // Waits for both the connection and the first state line. A test may then clear the lines
    // without a late state turning up among its messages.
    bool connect()
    {
        client.start();
        return QTest::qWaitFor([&] { return client.connState() == DravinTCPclient::ConnOk; },
                               kWait) &&
               waitForLines(1);
    }
    // Takes the data by value, which gives the message a writable buffer that lives until the
    // client has been called.
    void send(uint32_t recId, uint16_t msgId, QByteArray data)
    {
        dravin_message m;
        m.msgId = msgId;
        m.source = 3;
        m.destination = 4;
        m.length = uint16_t(data.size());
        m.data = reinterpret_cast<uint8_t *>(data.data());
        client.sendDravinToServer(&m, recId);
    }
    bool waitForLines(int n) { return QTest::qWaitFor([&] { return lines.size() >= n; }, kWait); }

    DravinTCPclient client;
    QStringList lines;
};

// A started server on a free loopback port; what it hands to the hardware side is kept.
struct Server {
    // The signals are connected before the server starts, so no early client goes unrecorded.
    // Tests that need a listening server can check started, since a constructor cannot report the
    // failure.
    Server()
    {
        QObject::connect(&server, &DravinTCPserver::signalDravinToHW,
                         [this](const dravin_message &msg) {
                             // The bytes are turned into text during the signal, so nothing here
                             // depends on how long the message's pointer stays valid. Id 0x0102
                             // with data aa bb becomes "0102:aabb", an empty message "0401:".
                             toHw << QString("%1:%2").arg(msg.msgId, 4, 16, QChar('0')).arg(
                                 QString(QByteArray(reinterpret_cast<const char *>(msg.data),
                                                    msg.length)
                                             .toHex()));
                         });
        QObject::connect(&server, &DravinTCPserver::newClientAdded,
                         [this](const dcd_client_info_t &c) { added.push_back(c); });
        QObject::connect(&server, &DravinTCPserver::signalDisconnected,
                         [this](quint32 id) { gone << int(id); });
        started = server.start();
    }
    quint16 port() const { return server.serverPort(); }
    // The server's end of the client's connection.
    QTcpSocket *serverSide(const QTcpSocket &client) { return serverSide(client.localPort()); }
    // Matches on the port, since the client's local port is the peer port at the server. Returns
    // null until the server has accepted the connection and again once its socket is destroyed.
    QTcpSocket *serverSide(quint16 clientPort)
    {
        for (QTcpSocket *s : server.findChildren<QTcpSocket *>())
            if (s->peerPort() == clientPort)
                return s;
        return nullptr;
    }

    // Port 0 lets the system choose a free port, so tests running side by side do not collide;
    // port() tells which one it was.
    DravinTCPserver server{0};
    bool started = false;
    QStringList toHw;
    std::vector<dcd_client_info_t> added;
    QList<int> gone;
};

// The line expected for the server info, which comes ahead of the state when a client registers.
const QString kInfo = "info Dravin dedicated server";

// A client that registers and then never reads: a plain socket with the smallest receive
// buffer the system gives, so that what the server sends it soon waits at the server.
struct NeverReads {
    // Uses system calls instead of a QTcpSocket, which would read into its own buffer whenever the
    // event loop runs. The receive buffer is set before connecting so that it already applies to
    // the window the connection starts with.
    NeverReads(quint16 port, const QByteArray &name)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
        sockaddr_in self{};
        socklen_t len = sizeof self;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&self), &len);
        // The port picked by the system identifies this client in the server's log and in
        // Server::serverSide().
        localPort = ntohs(self.sin_port);
        const QByteArray info = clientInfo(name, false);
        // True means only that the system took all the bytes. The server handles them later, so
        // tests still wait for clientCount() before they send messages.
        registered = connected && ::send(fd, info.constData(), size_t(info.size()), 0) == info.size();
    }
    ~NeverReads() { ::close(fd); }

    int fd = -1;
    bool connected = false;
    bool registered = false;
    quint16 localPort = 0;
};

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data supplies the rows
// for the test of the same name.
class TestDravinTcpServer : public QObject
{
    Q_OBJECT
private slots:
    void registration_data();
    void registration();
    void idsAfterLeaving_data();
    void idsAfterLeaving();
    void wrongTrailerRegistersNobody();
    void twoRealClientsRelay();
    void simulatorInjectsAndIsNotHandedOver();
    void interleavedHalfFramesAttributed();
    void unregisteredFramesIgnored();
    void rapidConnectsLeaveServerWorking();
    void disconnectReleasesConnection();
    void clientThatNeverReadsIsDropped();
    void totalWaitingIsBounded();
    void stopAnnouncesEveryClient();
    void loopbackOnlyByDefault();
    void listenFailureReported();
};

// The rows show that the lower 24 bits decide the description while the full number is printed.
// 0x10065 and 0x800065 differ from 101 within those bits and are unknown; 0x1000065 differs only
// in bit 24, so it still counts as 101 but shows as 16777317.
void TestDravinTcpServer::registration_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("description");
    QTest::newRow("control app") << 101u << "Dravin control app (ver: 101)";
    QTest::newRow("bit 16") << 0x10065u << "Unknown client! (ver: 65637)";
    QTest::newRow("bit 23") << 0x800065u << "Unknown client! (ver: 8388709)";
    QTest::newRow("bit 24 only") << 0x1000065u << "Dravin control app (ver: 16777317)";
}

void TestDravinTcpServer::registration()
{
    QFETCH(uint, version);
    QFETCH(QString, description);
    Server s;
    QVERIFY(s.started);
    RawClient a(s.port());
    QVERIFY(a.registerAs("alpha", false, version));
    // The server info first, then the state.
    QCOMPARE(a.lines, (QStringList{kInfo, "state 0"}));
    QCOMPARE(int(s.added.size()), 1);
    QCOMPARE(s.added[0].id, 0u);
    QCOMPARE(s.added[0].description, description);
    QCOMPARE(s.added[0].name, QString("alpha"));
    QCOMPARE(s.added[0].active, uint8_t(1));
    QCOMPARE(s.added[0].simulator, uint8_t(0));
    QCOMPARE(s.added[0].version, uint32_t(version));
    QCOMPARE(s.added[0].connected.timeSpec(), Qt::UTC);
    QCOMPARE(s.added[0].socket, s.serverSide(a.socket));

    RawClient b(s.port());
    // The name has 35 characters and the record has room for 32, so the server must report it cut
    // after "ch" and still see the simulator flag behind it.
    QVERIFY(b.registerAs("a simulator with a name of 32 chars", true));
    QCOMPARE(s.added[1].id, 1u);
    QCOMPARE(s.added[1].simulator, uint8_t(1));
    QCOMPARE(s.added[1].name, QString("a simulator with a name of 32 ch"));
    QCOMPARE(s.server.clientCount(), 2);
    dcd_client_info_t rec;
    QCOMPARE(s.server.getClientInfoAt(1, rec), 1);
    QCOMPARE(rec.name, s.added[1].name);
    // With two clients the valid indexes are 0 and 1; one past the end and a negative index both
    // give -1.
    QCOMPARE(s.server.getClientInfoAt(2, rec), -1);
    QCOMPARE(s.server.getClientInfoAt(-1, rec), -1);
}

// The new id is one above the highest still in use. With 0 and 1 left it is 2, so ids are not
// simply counted on; with 0 and 2 left it is 3, so the gap at 1 is not filled.
void TestDravinTcpServer::idsAfterLeaving_data()
{
    QTest::addColumn<int>("leaving");
    QTest::addColumn<uint>("nextId");
    QTest::newRow("the last leaves") << 2 << 2u;
    QTest::newRow("a middle one leaves") << 1 << 3u;
}

void TestDravinTcpServer::idsAfterLeaving()
{
    QFETCH(int, leaving);
    QFETCH(uint, nextId);
    Server s;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.emplace_back(new RawClient(s.port()));
        QVERIFY(clients.back()->registerAs("c"));
    }
    clients[size_t(leaving)]->socket.disconnectFromHost();
    // The next client may connect only after the server has noticed the departure, or its id would
    // be worked out with the old client still present.
    QTRY_COMPARE_WITH_TIMEOUT(s.gone, QList<int>{leaving}, kWait);
    RawClient next(s.port());
    QVERIFY(next.registerAs("next"));
    QCOMPARE(s.added.back().id, nextId);
}

void TestDravinTcpServer::wrongTrailerRegistersNobody()
{
    Server s;
    RawClient a(s.port());
    QVERIFY(a.connected());
    QByteArray bad = clientInfo("bad", false);
    // Spoils the last byte of the frame. The good registration follows in the same write, so the
    // server has to get past the bad frame and find the next one in the bytes it already holds.
    bad[bad.size() - 1] = 0;
    a.send(bad + clientInfo("good", false));
    QVERIFY(a.waitForLines(2));
    QCOMPARE(int(s.added.size()), 1);
    QCOMPARE(s.added[0].name, QString("good"));
    QCOMPARE(a.lines, (QStringList{kInfo, "state 0"}));
}

// A message goes back to its sender as well as to the other client, with the same stamp. Only the
// sender sees its tag; the other gets tag 0.
void TestDravinTcpServer::twoRealClientsRelay()
{
    Server s;
    OwnClient a(s.port());
    QVERIFY(a.connect());
    PyClient b(s.port(), false, "python");
    QVERIFY(b.waitForLines(2));
    QCOMPARE(b.lines, (QStringList{kInfo, "state 0"}));
    QCOMPARE(a.lines, QStringList{"state 0"});
    a.lines.clear();
    b.lines.clear();

    a.send(7, 0x0102, QByteArray::fromHex("aabb"));
    QVERIFY(a.waitForLines(1));
    QVERIFY(b.waitForLines(1));
    QCOMPARE(a.lines.last(), QString("msg dir=1 status=1 stamp=1 tag=7 id=0x0102 src=3 dst=4 data=aabb"));
    QCOMPARE(b.lines.last(), QString("msg dir=1 status=1 stamp=1 tag=0 id=0x0102 src=3 dst=4 data=aabb"));
    QCOMPARE(s.toHw, QStringList{"0102:aabb"});

    b.command("send 9 0x0203 5 6 cc");
    QVERIFY(a.waitForLines(2));
    QVERIFY(b.waitForLines(2));
    QCOMPARE(a.lines.last(), QString("msg dir=1 status=1 stamp=2 tag=0 id=0x0203 src=5 dst=6 data=cc"));
    QCOMPARE(b.lines.last(), QString("msg dir=1 status=1 stamp=2 tag=9 id=0x0203 src=5 dst=6 data=cc"));
    QCOMPARE(s.toHw, (QStringList{"0102:aabb", "0203:cc"}));

    // Uses up stamp 3 without a message, so the next message carries 4. The state sent in between
    // takes no stamp.
    s.server.slotIncrementStampID();
    s.server.slotHardwareStatusHandler(2);
    QVERIFY(a.waitForLines(3));
    QVERIFY(b.waitForLines(3));
    QCOMPARE(a.lines.last(), QString("state 2"));
    QCOMPARE(b.lines.last(), QString("state 2"));
    QCOMPARE(a.client.hwState(), DravinTCPclient::HwConnOk);

    // A message without data is relayed like the others.
    a.send(8, 0x0104, QByteArray());
    QVERIFY(a.waitForLines(4));
    QVERIFY(b.waitForLines(4));
    QCOMPARE(a.lines.last(), QString("msg dir=1 status=1 stamp=4 tag=8 id=0x0104 src=3 dst=4 data="));
    QCOMPARE(b.lines.last(), QString("msg dir=1 status=1 stamp=4 tag=0 id=0x0104 src=3 dst=4 data="));
}

// Injected messages have direction 0 and go to the other clients but not back to the sender,
// whereas an ordinary send returns to its sender too. The final line counts prove that no extra
// copy arrived anywhere.
void TestDravinTcpServer::simulatorInjectsAndIsNotHandedOver()
{
    Server s;
    OwnClient a(s.port());
    QVERIFY(a.connect());
    PyClient sim(s.port(), true, "spacecraft");
    QVERIFY(sim.waitForLines(2));
    a.lines.clear();

    // The simulator's message from the spacecraft side reaches the others only.
    sim.command("inject 5 0x0301 7 8 0102");
    QVERIFY(a.waitForLines(1));
    QCOMPARE(a.lines.last(), QString("msg dir=0 status=1 stamp=1 tag=5 id=0x0301 src=7 dst=8 data=0102"));

    // An ordinary application injecting is handed over; the simulator's next message still
    // starts with the hand-over flag clear.
    dravin_message m;
    m.msgId = 0x0401;
    m.source = 3;
    m.destination = 4;
    a.client.sendDravinToServerFake(&m, 0, 0, 0, 6);
    // The simulator had two lines from registering. The third being this message, with stamp 2,
    // shows that its own injection with stamp 1 did not come back to it.
    QVERIFY(sim.waitForLines(3));
    QCOMPARE(sim.lines.last(), QString("msg dir=0 status=1 stamp=2 tag=6 id=0x0401 src=3 dst=4 data="));

    sim.command("send 4 0x0302 7 8 ff");
    QVERIFY(a.waitForLines(2));
    QVERIFY(sim.waitForLines(4));
    QCOMPARE(a.lines.last(), QString("msg dir=0 status=0 stamp=3 tag=0 id=0x0302 src=7 dst=8 data=ff"));
    QCOMPARE(sim.lines.last(), QString("msg dir=0 status=0 stamp=3 tag=4 id=0x0302 src=7 dst=8 data=ff"));
    QCOMPARE(a.lines.size(), 2);
    QCOMPARE(sim.lines.size(), 4);
    // Of the three messages, just the application's reached the hardware side; neither the
    // simulator's injection nor its ordinary send did.
    QCOMPARE(s.toHw, QStringList{"0401:"});
}

// Half a frame from one client, half from the other, then the rest of each: every frame is
// put together from its own connection's bytes and attributed to its sender.
void TestDravinTcpServer::interleavedHalfFramesAttributed()
{
    Server s;
    RawClient a(s.port());
    RawClient b(s.port());
    QVERIFY(a.registerAs("a"));
    QVERIFY(b.registerAs("b"));
    a.lines.clear();
    b.lines.clear();
    int readsA = 0;
    int readsB = 0;
    // Connected after the server's own slot, so these count reads the server has handled.
    QObject::connect(s.serverSide(a.socket), &QTcpSocket::readyRead, [&] { ++readsA; });
    QObject::connect(s.serverSide(b.socket), &QTcpSocket::readyRead, [&] { ++readsB; });

    const QByteArray fa = appMessage(11, 0x0A0A, QByteArray(16, '\xAA'));
    const QByteArray fb = appMessage(22, 0x0B0B, QByteArray(16, '\xBB'));
    // Each half is written once the server has handled what came before it.
    auto sendAndWait = [](RawClient &c, int &reads, const QByteArray &bytes) {
        const int before = reads;
        c.send(bytes);
        return QTest::qWaitFor([&] { return reads > before; }, kWait);
    };
    QVERIFY(sendAndWait(a, readsA, fa.left(17)));
    QVERIFY(sendAndWait(b, readsB, fb.left(9)));
    // Completes the first client's frame before the second one's, which fixes the stamps at 1 and
    // 2.
    QVERIFY(sendAndWait(a, readsA, fa.mid(17)));
    b.send(fb.mid(9));
    QVERIFY(a.waitForLines(2));
    QVERIFY(b.waitForLines(2));

    const QString ownA = "msg dir=1 status=1 stamp=1 tag=%1 id=0x0a0a src=3 dst=4 data=" +
                         QString(QByteArray(16, '\xAA').toHex());
    const QString ownB = "msg dir=1 status=1 stamp=2 tag=%1 id=0x0b0b src=3 dst=4 data=" +
                         QString(QByteArray(16, '\xBB').toHex());
    QCOMPARE(a.lines, (QStringList{ownA.arg(11), ownB.arg(0)}));
    QCOMPARE(b.lines, (QStringList{ownA.arg(0), ownB.arg(22)}));
    QCOMPARE(s.toHw.size(), 2);
}

// Frames sent before registering must reach neither the hardware nor another client, and must not
// use up a stamp. One frame of each message kind is tried.
void TestDravinTcpServer::unregisteredFramesIgnored()
{
    Server s;
    RawClient r(s.port());
    QVERIFY(r.registerAs("registered"));
    r.lines.clear();

    RawClient u(s.port());
    QVERIFY(u.connected());
    dravin_message m;
    m.msgId = 0x0505;
    // Registering afterwards shows when the frames before it have been handled.
    u.send(appMessage(1, 0x0505, "x") + DravinToByteArrayServer(&m, 0, 0, 0, 3, nullptr) +
           clientInfo("late", false));
    QVERIFY(u.waitForLines(2));
    QCOMPARE(u.lines, (QStringList{kInfo, "state 0"}));
    QVERIFY(s.toHw.isEmpty());
    QCOMPARE(s.server.stampId(), quint64(0));

    // Stamp 1 and a single line prove that the earlier frames left no trace at the registered
    // client either.
    r.send(appMessage(2, 0x0606, "y"));
    QVERIFY(r.waitForLines(1));
    QCOMPARE(r.lines, QStringList{"msg dir=1 status=1 stamp=1 tag=2 id=0x0606 src=3 dst=4 data=79"});
}

void TestDravinTcpServer::rapidConnectsLeaveServerWorking()
{
    Server s;
    // In bursts of 25, which the listening socket's backlog holds without dropping any.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int burst = 1; burst <= 8; ++burst) {
        for (int i = 0; i < 25; ++i) {
            flood.emplace_back(new QTcpSocket);
            flood.back()->connectToHost(QHostAddress::LocalHost, s.port());
        }
        // Waits until the server has accepted the burst before starting the next; after the eighth
        // burst 200 connections are open at once, none of them registered.
        QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), burst * 25, kWait);
    }
    // Destroying the sockets closes the clients' ends together.
    flood.clear();
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 0, kWait);
    // The server's ends of those connections are released.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.findChildren<QTcpSocket *>().size(), 0, kWait);

    OwnClient a(s.port());
    QVERIFY(a.connect());
    a.send(1, 0x0707, "z");
    QVERIFY(a.waitForLines(2));
    QCOMPARE(a.lines.last(), QString("msg dir=1 status=1 stamp=1 tag=1 id=0x0707 src=3 dst=4 data=7a"));
    // Nothing waited on a new connection: a wait of the server's own would hold everything
    // up far longer than the whole flood takes.
    QVERIFY2(clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
}

void TestDravinTcpServer::disconnectReleasesConnection()
{
    QtMessages log(QtMessages::PassOn);
    Server s;
    RawClient a(s.port());
    QVERIFY(a.registerAs("a"));
    // The guarded pointer turns null when the server destroys its socket, which shows that the
    // connection is released and not merely forgotten.
    QPointer<QTcpSocket> serverSide = s.serverSide(a.socket);
    QVERIFY(serverSide);
    QCOMPARE(log.count(QtInfoMsg, "New TCP connection"), 1);

    a.socket.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(s.gone, QList<int>{0}, kWait);
    QCOMPARE(s.server.clientCount(), 0);
    QCOMPARE(log.count(QtInfoMsg, "TCP client disconnected"), 1);
    // The socket may be deleted in a later pass of the event loop, after the client was announced
    // as gone, so this check has to wait.
    QTRY_VERIFY_WITH_TIMEOUT(!serverSide, kWait);
    QCOMPARE(s.server.connectionCount(), 0);
}

// One client that does not read must not hold up or cost messages to another. The server drops it
// once too much waits for it, while the reader still gets the full sequence.
void TestDravinTcpServer::clientThatNeverReadsIsDropped()
{
    QtMessages log(QtMessages::PassOn);
    Server s;
    RawClient reader(s.port());
    QVERIFY(reader.registerAs("reader"));
    NeverReads slow(s.port(), "slow");
    QVERIFY(slow.registered);
    // Messages relayed before the slow client is registered would not be queued for it, so the
    // burst must not start earlier.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.clientCount(), 2, kWait);
    reader.lines.clear();

    // 16 MiB of 1 KiB messages, far more than the bound and the system's buffers hold.
    constexpr int kCount = 16 * 1024;
    const QByteArray data(1024, '\x5A');
    QByteArray burst;
    for (int i = 0; i < kCount; ++i)
        burst += appMessage(quint32(i), 0x0101, data);
    reader.send(burst);

    QVERIFY(testsupport::waitWhileProgressing([&] { return reader.lines.size() >= kCount; },
                                              [&] { return reader.lines.size(); }));
    // The client that never read is gone, and said so, by address and name.
    const QString dropped = QStringLiteral("TCP server: client 127.0.0.1:%1 (\"slow\") does not "
                                           "read what it is sent (")
                                .arg(slow.localPort);
    QCOMPARE(log.countStartingWith(dropped), 1);
    QCOMPARE(s.gone, QList<int>{1});
    QCOMPARE(s.server.clientCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 1, kWait);
    // The reader got every message, in order, each once.
    QCOMPARE(reader.lines.size(), kCount);
    const QString line = "msg dir=1 status=1 stamp=%1 tag=%2 id=0x0101 src=3 dst=4 data=" +
                         QString(data.toHex());
    // Stamps start at 1 and tags at 0, so message i must carry stamp i + 1 and tag i; a lost,
    // doubled or swapped message breaks the match.
    for (int i = 0; i < kCount; ++i)
        QCOMPARE(reader.lines.at(i), line.arg(i + 1).arg(i));
}

void TestDravinTcpServer::totalWaitingIsBounded()
{
    // Three clients that never read, under a bound of 3 MiB waiting in all (and none of its
    // own per connection): the first registers 1 MiB of messages before the other two, so
    // that the most waits at it when the total reaches the bound.
    constexpr qint64 kTotal = 3 * 1024 * 1024;
    QtMessages log(QtMessages::PassOn);
    Server s;
    // The bound per connection is set out of reach, so a drop in this test can come only from the
    // total.
    s.server.setPendingWriteBounds(std::numeric_limits<qint64>::max(), kTotal);
    RawClient reader(s.port());
    QVERIFY(reader.registerAs("reader"));

    // What waits at the server, all connections together, seen between passes of the event
    // loop.
    const auto waiting = [&s] {
        qint64 sum = 0;
        for (const QTcpSocket *socket : s.server.findChildren<QTcpSocket *>())
            sum += socket->bytesToWrite();
        return sum;
    };
    qint64 mostWaiting = 0;
    int miscounted = 0; // samples where the server's own count differed
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const qint64 now = waiting();
        mostWaiting = qMax(mostWaiting, now);
        miscounted += s.server.pendingWriteBytes() != now ? 1 : 0;
    });
    // An interval of 0 fires on each pass of the event loop, so the samples follow the queues
    // closely enough to catch a peak between two bursts.
    sample.start(0);

    const QByteArray data(1024, '\x5A');
    int sent = 0;
    // The system's send buffer of a server end kept small, so that what a client does not
    // read waits at the server, not in the system.
    const auto neverReads = [&s](const QByteArray &name) {
        auto client = std::make_unique<NeverReads>(s.port(), name);
        if (QTest::qWaitFor([&] { return s.serverSide(client->localPort); }, kWait))
            s.serverSide(client->localPort)
                ->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
        return client;
    };
    // Sends count messages through the reader and waits until it has them all back. The target is
    // the running total in sent, so sent and the reader's lines have to be reset together.
    const auto sendMessages = [&](int count) {
        QByteArray burst;
        for (int i = 0; i < count; ++i, ++sent)
            burst += appMessage(quint32(sent), 0x0101, data);
        reader.send(burst);
        return testsupport::waitWhileProgressing([&] { return reader.lines.size() >= sent; },
                                                 [&] { return reader.lines.size(); });
    };

    const auto first = neverReads("first");
    QVERIFY(first->registered);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.clientCount(), 2, kWait);
    reader.lines.clear();
    QVERIFY(sendMessages(1024));
    // About 1 MiB was sent to the first client; half of that is asked for, which leaves room for
    // what the system's buffers took.
    QVERIFY2(waiting() > 512 * 1024, qPrintable(QString::number(waiting())));

    const auto second = neverReads("second");
    const auto third = neverReads("third");
    QVERIFY(second->registered && third->registered);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.clientCount(), 4, kWait);
    reader.lines.clear();
    sent = 0;
    // The two later clients get 1.2 MiB each: the total reaches the bound once only.
    QVERIFY(sendMessages(1200));

    const QString dropped = QStringLiteral("TCP server: client 127.0.0.1:%1 (\"%2\") does not "
                                           "read what it is sent (");
    QCOMPARE(log.countStartingWith(dropped.arg(first->localPort).arg("first")), 1);
    QCOMPARE(log.countContaining(QtWarningMsg, "does not read what it is sent"), 1);
    // The reader has id 0 and the first slow client id 1. Losing just that one shows that the
    // server drops the client with the most waiting, not the latest to join.
    QCOMPARE(s.gone, QList<int>{1});
    QCOMPARE(s.server.clientCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 3, kWait);
    QVERIFY2(mostWaiting <= kTotal, qPrintable(QString::number(mostWaiting)));
    // The two clients that were kept still have their queues, so the total stays above half the
    // bound; an emptied queue would show here.
    QVERIFY2(waiting() > kTotal / 2, qPrintable(QString::number(waiting())));
    QCOMPARE(s.server.pendingWriteBytes(), waiting());
    QCOMPARE(miscounted, 0);
    // The reader still got every message.
    QCOMPARE(reader.lines.size(), 1200);
}

void TestDravinTcpServer::stopAnnouncesEveryClient()
{
    Server s;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.emplace_back(new RawClient(s.port()));
        QVERIFY(clients.back()->registerAs("c"));
    }
    s.server.stop();
    // Compared without waiting, because stop() itself announces the clients, in the order of their
    // ids, before it returns.
    QCOMPARE(s.gone, (QList<int>{0, 1, 2}));
    QCOMPARE(s.server.clientCount(), 0);
    QCOMPARE(s.server.serverPort(), quint16(0));
    for (auto &c : clients)
        QTRY_COMPARE_WITH_TIMEOUT(c->socket.state(), QAbstractSocket::UnconnectedState, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 0, kWait);
    // Each client was announced once only, also when its connection reported going.
    QCOMPARE(s.gone.size(), 3);
}

void TestDravinTcpServer::loopbackOnlyByDefault()
{
    Server s;
    QCOMPARE(s.server.listenAddress(), QHostAddress(QHostAddress::LocalHost));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress("127.0.0.2"), s.port());
    QVERIFY(!probe.waitForConnected(kWait));
    // waitForConnected() also returns false on a timeout; the error tells a refusal from that.
    QCOMPARE(probe.error(), QAbstractSocket::ConnectionRefusedError);

    // The same probe reaches a server told to listen on every IPv4 address.
    DravinTCPserver wide(0, nullptr, QHostAddress::AnyIPv4);
    QVERIFY(wide.start());
    QTcpSocket probe2;
    probe2.connectToHost(QHostAddress("127.0.0.2"), wide.serverPort());
    QVERIFY(probe2.waitForConnected(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(wide.connectionCount(), 1, kWait);
}

// The second server asks for a port the first one holds. Its start must fail with a log line, and
// a start with a given state must leave the hardware state at 0.
void TestDravinTcpServer::listenFailureReported()
{
    QtMessages log(QtMessages::PassOn);
    Server s;
    DravinTCPserver second(s.port());
    QVERIFY(!second.start());
    QCOMPARE(log.countStartingWith("Unable to start the server: "), 1);
    QVERIFY(!second.startWithState(2));
    QCOMPARE(second.hardwareState(), 0u);
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDravinTcpServer)
#include "tst_dravintcpserver.moc"
