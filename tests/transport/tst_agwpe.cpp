#include "transport/agwpe.h"
#include "transport/agwpe_connector.h"
#include "linkframes.h"
#include "common/qtmessages.h"
#include "rxcapture.h"
#include "tcppeer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <poll.h>
#include <sys/socket.h>

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {
const QByteArray kRawOn = QByteArray::fromHex("00000000 6B") + QByteArray(31, '\0');

// An AGWPE link whose engine accepts the first connection and resets it at once. The reset
// is made to arrive in the narrow window that a real engine hits by chance: after the link's
// socket counts as connected, before the link writes its first frame.
class AgwpeResetOnAccept : public AGWPE
{
public:
    explicit AgwpeResetOnAccept(QTcpServer *engine)
        : AGWPE("Q3ZXV", "Q3ZXV", 0, 1)
    {
        connect(socket, &QAbstractSocket::stateChanged, this,
                [this, engine](QAbstractSocket::SocketState state) {
                    if (state != QAbstractSocket::ConnectedState || resets > 0)
                        return;
                    resetting = true;
                    if (!engine->hasPendingConnections())
                        engine->waitForNewConnection(5000);
                    QTcpSocket *accepted = engine->nextPendingConnection();
                    resetting = false;
                    ++resets;
                    if (!accepted)
                        return;
                    const linger hard{1, 0};
                    setsockopt(int(accepted->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                               sizeof hard);
                    accepted->abort(); // the close sends a reset
                    delete accepted;
                    pollfd arrived{int(socket->socketDescriptor()), POLLIN, 0};
                    poll(&arrived, 1, 5000);
                });
    }
    int resets = 0;
    bool resetting = false;
};
} // namespace

class TestAgwpe : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void rawModeOnEveryConnection();
    void sendFrame();
    void receive_data();
    void receive();
    void oversizedLengthClosesLink();
    void dropInMidFrameThenReconnect();
    void resetRightAfterAcceptReconnects();

private:
    RxCapture m_rx;
};

void TestAgwpe::init()
{
    m_rx.calls.clear();
}

void TestAgwpe::rawModeOnEveryConnection()
{
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    AGWPE_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    QVERIFY(peer.waitForBytes(36));
    QCOMPARE(peer.received.toHex(' '), kRawOn.toHex(' '));
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    QCOMPARE(log.count(QtInfoMsg, "Connected to AGWPE server!\n"), 1);

    peer.dropClient();
    QVERIFY(waitForState(connector, AbstractConnector::HW_ERROR));
    connector.HW_init();
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(peer.waitForBytes(36));
    QCOMPARE(peer.received.toHex(' '), kRawOn.toHex(' '));
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    QCOMPARE(log.count(QtInfoMsg, "Connected to AGWPE server!\n"), 2);
}

void TestAgwpe::sendFrame()
{
    TcpPeer peer;
    // Configured call signs reach the AX.25 addresses; the API's call fields stay fixed.
    AGWPE_connector connector("127.0.0.1", peer.port(), "GRND1", "BOARD", 0, 1);
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));

    tag_dravin_message msg;
    msg.msgId = 0x0201;
    msg.source = 3;
    msg.destination = 4;
    QCOMPARE(connector.dravin_send_message(&msg), qint64(0));

    AX25Header ax25;
    AX25_interface::fill_ax25_header(ax25, "GRND1", "BOARD", 0, 1);
    const QByteArray expected =
        kRawOn + QByteArray::fromHex("00000000 4B000000") + QByteArray("Q3ZXV-0\0\0\0", 10)
        + QByteArray("Q3ZXV-1\0\0\0", 10) + QByteArray::fromHex("19000000 00000000")
        + QByteArray(reinterpret_cast<const char *>(&ax25), 17)
        + QByteArray::fromHex("0102030004000000");
    QVERIFY(peer.waitForBytes(expected.size()));
    QCOMPARE(peer.received.toHex(' '), expected.toHex(' '));
    QCOMPARE(peer.received.at(36 + 36), '\0');
}

void TestAgwpe::receive_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QByteArray d1 = kHeader + QByteArray::fromHex("0100020003000100AA");
    const QByteArray d2 = kHeader + QByteArray::fromHex("0200020003000000");
    const QByteArray k1 = agwpeFrame('K', d1);

    QTest::newRow("header split 20/16, then the data")
        << QList<QByteArray>{k1.left(20), k1.mid(20, 16), k1.mid(36)} << QList<QByteArray>{d1};
    QTest::newRow("K, X, K in one read")
        << QList<QByteArray>{k1 + agwpeFrame('X', "skip me") + agwpeFrame('K', d2)}
        << QList<QByteArray>{d1, d2};
    QTest::newRow("other kinds only")
        << QList<QByteArray>{agwpeFrame('y', {}) + agwpeFrame('U', "text")} << QList<QByteArray>{};
    QTest::newRow("K with length 0") << QList<QByteArray>{agwpeFrame('K', {})}
                                     << QList<QByteArray>{QByteArray()};
    QTest::newRow("data in two reads, next frame after")
        << QList<QByteArray>{k1.left(40), k1.mid(40) + agwpeFrame('K', d2)}
        << QList<QByteArray>{d1, d2};
}

