// The main window's numbered queue and schedule docks (numbering, Window-menu entries, wiring
// to the history, closing, also in the middle of a timed run) and the hot-key list.

#include "common/guitestsupport.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "tables/commandschedule.h"
#include "tables/dravinquedock.h"
#include "tables/dravintablemodel.h"
#include "windowfixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

using Record = QSharedPointer<DravinTableRecord>;

constexpr quint32 kPowerUnit = 0x10;       // the sample's power unit
constexpr quint32 kHousekeeping = 0x0101;  // one of its commands

i_EditableTable *dockNamed(MainWindow *window, const QString &name)
{
    for (i_EditableTable *dock : window->findChildren<i_EditableTable *>()) {
        if (dock->objectName() == name)
            return dock;
    }
    return nullptr;
}

// The docks' menus the Window menu lists, by title.
QStringList windowEntries(MainWindow *window, const QString &prefix)
{
    QStringList out;
    for (QAction *a : window->windowMenu()->actions()) {
        if (a->menu() && a->menu()->title().startsWith(prefix))
            out << a->menu()->title();
    }
    return out;
}

Record command(TreeModel *tree, double shift)
{
    Record rec(new DravinTableRecord(tree->findDevMsg(kPowerUnit, kHousekeeping)));
    rec->composeDravinMessage();
    rec->timeShift = shift;
    return rec;
}

} // namespace

class TestMainWindowQueues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void numberedDocks_data();
    void numberedDocks();
    void closeDuringARun();
    void scheduleFollowsTheConfiguration();
    void hotKeys();
    void docksKeepTheWindowOnTheScreen_data();
    void docksKeepTheWindowOnTheScreen();
};

void TestMainWindowQueues::initTestCase()
{
    qRegisterMetaType<Record>();
    QVERIFY(testsupport::copySampleResources());
}

void TestMainWindowQueues::numberedDocks_data()
{
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("kind");
    QTest::newRow("queue") << "slotOnAddNewDravinQueDock" << "slotOnCloseDravinQueDock" << "Queue";
    QTest::newRow("schedule") << "slotOnAddNewCommandSchedule" << "slotOnCloseCommandSchedule"
                              << "Command Schedule";
}

void TestMainWindowQueues::numberedDocks()
{
    QFETCH(QString, add);
    QFETCH(QString, close);
    QFETCH(QString, kind);
    WindowFixture f;
    MainWindow *w = f.window.get();
    const QString two = kind + ".2";
    const QString three = kind + ".3";

    QVERIFY(QMetaObject::invokeMethod(w, add.toLatin1()));
    QVERIFY(QMetaObject::invokeMethod(w, add.toLatin1()));
    QCOMPARE(windowEntries(w, kind), QStringList({two, three}));
    QPointer<i_EditableTable> second = dockNamed(w, two);
    QPointer<i_EditableTable> third = dockNamed(w, three);
    QVERIFY(second && third);
    QCOMPARE(w->dockWidgetArea(third), Qt::RightDockWidgetArea);
    QVERIFY(third->actionAdd->isVisible());
    QCOMPARE(third->actionAdd->text(), QStringLiteral("Close"));
    // Each dock presents a model of its own.
    QVERIFY(second->getModel() != third->getModel());
    QCOMPARE(third->getModel()->m_pParent, static_cast<QObject *>(third.data()));

    // A name no listed dock carries changes nothing.
    QVERIFY(QMetaObject::invokeMethod(w, close.toLatin1(), Q_ARG(QString, kind + ".7")));
    QCOMPARE(windowEntries(w, kind), QStringList({two, three}));

    // Closing by name removes exactly that dock's entry; the dock and its model go.
    QVERIFY(QMetaObject::invokeMethod(w, close.toLatin1(), Q_ARG(QString, three)));
    QCOMPARE(windowEntries(w, kind), QStringList({two}));
    QTRY_VERIFY(third.isNull());
    QVERIFY(!second->isHidden());

    // The number is free again; the new dock closes through its own Close entry.
    QVERIFY(QMetaObject::invokeMethod(w, add.toLatin1()));
    QPointer<i_EditableTable> again = dockNamed(w, three);
    QVERIFY(again);
    QCOMPARE(windowEntries(w, kind), QStringList({two, three}));
    again->actionAdd->trigger();
    QCOMPARE(windowEntries(w, kind), QStringList({two}));
    QTRY_VERIFY(again.isNull());

    // Closing the only dock left frees number 2 as well.
    second->actionAdd->trigger();
    QTRY_VERIFY(second.isNull());
    QVERIFY(QMetaObject::invokeMethod(w, add.toLatin1()));
    QVERIFY(dockNamed(w, two));
}

