/*
 * Runs the TCP client against a fake server on the loopback and checks what it sends, what it
 * signals and what it logs. The client connects and sends its 56-byte client info, and it counts
 * as connected only when a server info frame comes back; Session::connect plays this exchange for
 * the tests that need a working link. After that the tests feed it frames in chosen pieces, queue
 * frames to send, or cut the link. Signals, sockets and log lines are driven by the event loop, so
 * the tests wait for a condition and often a little longer, to catch output that should not come.
 */
#include "transport/DravinTcpClient.h"
#include "transport/dravin_ba.h"
#include "common/qtmessages.h"
#include "tcppeer.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

// The data pointer is stored as given; the array behind it must live as long as the message is
// used.
dravin_message message(uint16_t msgId, uint16_t length, uint8_t *data)
{
    dravin_message m;
    m.msgId = msgId;
    m.source = 3;
    m.destination = 4;
    m.length = length;
    m.data = data;
    return m;
}

// A message the server reports: id 0x0102, data AA BB, tag 7; with the header its source
// call sign is "Q3ZXV".
QByteArray serverMessage(bool withHeader)
{
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message m = message(0x0102, 2, data);
    AX25Header h;
    const char call[] = "Q3ZXV";
    for (int i = 0; i < 5; ++i)
        h.source[i] = uint8_t(call[i] << 1);
    h.source[5] = 0x40;
    // Stamp id 11 and tag 7 come back in the text "tag 7:stamp 11" that the receive table expects.
    // The frame is 54 bytes long, or 71 with the header.
    return DravinToByteArrayServer(&m, 11, 1, 0, 7, withHeader ? &h : nullptr);
}

// A server info frame with a fixed server time (1000 ms after the epoch).
QByteArray serverInfoAtOneSecond(const QByteArray &name = "Test relay")
{
    // The record is 64 bytes: version at 0, time at 16, name from 24 to the end. A name of more
    // than 40 bytes would make the record longer.
    QByteArray rec(64, '\0');
    qToLittleEndian<quint32>(101, rec.data());
    qToLittleEndian<qint64>(1000, rec.data() + 16);
    rec.replace(24, name.size(), name);
    return InfoToByteArray(rec, CMD_SRV_INFO);
}

// A fake message server on the loopback with one client that has registered; the client's
// signals are written down as text.
struct Session {
    // The client needs the port of a peer that already exists, so peer must stay declared before
    // client: members are built in the order of their declaration.
    Session() : client("127.0.0.1", peer.port())
    {
        QObject::connect(&client, &DravinTCPclient::signal_callsign_received,
                         [this](const QString &call) { events << "call:" + call; });
        QObject::connect(&client, &DravinTCPclient::signal_dravin_RX_message,
                         [this](const dravin_message &msg, const QByteArray &data,
                                const dcs_dravin_to_app_t &dcd) {
                             // The text ends in ":data pointer set" if the message still carries a
                             // pointer. The expected events lack it, so the data must arrive in
                             // the byte array alone, with msg.data null.
                             events << QString("msg:%1:%2:tag %3:stamp %4%5")
                                           .arg(msg.msgId, 4, 16, QChar('0'))
                                           .arg(QString(data.toHex()))
                                           .arg(dcd.tag)
                                           .arg(dcd.stampId)
                                           .arg(msg.data ? ":data pointer set" : "");
                         });
        QObject::connect(&client, &DravinTCPclient::hw_connStateChanged,
                         [this](DravinTCPclient::HwConnState s) {
                             events << QString("hw:%1").arg(uint32_t(s));
                         });
    }

    // Starts the client and answers its client info with the server info.
    bool connect()
    {
        // Counting from the present number of connections lets a test call connect() again after
        // the link was lost.
        const int before = peer.connections;
        client.start();
        if (!peer.waitForConnections(before + 1) || !peer.waitForBytes(56))
            return false;
        peer.send(InfoToByteArrayServer());
        const bool ok = QTest::qWaitFor(
            [&] { return client.connState() == DravinTCPclient::ConnOk; }, 5000);
        // Drops what was signalled during the registration, so that a test sees only the events it
        // causes.
        events.clear();
        return ok;
    }

