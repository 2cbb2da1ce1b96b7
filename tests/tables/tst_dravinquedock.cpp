// The queue dock: sending at once, sending a copy, and timed runs with pause and stop,
// through the real history model to a simulated on-board unit.

#include "common/dockfixtures.h"
#include "common/guitestsupport.h"
#include "common/qtmessages.h"
#include "common/simulatedunit.h"

#include "tables/dravinquedock.h"
#include "tables/dravinqueue.h"
#include "tables/dravintableview.h"
#include "tables/editabletablemodel.h"
#include "tables/panelscrollarea.h"
#include "tables/readonlytablemodel.h"
#include "common/modaldialogs.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace dockfixtures;
using testsupport::closeMessageBoxes;

namespace {

constexpr quint16 kEps = 0x1A;
// The only command these tests queue. init() makes the simulated unit answer it with kTelemetry,
// and tests that need a run to hang on its first row call noAnswer() for it.
constexpr quint16 kSetMode = 0x2B;
// In the queue a row with this id stands for the answer a run expects after a command. It is never
// sent as a command itself: Send refuses it as DATAIN.
constexpr quint16 kTelemetry = 0x10;

// Inherits the constructors and re-declares inherited widgets as public, so the tests can press,
// scroll and inspect them directly.
class QueueDock : public DravinQueDockWidget
{
public:
    using DravinQueDockWidget::DravinQueDockWidget;
    using DravinQueDockWidget::m_pButtonsLayout;
    using DravinQueDockWidget::m_pOpenMenu;
    using DravinQueDockWidget::m_pSideScroll;
    using DravinQueDockWidget::m_pSpinShift;
    using DravinQueDockWidget::m_pTableView;

    // Finds a button by the text it shows now and gives null when there is none. The AutoSend
    // button changes its text to Pause during a run, so a lookup by text also tells which state
    // the dock is in.
    QPushButton *button(const QString &text) const { return testsupport::findButton(this, text); }
};

} // namespace

class TestQueueDock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panel();
    void queueFolder();
    void sendTexts();
    void enterSendsRowByRow();
    void sendCopyLeavesTheRow();
    void autoSendOnEmptyTable();
    void completedRun();
    void pauseKeepsTheRest();
    void stopEmptiesTheTable();
    void rowsLockedDuringARun();
    void deletionEndsTheRun();
    void closeStopsTheRun();
    void lowDockScrollsItsPanel();
    void wheelPastTheShiftScrollsThePanel();
    void selectedRowsAfterARunCanBeSent();

private:
    // Appends a record and hands back the one the model holds, so a test can still change that row
    // after inserting it, as pauseKeepsTheRest does with the absolute time.
    Record addRow(quint16 msgId, double shift = 0.1, const QString &notes = QString());
    QueueDock *makeDock();
    QStringList notes() const;

    // Loaded once for the whole test case. Both models are given a raw pointer to its tree, so it
    // is declared first and therefore destroyed last.
    recordfixtures::Spacecraft m_craft;
    std::unique_ptr<ReadOnlyTableModel> m_history;
    QSharedPointer<DravinTableModel> m_queue;
    std::unique_ptr<testsupport::SimulatedUnit> m_unit;
    // A guarded pointer, because deletionEndsTheRun destroys the dock itself. It then reads null
    // and the delete in cleanup() does nothing.
    QPointer<QueueDock> m_dock;
};

void TestQueueDock::initTestCase()
{
    // Record travels as a signal argument, and QSignalSpy needs the type registered to store it
    // and give it back through value<Record>().
    qRegisterMetaType<Record>();
    QVERIFY(m_craft.load());
}

void TestQueueDock::init()
{
    // Qt Test calls init() before each test function, so every test starts with an empty history,
    // an empty queue and a new unit. The history comes first because the unit is built on a raw
    // pointer to it.
    m_history.reset(new ReadOnlyTableModel(m_craft.tree.get()));
    m_queue.reset(new EditableTableModel(m_craft.tree.get()));
    m_unit.reset(new testsupport::SimulatedUnit(m_history.get()));
    m_unit->answerCommand(kSetMode, kTelemetry, QByteArray::fromHex("01020304"));
    m_dock = makeDock();
}

