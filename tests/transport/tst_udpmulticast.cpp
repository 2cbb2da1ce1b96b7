// The UDP link on a multicast group. Runs only inside a network namespace of its own, where
// the loopback interface carries the multicast route; in the machine's own network multicast
// would follow the default route off the machine. The datagrams on the wire are captured with
// tcpdump.

#include "common/privatenetwork.h"
#include "rxcapture.h"
#include "transport/udp_connector.h"
#include "common/udpwirecapture.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// In the test's own namespace the loopback interface carries the multicast route.
const char kSetup[] = "ip link set lo up && ip route add 224.0.0.0/4 dev lo";
const QString kGroup = QStringLiteral("239.255.42.17");

using testsupport::freeUdpPort;

} // namespace

class TestUdpMulticast : public QObject
{
    Q_OBJECT
    RxCapture m_rx;

private slots:
    void initTestCase();
    void init();

    void receivesFromGroup_data();
    void receivesFromGroup();
    void sendsToGroup();
};

void TestUdpMulticast::initTestCase()
{
    if (!testsupport::inPrivateNetwork())
        QSKIP("no private network namespace could be made (unshare -n)");
}

void TestUdpMulticast::init()
{
    rxCalls().clear();
}

void TestUdpMulticast::receivesFromGroup_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("as built") << false;
    QTest::newRow("closed and opened again") << true;
}

void TestUdpMulticast::receivesFromGroup()
{
    QFETCH(bool, reopen);

    const quint16 port = freeUdpPort();
    UDP_Connector connector(kGroup, port);
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    if (reopen) {
        connector.HW_close();
        connector.HW_init();
        QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    }

    // Another sender on the group: only membership brings its datagram to the link.
    QUdpSocket peer;
    const QByteArray datagram = QByteArray::fromHex("0100 0A00 0B00 0200 C0DB 0200 0A00 0B00 0000");
    QCOMPARE(peer.writeDatagram(datagram, QHostAddress(kGroup), port), qint64(datagram.size()));
    QVERIFY(QTest::qWaitFor([] { return rxCalls().size() >= 2; }, 3000));
    QCOMPARE(int(rxCalls().size()), 2);
    QCOMPARE(int(rxCalls()[0].msg.msgId), 1);
    QCOMPARE(rxCalls()[0].data, QByteArray::fromHex("C0DB"));
    QCOMPARE(int(rxCalls()[1].msg.msgId), 2);
    QCOMPARE(int(rxCalls()[1].msg.length), 0);
}

void TestUdpMulticast::sendsToGroup()
{
    const quint16 port = freeUdpPort();
    testsupport::UdpWireCapture capture;
    const bool capturing = capture.start(port);
    if (!capturing && !testsupport::UdpWireCapture::tcpdump().isEmpty())
        QFAIL(qPrintable("tcpdump did not start: " + capture.error()));

    UDP_Connector connector(kGroup, port);
    QByteArray data = QByteArray::fromHex("00C0DBFF");
    tag_dravin_message msg;
    msg.msgId = 0x0A0B;
    msg.source = 0x0001;
    msg.destination = 0x0100;
    msg.length = static_cast<uint16_t>(data.size());
    msg.data = reinterpret_cast<uint8_t *>(data.data());
    QCOMPARE(connector.dravin_send_message(&msg), qint64(12));

    // Multicast loopback is on by the system's default: the link hears its own datagram.
    QVERIFY(QTest::qWaitFor([] { return !rxCalls().empty(); }, 3000));
    QCOMPARE(int(rxCalls().front().msg.msgId), 0x0A0B);
    QCOMPARE(rxCalls().front().data, data);

    if (!capturing)
        QSKIP(qPrintable(capture.error() + ": the wire was not checked"));
    const QList<testsupport::CapturedDatagram> seen = capture.finish();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.front().destination, QHostAddress(kGroup));
    QCOMPARE(seen.front().port, port);
    QCOMPARE(seen.front().ttl, 128);
    QCOMPARE(seen.front().payload.toHex(' '), dravin::toWire(msg).toHex(' '));
}

int main(int argc, char **argv)
{
    testsupport::enterPrivateNetwork(argv, kSetup);
    QCoreApplication app(argc, argv);
    TestUdpMulticast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_udpmulticast.moc"
