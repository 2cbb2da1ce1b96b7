/*
 * Checks the KISS link at two levels: escape and deescape on plain byte arrays, and whole frames
 * over a local TCP connection to a peer that plays the server. A KISS_connector is used for
 * sending, the echo and the state changes, and a bare KISS object for receiving, where chunks
 * written by the peer must come out as PacketArrived signals. The socket work needs a running
 * event loop, so those tests wait for a state, a connection or a number of bytes before they check
 * the outcome. Messages decoded by a connector land in a capture that is emptied before each test.
 */
#include "transport/kiss.h"
#include "transport/kiss_connector.h"
#include "linkframes.h"
#include "common/qtmessages.h"
#include "rxcapture.h"
#include "tcppeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(QList<QByteArray>)

class TestKiss : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void escape_data();
    void escape();
    void deescape_data();
    void deescape();
    void escapeRoundTrip();
    void escapeIsLinear();

    void sendFrame();
    void receive_data();
    void receive();
    void overlongFrameDropped();
    void echoedFrameDelivered();

    void stateFollowsConnection();
    void connectWhileBusyDoesNothing();
    void sendWithoutConnectionFails();

private:
    // Outlives the single tests because it is a member of the test class, so what one test
    // receives would be counted by the next without init().
    RxCapture m_rx;
};

// Qt Test calls this before each test function and again before each data row.
void TestKiss::init()
{
    m_rx.calls.clear();
}

void TestKiss::escape_data()
{
    QTest::addColumn<QByteArray>("input");
    // Index of the first byte to escape. What lies before it, such as the opening FEND and the
    // command byte, must stay raw: with start 2, C0 00 01 C0 02 keeps its first C0 and only the
    // one at index 3 becomes DB DC.
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("FEND") << QByteArray::fromHex("C000 01C002") << 2
                          << QByteArray::fromHex("C000 01DBDC02");
    QTest::newRow("FESC") << QByteArray::fromHex("C000 DB") << 2
                          << QByteArray::fromHex("C000 DBDD");
    // Input that already looks like an escape is still plain data. Only DB is replaced, giving DB
    // DD DC, which deescape turns back into DB DC and not into C0.
    QTest::newRow("FESC TFEND") << QByteArray::fromHex("C000 DBDC") << 2
                                << QByteArray::fromHex("C000 DBDDDC");
    QTest::newRow("before the start untouched") << QByteArray::fromHex("C0C0C0") << 2
                                                << QByteArray::fromHex("C0C0DBDC");
    QTest::newRow("nothing to escape") << QByteArray::fromHex("C00041DC") << 2
                                       << QByteArray::fromHex("C00041DC");
    // A start beyond the last byte is allowed and leaves the array as it is.
    QTest::newRow("start past the end") << QByteArray::fromHex("C0") << 2
                                        << QByteArray::fromHex("C0");
    QTest::newRow("ends with FEND") << QByteArray::fromHex("41C0") << 0
                                    << QByteArray::fromHex("41DBDC");
}

void TestKiss::escape()
{
    QFETCH(QByteArray, input);
    QFETCH(int, start);
    QFETCH(QByteArray, expected);

    KISS::escape(input, static_cast<quint16>(start));
    QCOMPARE(input.toHex(' '), expected.toHex(' '));
}

void TestKiss::deescape_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Raw FENDs are removed and the command byte 00 is kept: C0 00 DB DC DB DD 41 C0 becomes 00 C0
    // DB 41.
    QTest::newRow("framed escapes") << QByteArray::fromHex("C000DBDCDBDD41C0")
                                    << QByteArray::fromHex("00C0DB41");
    // An escape before any byte other than DC or DD is dropped and the byte itself kept.
    QTest::newRow("escape before plain byte") << QByteArray::fromHex("DB41")
                                              << QByteArray::fromHex("41");
    // An escape with nothing after it vanishes without adding a byte.
    QTest::newRow("escape at the end") << QByteArray::fromHex("41DB") << QByteArray::fromHex("41");
    QTest::newRow("FEND clears the escape") << QByteArray::fromHex("DBC041")
                                            << QByteArray::fromHex("41");
    QTest::newRow("TFEND without escape stays") << QByteArray::fromHex("DC DD")
                                                << QByteArray::fromHex("DCDD");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestKiss::deescape()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    KISS::deescape(input);
    QCOMPARE(input.toHex(' '), expected.toHex(' '));
}