void TestQueueDock::cleanup()
{
    // Torn down in the reverse order of init(): the dock before the models it is connected to, and
    // the unit before the history it points at.
    delete m_dock;
    m_unit.reset();
    m_queue.reset();
    m_history.reset();
}

// Closes the loop a timed run depends on: a record sent by the dock goes into the history model,
// where the simulated unit picks it up, and messages coming in through the history go back to the
// dock to be matched against the expected answer.
QueueDock *TestQueueDock::makeDock()
{
    auto *dock = new QueueDock(QStringLiteral("Queue.2"), m_queue);
    dock->m_senderTickMs = 200;
    connect(dock, &DravinQueDockWidget::signalSendFromQue, m_history.get(),
            &DravinTableModel::slotInsertFromQue);
    connect(m_history.get(), &DravinTableModel::signalIncomingMsg, dock,
            &DravinQueDockWidget::slotAnalyzeForProperACK);
    return dock;
}

Record TestQueueDock::addRow(quint16 msgId, double shift, const QString &notes)
{
    Record rec = packetRecord(m_craft.tree.get(), kEps, msgId);
    rec->timeShift = shift;
    rec->notes = notes;
    m_queue->insertPacket(rec);
    // Relies on insertPacket() adding at the end, so the new record is in the last row.
    return m_queue->recordPtrAtRow(m_queue->getRecordCount() - 1);
}

QStringList TestQueueDock::notes() const
{
    QStringList out;
    for (quint32 row = 0; row < m_queue->getRecordCount(); ++row)
        out << m_queue->itemAtRow(row)->notes;
    return out;
}

void TestQueueDock::panel()
{
    QStringList order;
    for (int i = 0; i < 4; ++i)
        order << qobject_cast<QPushButton *>(m_dock->m_pButtonsLayout->itemAt(i)->widget())->text();
    QCOMPARE(order, QStringList({"Send", "AutoSend", "Stop", "Delete (Del)"}));
    // Stop is enabled only while a run is on; completedRun checks that it is disabled again
    // afterwards.
    QVERIFY(!m_dock->button("Stop")->isEnabled());
    QVERIFY(!m_dock->button("Validate"));
    // Building the dock must also make it the parent recorded in the shared queue model.
    QCOMPARE(m_queue->m_pParent, m_dock.data());
    QVERIFY(m_dock->m_pTableView->isColumnHidden(9));
    QVERIFY(!m_dock->m_pTableView->isColumnHidden(12));
    QVERIFY(m_dock->actionAdd->isVisible());
}

void TestQueueDock::queueFolder()
{
    // Written relative to the current directory, the same base the absolute path below is resolved
    // against.
    QVERIFY(testsupport::writeFile("resources/queues/x.que", "SRC=0X5, DST=0X1A, MSGID=0X2B, "
                                                              "DLEN=0X3, data:031234, time:1\n"));
    // The dock reacts to pressed, so emitting the signal fills the menu without a real mouse
    // press.
    emit m_dock->button("Open")->pressed();
    const QList<QAction *> entries = m_dock->m_pOpenMenu->actions();
    QCOMPARE(entries.size(), 2);
    // The entry shows the bare file name and carries the absolute path as its data.
    QCOMPARE(entries.at(1)->text(), QStringLiteral("x.que"));
    QCOMPARE(entries.at(1)->data().toString(),
             QDir::current().absoluteFilePath("resources/queues/x.que"));
}

void TestQueueDock::sendTexts()
{
    QtMessages messages;
    // Two refusals in turn: first with no rows at all, then with a row that is an answer and not a
    // command. Both must only warn.
    emit m_dock->button("Send")->pressed();
    addRow(kTelemetry);
    emit m_dock->button("Send")->pressed();
    QCOMPARE(messages.texts(QtWarningMsg),
             QStringList({"Queue is empty - nothing to send.",
                          "You try to send DATAIN, not COMMAND. Nothing has done."}));
    // A refused row stays in the queue and nothing reaches the unit.
    QCOMPARE(m_queue->getRecordCount(), 1u);
    QCOMPARE(m_unit->sentIds.size(), 0);
}

