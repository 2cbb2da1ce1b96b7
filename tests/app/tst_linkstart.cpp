// The link as start-up builds it, in-process on the sample resources: which connector the
// Interface setting gives, the exchange interface and the connection tool bar around it, and
// a command prepared in the Fields dock logged, sent over the UDP link and heard back. The
// program runs in a network namespace of its own when one can be made, where the datagram on
// the wire is captured too.
#include "transport/abstract_connector.h"
#include "model/passlinewriter.h"
#include "transport/abstract_connector_parms.h"
#include "transport/dcdtcpclient.h"
#include "transport/dravinexchangeinterface.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhistorydock.h"
#include "log/dravinlog.h"
#include "tables/dravintablemodel.h"
#include "app/mainwindow.h"
#include "common/privatenetwork.h"
#include "startupfixture.h"
#include "common/testsupport.h"
#include "model/treemodel.h"
#include "common/udpwirecapture.h"
#include "common/widgettestmain.h"

#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace {

// The command "Switch power channel" of the PCU (0x10), from the ground station (0x01).
constexpr quint32 kPcu = 0x10;
constexpr quint32 kSwitchChannel = 0x0102;

QStringList fileLines(const QString &path)
{
    return QString::fromUtf8(testsupport::readFile(path)).split('\n', Qt::SkipEmptyParts);
}

QList<QSharedPointer<DravinTableRecord>> records(DravinTableModel *model, int direction)
{
    QList<QSharedPointer<DravinTableRecord>> out;
    for (quint32 row = 0; row < model->getRecordCount(); ++row) {
        QSharedPointer<DravinTableRecord> r = model->recordPtrAtRow(row);
        if (r && r->direction == direction)
            out << r;
    }
    return out;
}

// Has the Fields dock prepare the PCU channel command and hand it on; returns the record the
// history handed on for sending, after everything connected before has seen it.
QSharedPointer<DravinTableRecord> prepareCommand(Startup &s)
{
    MainWindow *w = s.mainWindow();
    QSharedPointer<DravinTableRecord> handed;
    const QMetaObject::Connection c = QObject::connect(
        w->historyModel().data(), &DravinTableModel::signalSendFromHistory,
        [&handed](const QSharedPointer<DravinTableRecord> &rec) { handed = rec; });
    w->fieldsDock()->slotUpdateFromTreeItem(s.treeModel()->findDevMsg(kPcu, kSwitchChannel));
    w->fieldsDock()->slotPrepareCmd2Que();
    QObject::disconnect(c);
    return handed;
}

} // namespace

class TestLinkStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linkByInterface_data();
    void linkByInterface();
    void commandSentOverUdpComesBack();
};

void TestLinkStart::initTestCase()
{
    Q_INIT_RESOURCE(icons);
}

void TestLinkStart::linkByInterface_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("connectorClass");
    QTest::addColumn<bool>("sent");

    QTest::newRow("UDP") << "UDP" << "UDP_Connector" << true;
    QTest::newRow("udp") << "udp" << "UDP_Connector" << true;
    QTest::newRow("KISSTCP in a longer name") << "myKISSTCPlink" << "KISS_connector" << true;
    QTest::newRow("agwpe: AGWPE only in capitals") << "agwpe" << QString() << false;
    QTest::newRow("empty") << "" << QString() << false;
}