void TestMainWindowQueues::closeDuringARun()
{
    WindowFixture f;
    MainWindow *w = f.window.get();
    QVERIFY(QMetaObject::invokeMethod(w, "slotOnAddNewDravinQueDock"));
    QVERIFY(QMetaObject::invokeMethod(w, "slotOnAddNewDravinQueDock"));
    QPointer<DravinQueDockWidget> other = qobject_cast<DravinQueDockWidget *>(dockNamed(w, "Queue.2"));
    QPointer<DravinQueDockWidget> dock = qobject_cast<DravinQueDockWidget *>(dockNamed(w, "Queue.3"));
    QVERIFY(other && dock);
    dock->m_senderTickMs = 20;
    DravinTableModel *model = dock->getModel();
    model->setStartTimeShiftSec(0);
    model->insertPacket(command(f.treeModel.data(), 0.1));
    model->insertPacket(command(f.treeModel.data(), 2));
    model->insertPacket(command(f.treeModel.data(), 2));

    QSignalSpy sent(w->historyModel().data(), &DravinTableModel::signalSendFromHistory);
    // Once the first command is out, the operator closes the dock.
    int sentBeforeClose = -1;
    connect(w->historyModel().data(), &DravinTableModel::signalSendFromHistory, this, [&] {
        if (sent.size() == 1) {  // the spy heard it first
            QTimer::singleShot(0, dock, [&] {
                sentBeforeClose = sent.size();
                dock->actionAdd->trigger();
            });
        }
    });
    QVERIFY(QMetaObject::invokeMethod(dock, "slotBtnAutoSendPressed"));  // starts the run

    QTRY_VERIFY(dock.isNull());
    // Nothing more went out once the dock was closed, and the last row never did.
    QCOMPARE(sentBeforeClose, 1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(windowEntries(w, "Queue"), QStringList("Queue.2"));

    // The other dock still sends, and a new Queue.3 works and closes.
    QVERIFY(QMetaObject::invokeMethod(w, "slotOnAddNewDravinQueDock"));
    QPointer<DravinQueDockWidget> again = qobject_cast<DravinQueDockWidget *>(dockNamed(w, "Queue.3"));
    QVERIFY(again);
    again->getModel()->insertPacket(command(f.treeModel.data(), 0));
    again->slotBtnSendPressed();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(w->historyModel()->getRecordCount(), 2u);
    again->actionAdd->trigger();
    QTRY_VERIFY(again.isNull());
    QVERIFY(other);
}

void TestMainWindowQueues::scheduleFollowsTheConfiguration()
{
    WindowFixture f({"BoardAddress", "0x22"});
    MainWindow *w = f.window.get();
    QVERIFY(QMetaObject::invokeMethod(w, "slotOnAddNewCommandSchedule"));
    auto *dock = qobject_cast<CommandSchedule *>(dockNamed(w, "Command Schedule.2"));
    QVERIFY(dock);
    QCOMPARE(dock->boardAddress(), 0x22u);
    emit f.config->parmChanged("BoardAddress", "0x30");
    QCOMPARE(dock->boardAddress(), 0x30u);

    // A sent schedule enters the history as one message.
    dock->getModel()->insertPacket(command(f.treeModel.data(), 1));
    QSignalSpy sent(w->historyModel().data(), &DravinTableModel::signalSendFromHistory);
    dock->slotBtnSendSchedulePressed();
    QCOMPARE(sent.size(), 1);
    const Record rec = sent.at(0).at(0).value<Record>();
    QCOMPARE(rec->message.msgId, quint16(0xF030));
    QCOMPARE(rec->message.destination, quint16(0x30));
    QCOMPARE(w->historyModel()->getRecordCount(), 1u);
}

void TestMainWindowQueues::hotKeys()
{
    WindowFixture f;
    MainWindow *w = f.window.get();
    QVERIFY(QMetaObject::invokeMethod(w, "slotShowHotKeysDialog"));
    QDialog *dialog = nullptr;
    for (QDialog *d : w->findChildren<QDialog *>()) {
        if (d->windowTitle() == QStringLiteral("Hot keys"))
            dialog = d;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    const QString text = dialog->findChild<QLabel *>()->text();
    QVERIFY(text.startsWith("Application hot keys:\n\n   Tree tool:\n"
                            "       \"Right arrow\" - place command to queue\n"));
    QVERIFY(text.contains("   History tool:\n"
                          "       \"Space\" - Enable/Disable history filling\"\n"));
    QVERIFY(text.endsWith("copy line to clipboard\n\n   Repeat command tool:\n"
                          "       \"`\" - send the last command\n"));
    QCOMPARE(text.count("tool:\n"), 6);
    QCOMPARE(text.count("\n\n   "), 6);
}

void TestMainWindowQueues::docksKeepTheWindowOnTheScreen_data()
{
    QTest::addColumn<QStringList>("adds");
    QTest::newRow("queue") << QStringList{"slotOnAddNewDravinQueDock"};
    QTest::newRow("queue and schedule")
        << QStringList{"slotOnAddNewDravinQueDock", "slotOnAddNewCommandSchedule"};
    QTest::newRow("two of each")
        << QStringList{"slotOnAddNewDravinQueDock", "slotOnAddNewCommandSchedule",
                       "slotOnAddNewDravinQueDock", "slotOnAddNewCommandSchedule"};
}

// Queue and schedule docks opened into the right column beside History and Output never make
// the window's minimum larger than the screen: a window that fills the screen keeps its size,
// its status bar in sight, and each new dock shows its first buttons and scrolls below that.
void TestMainWindowQueues::docksKeepTheWindowOnTheScreen()
{
    QFETCH(QStringList, adds);
    WindowFixture f;
    MainWindow *w = f.window.get();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    w->setGeometry(available);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    for (const QString &add : adds)
        QVERIFY(QMetaObject::invokeMethod(w, add.toLatin1()));
    QCoreApplication::processEvents();
    QVERIFY2(w->minimumSize().height() <= available.height(),
             qPrintable(QStringLiteral("minimum height %1 on a screen of %2")
                            .arg(w->minimumSize().height())
                            .arg(available.height())));
    QVERIFY(w->minimumSize().width() <= available.width());
    QTRY_COMPARE(w->size(), available.size());
    QTRY_VERIFY(w->statusBar()->isVisible());
    QVERIFY(w->rect().contains(QRect(w->statusBar()->mapTo(w, QPoint(0, 0)),
                                     w->statusBar()->size())));
    // Every dock is open; the last one opened is in sight with the first button of its panel.
    const QList<i_EditableTable *> docks = w->findChildren<i_EditableTable *>();
    QCOMPARE(docks.size(), adds.size());
    for (i_EditableTable *dock : docks)
        QVERIFY(!dock->isHidden());
    i_EditableTable *last = docks.last();
    QTRY_VERIFY(last->isVisible());
    QPushButton *first = testsupport::findButton(
        last, qobject_cast<DravinQueDockWidget *>(last) ? "Send" : "Send Schedule");
    QVERIFY(first);
    QTRY_VERIFY(first->isVisible());
    const QRect button(first->mapTo(last, QPoint(0, 0)), first->size());
    QVERIFY2(last->rect().contains(button), qPrintable(last->objectName()));
}

DRAVIN_WIDGET_TEST_MAIN(TestMainWindowQueues)
#include "tst_mainwindow_queues.moc"
