// The program started in-process on the sample resources, as a whole: the standard docks and
// table models start-up leaves, where a command prepared in the Fields dock goes (history or
// queue) as the queue mode changes, received messages, selections shown in the Fields and Hex
// View docks, and the parameters applied at once.
#include "tables/cmdtreedock.h"
#include "model/passlinewriter.h"
#include "model/dravinconfigdata.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "log/dravinlog.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"
#include "tables/editabletablemodel.h"
#include "app/mainwindow.h"
#include "app/frame/outputdock.h"
#include "tables/readonlytablemodel.h"
#include "startupfixture.h"
#include "common/testsupport.h"
#include "app/frame/toolbar.h"
#include "model/treemodel.h"
#include "common/widgettestmain.h"
#include "common/qtmessages.h"
#include "transport/dcdtcpclient.h"
#include "transport/dravin_ba.h"

#include <QAction>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QDirIterator>
#include <QMenu>
#include <QTextEdit>
#include <QtTest>

namespace {

// The command "Switch power channel" of the PCU (0x10) and its telemetry "Housekeeping".
constexpr quint32 kPcu = 0x10;
constexpr quint32 kSwitchChannel = 0x0102;
constexpr quint32 kHousekeeping = 0x0181;

// A start on the sample satellite with the given overrides.
struct SampleStart : SampleProgram {
    explicit SampleStart(const QStringList &pairs = QStringList()) : SampleProgram(pairs) {}
    // Has the Fields dock prepare the PCU channel command and hand it on.
    void prepareCommand()
    {
        w->fieldsDock()->slotUpdateFromTreeItem(s->treeModel()->findDevMsg(kPcu, kSwitchChannel));
        w->fieldsDock()->slotPrepareCmd2Que();
    }
    // The lines of every structured log file.
    QStringList structuredLines() const
    {
        QStringList out;
        QDirIterator it(QStringLiteral("logs/h"), {QStringLiteral("*.ssv")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QString::fromUtf8(testsupport::readFile(it.next()))
                       .split('\n', Qt::SkipEmptyParts);
        return out;
    }
};

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        out << a->text();
    return out;
}

} // namespace

class TestRouting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void standardDocks();
    void historyDepth_data();
    void historyDepth();
    void startSettings_data();
    void startSettings();
    void preparedCommandsFollowTheQueueMode();
    void receivedMessagesReachCountersAndStructuredLog();
    void selectionsShowInFieldsAndHexView();
    void controlGSendsToTheMessageServer();
    void hexDisplayFormatChangesAtOnce_data();
    void hexDisplayFormatChangesAtOnce();
};

void TestRouting::initTestCase()
{
    Q_INIT_RESOURCE(icons);
}

void TestRouting::standardDocks()
{
    SampleStart st;
    MainWindow *w = st.w;
    const QList<TADockWidget *> docks{w->treeDock(), w->hexDock(), w->historyDock(),
                                      w->fieldsDock(), w->outputDock()};
    const QStringList names{"Tree", "Hex View", "History", "Fields", "Output"};
    // Fields spans the window's width below the columns: a field row and its description need it.
    const Qt::DockWidgetArea areas[] = {Qt::LeftDockWidgetArea, Qt::LeftDockWidgetArea,
                                        Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea,
                                        Qt::RightDockWidgetArea};
    QList<QAction *> shows;
    for (int i = 0; i < docks.size(); ++i) {
        QVERIFY(docks[i]);
        QCOMPARE(docks[i]->objectName(), names[i]);
        QCOMPARE(w->dockWidgetArea(docks[i]), areas[i]);
        QCOMPARE(w->findChild<TADockWidget *>(names[i]), docks[i]);
        shows << docks[i]->actionShow;
    }
    // The Views tool bar shows the docks in that order, then the sample rack; the Window menu
    // has their menus.
    QCOMPARE(w->viewsToolBar()->actions().mid(0, 5), shows);
    QCOMPARE(actionTexts(w->viewsToolBar()->actions().mid(5)), QStringList{"Power"});
    QStringList windowMenu = actionTexts(w->windowMenu()->actions());
    QCOMPARE(windowMenu.mid(1, 5), actionTexts({docks[0]->contextMenu->menuAction(),
                                                docks[1]->contextMenu->menuAction(),
                                                docks[2]->contextMenu->menuAction(),
                                                docks[3]->contextMenu->menuAction(),
                                                docks[4]->contextMenu->menuAction()}));

    // The History dock shows the history model; the message window is in the Output dock;
    // the log tool bar is on the window.
    QCOMPARE(w->historyDock()->getModel(), w->historyModel().data());
    QVERIFY(w->outputDock()->widget()->inherits("ScrollMessageDlg"));
    QCOMPARE(st.s->log()->logToolBar->parentWidget(), w);
    QCOMPARE(w->regularLogPath(), st.s->log()->regularLogPath);
    QVERIFY(w->regularLogPath().startsWith(QDir::current().absoluteFilePath("logs/h"))
            || w->regularLogPath().startsWith(QStringLiteral("logs/h")));
}

