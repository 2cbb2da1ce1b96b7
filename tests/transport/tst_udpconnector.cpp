// The UDP link on 127.0.0.1: the link binds its port on every IPv4 address and sends to
// 127.0.0.1 at that port, so what it sends comes back to it.

#include "passcounter.h"
#include "common/privatenetwork.h"
#include "common/qtmessages.h"
#include "common/testsupport.h"
#include "rxcapture.h"
#include "transport/udp_connector.h"

#include <QFile>
#include <QSignalSpy>
#include <QTranslator>
#include <QtEndian>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <limits>
#include <thread>

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

using testsupport::freeUdpPort;

struct Msg {
    int id, src, dst;
    QByteArray data;
};

tag_dravin_message message(uint16_t id, QByteArray &data)
{
    tag_dravin_message msg;
    msg.msgId = id;
    msg.source = 0x0102;
    msg.destination = 0x0304;
    msg.length = static_cast<uint16_t>(data.size());
    msg.data = data.isEmpty() ? nullptr : reinterpret_cast<uint8_t *>(data.data());
    return msg;
}

bool waitForCalls(int n, int ms = 3000)
{
    return QTest::qWaitFor([n] { return int(rxCalls().size()) >= n; }, ms);
}

// Bytes waiting in the receive queue of the UDP socket bound to the port (-1: none bound).
qint64 receiveQueueBytes(quint16 port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> rows = f.readAll().split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cols = rows.at(i).simplified().split(' ');
        if (cols.size() > 4 && cols.at(1).split(':').value(1).toUShort(nullptr, 16) == port)
            return cols.at(4).split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

// The system's limit on the receive buffer a program may ask for (-1: not known here).
qint64 receiveBufferLimit()
{
    QFile f(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 limit = f.readAll().trimmed().toLongLong(&ok);
    return ok ? limit : -1;
}

QList<AbstractConnector::HWState> states(const QSignalSpy &spy)
{
    QList<AbstractConnector::HWState> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<AbstractConnector::HWState>();
    return out;
}

// A translation of one text of the link, into the Russian the program would show.
class ReceiveLineTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "UDP_PacketSender") == 0
            && qstrcmp(source, "Received IPv4 datagram: \"%1\"") == 0)
            return QString::fromUtf8("Получена датаграмма IPv4: \"%1\"");
        return QString();
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Msg>)

class TestUdpConnector : public QObject
{
    Q_OBJECT
    RxCapture m_rx;

private slots:
    void init();

    void receive_data();
    void receive();
    void sentMessageComesBack_data();
    void sentMessageComesBack();
    void datagramsPendingTogether();
    void receiveLogLine_data();
    void receiveLogLine();
    void receiveLogLineTranslated_data();
    void receiveLogLineTranslated();
    void closeAndReopen();
    void secondOpenWhileBound();
    void portTakenFallsBackToSendOnly();
    void refusesMessageWithoutData();
    void receiveBufferCutIsReported_data();
    void receiveBufferCutIsReported();
    void floodIsReadOnlyAsDelivered();
    void slowMessagesEndThePassEarly();
    void slowChainReadsOn();
    void closeDuringBurstHandsOnWhatArrived();
    void burstArrivesInOrder_data();
    void burstArrivesInOrder();
    void steadyStreamIsReadInHeldPasses();
};

void TestUdpConnector::init()
{
    rxCalls().clear();
}