void TestQueueDock::enterSendsRowByRow()
{
    addRow(kSetMode, 0.1, "a");
    addRow(kSetMode, 0.1, "b");
    addRow(kSetMode, 0.1, "c");
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Return);
    QCOMPARE(notes(), QStringList({"b", "c"}));
    // Once "a" has gone, the row that moved up must be selected, or the next key press would have
    // no row to send. Both the main Return key and the keypad Enter must work.
    QVERIFY(m_dock->m_pTableView->selectionModel()->isRowSelected(0, QModelIndex()));
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Enter);
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Return);
    QCOMPARE(m_queue->getRecordCount(), 0u);
    QCOMPARE(m_unit->sentNotes, QStringList({"a", "b", "c"}));
    QCOMPARE(m_history->getRecordCount(), 3u);
}

void TestQueueDock::sendCopyLeavesTheRow()
{
    // A telemetry row, which plain Send refuses, can still be sent as a copy.
    addRow(kTelemetry, 0, "ack");
    QSignalSpy sent(m_dock.data(), &DravinQueDockWidget::signalSendFromQue);
    m_dock->m_pTableView->selectRow(0);
    m_dock->slotBtnSendCopyPressed();
    QCOMPARE(sent.count(), 1);
    const Record copy = sent.at(0).at(0).value<Record>();
    // Record compares by identity here: the signal must carry a separate object with the same
    // content, while the original stays in its row.
    QVERIFY(copy != m_queue->recordPtrAtRow(0));
    QCOMPARE(copy->notes, QStringLiteral("ack"));
    QCOMPARE(m_queue->getRecordCount(), 1u);
}

void TestQueueDock::autoSendOnEmptyTable()
{
    bool result = true;
    // The message box is modal and would block the slot, so the call runs inside a helper that
    // closes boxes and reports what they said.
    const testsupport::SeenBox box =
        closeMessageBoxes([&] { result = m_dock->slotBtnAutoSendPressed(); });
    QVERIFY(!result);
    QCOMPARE(box.text, QStringLiteral("List is empty"));
    // A refused start must not leave a sender object behind.
    QVERIFY(!m_dock->queue());
}

void TestQueueDock::completedRun()
{
    addRow(kSetMode, 0.1, "a");
    addRow(kTelemetry);
    addRow(kSetMode, 0.2, "b");
    // The unit loses the first command, so the run has to repeat it. The sends are then "a"
    // (lost), "a" again and "b", which gives the a, a, b expected below.
    m_unit->dropFirst = 1;
    QSignalSpy completed(m_dock.data(), &DravinQueDockWidget::signalQueueCompleted);
    QVERIFY(m_dock->slotBtnAutoSendPressed());
    // The slot returns as soon as the run has started. The rest happens in the event loop, which
    // the waiting macro below keeps turning.
    QVERIFY(m_dock->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);
    QCOMPARE(completed.at(0).at(0).toBool(), true);
    QVERIFY(!m_dock->isRunning());
    // Answer rows are used up along with the commands, so all three rows are gone.
    QCOMPARE(m_queue->getRecordCount(), 0u);
    QCOMPARE(m_unit->sentNotes, QStringList({"a", "a", "b"}));
    QCOMPARE(m_dock->button("AutoSend")->toolTip(),
             QStringLiteral("Send all commands to server according to Time to Send."));
    QVERIFY(!m_dock->button("Stop")->isEnabled());
}