void TestRouting::historyDepth_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    QTest::addColumn<uint>("depth");
    QTest::newRow("absent") << false << QString() << 0u;
    QTest::newRow("abc") << true << "abc" << 0u;
    QTest::newRow("100") << true << "100" << 100u;
}

void TestRouting::historyDepth()
{
    QFETCH(bool, present);
    QFETCH(QString, value);
    QFETCH(uint, depth);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    QList<QPair<QString, QString>> params{{"DisableGUI", "1"}};
    if (present)
        params.append(qMakePair(QStringLiteral("HistoryDepth"), value));
    QVERIFY(testsupport::writeFile(QStringLiteral("resources/config.xml"), configXml(params)));
    Args args({});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();

    QVERIFY(qobject_cast<ReadOnlyTableModel *>(w->historyModel().data()));
    QVERIFY(qobject_cast<EditableTableModel *>(w->queueModel().data()));
    QVERIFY(qobject_cast<EditableTableModel *>(w->scheduleModel().data()));
    QVERIFY(qobject_cast<ReadOnlyTableModel *>(w->fourthModel().data()));
    QCOMPARE(w->historyModel()->maxDepth(), depth);
    QCOMPARE(w->fourthModel()->maxDepth(), depth);
    QCOMPARE(w->queueModel()->maxDepth(), 0u);
    QCOMPARE(w->scheduleModel()->maxDepth(), 0u);
    runAndQuit(*s);
}

void TestRouting::startSettings_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<bool>("delayed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("localTime");
    QTest::addColumn<bool>("queue");
    QTest::newRow("sample") << QStringList() << true << 200 << false << false;
    QTest::newRow("repaint 0") << QStringList{"TableRepaintTimer", "0"} << false << -1 << false
                               << false;
    QTest::newRow("repaint abc") << QStringList{"TableRepaintTimer", "abc"} << false << -1
                                 << false << false;
    QTest::newRow("local time, queue")
        << QStringList{"UseLocalTime", "1", "EnableQueue", "1"} << true << 200 << true << true;
    QTest::newRow("queue abc") << QStringList{"EnableQueue", "abc"} << true << 200 << false
                               << false;
}

void TestRouting::startSettings()
{
    QFETCH(QStringList, pairs);
    QFETCH(bool, delayed);
    QFETCH(int, interval);
    QFETCH(bool, localTime);
    QFETCH(bool, queue);
    SampleStart st(pairs);
    DravinHistoryDockWidget *history = st.w->historyDock();
    QCOMPARE(history->m_delayedRepaint, delayed);
    if (interval >= 0)
        QCOMPARE(history->m_repaintMs, interval);
    QCOMPARE(history->m_useLocalTime, localTime);
    QCOMPARE(st.w->fieldsDock()->isQueueEnabled(), queue);
}