void TestLinkStart::linkByInterface()
{
    QFETCH(QString, interface);
    QFETCH(QString, connectorClass);
    QFETCH(bool, sent);

    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    // A KISS TNC stand-in that only accepts the connection.
    QTcpServer tnc;
    QVERIFY(tnc.listen(QHostAddress::LocalHost, 0));
    Args args({"DisableGUI", "1", "ErrorLogFile", "err.log", "HistoryLog", "logs/h", "Interface",
               interface, "KISSTCP_Port", QString::number(tnc.serverPort()), "serverAddress",
               "192.0.2.7", "serverPort", "70000"});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();

    // The link settings as read, whatever the link.
    QCOMPARE(s->linkParms()->interface, interface);
    QCOMPARE(s->linkParms()->callsignGround, QByteArray("Q3GRS"));

    AbstractConnector *connector = s->connector();
    QCOMPARE(connector ? QString(connector->metaObject()->className()) : QString(),
             connectorClass);
    QCOMPARE(w->connector(), connector);
    QCOMPARE(bool(s->exchangeInterface()), bool(connector));
    QCOMPARE(dravinIF, s->exchangeInterface());

    // The connection tool bar exists with or without a link, keeps the message server's
    // address (a port above 65535 counts as 0) and sits on the window before the log's.
    DcdTcpClient *bar = s->connectionToolBar();
    QVERIFY(bar);
    QCOMPARE(bar->connector(), connector);
    QCOMPARE(bar->serverAddress(), QStringLiteral("192.0.2.7"));
    QCOMPARE(bar->serverPort(), quint16(0));
    QVERIFY(bar->toolBar());
    QCOMPARE(bar->toolBar()->parentWidget(), w);
    QCOMPARE(w->toolBarArea(bar->toolBar()), w->toolBarArea(s->log()->logToolBar));
    QVERIFY(w->children().indexOf(bar->toolBar()) < w->children().indexOf(s->log()->logToolBar));
    QPushButton *button = bar->toolBar()->findChild<QPushButton *>();
    QVERIFY(button);

    const QString errLog = QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    if (connector) {
        // Open and shown connected; opening it once more at start-up reported no failure.
        QTRY_COMPARE(connector->state(), AbstractConnector::HW_READY);
        QTRY_COMPARE(bar->connState(), DravinTCPclient::ConnOk);
        QCOMPARE(button->text(), QStringLiteral("Disconnect"));
        QVERIFY2(!errLog.contains(QStringLiteral("Socket error")), qPrintable(errLog));
        QVERIFY2(!errLog.contains(QStringLiteral("connection failed")), qPrintable(errLog));

        // The link object's Connected() reaches the tool bar by itself.
        bar->setConnector(nullptr);
        bar->slotChangeStatus(DravinTCPclient::ConnNone);
        QVERIFY(QMetaObject::invokeMethod(connector->linkObject(), "Connected"));
        QCOMPARE(bar->connState(), DravinTCPclient::ConnOk);
        bar->setConnector(connector);
    } else {
        QCOMPARE(errLog.count(QStringLiteral("ERROR: Incorrect HW interface selected!")), 1);
        QCOMPARE(errLog.count(QStringLiteral("WARNING: Warning: Incorrect HW interface selected!")),
                 1);
        QCOMPARE(bar->connState(), DravinTCPclient::ConnNone);
        QCOMPARE(button->text(), QStringLiteral("Connect"));
        // Its button does nothing without a link.
        button->click();
        QCOMPARE(bar->connState(), DravinTCPclient::ConnNone);
    }

    // A command prepared in the Fields dock reaches the regular log in either case; only a
    // ready link sends it.
    const QSharedPointer<DravinTableRecord> cmd = prepareCommand(*s);
    QVERIFY(cmd);
    QCOMPARE(cmd->status == DravinTableRecord::SENTOK, sent);
    QCOMPARE(records(w->historyModel().data(), DravinTableRecord::DIR_OUT).size(), 1);
    PassLineWriter::endPass();
    QCOMPARE(fileLines(w->regularLogPath()).size(), 2); // head line and the record

    QCOMPARE(runAndQuit(*s), 0);
    s.reset();
    // The link went with the program: the receive callbacks drop what still arrives.
    QVERIFY(!dravinIF);
}

void TestLinkStart::commandSentOverUdpComesBack()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    const quint16 port = testsupport::freeUdpPort();
    testsupport::UdpWireCapture wire;
    const bool capturing = testsupport::inPrivateNetwork() && wire.start(port);

    Args args({"DisableGUI", "1", "HistoryLog", "logs/h", "EnableStructuredLog", "1",
               "UdpPortName", QString::number(port)});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();
    DravinTableModel *history = w->historyModel().data();
    QCOMPARE(s->linkParms()->host, QStringLiteral("127.0.0.1"));

    const QSharedPointer<DravinTableRecord> cmd = prepareCommand(*s);
    QVERIFY(cmd);
    QCOMPARE(cmd->status, DravinTableRecord::SENTOK);
    QCOMPARE(records(history, DravinTableRecord::DIR_OUT).size(), 1);
    QCOMPARE(w->historyDock()->outCount(), 1u);

    // The regular log has the record as the logs saw it, before the link sent it.
    PassLineWriter::endPass();
    const QStringList regular = fileLines(w->regularLogPath());
    QCOMPARE(regular.size(), 2);
    QVERIFY2(regular.at(1).contains(QStringLiteral(";O;1;10; 102;2;ERR;")),
             qPrintable(regular.at(1)));

    // The link sends to its own port: the command comes back as a received message.
    QTRY_COMPARE(w->historyDock()->inCount(), 1u);
    const auto in = records(history, DravinTableRecord::DIR_IN);
    QCOMPARE(in.size(), 1);
    QCOMPARE(in.front()->message.msgId, cmd->message.msgId);
    QCOMPARE(in.front()->message.source, cmd->message.source);
    QCOMPARE(in.front()->message.destination, cmd->message.destination);
    QCOMPARE(in.front()->dataBytes, cmd->dataBytes);
    QCOMPARE(in.front()->dataBytes.size(), 2);

    if (!capturing)
        QSKIP("no private network with tcpdump: the datagram on the wire was not checked");
    const QList<testsupport::CapturedDatagram> seen = wire.finish();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.front().destination, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(seen.front().port, port);
    dravin_message head = cmd->message;
    QCOMPARE(seen.front().payload.toHex(' '), dravin::toWire(head, cmd->dataBytes).toHex(' '));
}

int main(int argc, char *argv[])
{
    testsupport::enterPrivateNetwork(argv);
    QApplication app(argc, argv);
    testsupport::keepScreensReachable();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLinkStart tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_linkstart.moc"
