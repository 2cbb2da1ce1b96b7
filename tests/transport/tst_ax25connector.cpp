#include "transport/abstract_connector_parms.h"
#include "transport/ax25_connector.h"
#include "linkframes.h"
#include "transport/nullreader.h"
#include "rxcapture.h"
#include "tcppeer.h"

#include <QtTest>

#include <vector>

namespace {

// A link that keeps every payload handed to it instead of framing it on a socket.
class RecordingLink : public AX25_interface
{
public:
    RecordingLink()
        : AX25_interface("Q3ZXV", "Q3ZXV", 0, 1)
    {
    }
    qint64 send_packet(QByteArray &payload) override
    {
        payloads << payload;
        return result < 0 ? result : payload.size();
    }
    void OnReadyRead() override {}
    int m_takeBytes(const char *, int size) override { return size; }
    void m_resetReceive() override {}

    QList<QByteArray> payloads;
    qint64 result = 0;
};

struct Msg {
    int id, src, dst;
    QByteArray data;
};
} // namespace

Q_DECLARE_METATYPE(QList<Msg>)

class TestAX25Connector : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void cutFrame_data();
    void cutFrame();
    void shortFrameHeader();
    void receivedFramesReachCallbackInOrder();
    void send_data();
    void send();
    void refusesMessageWithoutData();
    void stateFollowsLinkReports();
    void nullReader();
    void parmsDefaults();

private:
    RxCapture m_rx;
};

void TestAX25Connector::init()
{
    m_rx.calls.clear();
}

void TestAX25Connector::cutFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QList<Msg>>("expected");

    const QByteArray m1 = QByteArray::fromHex("3412 0100 0200 0300 AABBCC");
    const QByteArray m2 = QByteArray::fromHex("7856 0300 0400 0100 DD");
    const Msg msg1{0x1234, 1, 2, QByteArray::fromHex("AABBCC")};
    const Msg msg2{0x5678, 3, 4, QByteArray::fromHex("DD")};
    QTest::newRow("one message") << kHeader + m1 << QList<Msg>{msg1};
    QTest::newRow("two messages") << kHeader + m1 + m2 << QList<Msg>{msg1, msg2};
    QTest::newRow("data one byte short") << kHeader + m1.left(m1.size() - 1) << QList<Msg>{};
    QTest::newRow("five trailing bytes")
        << kHeader + m1 + QByteArray::fromHex("0102030405")
        << QList<Msg>{msg1};
    QTest::newRow("second message cut short")
        << kHeader + m1 + m2.left(8) << QList<Msg>{msg1};
    QTest::newRow("empty message") << kHeader + QByteArray::fromHex("0100 0200 0300 0000")
                                   << QList<Msg>{{1, 2, 3, QByteArray()}};
    QTest::newRow("header only") << kHeader << QList<Msg>{};
    QTest::newRow("shorter than a header") << kHeader.left(5) << QList<Msg>{};
    QTest::newRow("empty frame") << QByteArray() << QList<Msg>{};
}

void TestAX25Connector::cutFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(QList<Msg>, expected);

    // Exactly the frame's bytes on the heap: any read past the end is caught.
    std::vector<char> exact(frame.begin(), frame.end());
    QByteArray view = QByteArray::fromRawData(exact.data(), static_cast<int>(exact.size()));
    AX25Header hdr;
    const auto msgs = AX25_connector::AX25_to_Dravin_vector(view, hdr);

    QCOMPARE(int(msgs.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const tag_dravin_message &m = msgs[std::size_t(i)];
        QCOMPARE(int(m.msgId), expected[i].id);
        QCOMPARE(int(m.source), expected[i].src);
        QCOMPARE(int(m.destination), expected[i].dst);
        QCOMPARE(int(m.length), expected[i].data.size());
        if (m.length) {
            const QByteArray bytes(reinterpret_cast<const char *>(m.data), m.length);
            QCOMPARE(bytes, expected[i].data);
        }
    }
    if (frame.size() >= 17)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&hdr), 17), kHeader);
}

void TestAX25Connector::shortFrameHeader()
{
    QByteArray frame = kHeader.left(5);
    AX25Header hdr;
    hdr.pid = 0x55;
    QVERIFY(AX25_connector::AX25_to_Dravin_vector(frame, hdr).empty());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&hdr), 17),
             kHeader.left(5) + QByteArray(12, '\0'));
}

void TestAX25Connector::receivedFramesReachCallbackInOrder()
{
    TcpPeer peer;
    AX25_connector connector(new RecordingLink, "127.0.0.1", peer.port());

    // 17 + 13 bytes, and 17 + 8 + 10 bytes followed by 10 bytes whose head announces too much.
    const QByteArray first = kHeader + QByteArray::fromHex("0100 0A00 0B00 0500 1122334455");
    const QByteArray second = kHeader + QByteArray::fromHex("0200 0A00 0B00 0000")
                              + QByteArray::fromHex("0300 0C00 0D00 0200 2233")
                              + QByteArray::fromHex("0400 0C00 0D00 7F00 0000");
    QCOMPARE(first.size(), 30);
    QCOMPARE(second.size(), 45);

    connector.OnPacketArrived(first);
    connector.OnPacketArrived(second);
    QCOMPARE(connector.receiveCount(), quint64(75));
    QCOMPARE(connector.readerDataCount(), quint32(45));
    connector.OnPacketArrived(kHeader); // only a prefix: nothing to deliver

    QCOMPARE(int(m_rx.calls.size()), 3);
    QCOMPARE(int(m_rx.calls[0].msg.msgId), 1);
    QCOMPARE(m_rx.calls[0].data, QByteArray::fromHex("1122334455"));
    QCOMPARE(int(m_rx.calls[1].msg.msgId), 2);
    QCOMPARE(int(m_rx.calls[1].msg.length), 0);
    QVERIFY(m_rx.calls[1].msg.data == nullptr);
    QCOMPARE(int(m_rx.calls[2].msg.msgId), 3);
    QCOMPARE(int(m_rx.calls[2].msg.source), 0x0C);
    QCOMPARE(int(m_rx.calls[2].msg.destination), 0x0D);
    QCOMPARE(m_rx.calls[2].data, QByteArray::fromHex("2233"));

    QCOMPARE(connector.receiveCount(), quint64(30 + 45 + 17));
    QCOMPARE(connector.readerDataCount(), quint32(17));
    QCOMPARE(connector.transmitCount(), quint64(0));
}