void TestRouting::preparedCommandsFollowTheQueueMode()
{
    SampleStart st;
    MainWindow *w = st.w;
    DravinTableModel *history = w->historyModel().data();
    DravinTableModel *queue = w->queueModel().data();

    // Start-up set queue mode off; setting it again keeps a single route.
    w->enableQueue(false);
    w->enableQueue(false);
    st.prepareCommand();
    QCOMPARE(history->rowCount(), 1);
    QCOMPARE(w->historyDock()->outCount(), 1u);
    QCOMPARE(queue->rowCount(), 0);
    // The sent record reached the regular log.
    PassLineWriter::endPass();
    const QStringList regular = QString::fromUtf8(testsupport::readFile(w->regularLogPath()))
                                    .split('\n', Qt::SkipEmptyParts);
    QCOMPARE(regular.size(), 2); // head line and the record

    // The Parameters dialog switches the queue on: commands wait in the queue model.
    emit st.s->config()->parmChanged(QStringLiteral("EnableQueue"), QStringLiteral("1"));
    st.prepareCommand();
    QCOMPARE(history->rowCount(), 1);
    QCOMPARE(w->historyDock()->outCount(), 1u);
    QCOMPARE(queue->rowCount(), 1);
    // A telemetry packet becomes an expected acknowledgement in the queue.
    w->fieldsDock()->slotUpdateFromTreeItem(st.s->treeModel()->findDevMsg(kPcu, kHousekeeping));
    w->fieldsDock()->slotPrepareCmd2Que();
    QCOMPARE(queue->rowCount(), 2);
    QCOMPARE(history->rowCount(), 1);

    // A name differing in letter case only is not applied.
    emit st.s->config()->parmChanged(QStringLiteral("enablequeue"), QStringLiteral("0"));
    st.prepareCommand();
    QCOMPARE(queue->rowCount(), 3);

    // Back off ("00" is off too): sent and counted once each again.
    emit st.s->config()->parmChanged(QStringLiteral("EnableQueue"), QStringLiteral("00"));
    st.prepareCommand();
    QCOMPARE(history->rowCount(), 2);
    QCOMPARE(w->historyDock()->outCount(), 2u);
    QCOMPARE(queue->rowCount(), 3);
    emit st.s->config()->parmChanged(QStringLiteral("EnableQueue"), QStringLiteral("0"));
    st.prepareCommand();
    QCOMPARE(history->rowCount(), 3);
    QCOMPARE(w->historyDock()->outCount(), 3u);
}

void TestRouting::receivedMessagesReachCountersAndStructuredLog()
{
    SampleStart st({"EnableStructuredLog", "1"});
    MainWindow *w = st.w;
    dravin_message msg;
    msg.msgId = kHousekeeping;
    msg.source = kPcu;
    msg.destination = 0x01;
    msg.length = 14;
    w->historyModel()->slotNewFromDravin(msg, QByteArray(14, '\0'));
    QCOMPARE(w->historyDock()->inCount(), 1u);
    QCOMPARE(w->historyDock()->outCount(), 0u);
    QTRY_COMPARE(w->historyModel()->rowCount(), 1);
    // The structured log has its head and the record; the regular log only outgoing records.
    PassLineWriter::endPass();
    const QStringList structured = st.structuredLines();
    QCOMPARE(structured.size(), 3);
    QVERIFY(!QFile::exists(w->regularLogPath())
            || testsupport::readFile(w->regularLogPath()).count('\n') <= 1);
}