void TestUdpConnector::receive_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QList<Msg>>("expected");

    const QByteArray m12 = QByteArray::fromHex("3412 0100 0200 0C00") + QByteArray(12, 'x');
    const QByteArray m1 = QByteArray::fromHex("7856 0300 0400 0100 DD");
    const QByteArray m0 = QByteArray::fromHex("0100 0500 0600 0000");
    const Msg msg12{0x1234, 1, 2, QByteArray(12, 'x')};
    const Msg msg1{0x5678, 3, 4, QByteArray::fromHex("DD")};
    const Msg msg0{1, 5, 6, QByteArray()};

    QTest::newRow("20 bytes, one message") << m12 << QList<Msg>{msg12};
    QTest::newRow("19 bytes, data one short") << m12.left(19) << QList<Msg>{};
    QTest::newRow("three messages") << m1 + m0 + m12 << QList<Msg>{msg1, msg0, msg12};
    QTest::newRow("five stray bytes") << m1 + QByteArray::fromHex("0102030405")
                                      << QList<Msg>{msg1};
    QTest::newRow("second message cut short") << m1 + m12.left(10) << QList<Msg>{msg1};
    QTest::newRow("shorter than a head") << m1.left(7) << QList<Msg>{};
    QTest::newRow("empty datagram") << QByteArray() << QList<Msg>{};
}

void TestUdpConnector::receive()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QList<Msg>, expected);

    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);

    QUdpSocket peer;
    QCOMPARE(peer.writeDatagram(datagram, QHostAddress(kLocal), port), qint64(datagram.size()));
    QVERIFY(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 3000));

    QCOMPARE(int(rxCalls().size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const RxCall &call = rxCalls()[std::size_t(i)];
        QCOMPARE(int(call.msg.msgId), expected[i].id);
        QCOMPARE(int(call.msg.source), expected[i].src);
        QCOMPARE(int(call.msg.destination), expected[i].dst);
        QCOMPARE(int(call.msg.length), expected[i].data.size());
        QCOMPARE(call.data, expected[i].data);
    }
    QCOMPARE(connector.readerDataCount(), quint32(datagram.size()));
    QCOMPARE(connector.receiveCount(), quint64(0));
}

void TestUdpConnector::sentMessageComesBack_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("no data") << QByteArray();
    QTest::newRow("three bytes") << QByteArray::fromHex("00FF10");
    // Zeros keep the receive log line short: it shows the text up to the first zero byte.
    QTest::newRow("large") << QByteArray(59999, '\0') + QByteArray("\x5A", 1);
}

void TestUdpConnector::sentMessageComesBack()
{
    QFETCH(QByteArray, data);

    UDP_Connector connector(kLocal, freeUdpPort());
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    tag_dravin_message msg = message(0xF030, data);
    QCOMPARE(connector.dravin_send_message(&msg), qint64(8 + data.size()));

    QVERIFY(waitForCalls(1));
    QCOMPARE(int(rxCalls().size()), 1);
    const RxCall &call = rxCalls().front();
    QCOMPARE(int(call.msg.msgId), 0xF030);
    QCOMPARE(int(call.msg.source), 0x0102);
    QCOMPARE(int(call.msg.destination), 0x0304);
    QCOMPARE(int(call.msg.length), data.size());
    QCOMPARE(call.data, data);
    QCOMPARE(connector.readerDataCount(), quint32(8 + data.size()));
    QCOMPARE(connector.transmitCount(), quint64(0));
}

void TestUdpConnector::datagramsPendingTogether()
{
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);

    // Both datagrams are queued before the event loop runs again: one readyRead for both.
    const QByteArray first = QByteArray::fromHex("0100 0A00 0B00 0100 11 0200 0A00 0B00 0000");
    const QByteArray second = QByteArray::fromHex("0300 0C00 0D00 0200 2233");
    QUdpSocket peer;
    peer.writeDatagram(first, QHostAddress(kLocal), port);
    peer.writeDatagram(second, QHostAddress(kLocal), port);
    QVERIFY(QTest::qWaitFor([&] { return arrived.size() >= 2; }, 3000));

    QCOMPARE(arrived.size(), 2);
    QCOMPARE(arrived.at(0).at(0).toByteArray(), first);
    QCOMPARE(arrived.at(1).at(0).toByteArray(), second);
    QCOMPARE(int(rxCalls().size()), 3);
    QCOMPARE(int(rxCalls()[0].msg.msgId), 1);
    QCOMPARE(rxCalls()[0].data, QByteArray::fromHex("11"));
    QCOMPARE(int(rxCalls()[1].msg.msgId), 2);
    QCOMPARE(int(rxCalls()[2].msg.msgId), 3);
    QCOMPARE(rxCalls()[2].data, QByteArray::fromHex("2233"));
    QCOMPARE(connector.readerDataCount(), quint32(second.size()));
}