void TestKiss::escapeRoundTrip()
{
    // The two bytes in front of the start are zeros on purpose. FENDs there would not be escaped,
    // and deescape would then remove them, so the round trip could not be equal.
    QByteArray all(2, '\0');
    // 7919 is odd, so its multiples modulo 256 pass through each byte value once in 256 steps;
    // 4096 bytes hold each value 16 times, FEND and FESC included.
    for (int i = 0; i < 4096; ++i)
        all.append(static_cast<char>((i * 7919) & 0xFF));
    const QByteArray original = all;
    KISS::escape(all, 2);
    QVERIFY(!all.mid(2).contains(KISS::FEND));
    KISS::deescape(all);
    QCOMPARE(all, original);
}

void TestKiss::escapeIsLinear()
{
    // Inserting byte by byte would move the tail for every FEND: about 2 GB for this buffer.
    QByteArray data(2 + 64 * 1024, KISS::FEND);
    QElapsedTimer timer;
    timer.start();
    KISS::escape(data, 2);
    QByteArray copy = data;
    KISS::deescape(copy);
    const qint64 ms = timer.elapsed();

    // Each of the 65536 FENDs after the first two grows to two bytes: 2 + 131072 = 131074.
    QCOMPARE(data.size(), 2 + 2 * 64 * 1024);
    QCOMPARE(data.mid(2, 4), QByteArray::fromHex("DBDCDBDC"));
    QCOMPARE(data.right(2), QByteArray::fromHex("DBDC"));
    // The two unescaped FENDs at the front count as frame marks and are removed, so 65536 bytes
    // come back and not 65538.
    QCOMPARE(copy, QByteArray(64 * 1024, KISS::FEND));
    QVERIFY2(ms < 250, qPrintable(QStringLiteral("took %1 ms").arg(ms)));
}

void TestKiss::sendFrame()
{
    TcpPeer peer;
    KISS_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    // The constructor starts connecting by itself. Sending before the link is ready would return
    // -1, as in sendWithoutConnectionFails.
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));

    // The eight payload bytes 01 C0 02 00 03 00 00 00 are the head of an empty message.
    tag_dravin_message msg;
    msg.msgId = 0xC001;
    msg.source = 2;
    msg.destination = 3;
    // The result counts the message's data bytes, not the bytes on the wire, so an empty message
    // gives 0 and -1 is left for failure.
    QCOMPARE(connector.dravin_send_message(&msg), qint64(0));

    // After C0 00 come two addresses whose characters are shifted left by one bit: Q is 51, sent
    // as A2, and the padding space 20 is sent as 40. The bytes 62 and 61 carry the station numbers
    // 1 and 0, and the low bit of 61 ends the address part. In the payload, C0 from the id has
    // become DB DC.
    const QByteArray expected = QByteArray::fromHex(
        "C0 00 A266B4B0AC4062A266B4B0AC406100F0 01DBDC02 00030000 00 C0");
    QVERIFY(peer.waitForBytes(expected.size()));
    QCOMPARE(peer.received.toHex(' '), expected.toHex(' '));
}