void TestRouting::selectionsShowInFieldsAndHexView()
{
    SampleStart st;
    MainWindow *w = st.w;
    st.prepareCommand();
    st.prepareCommand();
    DravinTableView *view = w->historyDock()->m_pTableView;
    QTextEdit *hex = w->hexDock()->m_pHexText;
    hex->clear();

    // A row picked in the history shows in the Hex View and keeps its selection.
    view->setCurrentIndex(w->historyModel()->index(1, 0));
    QVERIFY(!hex->toPlainText().isEmpty());
    QCOMPARE(view->currentIndex().row(), 1);

    // A packet picked in the tree clears the history's current row.
    emit st.s->treeModel()->signalNewCmdPacketTreeItemEdit(
        st.s->treeModel()->findDevMsg(kPcu, kHousekeeping));
    QVERIFY(!view->currentIndex().isValid());

    // A record shown from another table (as from a numbered queue dock) clears the history's
    // current row.
    view->setCurrentIndex(w->historyModel()->index(0, 0));
    QCOMPARE(view->currentIndex().row(), 0);
    hex->clear();
    DravinTableModel *queue = w->queueModel().data();
    queue->slotUpdateFromCmdEditor(w->historyModel()->recordPtrAtRow(0));
    connect(queue, &DravinTableModel::signalNewCmdPacketEdit, w,
            &MainWindow::slotUpdateFieldsFromTable);
    queue->slotNewCmdPacketEditFromSel(queue->index(0, 0), QModelIndex());
    QVERIFY(!hex->toPlainText().isEmpty());
    QVERIFY(!view->currentIndex().isValid());
}

void TestRouting::controlGSendsToTheMessageServer()
{
    qRegisterMetaType<QSharedPointer<DravinTableRecord>>();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    SampleStart st({"serverAddress", "127.0.0.1", "serverPort",
                    QString::number(server.serverPort())});
    DravinFieldsTADockWidget *fields = st.w->fieldsDock();
    TreeItem *command = st.s->treeModel()->findDevMsg(kPcu, kSwitchChannel);
    QVERIFY(command);
    fields->slotUpdateFromTreeItem(command);
    QSignalSpy sent(fields, &DravinFieldsTADockWidget::signalCmd2ServerSend);

    // No message server connected: the operator is told, and the command goes nowhere.
    {
        QtMessages messages;
        QTest::keyClick(fields, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(messages.texts(QtWarningMsg),
                 QStringList{QStringLiteral("No message server is connected; the command \"%1\" "
                                            "is not sent")
                                 .arg(command->packet->PacName)});
    }
    QCOMPARE(st.w->historyModel()->rowCount(), 0);

    // Connected: the server receives the command's frame.
    DcdTcpClient *bar = st.s->connectionToolBar();
    bar->start();
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    QTRY_COMPARE(bar->client()->socket()->state(), QAbstractSocket::ConnectedState);
    QByteArray received;
    connect(peer.get(), &QTcpSocket::readyRead, peer.get(),
            [&received, &peer] { received += peer->readAll(); });

    QTest::keyClick(fields, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(sent.count(), 2);
    const auto rec = sent.at(1).at(0).value<QSharedPointer<DravinTableRecord>>();
    QVERIFY(rec && rec->message.length > 0);
    const QByteArray frame = DravinToByteArrayClient(&rec->message, rec->recId);
    QVERIFY(!frame.isEmpty());
    QTRY_VERIFY2(received.contains(frame), received.toHex().constData());
    QCOMPARE(st.w->historyModel()->rowCount(), 0);
}

void TestRouting::hexDisplayFormatChangesAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("format");
    QTest::newRow("1") << "HexDisplayFormat" << "1" << 1;
    QTest::newRow("abc") << "HexDisplayFormat" << "abc" << 0;
    QTest::newRow("other case") << "hexdisplayformat" << "1" << 5;
}

void TestRouting::hexDisplayFormatChangesAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, format);
    SampleStart st;
    MainWindow *w = st.w;
    w->hexDock()->m_hexDisplayFormat = 5;
    emit st.s->config()->parmChanged(name, value);
    QCOMPARE(w->hexDock()->m_hexDisplayFormat, format);

    st.prepareCommand();
    w->historyDock()->m_pTableView->setCurrentIndex(w->historyModel()->index(0, 0));
    const QString text = w->hexDock()->m_pHexText->toPlainText();
    QCOMPARE(text.startsWith(QStringLiteral("00|01|02|")), format != 0);
}

DRAVIN_WIDGET_TEST_MAIN(TestRouting)
#include "tst_routing.moc"