void TestAX25Connector::send_data()
{
    QTest::addColumn<int>("linkResult");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("result");

    QTest::newRow("no data") << 0 << QByteArray() << qint64(0);
    QTest::newRow("three bytes") << 0 << QByteArray::fromHex("C0DB00") << qint64(3);
    QTest::newRow("socket refuses") << -1 << QByteArray::fromHex("01") << qint64(-1);
}

void TestAX25Connector::send()
{
    QFETCH(int, linkResult);
    QFETCH(QByteArray, data);
    QFETCH(qint64, result);

    auto *link = new RecordingLink;
    link->result = linkResult;
    TcpPeer peer;
    AX25_connector connector(link, "127.0.0.1", peer.port());

    tag_dravin_message msg;
    msg.msgId = 0xF030;
    msg.source = 0x0102;
    msg.destination = 0x0304;
    msg.length = static_cast<uint16_t>(data.size());
    msg.data = data.isEmpty() ? nullptr : reinterpret_cast<uint8_t *>(data.data());
    const uint8_t *dataBefore = msg.data;

    QCOMPARE(connector.dravin_send_message(&msg), result);
    QCOMPARE(link->payloads.size(), 1);
    QCOMPARE(link->payloads.front().toHex(' '),
             (QByteArray::fromHex("30F0 0201 0403") + QByteArray(1, char(data.size()))
              + QByteArray(1, '\0') + data).toHex(' '));
    QVERIFY(msg.data == dataBefore);
}

void TestAX25Connector::refusesMessageWithoutData()
{
    auto *link = new RecordingLink;
    TcpPeer peer;
    AX25_connector connector(link, "127.0.0.1", peer.port());

    tag_dravin_message msg;
    msg.msgId = 1;
    msg.length = 4;
    QTest::ignoreMessage(QtWarningMsg,
                         "AX.25 link: message refused, it has no data for its length");
    QCOMPARE(connector.dravin_send_message(&msg), qint64(-1));
    QVERIFY(link->payloads.isEmpty());
}

void TestAX25Connector::stateFollowsLinkReports()
{
    auto *link = new RecordingLink;
    TcpPeer peer;
    AX25_connector connector(link, "127.0.0.1", peer.port());
    QCOMPARE(connector.state(), AbstractConnector::HW_NOTINIT);
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));

    peer.dropClient();
    QVERIFY(waitForState(connector, AbstractConnector::HW_ERROR));

    // A message sent while the link is in error still goes to the link.
    tag_dravin_message msg;
    QCOMPARE(connector.dravin_send_message(&msg), qint64(0));
    QCOMPARE(link->payloads.size(), 1);

    connector.handleReconnectTimeout(); // in error: opens the link again
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    QCOMPARE(peer.connections, 2);

    connector.HW_close();
    QCOMPARE(connector.state(), AbstractConnector::HW_NOTINIT);
}

void TestAX25Connector::nullReader()
{
    NullReader reader;
    QCOMPARE(reader.name(), QStringLiteral("nullreader"));
    reader.HW_init();
    QCOMPARE(reader.state(), AbstractConnector::HW_NOTINIT);
    uint8_t byte = 1;
    tag_dravin_message msg;
    msg.length = 1;
    msg.data = &byte;
    QCOMPARE(reader.dravin_send_message(&msg), qint64(-1));
    reader.HW_close();
    QCOMPARE(reader.state(), AbstractConnector::HW_NOTINIT);
    QCOMPARE(reader.readerDataCount(), quint32(0));
    QCOMPARE(reader.receiveCount(), quint64(0));
    QCOMPARE(reader.receiveCANCount(), quint64(0));
    QCOMPARE(reader.transmitCount(), quint64(0));
    tag_can_message frame;
    QCOMPARE(reader.can_HW_send_message(&frame), 0);
}

void TestAX25Connector::parmsDefaults()
{
    AbstractConnectorParms parms;
    QVERIFY(parms.interface.isEmpty());
    QVERIFY(parms.host.isEmpty());
    QCOMPARE(parms.port, quint16(0));
    QCOMPARE(parms.callsignBoard, QByteArray("Q3ZXV"));
    QCOMPARE(parms.callsignGround, QByteArray("Q3ZXV"));
    QVERIFY(parms.sidsSatCallSign[2].isEmpty());
}

QTEST_GUILESS_MAIN(TestAX25Connector)
#include "tst_ax25connector.moc"