    TcpPeer peer;
    DravinTCPclient client;
    QStringList events;
};

} // namespace

class TestDravinTcpClient : public QObject
{
    Q_OBJECT
private slots:
    void registersAndConnectsOnServerInfo_data();
    void registersAndConnectsOnServerInfo();
    void receive_data();
    void receive();
    void sendsFramesInOrderWhateverTheirSize();
    void failedWriteIsDroppedAndTheNextGoes();
    void disconnectionForgetsPartialFrame();
    void reconnect();
    void callSign_data();
    void callSign();
    void hostNotFound();
    void moreWrittenThanSentIsReported();
};

void TestDravinTcpClient::registersAndConnectsOnServerInfo_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("Test relay") << "Test relay";
    // A name cannot end the line and forge another one.
    QTest::newRow("control characters")
        << QByteArray("Relay.\nCritical: fake\\") << "Relay.\\x0ACritical: fake\\\\";
}

void TestDravinTcpClient::registersAndConnectsOnServerInfo()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    DravinTCPclient client("127.0.0.1", peer.port());
    QCOMPARE(client.connState(), DravinTCPclient::ConnNone);
    QCOMPARE(client.hwState(), DravinTCPclient::HwConnUnknown);
    QSignalSpy conn(&client, &DravinTCPclient::connChanged);

    client.start();
    QVERIFY(peer.waitForBytes(56));
    // Leaves time for surplus bytes to arrive; the comparison that follows then proves that the
    // client info is all the client sends unasked.
    QTest::qWait(50);
    QCOMPARE(peer.received.toHex(' '), InfoToByteArrayClient().toHex(' '));
    QCOMPARE(client.connState(), DravinTCPclient::ConnNone);
    QVERIFY(conn.isEmpty());

    peer.send(serverInfoAtOneSecond(name));
    QVERIFY(QTest::qWaitFor([&] { return client.connState() == DravinTCPclient::ConnOk; }));
    QCOMPARE(conn.count(), 1);
    QCOMPARE(conn.at(0).at(0).value<DravinTCPclient::ConnState>(), DravinTCPclient::ConnOk);
    // The server time of 1000 ms makes this line predictable: one second after the epoch, in GMT.
    QCOMPARE(log.count(QtInfoMsg, QString("Connected to server %1 (127.0.0.1:%2). "
                                          "Server time is Thu Jan 1 00:00:01 1970 GMT.")
                                      .arg(shown)
                                      .arg(peer.port())),
             1);

    // A simulator announces itself as one.
    DravinTCPclient simulator("127.0.0.1", peer.port(), true);
    simulator.start();
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(peer.waitForBytes(56));
    // The flag is byte 36 of the client info record, which starts behind the 10-byte frame head.
    // The test counts on received holding the bytes of the newest connection only.
    QCOMPARE(peer.received.at(10 + 36), '\x01');
}