void TestUdpConnector::receiveLogLine_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("line");

    QTest::newRow("text") << QByteArray("hello") << "Received IPv4 datagram: \"hello\"";
    QTest::newRow("ends at the first zero byte")
        << QByteArray("AB\0CD", 5) << "Received IPv4 datagram: \"AB\"";
    QTest::newRow("zero byte first")
        << QByteArray::fromHex("0001") << "Received IPv4 datagram: \"\"";
    QTest::newRow("forged line")
        << QByteArray("x\"\nCritical: Link lost\r")
        << "Received IPv4 datagram: \"x\"\\x0ACritical: Link lost\\x0D\"";
    QTest::newRow("terminal escape and DEL")
        << QByteArray("\x1b[2J\x7f") << "Received IPv4 datagram: \"\\x1B[2J\\x7F\"";
    QTest::newRow("backslash") << QByteArray("a\\x0A") << "Received IPv4 datagram: \"a\\\\x0A\"";
    QTest::newRow("Latin-1")
        << QByteArray("\xe9\x85\xa0")
        << QString::fromUtf8("Received IPv4 datagram: \"\xc3\xa9\\x85\xc2\xa0\"");
}

void TestUdpConnector::receiveLogLine()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, line);

    QtMessages log(QtMessages::PassOn);
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);
    QUdpSocket peer;
    peer.writeDatagram(datagram, QHostAddress(kLocal), port);
    QVERIFY(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 3000));

    QCOMPARE(log.count(QtInfoMsg, line), 1);
    QCOMPARE(log.countStartingWith(QStringLiteral("Received IPv4 datagram: ")), 1);
}

void TestUdpConnector::receiveLogLineTranslated_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("line");
    QTest::newRow("text") << QByteArray("hello")
                          << QString::fromUtf8("Получена датаграмма IPv4: \"hello\"");
    // The translated line quotes the datagram as the English one does; a placeholder in it
    // stays text.
    QTest::newRow("forged line")
        << QByteArray("%2\"\nCritical: Link lost")
        << QString::fromUtf8("Получена датаграмма IPv4: \"%2\"\\x0ACritical: Link lost\"");
}

void TestUdpConnector::receiveLogLineTranslated()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, line);

    ReceiveLineTranslator russian;
    QVERIFY(QCoreApplication::installTranslator(&russian));
    QtMessages log(QtMessages::PassOn);
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);
    QUdpSocket peer;
    peer.writeDatagram(datagram, QHostAddress(kLocal), port);
    const bool received = QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 3000);
    QCoreApplication::removeTranslator(&russian);
    QVERIFY(received);
    QVERIFY2(log.count(QtInfoMsg, line) == 1, qPrintable(log.texts().join('\n')));
}

void TestUdpConnector::closeAndReopen()
{
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy changes(&connector, &AbstractConnector::stateChanges);

    connector.HW_close();
    QCOMPARE(connector.state(), AbstractConnector::HW_NOTINIT);
    QByteArray data = QByteArray::fromHex("AA");
    tag_dravin_message msg = message(7, data);
    QCOMPARE(connector.dravin_send_message(&msg), qint64(-1));
    // The port is free again while the link is closed.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::AnyIPv4, port));
    other.close();

    connector.HW_init();
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    QCOMPARE(states(changes),
             (QList<AbstractConnector::HWState>{AbstractConnector::HW_NOTINIT,
                                                AbstractConnector::HW_READY}));

    QCOMPARE(connector.dravin_send_message(&msg), qint64(9));
    QVERIFY(waitForCalls(1));
    QCOMPARE(int(rxCalls().size()), 1);
    QCOMPARE(rxCalls().front().data, data);
}

