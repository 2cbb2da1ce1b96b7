// The TCP base of the AX.25 links: while a link stays down and is re-opened every second, the
// error log gets the first failure only; a connection that worked and then broke is logged again.
#include "transport/agwpe.h"
#include "transport/kiss.h"
#include "common/qtmessages.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

class TestAx25Interface : public QObject
{
    Q_OBJECT
private slots:
    void retriesAreLoggedOnce_data();
    void retriesAreLoggedOnce();
};

void TestAx25Interface::retriesAreLoggedOnce_data()
{
    QTest::addColumn<bool>("agwpe");
    QTest::newRow("KISS") << false;
    QTest::newRow("AGWPE") << true;
}

void TestAx25Interface::retriesAreLoggedOnce()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    } // closed again: connections to the port are refused

    QFETCH(bool, agwpe);
    QtMessages log(QtMessages::PassOn);
    std::unique_ptr<AX25_interface> made;
    if (agwpe)
        made.reset(new AGWPE("Q3ZXV", "Q3ZXV", 0, 1));
    else
        made.reset(new KISS("Q3ZXV", "Q3ZXV", 0, 1));
    AX25_interface &link = *made;
    QSignalSpy errors(&link, &AX25_interface::Error);
    QSignalSpy connected(&link, &AX25_interface::Connected);

    for (int attempt = 1; attempt <= 3; ++attempt) {
        link.Connect(QStringLiteral("127.0.0.1"), port);
        QVERIFY(QTest::qWaitFor([&] { return errors.size() >= attempt; }, 5000));
    }
    QCOMPARE(errors.size(), 3); // every failure still reaches the connector
    QCOMPARE(log.countStartingWith(QStringLiteral("Connecting to ")), 1);
    QCOMPARE(log.countStartingWith(QStringLiteral("Socket error")), 1);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    link.Connect(QStringLiteral("127.0.0.1"), port);
    QVERIFY(QTest::qWaitFor([&] { return connected.size() == 1; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);

    // The working connection breaks: that failure is news and is logged.
    peer->close();
    QVERIFY(QTest::qWaitFor([&] { return errors.size() == 4; }, 5000));
    QCOMPARE(log.countStartingWith(QStringLiteral("Socket error")), 2);
}

QTEST_GUILESS_MAIN(TestAx25Interface)
#include "tst_ax25interface.moc"