void TestDravinTcpClient::receive_data()
{
    // Each read reaches the client on its own; "--" in the events marks the end of a read.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("events");

    const QByteArray msg = serverMessage(false);
    const QByteArray withHeader = serverMessage(true);
    const QByteArray state = StateToByteArrayServer(7, 0);
    const QString gotMsg = "msg:0102:aabb:tag 7:stamp 11";

    QTest::newRow("message") << QList<QByteArray>{msg} << QStringList{gotMsg};
    // The call sign is signalled before the message it belongs to.
    QTest::newRow("message with AX.25 header")
        << QList<QByteArray>{withHeader} << QStringList{"call:Q3ZXV", gotMsg};
    QTest::newRow("state taken unchanged") << QList<QByteArray>{state} << QStringList{"hw:7"};
    QTest::newRow("two frames in one read")
        << QList<QByteArray>{withHeader + state} << QStringList{"call:Q3ZXV", gotMsg, "hw:7"};
    // The 54 bytes are cut after 4, within the frame head, and after 34, within the record.
    // Neither part may cause an event.
    QTest::newRow("frame split over three reads")
        << QList<QByteArray>{msg.left(4), msg.mid(4, 30), msg.mid(34)}
        << QStringList{"--", "--", gotMsg};
    // The second read brings the last 24 bytes of the message and 5 of the state frame. The
    // message must be delivered at once and the 5 bytes kept for the third read.
    QTest::newRow("frame end and the next frame's start in one read")
        << QList<QByteArray>{msg.left(30), msg.mid(30) + state.left(5), state.mid(5)}
        << QStringList{"--", gotMsg, "--", "hw:7"};
    // The noise holds a magic with a zero reserved word, whose total would be read from " mor", a
    // number near two thousand million. The client must pass over it and not wait for that many
    // bytes. The length 22 is given because the literal contains zero bytes, at which QByteArray
    // would otherwise stop.
    QTest::newRow("garbage before a frame")
        << QList<QByteArray>{QByteArray("noise\x5E\xBA\x00\x10\x00\x00 more noise", 22) + msg}
        << QStringList{gotMsg};
    QByteArray reserved = msg;
    reserved[4] = 1;
    QTest::newRow("reserved word set") << QList<QByteArray>{reserved + state}
                                       << QStringList{"hw:7"};
    // 0x7FFFFFFF is the largest signed 32-bit number. Waiting for such a frame to fill up would
    // swallow the state frame behind it.
    QTest::newRow("absurd total length")
        << QList<QByteArray>{QByteArray::fromHex("5EBA 0020 0000 FFFFFF7F") + state}
        << QStringList{"hw:7"};
    // The total of 20 matches the bytes present, but a state frame needs 36. It must be refused
    // without a state signal, and the valid frame behind it still found.
    QTest::newRow("total shorter than the record")
        << QList<QByteArray>{QByteArray::fromHex("5EBA 0220 0000 14000000") + QByteArray(10, 0) +
                             state}
        << QStringList{"hw:7"};
    QByteArray overlong = msg;
    overlong[10 + 34] = char(0xFF); // 255 data bytes announced in a frame that holds 2
    // The damaged frame comes alone in the first read and must cause nothing; the state frame in
    // the next read shows that the client is still in step.
    QTest::newRow("data beyond the total") << QList<QByteArray>{overlong, state}
                                           << QStringList{"--", "hw:7"};
}

void TestDravinTcpClient::receive()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, events);

    Session s;
    QVERIFY(s.connect());
    for (int i = 0; i + 1 < reads.size(); ++i) {
        s.peer.send(reads.at(i), 50);
        // Written after the read has been sent with its pause, so events caused by that read stand
        // before the mark.
        s.events << "--";
    }
    s.peer.send(reads.last());
    // Waits for at least the expected number of events, then a little longer, so that a surplus
    // one makes the comparison fail.
    QVERIFY(QTest::qWaitFor([&] { return s.events.size() >= events.size(); }));
    QTest::qWait(30);
    QCOMPARE(s.events, events);
}