void TestUdpConnector::secondOpenWhileBound()
{
    // Start-up opens the link once more right after building it: the socket is bound already.
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy changes(&connector, &AbstractConnector::stateChanges);
    QSignalSpy connected(connector.sender(), &UDP_PacketSender::Connected);

    QtMessages log(QtMessages::PassOn);
    connector.HW_init();
    QCOMPARE(connected.size(), 1);
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    // The open link stays as it is: no error on the way, nothing logged.
    QCOMPARE(states(changes), QList<AbstractConnector::HWState>{AbstractConnector::HW_READY});
    QCOMPARE(log.countStartingWith(QStringLiteral("Socket error")), 0);
    QCOMPARE(log.countStartingWith(QStringLiteral("IPv4 failed")), 0);

    // Still bound to the port: a datagram to it arrives.
    QUdpSocket peer;
    peer.writeDatagram(QByteArray::fromHex("0900 0100 0200 0000"), QHostAddress(kLocal), port);
    QVERIFY(waitForCalls(1));
    QCOMPARE(int(rxCalls().front().msg.msgId), 9);
}

void TestUdpConnector::portTakenFallsBackToSendOnly()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const quint16 port = holder.localPort();

    QtMessages log(QtMessages::PassOn);
    UDP_Connector connector(kLocal, port);
    // Not listening on its port: the link is in error, not ready.
    QCOMPARE(connector.state(), AbstractConnector::HW_ERROR);
    QVERIFY(!connector.sender()->listening());
    QCOMPARE(log.count(QtInfoMsg, "Socket error QAbstractSocket::AddressInUseError"), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("IPv4 failed. Ready to multicast datagrams to "
                                                 "group 127.0.0.1 on port %1")
                                      .arg(port)),
             1);
    QCOMPARE(log.countStartingWith(QStringLiteral("UDP link: cannot listen on port %1 (")
                                       .arg(port)),
             1);

    // Sending still works, from a port the system picks; the holder of the port receives it.
    QByteArray data = QByteArray::fromHex("0102");
    tag_dravin_message msg = message(0x55, data);
    QCOMPARE(connector.dravin_send_message(&msg), qint64(10));
    QVERIFY(QTest::qWaitFor([&] { return holder.hasPendingDatagrams(); }, 3000));
    QByteArray got(int(holder.pendingDatagramSize()), '\0');
    holder.readDatagram(got.data(), got.size());
    QCOMPARE(got, dravin::toWire(msg));

    // Opening again while the port is still held fails the same way, without saying it again.
    connector.HW_init();
    QCOMPARE(connector.state(), AbstractConnector::HW_ERROR);
    QCOMPARE(log.countStartingWith(QStringLiteral("Socket error")), 1);
    QCOMPARE(log.countStartingWith(QStringLiteral("UDP link: cannot listen")), 1);

    // Opening the link again, once the port is free, binds it: the link receives again.
    holder.close();
    connector.HW_init();
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    QVERIFY(connector.sender()->listening());
    QCOMPARE(connector.dravin_send_message(&msg), qint64(10));
    QVERIFY(waitForCalls(1));
    QCOMPARE(rxCalls().front().data, data);
}

void TestUdpConnector::refusesMessageWithoutData()
{
    UDP_Connector connector(kLocal, freeUdpPort());
    tag_dravin_message msg;
    msg.msgId = 1;
    msg.length = 4;
    QTest::ignoreMessage(QtWarningMsg, "UDP link: message refused, it has no data for its length");
    QCOMPARE(connector.dravin_send_message(&msg), qint64(-1));
    QTest::qWait(100);
    QVERIFY(rxCalls().empty());
}

void TestUdpConnector::receiveBufferCutIsReported_data()
{
    QTest::addColumn<bool>("aboveLimit");

    QTest::newRow("asked above the system's limit") << true;
    QTest::newRow("asked within it") << false;
}