void TestQueueDock::pauseKeepsTheRest()
{
    // A calendar time that passes during the run: Pause must not validate.
    m_queue->setStartTimeShiftSec(0);
    m_dock->m_senderTickMs = 3000;
    addRow(kSetMode, 0.1, "a");
    addRow(kTelemetry);
    const Record later = addRow(kSetMode, 0, "later");
    later->isAbsTime = true;
    // Half a second ahead is still in the future when the run starts but already past when Pause
    // is pressed at 1500 ms. A validation at that moment would meet an expired time, and the box
    // count below would show its message.
    later->absTime = QDateTime::currentMSecsSinceEpoch() / 1000.0 + 0.5;
    // Without an answer the run cannot get past row "a", so it is certain to be still going when
    // Pause is pressed.
    m_unit->noAnswer(kSetMode);

    QSignalSpy completed(m_dock.data(), &DravinQueDockWidget::signalQueueCompleted);
    QString pauseText;
    bool pausePressed = false;
    QTimer::singleShot(1500, m_dock.data(), [this, &pauseText, &pausePressed] {
        // Read before the press, because pausing turns the text back to AutoSend.
        pauseText = m_dock->button("Pause") ? QStringLiteral("Pause") : QString();
        // The same slot starts and pauses. It returns true for a started run and false here, so
        // pausePressed becomes true only if the press really paused.
        pausePressed = !m_dock->slotBtnAutoSendPressed();  // pressed while it reads Pause
    });
    bool result = false;
    const testsupport::SeenBox box = closeMessageBoxes([&] {
        result = m_dock->slotBtnAutoSendPressed();
        // The end of a run is told after the slot that ended it: give it its turn.
        if (QTest::qWaitFor([&] { return pausePressed; }, 10000))
            QTest::qWait(0);
    });
    QVERIFY(result);
    QVERIFY(pausePressed);
    QCOMPARE(pauseText, QStringLiteral("Pause"));
    QCOMPARE(box.count, 0);
    QVERIFY(!m_dock->isRunning());
    // Unlike Stop, a pause does not announce the queue as completed and keeps every row, including
    // the command that was already being sent.
    QCOMPARE(completed.count(), 0);
    QCOMPARE(notes(), QStringList({"a", "", "later"}));
    // More sends than there are rows, so the unanswered command must have been repeated, and
    // repeating it did not remove its row.
    QVERIFY(m_unit->sentIds.size() >= 4);
    QVERIFY(!m_dock->button("Send")->isEnabled());
    QVERIFY(m_dock->button("AutoSend"));
    // After a pause the panel stays disabled until a row is pressed; the signal stands in for that
    // press.
    emit m_dock->m_pTableView->pressed(m_queue->index(0, 0));
    QVERIFY(m_dock->button("Send")->isEnabled());
}

void TestQueueDock::stopEmptiesTheTable()
{
    addRow(kSetMode, 0.1);
    addRow(kTelemetry);
    addRow(kSetMode, 0.1);
    m_unit->noAnswer(kSetMode);
    QSignalSpy completed(m_dock.data(), &DravinQueDockWidget::signalQueueCompleted);
    QTimer::singleShot(600, m_dock.data(), [this] {
        // A failed check here leaves only the lambda. Stop is then not pressed and the wait for
        // completion below fails too.
        QVERIFY(m_dock->button("Stop")->isEnabled());
        emit m_dock->button("Stop")->pressed();
    });
    QVERIFY(m_dock->slotBtnAutoSendPressed());
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);
    QCOMPARE(m_queue->getRecordCount(), 0u);
    // A stopped run reports true, the same value as a run that finished by itself.
    QCOMPARE(completed.at(0).at(0).toBool(), true);
    QVERIFY(!m_dock->isRunning());
}