void TestKiss::receive_data()
{
    // Each element is one separate write by the peer, so a row decides where the stream is cut.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QByteArray a = kHeader + QByteArray::fromHex("0100020003000100AA");
    const QByteArray b = kHeader + QByteArray::fromHex("0200020003000000");

    QTest::newRow("two frames in one read")
        << QList<QByteArray>{kissFrame(a) + kissFrame(b)} << QList<QByteArray>{a, b};

    QList<QByteArray> bytes;
    // Cuts the frame after each byte, so the receiver has to keep its partial frame from one read
    // to the next.
    for (char c : kissFrame(a))
        bytes << QByteArray(1, c);
    QTest::newRow("one frame byte by byte") << bytes << QList<QByteArray>{a};

    // The command byte 06 is not the data command 00. That frame is dropped, and the one after it
    // must still arrive.
    QTest::newRow("non-data command dropped")
        << QList<QByteArray>{QByteArray::fromHex("C00601C0") + kissFrame(b)}
        << QList<QByteArray>{b};
    QTest::newRow("empty frames ignored")
        << QList<QByteArray>{QByteArray::fromHex("C0C0C0") + kissFrame(a) + QByteArray::fromHex("C0")}
        << QList<QByteArray>{a};
    QTest::newRow("escapes restored")
        << QList<QByteArray>{QByteArray::fromHex("C000DBDC41DBDDC0")}
        << QList<QByteArray>{QByteArray::fromHex("00C041DB")};
    // DB ends the first write and DC opens the second. The pending escape has to survive between
    // reads to give C0; if it were forgotten, DC would arrive as data.
    QTest::newRow("escape split between reads")
        << QList<QByteArray>{QByteArray::fromHex("C00041DB"), QByteArray::fromHex("DC42C0")}
        << QList<QByteArray>{QByteArray::fromHex("0041C042")};
    QTest::newRow("frame ends in a later read")
        << QList<QByteArray>{kissFrame(a).left(10), kissFrame(a).mid(10) + kissFrame(b).left(5),
                             kissFrame(b).mid(5)}
        << QList<QByteArray>{a, b};
}

void TestKiss::receive()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, expected);

    TcpPeer peer;
    KISS link("Q3ZXV", "Q3ZXV", 0, 1);
    // Attached before connecting, so no frame can arrive unseen.
    QSignalSpy arrived(&link, &AX25_interface::PacketArrived);
    link.Connect("127.0.0.1", peer.port());
    QVERIFY(peer.waitForConnections(1));

    for (const QByteArray &chunk : chunks)
        peer.send(chunk, chunks.size() > 20 ? 2 : 30);
    QVERIFY(QTest::qWaitFor([&] { return arrived.size() >= expected.size(); }, 2000));
    // The wait above ends as soon as enough frames are there. This extra pause gives a surplus
    // frame time to show up and fail the comparison.
    QTest::qWait(30);
    QCOMPARE(frames(arrived), expected);
}

void TestKiss::overlongFrameDropped()
{
    TcpPeer peer;
    KISS link("Q3ZXV", "Q3ZXV", 0, 1);
    QSignalSpy arrived(&link, &AX25_interface::PacketArrived);
    link.Connect("127.0.0.1", peer.port());
    QVERIFY(peer.waitForConnections(1));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("KISS link: a frame longer than"));
    peer.send(QByteArray(1, KISS::FEND) + QByteArray(1, '\0'));
    const QByteArray block(64 * 1024, 'x');
    // Runs while sent is still within the limit, so the total always ends above kMaxFrameSize, by
    // at most one block.
    for (int sent = 0; sent <= KISS::kMaxFrameSize; sent += block.size())
        peer.send(block, 0);
    // The first C0 closes the overlong frame. The receiver must be in step again at once, so that
    // the short frame 00 41 is delivered.
    peer.send(QByteArray::fromHex("C0 0041 C0"));
    QVERIFY(QTest::qWaitFor([&] { return arrived.size() >= 1; }, 5000));
    QTest::qWait(30);
    QCOMPARE(frames(arrived), QList<QByteArray>{QByteArray::fromHex("0041")});
}

void TestKiss::echoedFrameDelivered()
{
    // A TNC hands back what it was given: the frame sent comes back as the same message.
    TcpPeer peer;
    KISS_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));

    // Holds FEND, FESC, TFEND, zero and FF; the destination C0DB puts two bytes that need escaping
    // into the message head as well.
    uint8_t data[] = {0xC0, 0xDB, 0xDC, 0x00, 0xFF};
    tag_dravin_message msg;
    msg.msgId = 0x0102;
    msg.source = 0x0A0B;
    msg.destination = 0xC0DB;
    msg.length = sizeof data;
    msg.data = data;
    QCOMPARE(connector.dravin_send_message(&msg), qint64(5));
    // A FEND inside the frame is sent escaped, so a raw one at the end marks the end of the frame.
    // The size check rules out the opening FEND on its own.
    QVERIFY(QTest::qWaitFor(
        [&] { return peer.received.size() > 2 && peer.received.endsWith(KISS::FEND); }, 5000));

    QSignalSpy arrived(connector.interface(), &AX25_interface::PacketArrived);
    peer.send(peer.received);
    QVERIFY(QTest::qWaitFor([&] { return m_rx.calls.size() >= 1; }, 2000));
    QCOMPARE(int(m_rx.calls.size()), 1);
    const RxCall &call = m_rx.calls.front();
    QCOMPARE(call.msg.msgId, msg.msgId);
    QCOMPARE(call.msg.source, msg.source);
    QCOMPARE(call.msg.destination, msg.destination);
    QCOMPARE(call.data, QByteArray(reinterpret_cast<const char *>(data), sizeof data));
    QCOMPARE(arrived.size(), 1);
    const QByteArray frame = arrived.front().at(0).toByteArray();
    // Makes sure that the prefix is complete before the header structure is laid over the frame.
    QVERIFY(frame.size() >= 17);
    const auto *prefix = reinterpret_cast<const AX25Header *>(frame.constData());
    QCOMPARE(AX25_connector::AX25_CallSignToStr(prefix->source), QStringLiteral("Q3ZXV"));
    // 17 bytes of prefix, 8 of message head and 5 of data make 30. FENDs and escape bytes are not
    // counted; on the wire the same frame takes 36 bytes.
    QCOMPARE(connector.readerDataCount(), quint32(17 + 8 + 5));
}