// A receive buffer asked above the system's limit is cut: the link says so once, with the
// size it got, also when it is closed and opened again; one within the limit says nothing.
void TestUdpConnector::receiveBufferCutIsReported()
{
    QFETCH(bool, aboveLimit);

    const qint64 limit = receiveBufferLimit();
    if (limit <= 0 || limit > std::numeric_limits<int>::max() / 4)
        QSKIP("the system's receive buffer limit is not known or too large to ask beyond");
    const int asked = aboveLimit ? int(limit) + 65536 : int(qMin<qint64>(limit, 65536));
    const QString prefix = QStringLiteral("UDP link: the system granted a receive buffer of ");

    QtMessages log(QtMessages::PassOn);
    UDP_PacketSender sender;
    sender.setReceiveBufferAsked(asked);
    const quint16 port = freeUdpPort();
    sender.Connect(kLocal, port);
    QVERIFY(sender.listening());
    const int granted = sender.receiveBufferGranted();
    QVERIFY(granted > 0);
    sender.Disconnect();
    sender.Connect(kLocal, port);
    QVERIFY(sender.listening());

    if (!aboveLimit) {
        QCOMPARE(log.countStartingWith(prefix), 0);
        QVERIFY(granted >= asked);
        return;
    }
    QVERIFY2(granted <= 2 * limit, qPrintable(QString::number(granted)));
    QCOMPARE(log.count(QtWarningMsg,
                       prefix
                           + QStringLiteral("%1 bytes only (%2 asked for), so datagrams that "
                                            "come faster than they are read are lost sooner. "
                                            "The system setting net.core.rmem_max limits it; "
                                            "e.g. sysctl -w net.core.rmem_max=%2 raises it.")
                                 .arg(granted)
                                 .arg(asked)),
             1);
    QCOMPARE(log.countStartingWith(prefix), 1);
}

void TestUdpConnector::floodIsReadOnlyAsDelivered()
{
    // Datagrams of the largest size, each of 2977 messages of 14 data bytes, sent as fast as
    // possible: far more than the link can take at once.
    constexpr int kPerDatagram = 2977;
    constexpr int kDatagrams = 40;
    QByteArray flood;
    for (int i = 0; i < kPerDatagram; ++i)
        flood += QByteArray::fromHex("8101 1000 0100 0E00") + QByteArray(14, char(i));
    QVERIFY(flood.size() <= 65507);

    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);

    // While a message is handed on, the link holds at most the datagram it comes from; and no
    // pass of the event loop hands on more than a batch.
    int delivered = 0;
    int heldMost = 0;
    PassCounter passes;
    QObject::connect(dravinIF, &DravinExchangeInterface::dravin_RX_message, &connector,
                     [&](dravin_message msg, QByteArray) {
                         if (msg.msgId != 0x181)
                             return;
                         heldMost = qMax(heldMost, arrived.size() * kPerDatagram - delivered);
                         ++delivered;
                         passes.count();
                     });

    QUdpSocket peer;
    for (int i = 0; i < kDatagrams; ++i)
        peer.writeDatagram(flood, QHostAddress(kLocal), port);
    QVERIFY(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 3000));
    QTRY_VERIFY_WITH_TIMEOUT(receiveQueueBytes(port) == 0 && !connector.pacer()->busy(), 60000);

    QVERIFY(arrived.size() >= 1);
    QCOMPARE(delivered, arrived.size() * kPerDatagram);
    QVERIFY2(heldMost <= kPerDatagram, qPrintable(QString::number(heldMost)));
    QVERIFY2(passes.most <= ReceivePacer::kMessagesPerPass,
             qPrintable(QString::number(passes.most)));

    // The link reads again: a datagram sent after the flood arrives, whole and last.
    const QByteArray good = QByteArray::fromHex("0300 0C00 0D00 0200 2233");
    const int before = int(rxCalls().size());
    peer.writeDatagram(good, QHostAddress(kLocal), port);
    QTRY_COMPARE(int(rxCalls().size()), before + 1);
    QCOMPARE(int(rxCalls().back().msg.msgId), 3);
    QCOMPARE(rxCalls().back().data, QByteArray::fromHex("2233"));
    QVERIFY(!connector.sender()->readingPaused());
}