void TestAgwpe::receive()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, expected);

    TcpPeer peer;
    AGWPE link("Q3ZXV", "Q3ZXV", 0, 1);
    QSignalSpy arrived(&link, &AX25_interface::PacketArrived);
    link.Connect("127.0.0.1", peer.port());
    QVERIFY(peer.waitForBytes(36));

    for (int i = 0; i < chunks.size(); ++i) {
        peer.send(chunks.at(i));
        if (i + 1 < chunks.size())
            QCOMPARE(arrived.size(), 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return arrived.size() >= expected.size(); }, 2000));
    QTest::qWait(30);
    QCOMPARE(frames(arrived), expected);
}

void TestAgwpe::oversizedLengthClosesLink()
{
    TcpPeer peer;
    AGWPE_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));

    QTest::ignoreMessage(QtWarningMsg,
                         "AGWPE link: the engine announced 1048577 data bytes, more than 1048576; "
                         "closing the connection");
    peer.send(agwpeFrame('K', QByteArray(64, 'x'), AGWPE::kMaxDataLength + 1));
    QVERIFY(waitForState(connector, AbstractConnector::HW_ERROR));
    QVERIFY(peer.waitForClientGone());
    QVERIFY(m_rx.calls.empty());

    // A fresh connection reads frames from their start again.
    connector.HW_init();
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(peer.waitForBytes(36));
    peer.send(agwpeFrame('K', kHeader + QByteArray::fromHex("0700080009000000")));
    QVERIFY(QTest::qWaitFor([&] { return m_rx.calls.size() >= 1; }, 2000));
    QCOMPARE(m_rx.calls.front().msg.msgId, uint16_t(7));
}

void TestAgwpe::dropInMidFrameThenReconnect()
{
    TcpPeer peer;
    AGWPE_connector connector("127.0.0.1", peer.port(), "Q3ZXV", "Q3ZXV", 0, 1);
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));

    const QByteArray frame = kHeader + QByteArray::fromHex("0500060007000200BBCC");
    peer.send(agwpeFrame('K', frame).left(36 + 10));
    peer.dropClient();
    QVERIFY(waitForState(connector, AbstractConnector::HW_ERROR));

    connector.HW_init();
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(peer.waitForBytes(36));
    peer.send(agwpeFrame('K', frame));
    QVERIFY(QTest::qWaitFor([&] { return m_rx.calls.size() >= 1; }, 2000));
    QTest::qWait(30);
    QCOMPARE(int(m_rx.calls.size()), 1);
    QCOMPARE(m_rx.calls.front().msg.msgId, uint16_t(5));
    QCOMPARE(m_rx.calls.front().data, QByteArray::fromHex("BBCC"));
    QCOMPARE(connector.receiveCount(), quint64(frame.size()));
}

void TestAgwpe::resetRightAfterAcceptReconnects()
{
    QtMessages log(QtMessages::PassOn);
    QTcpServer engine;
    QVERIFY(engine.listen(QHostAddress::LocalHost));
    QTcpSocket *client = nullptr;
    QByteArray received;
    auto *link = new AgwpeResetOnAccept(&engine);
    QObject::connect(&engine, &QTcpServer::newConnection, [&] {
        if (link->resetting || link->resets == 0 || client)
            return;
        client = engine.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, [&] { received += client->readAll(); });
    });
    AX25_connector connector(link, QStringLiteral("127.0.0.1"), engine.serverPort());
    QTimer reopen; // the tool bar's timer, faster
    QObject::connect(&reopen, &QTimer::timeout, &connector,
                     &AbstractConnector::handleReconnectTimeout);
    reopen.start(50);

    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 36; }, 5000));
    QCOMPARE(link->resets, 1);
    QCOMPARE(received.left(36).toHex(' '), kRawOn.toHex(' '));
    QVERIFY(waitForState(connector, AbstractConnector::HW_READY));
    QCOMPARE(log.countStartingWith(QStringLiteral("Socket error")), 1);

    const QByteArray frame = kHeader + QByteArray::fromHex("0500060007000200BBCC");
    client->write(agwpeFrame('K', frame));
    QVERIFY(QTest::qWaitFor([&] { return m_rx.calls.size() >= 1; }, 5000));
    QCOMPARE(m_rx.calls.front().msg.msgId, uint16_t(5));
}

QTEST_GUILESS_MAIN(TestAgwpe)
#include "tst_agwpe.moc"