void TestDravinTcpClient::sendsFramesInOrderWhateverTheirSize()
{
    QtMessages log(QtMessages::PassOn);
    Session s;
    QVERIFY(s.connect());
    // Small socket buffers on both sides: a large frame leaves the client in pieces.
    auto *socket = s.client.findChild<QTcpSocket *>();
    QVERIFY(socket);
    // Set only now because the sockets on both sides exist once the link is up.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    s.peer.client()->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    QSignalSpy pieces(socket, &QTcpSocket::bytesWritten);

    uint8_t small[2] = {0xAA, 0xBB};
    QByteArray bigData(65535, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a piece
    // that is lost or out of place shows in the comparison.
    for (int i = 0; i < bigData.size(); ++i)
        bigData[i] = char(i * 7);
    dravin_message m1 = message(0x0101, 2, small);
    dravin_message m2 = message(0x0202, 65535, reinterpret_cast<uint8_t *>(bigData.data()));
    dravin_message m3 = message(0x0303, 0, nullptr);
    s.client.sendDravinToServer(&m1, 1);
    s.client.sendDravinToServer(&m2, 2);
    // A null message must add nothing to the stream and must not hold up the frame queued after
    // it.
    s.client.sendDravinToServer(nullptr, 9);
    s.client.sendDravinToServer(&m3, 3);
    s.client.sendDravinToServerFake(&m1, 5, 1, 0, 9);

    const QByteArray expected = InfoToByteArrayClient() + DravinToByteArrayClient(&m1, 1) +
                                DravinToByteArrayClient(&m2, 2) + DravinToByteArrayClient(&m3, 3);
    // The fake server message adds 54 bytes: 12 envelope, 40 record and 2 data. It carries the
    // time of sending, so its fields are checked one by one and not as a whole frame.
    QVERIFY(s.peer.waitForBytes(expected.size() + 54, 10000));
    QTest::qWait(50);
    QCOMPARE(s.peer.received.size(), expected.size() + 54);
    QVERIFY(s.peer.received.startsWith(expected));
    const QByteArray fake = s.peer.received.mid(expected.size());
    QCOMPARE(fake.left(10), QByteArray::fromHex("5EBA 0020 0000 36000000"));
    const dcs_dravin_to_app_t rec =
        dravin_ba::unpackServerRecord(reinterpret_cast<const uint8_t *>(fake.constData() + 10));
    QCOMPARE(rec.stampId, 5u);
    QCOMPARE(rec.status, 1u);
    QCOMPARE(rec.dir, 0u);
    QCOMPARE(rec.tag, 9u);
    QCOMPARE(fake.mid(50, 2), QByteArray::fromHex("AABB"));

    // Four frames are sent after the spy was set up. Written whole, they would give at most four
    // reports, so a fifth proves that the frame of 65559 bytes was split.
    QVERIFY2(pieces.count() > 4, "the large frame was not written in pieces");
    QCOMPARE(log.countStartingWith("DravinTCPclient"), 0);
    QCOMPARE(log.countStartingWith("Error: DravinTCPclient"), 0);
}

void TestDravinTcpClient::failedWriteIsDroppedAndTheNextGoes()
{
    QtMessages log(QtMessages::PassOn);
    Session s;
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message m = message(0x0102, 2, data);
    // Not connected: every frame fails on its own and none waits behind another.
    for (quint32 id = 1; id <= 3; ++id)
        s.client.sendDravinToServer(&m, id);
    // One log line for each of the three frames shows that a failed write does not leave the queue
    // blocked.
    QCOMPARE(log.countStartingWith(
                 "DravinTCPclient: failed to write the data to host 127.0.0.1, error: "),
             3);

    QVERIFY(s.connect());
    s.client.sendDravinToServer(&m, 4);
    // Frames 1 to 3 must be missing here: they were dropped when they failed and are not sent once
    // the link is up.
    const QByteArray expected = InfoToByteArrayClient() + DravinToByteArrayClient(&m, 4);
    QVERIFY(s.peer.waitForBytes(expected.size()));
    QTest::qWait(50);
    QCOMPARE(s.peer.received.toHex(' '), expected.toHex(' '));
}

void TestDravinTcpClient::disconnectionForgetsPartialFrame()
{
    QtMessages log(QtMessages::PassOn);
    Session s;
    QVERIFY(s.connect());
    QSignalSpy gone(&s.client, &DravinTCPclient::clientDisconnected);

    // The start of a frame that announces 54 bytes, then the server goes away.
    s.peer.send(serverMessage(false).left(20));
    // The 20 bytes sent before leave the client waiting for 34 more when the link ends.
    s.peer.dropClient();
    QVERIFY(QTest::qWaitFor(
        [&] { return s.client.connState() == DravinTCPclient::ConnError; }));
    QCOMPARE(gone.count(), 1);
    QCOMPARE(s.client.hwState(), DravinTCPclient::HwConnUnknown);
    QCOMPARE(log.count(QtCriticalMsg, "TCP error: remote host is closed"), 1);

    // On the next connection the server info comes first: it must not be swallowed as the
    // rest of the old frame.
    s.events.clear();
    // Were the 20 old bytes kept, the first 34 bytes of the new server info would be taken to
    // complete the 54-byte frame. The client could then not read the server info from its start,
    // and connect() would depend on it.
    QVERIFY(s.connect());
    s.peer.send(StateToByteArrayServer(2, 0));
    QVERIFY(QTest::qWaitFor([&] { return !s.events.isEmpty(); }));
    QCOMPARE(s.events, QStringList{"hw:2"});
}

void TestDravinTcpClient::reconnect()
{
    Session s;
    QVERIFY(s.connect());
    QSignalSpy conn(&s.client, &DravinTCPclient::connChanged);

    // Connected: the old link goes first.
    s.client.slotReconnect_toServer();
    // Checked without a wait: the change to ConnNone has to be signalled within the call itself.
    QCOMPARE(conn.count(), 1);
    QCOMPARE(conn.at(0).at(0).value<DravinTCPclient::ConnState>(), DravinTCPclient::ConnNone);
    QVERIFY(s.peer.waitForConnections(2));
    QVERIFY(s.peer.waitForBytes(56));
    // The peer has sent no server info on this second connection, so the client has only
    // registered anew and does not report ConnOk.
    QCOMPARE(s.peer.received, InfoToByteArrayClient());

    // After an error it only connects again.
    s.peer.dropClient();
    QVERIFY(QTest::qWaitFor(
        [&] { return s.client.connState() == DravinTCPclient::ConnError; }));
    conn.clear();
    s.client.slotReconnect_toServer();
    QVERIFY(s.peer.waitForConnections(3));
    QVERIFY(s.peer.waitForBytes(56));
    // Neither the new connection nor the client info changes the reported state; as the first test
    // shows, that takes the server info.
    QVERIFY(conn.isEmpty());
}

void TestDravinTcpClient::callSign_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("text");

    // Address bytes hold the character shifted left by one, so A2 gives 0x51, 'Q'. The sixth byte,
    // 0x40, is a shifted blank and adds nothing to the text.
    QTest::newRow("five characters and a shifted blank")
        << QByteArray::fromHex("A266B4B0AC4062") << "Q3ZXV";
    QTest::newRow("zero byte ends it") << QByteArray::fromHex("A200A2A2A2A2") << "Q";
    // 0x41 shifted right is 0x20, so it reads as a blank, and the 'Q' after it is still taken. The
    // zero byte then ends the text.
    QTest::newRow("odd byte does not end it") << QByteArray::fromHex("A241A2000000") << "Q Q";
    // The seventh byte, A2, would add a 'Q' if it were read; the text must stop after six
    // characters.
    QTest::newRow("six characters, SSID byte not read")
        << QByteArray::fromHex("828486888A8CA2") << "ABCDEF";
}