void TestUdpConnector::slowMessagesEndThePassEarly()
{
    // Messages that take 0.25 ms each (a shown window): a pass ends once its time is up (and
    // its first few messages have gone on), well before its count, and every message still
    // arrives in order.
    constexpr int kPerDatagram = 250;
    QByteArray datagram;
    for (int i = 0; i < kPerDatagram; ++i)
        datagram += QByteArray::fromHex("8101 1000 0100 0100") + QByteArray(1, char(i));
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QVector<int> order;
    PassCounter passes;
    QObject::connect(dravinIF, &DravinExchangeInterface::dravin_RX_message, &connector,
                     [&](dravin_message msg, QByteArray data) {
                         if (msg.msgId != 0x181 || data.size() != 1)
                             return;
                         passes.count();
                         order << quint8(data.at(0));
                         spinFor(250000);
                     });

    QUdpSocket peer;
    for (int i = 0; i < 3; ++i)
        peer.writeDatagram(datagram, QHostAddress(kLocal), port);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3 * kPerDatagram, 30000);
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(order.at(i), i % kPerDatagram);
    // The first 64 messages of a pass take 16 ms, past the pass's time, so every pass ends at
    // its 64th message: counted, not timed, since a loaded machine stretches any time. A busy
    // machine may let a few passes go by without the counter's tick; a pass of the whole count
    // would hold a datagram's 250 or more.
    QVERIFY2(passes.most < kPerDatagram, qPrintable(QString::number(passes.most)));
}

void TestUdpConnector::slowChainReadsOn()
{
    // A chain slower than the datagrams come: the link stops and resumes reading again and
    // again, and still reads every datagram. The sender keeps at most kAhead datagrams ahead of
    // the chain, so that the socket's queue never has to hold more than a receive buffer of
    // the system's default size takes (what it cannot hold the system drops, not the link).
    constexpr int kCount = 3000;
    constexpr int kAhead = 200;
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy drained(connector.pacer(), &ReceivePacer::drained);
    std::atomic<int> delivered{0};
    QObject::connect(dravinIF, &DravinExchangeInterface::dravin_RX_message, &connector,
                     [&](dravin_message, QByteArray) {
                         ++delivered;
                         spinFor(100000);
                     });
    std::atomic<bool> stop{false};
    std::thread sender([port, &delivered, &stop] {
        QUdpSocket peer;
        const QByteArray m = QByteArray::fromHex("0300 0C00 0D00 0200 2233");
        for (int i = 0; i < kCount && !stop; ++i) {
            while (i - delivered >= kAhead && !stop)
                QThread::usleep(50);
            peer.writeDatagram(m, QHostAddress(kLocal), port);
            QThread::usleep(50);
        }
    });
    const bool all = testsupport::waitWhileProgressing([&] { return delivered == kCount; },
                                                       [&] { return delivered.load(); });
    stop = true;
    sender.join();
    QCOMPARE(delivered.load(), kCount);
    QVERIFY(all);
    QVERIFY(drained.size() >= kCount / ReceivePacer::kMessagesPerPass - 1);
    QVERIFY(!connector.sender()->readingPaused());
}