void TestKiss::stateFollowsConnection()
{
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    KISS_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    // The attempt begun in the constructor can't complete until the event loop runs, so the state
    // has not changed yet.
    QCOMPARE(connector.state(), AbstractConnector::HW_NOTINIT);
    QSignalSpy states(&connector, &AbstractConnector::stateChanges);

    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    QCOMPARE(log.count(QtInfoMsg, "Connected to KISS server!\n"), 1);

    peer.dropClient();
    QVERIFY(waitForState(connector, AbstractConnector::HW_ERROR));
    QCOMPARE(log.count(QtInfoMsg, "Socket error QAbstractSocket::RemoteHostClosedError"), 1);

    // After an error the same connector can be opened again, without HW_close first.
    connector.HW_init();
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    QCOMPARE(log.count(QtInfoMsg, "Connected to KISS server!\n"), 2);
    QCOMPARE(peer.connections, 2);

    connector.HW_close();
    // Checked without waiting: HW_close sets the state before it returns, while the peer notices
    // the closed socket only later.
    QCOMPARE(connector.state(), AbstractConnector::HW_NOTINIT);
    QVERIFY(peer.waitForClientGone());

    QList<AbstractConnector::HWState> seen;
    for (const QList<QVariant> &args : states)
        seen << args.at(0).value<AbstractConnector::HWState>();
    const QList<AbstractConnector::HWState> expected{
        AbstractConnector::HW_READY, AbstractConnector::HW_ERROR, AbstractConnector::HW_READY,
        AbstractConnector::HW_NOTINIT};
    // Compares the whole sequence, so a repeated state or an extra one in between, such as
    // HW_NOTINIT during the reconnect, fails the test.
    QCOMPARE(seen, expected);
}

void TestKiss::connectWhileBusyDoesNothing()
{
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    KISS_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    connector.HW_init(); // the constructor's attempt is still under way
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    connector.HW_init(); // connected
    // Gives a wrongly opened second connection time to reach the peer before the connections are
    // counted.
    QTest::qWait(100);

    QCOMPARE(peer.connections, 1);
    QCOMPARE(log.countStartingWith("Connecting to "), 1);
    const QString connecting = QStringLiteral("Connecting to 127.0.0.1:%1...\n").arg(peer.port());
    QCOMPARE(log.count(QtInfoMsg, connecting), 1);
    QCOMPARE(log.countStartingWith("Socket error"), 0);
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
}

void TestKiss::sendWithoutConnectionFails()
{
    quint16 closedPort;
    {
        // The inner scope destroys the peer but keeps its port number, so that nothing listens
        // there any more and the attempt is refused.
        TcpPeer gone;
        closedPort = gone.port();
    }
    KISS_connector connector("127.0.0.1", closedPort, "Q3ZXV", "Q3ZXV", 0, 1);
    QVERIFY(waitForState(connector, AbstractConnector::HW_ERROR));

    tag_dravin_message msg;
    QCOMPARE(connector.dravin_send_message(&msg), qint64(-1));
}

QTEST_GUILESS_MAIN(TestKiss)
#include "tst_kiss.moc"