void TestQueueDock::rowsLockedDuringARun()
{
    addRow(kSetMode, 0.1, "a");
    addRow(kTelemetry);
    addRow(kSetMode, 0.1, "b");
    addRow(kSetMode, 0.1, "c");
    m_unit->noAnswer(kSetMode);
    QStringList during;
    QTimer::singleShot(500, m_dock.data(), [&] {
        // Row 3 is "c", which the run has not reached. Delete, Ctrl+Up and Return try to remove,
        // move and send it, and each must be ignored.
        m_dock->m_pTableView->selectRow(3);
        QTest::keyClick(m_dock->m_pTableView, Qt::Key_Delete);
        QTest::keyClick(m_dock->m_pTableView, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(m_dock->m_pTableView, Qt::Key_Return);
        // Taken before the stop, since stopping a run can empty the table.
        during = notes();
        m_dock->slotStopAutoSend();
    });
    QVERIFY(m_dock->slotBtnAutoSendPressed());
    QTRY_VERIFY_WITH_TIMEOUT(!during.isEmpty() && !m_dock->isRunning(), 10000);
    QCOMPARE(during, QStringList({"a", "", "b", "c"}));
    // Compared as sets because "a" is repeated an unpredictable number of times. That "c" is
    // absent shows Return did not send it.
    QCOMPARE(QSet<QString>(m_unit->sentNotes.begin(), m_unit->sentNotes.end()),
             QSet<QString>{"a"});
}

void TestQueueDock::deletionEndsTheRun()
{
    addRow(kSetMode, 0.1);
    addRow(kTelemetry);
    m_unit->noAnswer(kSetMode);
    QPointer<QueueDock> dock = m_dock;
    QSignalSpy completed(dock.data(), &DravinQueDockWidget::signalQueueCompleted);
    // deleteLater() destroys the dock from the event loop, in the middle of the run. The lambda
    // holds its own guarded pointer.
    QTimer::singleShot(400, dock.data(), [dock] { dock->deleteLater(); });
    QVERIFY(dock->slotBtnAutoSendPressed());
    // Kept beyond the dock to see it stopped.
    const QSharedPointer<DravinQueue> sender = dock->queue();
    // The shared pointer keeps the sender alive after the dock is gone, so its state can still be
    // asked.
    QVERIFY(sender && sender->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!dock, 10000);
    QVERIFY(!sender->isRunning());
    QVERIFY(!m_unit->sentIds.isEmpty());
    // Destroying the dock ends the run without announcing a completed queue.
    QCOMPARE(completed.count(), 0);
}

void TestQueueDock::closeStopsTheRun()
{
    addRow(kSetMode, 0.1);
    addRow(kTelemetry);
    m_unit->noAnswer(kSetMode);
    QSignalSpy closing(m_dock.data(), &TADockWidget::onCloseWidget);
    QTimer::singleShot(400, m_dock.data(), [this] {
        QCOMPARE(m_dock->actionAdd->text(), QStringLiteral("Close"));
        m_dock->actionAdd->trigger();
    });
    QVERIFY(m_dock->slotBtnAutoSendPressed());
    QTRY_VERIFY_WITH_TIMEOUT(closing.count() == 1, 10000);
    // Closing leaves the dock object in place, so the dock and its sender can both be checked. The
    // rows are emptied, as they are after Stop.
    QVERIFY(!m_dock->isRunning());
    QVERIFY(!m_dock->queue()->isRunning());
    QCOMPARE(m_queue->getRecordCount(), 0u);
}


// A dock lower than its side panel shows the panel's first button and scrolls to the rest: its
// minimum height is far below the panel's, so a column of docks fits a screen.
void TestQueueDock::lowDockScrollsItsPanel()
{
    QPushButton *send = m_dock->button("Send");
    QPushButton *setTime = m_dock->button("Set time");
    QVERIFY(send && setTime);
    // Climbs from the button to the scrolled panel, then to the viewport, which QScrollArea makes
    // the panel's parent, and then to the area itself.
    auto *area = qobject_cast<QScrollArea *>(setTime->parentWidget()->parentWidget()->parentWidget());
    QVERIFY(area);
    const int panelHeight = area->widget()->sizeHint().height();
    QVERIFY2(m_dock->minimumSizeHint().height() < panelHeight / 2,
             qPrintable(QStringLiteral("dock minimum %1, panel %2")
                            .arg(m_dock->minimumSizeHint().height())
                            .arg(panelHeight)));

    m_dock->resize(m_dock->sizeHint().width(), m_dock->minimumSizeHint().height());
    m_dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dock));
    // The window system may apply the new size late, so the height is waited for before any
    // position is judged.
    QTRY_COMPARE(m_dock->height(), m_dock->minimumSizeHint().height());
    // True only if the whole button lies inside the viewport; a button cut at the edge counts as
    // out of view.
    const auto inView = [area](QWidget *w) {
        return area->viewport()->rect().contains(
            QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    };
    QTRY_VERIFY(inView(send));
    QVERIFY(!inView(setTime));
    QVERIFY(area->verticalScrollBar()->isVisible());
    // The panel is as wide as it needs beside the scroll bar: nothing is cut at its side.
    QCOMPARE(area->widget()->width(), area->viewport()->width());
    QVERIFY(area->widget()->width() >= area->widget()->minimumSizeHint().width());
    area->ensureWidgetVisible(setTime);
    QTRY_VERIFY(inView(setTime));
}