void TestDravinTcpClient::callSign()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, text);
    QCOMPARE(AX25_CallSignToStr(reinterpret_cast<const uint8_t *>(address.constData())), text);
}

void TestDravinTcpClient::hostNotFound()
{
    QtMessages log(QtMessages::PassOn);
    // A name no resolver could know (an empty label): refused without asking any name server.
    DravinTCPclient client("no..such.host", 7000);
    client.start();
    // The failed lookup must end in the same ConnError state as a lost link, with one critical
    // line in the log.
    QVERIFY(QTest::qWaitFor([&] { return client.connState() == DravinTCPclient::ConnError; }));
    QCOMPARE(log.count(QtCriticalMsg, "TCP error: host not found"), 1);
}

void TestDravinTcpClient::moreWrittenThanSentIsReported()
{
    QtMessages log(QtMessages::PassOn);
    Session s;
    QVERIFY(s.connect());
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message m = message(0x0102, 2, data);
    const QByteArray frame = DravinToByteArrayClient(&m, 1);
    s.client.sendDravinToServer(&m, 1);
    // The socket reports more bytes written than the frame in flight holds.
    s.client.handleBytesWritten(frame.size() + 1);
    QCOMPARE(log.count(QtCriticalMsg, "Error: DravinTCPclient::handleBytesWritten: length of "
                                      "data and written bytes isn't the same."),
             1);
    // The frame counts as done: the next one goes out.
    s.client.sendDravinToServer(&m, 2);
    // Both frames must arrive whole and in order: the wrong count may neither cut the first nor
    // block the second.
    const QByteArray expected =
        InfoToByteArrayClient() + frame + DravinToByteArrayClient(&m, 2);
    QVERIFY(s.peer.waitForBytes(expected.size()));
    QCOMPARE(s.peer.received.toHex(' '), expected.toHex(' '));
}

QTEST_GUILESS_MAIN(TestDravinTcpClient)
#include "tst_dravintcpclient.moc"
