// The UDP link on a multicast group. Runs only inside a network namespace of its own, where
// the loopback interface carries the multicast route; in the machine's own network multicast
// would follow the default route off the machine. The datagrams on the wire are captured with
// tcpdump.

#include "rxcapture.h"
#include "udp_connector.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

const char kNetEnv[] = "DRAVIN_MULTICAST_NET";
const char kSetup[] = "ip link set lo up && ip route add 224.0.0.0/4 dev lo";
const QString kGroup = QStringLiteral("239.255.42.17");

// Runs the test program again inside a new network namespace with the loopback interface up
// and the multicast route on it. Leaves kNetEnv "inside" there, "unavailable" when no
// namespace can be made.
void enterPrivateNetwork(char **argv)
{
    if (std::getenv(kNetEnv))
        return;
    setenv(kNetEnv, "unavailable", 1);
    const std::string probe = std::string("unshare -n sh -c '") + kSetup + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
        return;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return;
    setenv(kNetEnv, "inside", 1);
    const std::string script = std::string(kSetup) + " && exec \"$0\" \"$@\"";
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"),
                             const_cast<char *>(script.c_str()), self};
    for (char **a = argv + 1; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    setenv(kNetEnv, "unavailable", 1);
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    return probe.localPort();
}

struct CapturedDatagram {
    int ttl = -1;
    QHostAddress destination;
    quint16 port = 0;
    QByteArray payload;
};

// The IPv4 UDP datagrams of a pcap stream (as tcpdump writes it on this machine).
QList<CapturedDatagram> parsePcap(const QByteArray &pcap)
{
    QList<CapturedDatagram> out;
    if (pcap.size() < 24 || qFromLittleEndian<quint32>(pcap.constData()) != 0xA1B2C3D4u)
        return out;
    const auto *p = reinterpret_cast<const uchar *>(pcap.constData());
    int linkHeader = 0;
    switch (qFromLittleEndian<quint32>(p + 20)) {
    case 1: linkHeader = 14; break;   // Ethernet
    case 113: linkHeader = 16; break; // Linux cooked capture
    case 276: linkHeader = 20; break; // Linux cooked capture v2
    default: return out;
    }
    int pos = 24;
    while (pos + 16 <= pcap.size()) {
        const int length = int(qFromLittleEndian<quint32>(p + pos + 8));
        pos += 16;
        if (pos + length > pcap.size())
            break;
        const uchar *ip = p + pos + linkHeader;
        const int ipLength = length - linkHeader;
        pos += length;
        if (ipLength < 28 || (ip[0] >> 4) != 4 || ip[9] != 17)
            continue;
        const int ihl = (ip[0] & 0x0F) * 4;
        const int udpLength = qFromBigEndian<quint16>(ip + ihl + 4);
        if (ihl + udpLength > ipLength || udpLength < 8)
            continue;
        CapturedDatagram d;
        d.ttl = ip[8];
        d.destination = QHostAddress(qFromBigEndian<quint32>(ip + 16));
        d.port = qFromBigEndian<quint16>(ip + ihl + 2);
        d.payload = QByteArray(reinterpret_cast<const char *>(ip + ihl + 8), udpLength - 8);
        out << d;
    }
    return out;
}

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
    if (qgetenv(kNetEnv) != "inside")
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
    const QString tcpdump = QStandardPaths::findExecutable(
        QStringLiteral("tcpdump"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
    const quint16 port = freeUdpPort();

    QProcess capture;
    if (!tcpdump.isEmpty()) {
        capture.start(tcpdump, {"-i", "lo", "-n", "--immediate-mode", "-U", "-w", "-", "udp",
                                "and", "port", QString::number(port)});
        QVERIFY(capture.waitForStarted(5000));
        QByteArray status;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         status += capture.readAllStandardError();
                         return status.contains("listening on");
                     },
                     5000),
                 status.constData());
    }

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

    if (tcpdump.isEmpty())
        QSKIP("tcpdump is not installed (Debian package tcpdump): the wire was not checked");
    QTest::qWait(200);
    capture.terminate();
    QVERIFY(capture.waitForFinished(5000));
    const QList<CapturedDatagram> seen = parsePcap(capture.readAllStandardOutput());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.front().destination, QHostAddress(kGroup));
    QCOMPARE(seen.front().port, port);
    QCOMPARE(seen.front().ttl, 128);
    QCOMPARE(seen.front().payload.toHex(' '), dravin::toWire(msg).toHex(' '));
}

int main(int argc, char **argv)
{
    enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestUdpMulticast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_udpmulticast.moc"