void TestUdpConnector::closeDuringBurstHandsOnWhatArrived()
{
    // 40 datagrams of 2000 numbered messages each, sent at once: the link reads the first and
    // holds back while its messages go on in batches; the rest wait at the socket. The link is
    // closed in the middle of it.
    constexpr int kPerDatagram = 2000;
    constexpr int kDatagrams = 40;
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);
    QSignalSpy drained(connector.pacer(), &ReceivePacer::drained);
    QVector<quint32> delivered;
    QObject::connect(dravinIF, &DravinExchangeInterface::dravin_RX_message, &connector,
                     [&](dravin_message msg, QByteArray data) {
                         if (msg.msgId == 0x181 && data.size() == 4)
                             delivered << qFromLittleEndian<quint32>(data.constData());
                     });
    QtMessages messages;

    QUdpSocket peer;
    for (int d = 0; d < kDatagrams; ++d) {
        QByteArray datagram;
        for (int i = 0; i < kPerDatagram; ++i) {
            char seq[4];
            qToLittleEndian<quint32>(quint32(d * kPerDatagram + i), seq);
            datagram += QByteArray::fromHex("8101 1000 0100 0400") + QByteArray(seq, 4);
        }
        QCOMPARE(peer.writeDatagram(datagram, QHostAddress(kLocal), port),
                 qint64(datagram.size()));
    }
    QVERIFY(QTest::qWaitFor([&] { return connector.pacer()->busy(); }, 3000));
    QVERIFY(receiveQueueBytes(port) > 0);
    const int readBeforeClose = arrived.size();

    connector.HW_close();
    QCOMPARE(connector.state(), AbstractConnector::HW_NOTINIT);
    // What waited at the socket was read as the link closed, and the socket is gone.
    const int readAtClose = arrived.size();
    QVERIFY2(readAtClose > readBeforeClose, qPrintable(QString::number(readAtClose)));
    QCOMPARE(receiveQueueBytes(port), qint64(-1));

    // Every message read goes on, in the order read; then the link reads nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(!connector.pacer()->busy() && !drained.isEmpty(), 30000);
    QCoreApplication::processEvents(); // what the end of the batches posted
    QCOMPARE(arrived.size(), readAtClose);
    QVector<quint32> expected;
    for (const QList<QVariant> &args : arrived) {
        const QByteArray datagram = args.at(0).toByteArray();
        for (const tag_dravin_message &m : UDP_Connector::bytearr_to_vec_Dravin(datagram))
            expected << qFromLittleEndian<quint32>(m.data);
    }
    QCOMPARE(expected.size(), readAtClose * kPerDatagram);
    QCOMPARE(delivered, expected);
    QCOMPARE(messages.texts(QtWarningMsg), QStringList());
    QCOMPARE(messages.texts(QtCriticalMsg), QStringList());

    // Opened again, the link reads again.
    connector.HW_init();
    QCOMPARE(connector.state(), AbstractConnector::HW_READY);
    peer.writeDatagram(QByteArray::fromHex("0300 0C00 0D00 0200 2233"), QHostAddress(kLocal), port);
    QTRY_COMPARE(int(rxCalls().back().msg.msgId), 3);
    QCOMPARE(messages.texts(QtWarningMsg), QStringList());
}

void TestUdpConnector::burstArrivesInOrder_data()
{
    QTest::addColumn<bool>("batches");
    QTest::addColumn<bool>("reentrant");

    QTest::newRow("one datagram a call") << false << false;
    QTest::newRow("many datagrams a call") << true << false;
    QTest::newRow("many a call, receiver runs the event loop") << true << true;
}