// Rolling the wheel over the side panel of a low dock scrolls the panel, also where the
// pointer passes the shift of Set time: an unfocused spin box keeps its value. Once the
// operator has put the focus there, the wheel steps it.
void TestQueueDock::wheelPastTheShiftScrollsThePanel()
{
    QDoubleSpinBox *shift = m_dock->m_pSpinShift;
    QScrollBar *bar = m_dock->m_pSideScroll->verticalScrollBar();
    m_dock->resize(m_dock->sizeHint().width(), m_dock->minimumSizeHint().height());
    m_dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dock));
    // The scroll range is known only after layout, and without a range the rolls below could not
    // move anything.
    QTRY_VERIFY(bar->maximum() > 0);
    QVERIFY(!shift->hasFocus());

    const auto roll = [shift](int steps) {
        const QPointF at(shift->rect().center());
        // An angle delta of 120 is one wheel notch, and a negative value rolls down. The event
        // goes straight to the spin box, so the panel can scroll only if the box passes it on.
        QWheelEvent wheel(at, QPointF(shift->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120 * steps),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shift, &wheel);
    };
    roll(-1);  // down
    QCOMPARE(shift->value(), 0.0);
    QVERIFY(bar->value() > 0);
    // Starts from the bottom, so that rolling up has room to move the bar.
    bar->setValue(bar->maximum());
    roll(1);  // up
    QCOMPARE(shift->value(), 0.0);
    QVERIFY(bar->value() < bar->maximum());

    // A widget gets keyboard focus only in the active window.
    QApplication::setActiveWindow(m_dock);
    shift->setFocus();
    QTRY_VERIFY(shift->hasFocus());
    const int scrolled = bar->value();
    // Six notches at one unit each take the focused box from 0.0 to 6.0, and the panel must stay
    // where it was.
    roll(6);
    QCOMPARE(shift->value(), 6.0);
    QCOMPARE(bar->value(), scrolled);
    // Nor does the wheel give it the focus.
    QCOMPARE(shift->focusPolicy(), Qt::StrongFocus);
}

// A run that emptied the queue leaves its panel disabled until a row is chosen. Rows opened from
// a file and then selected without a press (Save selects them all; Ctrl+A) can be sent,
// deleted, moved and timed at once.
void TestQueueDock::selectedRowsAfterARunCanBeSent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("two.que");
    addRow(kSetMode, 0.1, "a");
    addRow(kSetMode, 0.2, "b");
    // Saved first, because the run below empties the table and the rows are then read back from
    // this file.
    QVERIFY(m_queue->slotSaveTableNative(file) > 0);
    m_dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dock));
    QSignalSpy completed(m_dock.data(), &DravinQueDockWidget::signalQueueCompleted);
    QVERIFY(m_dock->slotBtnAutoSendPressed());
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);
    QCOMPARE(m_queue->getRecordCount(), 0u);
    QVERIFY(!m_dock->button("Send")->isEnabled());

    QVERIFY(m_dock->slotOpenQueueFromFile(file));
    QCOMPARE(notes(), QStringList({"a", "b"}));
    // Selects both rows by keyboard, with no pressed signal from the table, so the selection alone
    // must enable the panel.
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_dock->m_pTableView->selectionModel()->hasSelection());
    for (const char *text : {"Send", "Delete (Del)", "Up (Ctrl+Up)", "Down (Ctrl+Down)",
                             "Set time"})
        QVERIFY2(m_dock->button(text)->isEnabled(), text);
    QVERIFY(!m_dock->button("Stop")->isEnabled());
    m_dock->button("Send")->click();
    // Both rows were selected, yet one click sends only the first of them.
    QCOMPARE(notes(), QStringList({"b"}));
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
DRAVIN_WIDGET_TEST_MAIN(TestQueueDock)
#include "tst_dravinquedock.moc"