// 300 datagrams of one numbered message each, queued before the link reads: each arrives by
// its own PacketArrived, and every message is handed on once, in the order sent, also when a
// receiver runs the event loop (a modal box) while a batch goes on.
void TestUdpConnector::burstArrivesInOrder()
{
    QFETCH(bool, batches);
    QFETCH(bool, reentrant);

    constexpr int kCount = 300;
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    connector.sender()->setBatchReading(batches);
    QCOMPARE(connector.sender()->batchReading(), batches && DatagramBatch::compiledIn());
    QSignalSpy arrived(connector.sender(), &UDP_PacketSender::PacketArrived);
    QVector<quint32> delivered;
    QObject::connect(dravinIF, &DravinExchangeInterface::dravin_RX_message, &connector,
                     [&](dravin_message msg, QByteArray data) {
                         if (msg.msgId != 0x181 || data.size() != 4)
                             return;
                         delivered << qFromLittleEndian<quint32>(data.constData());
                         if (reentrant && delivered.size() % 7 == 1)
                             QCoreApplication::processEvents();
                     });

    QUdpSocket peer;
    QList<QByteArray> sent;
    for (int i = 0; i < kCount; ++i) {
        char seq[4];
        qToLittleEndian<quint32>(quint32(i), seq);
        sent << QByteArray::fromHex("8101 1000 0100 0400") + QByteArray(seq, 4);
        QCOMPARE(peer.writeDatagram(sent.last(), QHostAddress(kLocal), port),
                 qint64(sent.last().size()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), kCount, 10000);
    QVector<quint32> expected;
    for (int i = 0; i < kCount; ++i)
        expected << quint32(i);
    QCOMPARE(delivered, expected);
    QCOMPARE(arrived.size(), kCount);
    for (int i = 0; i < kCount; ++i)
        QCOMPARE(arrived.at(i).at(0).toByteArray(), sent.at(i));
    QVERIFY(!connector.pacer()->busy());
}

// A steady stream, a datagram every 100 us: a pass that read some holds the next read back,
// so passes that hand datagrams on come about one a hold (one a datagram, 20 times as many,
// without the hold), and every datagram still arrives in order. The sender waits while it is
// kAhead datagrams ahead of the link (the machine may stop the test's thread for a while), so
// that the socket's queue never has to hold more than a receive buffer of the system's
// default size takes.
void TestUdpConnector::steadyStreamIsReadInHeldPasses()
{
    if (!DatagramBatch::compiledIn())
        QSKIP("this system reads one datagram a call");
    constexpr int kCount = 2000;
    constexpr int kAhead = 200;
    const quint16 port = freeUdpPort();
    UDP_Connector connector(kLocal, port);
    // Passes of the event loop, counted by a zero-time timer; the pass of each datagram.
    int pass = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++pass; });
    tick.start(0);
    QVector<int> passOf;
    QElapsedTimer clock;
    qint64 firstMs = -1, lastMs = -1;
    QVector<quint32> delivered;
    std::atomic<int> deliveredCount{0};
    QObject::connect(connector.sender(), &UDP_PacketSender::PacketArrived, &connector,
                     [&](const QByteArray &datagram) {
                         if (datagram.size() != 12)
                             return;
                         delivered << qFromLittleEndian<quint32>(datagram.constData() + 8);
                         ++deliveredCount;
                         if (passOf.isEmpty() || passOf.last() != pass)
                             passOf << pass;
                         lastMs = clock.elapsed();
                         if (firstMs < 0)
                             firstMs = lastMs;
                     });
    clock.start();
    std::atomic<bool> stop{false};
    std::thread sender([port, &deliveredCount, &stop] {
        QUdpSocket peer;
        QElapsedTimer paced;
        paced.start();
        for (int i = 0; i < kCount && !stop; ++i) {
            while (i - deliveredCount >= kAhead && !stop)
                QThread::usleep(50);
            char seq[4];
            qToLittleEndian<quint32>(quint32(i), seq);
            peer.writeDatagram(QByteArray::fromHex("8101 1000 0100 0400") + QByteArray(seq, 4),
                               QHostAddress(kLocal), port);
            while (paced.nsecsElapsed() < qint64(i + 1) * 100000)
                QThread::usleep(20);
        }
    });
    // The link reads while the stream goes on, in an event loop that waits on nothing else
    // (QTest's waits sleep between their passes).
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(connector.sender(), &UDP_PacketSender::PacketArrived, &loop, [&] {
        if (delivered.size() >= kCount)
            loop.quit();
    });
    loop.exec();
    stop = true;
    sender.join();
    QCOMPARE(delivered.size(), kCount);
    for (int i = 0; i < kCount; ++i)
        QCOMPARE(delivered.at(i), quint32(i));
    // A pass with datagrams is followed by a hold, however late the machine lets the timer
    // fire; a hold whose read finds nothing lets the next datagram be read as it comes, so
    // there are at most two such passes a hold.
    const qint64 spanMs = lastMs - firstMs;
    QVERIFY2(passOf.size() <= 2 * (spanMs / UDP_PacketSender::kHoldMs + 1),
             qPrintable(QStringLiteral("%1 passes in %2 ms").arg(passOf.size()).arg(spanMs)));
}

QTEST_GUILESS_MAIN(TestUdpConnector)
#include "tst_udpconnector.moc"
