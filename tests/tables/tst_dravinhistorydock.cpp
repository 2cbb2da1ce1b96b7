/*
 * Drives the history dock together with a table model and checks what the operator sees: buttons,
 * counters, depth limit, scrolling and repainting. A test builds its own Station, feeds records
 * through the model or through the dock's slots, and compares rows, signals, labels or screen
 * images. Part of the dock's work waits for a timer tick, so counts are compared at once, while
 * labels and blocks of rows are compared with QTRY macros or after Station::tick(). Rows given to
 * load() are there before the dock exists and so do not show in its counters.
 */
#include "common/dockfixtures.h"

#include "tables/dravinhistorydock.h"
#include "tables/dravintableview.h"
#include "tables/historyroute.h"
#include "app/frame/toolbar.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace dockfixtures;

namespace {

// One history model with a main window and the dock under test. The member order matters: members
// are destroyed from the last to the first, so the window goes before the history and takes the
// dock, its child, with it while h still exists.
struct Station {
    History h;
    QMainWindow window;
    DravinHistoryDockWidget *dock = nullptr;

    // Fills the model first, then sets the depth and builds the dock last, so the dock starts on a
    // model that already has its rows and its limit. Depth 0 means no limit. On false the dock is
    // still null, so callers must check the result before they use it.
    bool load(int rows = 0, uint depth = 0)
    {
        if (!h.load(rows))
            return false;
        h.model->setMaxDepth(depth);
        window.setCentralWidget(new QWidget);
        window.resize(1000, 500);
        dock = new DravinHistoryDockWidget(QStringLiteral("History"), h.model, &window);
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        return true;
    }

    // Needed before tests that click, type or read the screen: it returns only when the window is
    // exposed or the wait has run out, and false then fails the caller's QVERIFY.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Waits for the dock's tick.
    static void tick() { QTest::qWait(2 * DravinHistoryDockWidget::kTickMs); }

    // Reads the status text from column 1 of the model, because the view hides that column.
    QString status(int row) const
    {
        return h.model->data(h.model->index(row, 1)).toString();
    }
};

// Turns a tool bar entry into a short text, so that layout() can compare the whole bar as one
// list. Separators are sorted out first, since they are known by the action and not by a widget.
// An entry of another kind gives "?" and so breaks the comparison instead of being passed over.
QString describe(QToolBar *bar, QAction *action)
{
    if (action->isSeparator())
        return QStringLiteral("|");
    QWidget *w = bar->widgetForAction(action);
    if (auto *label = qobject_cast<QLabel *>(w))
        return QStringLiteral("label:") + label->text();
    if (qobject_cast<QLineEdit *>(w))
        return QStringLiteral("edit");
    // QAbstractButton covers push buttons, check boxes and the tool buttons a bar makes for plain
    // actions.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    return QStringLiteral("?");
}

// The order is id, source, destination, length; report() takes these four in the same order after
// direction, status and tag.
dravin_message head(quint16 id, quint16 src, quint16 dst, quint16 len)
{
    dravin_message msg;
    msg.msgId = id;
    msg.source = src;
    msg.destination = dst;
    msg.length = len;
    return msg;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot named like a test with _data
// added is not a test itself: it fills the table whose rows the test then fetches one at a time.
class TestHistoryDock : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void counters();
    void freeCounter_data();
    void freeCounter();
    void fillingSwitch();
    void depthField_data();
    void depthField();
    void serverRecordFilter_data();
    void serverRecordFilter();
    void useLocalTime();
    void serverReportOfSentRecord_data();
    void serverReportOfSentRecord();
    void autoscrollOnlyOnScreen();
    void repaintVisibleBox();
    void receivedRowsInBlocks();
    void serverRecordsKeepTheCurrentRow_data();
    void serverRecordsKeepTheCurrentRow();
    void calledSendKeepsTheCurrentRowAndCounts();
    void delayedRepaintShowsOperatorActions();
    void repaintVisiblePaintsWhatTheWindowExposes_data();
    void repaintVisiblePaintsWhatTheWindowExposes();
    void clearButtonEmptiesTheTable();
};

void TestHistoryDock::layout()
{
    Station s;
    QVERIFY(s.load(0, 7));
    DravinHistoryDockWidget *dock = s.dock;

    QCOMPARE(dock->widget(), dock->m_pInnerWindow);
    QCOMPARE(dock->m_pInnerWindow->centralWidget(), dock->m_pTableBox);
    QCOMPARE(dock->m_pTableView->parentWidget(), dock->m_pTableBox);

    // Shown and hidden columns and the row height (tst_panelcolumns checks the widths).
    QList<int> hidden;
    for (int column = 0; column < DravinTableModel::COLUMN_COUNT; ++column) {
        if (dock->m_pTableView->isColumnHidden(column))
            hidden << column;
    }
    // Columns 2 to 6 stay visible, which is why the selection tests below use an index in column
    // 2.
    QCOMPARE(hidden, (QList<int>{0, 1, 7, 8, 9, 10, 11, 12, 13}));
    // 20 pixels, or the least height the header allows for its font.
    QHeaderView *rows = dock->m_pTableView->verticalHeader();
    QCOMPARE(rows->defaultSectionSize(), qMax(20, rows->minimumSectionSize()));

    // Tool bars.
    QStringList order;
    for (QAction *a : dock->m_pActionsToolBar->actions())
        order << describe(dock->m_pActionsToolBar, a);
    // The switch reads "Off" although filling is on: its text names what the next press does, not
    // the present state.
    QCOMPARE(order, (QStringList{"label:Depth:", "edit", "Apply", "|", "Off", "Show", "Clear", "|",
                                 "Autoscroll", "Repaint visible"}));
    QCOMPARE(dock->m_pActionsToolBar->windowTitle(), QStringLiteral("Actions"));
    QCOMPARE(dock->m_pFiltersToolBar->windowTitle(), QStringLiteral("Filters"));
    QVERIFY(dock->m_pFiltersToolBar->actions().isEmpty());
    QCOMPARE(dock->m_pInnerWindow->toolBarArea(dock->m_pActionsToolBar), Qt::TopToolBarArea);
    QCOMPARE(dock->m_pInnerWindow->toolBarArea(dock->m_pFiltersToolBar), Qt::TopToolBarArea);

    // Controls: buttons 25 high, 40 wide or as wide as their text needs.
    for (QPushButton *b : {dock->m_pEnableButton, dock->m_pShowButton, dock->m_pClearButton,
                           dock->m_pApplyButton}) {
        // Equal minimum and maximum sizes mean that the layout can't stretch or squeeze the
        // button.
        QCOMPARE(b->minimumSize(), b->maximumSize());
        QCOMPARE(b->maximumHeight(), 25);
        QVERIFY2(b->maximumWidth() >= 40, qPrintable(b->text()));
    }
    // The depth field shows an eight-digit depth whole.
    QCOMPARE(dock->m_pDepthEdit->height(), 25);
    // Measured with the field's own font, so the check holds for any font; 8 pixels are left
    // beyond the digits.
    QVERIFY(dock->m_pDepthEdit->width()
            >= dock->m_pDepthEdit->fontMetrics().horizontalAdvance(QStringLiteral("10000000")) + 8);
    // Apply is off until the text of the depth field is edited; depthField() follows that path.
    QVERIFY(!dock->m_pShowButton->isEnabled());
    QVERIFY(!dock->m_pApplyButton->isEnabled());
    QCOMPARE(dock->m_pDepthEdit->text(), QStringLiteral("7"));
    QVERIFY(dock->m_pAutoscrollBox->isChecked());
    QVERIFY(!dock->m_pRepaintVisibleBox->isChecked());
    QVERIFY(!dock->m_useLocalTime);

    // Status line: In, Out, Free from the left.
    QVERIFY(s.show());
    QCOMPARE(dock->m_pInLabel->text(), QStringLiteral("In: 0"));
    QCOMPARE(dock->m_pOutLabel->text(), QStringLiteral("Out: 0"));
    QCOMPARE(dock->m_pFreeLabel->text(), QStringLiteral("Free: 7"));
    QCOMPARE(dock->m_pInLabel->parentWidget(), dock->m_pInnerWindow->statusBar());
    // Positions mean something only after the window has been shown and laid out, hence the show()
    // above.
    QVERIFY(dock->m_pInLabel->x() < dock->m_pOutLabel->x());
    QVERIFY(dock->m_pOutLabel->x() < dock->m_pFreeLabel->x());
}

// Two ways lead to the counters: a direct call of slotIncreaseCounters(), as senders make it, and
// a message received by the model. The numbers themselves change at once, the labels later.
void TestHistoryDock::counters()
{
    Station s;
    QVERIFY(s.load(0, 10));
    auto withDirection = [](int direction) {
        Record rec(new DravinTableRecord);
        rec->direction = direction;
        return rec;
    };
    s.dock->slotIncreaseCounters(withDirection(DravinTableRecord::DIR_IN));
    s.dock->slotIncreaseCounters(withDirection(DravinTableRecord::DIR_OUT));
    s.dock->slotIncreaseCounters(withDirection(DravinTableRecord::DIR_UNDEFINED));
    s.dock->slotIncreaseCounters(Record());
    // Of the four calls, DIR_IN gives In 1, DIR_OUT and DIR_UNDEFINED both go to Out and give 2,
    // and the null record is counted nowhere.
    QCOMPARE(s.dock->inCount(), 1u);
    QCOMPARE(s.dock->outCount(), 2u);
    // Only the first label is waited for. The next two are compared without a wait, so the three
    // labels must be brought up to date in one step. Free stays 10 because counting a record
    // stores no row.
    QTRY_COMPARE(s.dock->m_pInLabel->text(), QStringLiteral("In: 1"));
    QCOMPARE(s.dock->m_pOutLabel->text(), QStringLiteral("Out: 2"));
    QCOMPARE(s.dock->m_pFreeLabel->text(), QStringLiteral("Free: 10"));

    // Received messages reach the counters through the model; sent ones are reported by the
    // senders. Rows do not count: clearing leaves the counters.
    const QByteArray data = QByteArray::fromHex("01020304");
    s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);
    s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);
    // One from the direct call and two from the model make 3, before any tick has passed.
    QCOMPARE(s.dock->inCount(), 3u);
    s.h.model->clearTable();
    Station::tick();
    QCOMPARE(s.dock->m_pInLabel->text(), QStringLiteral("In: 3"));
}

// Free is the depth less the rows, but not below 0: 10 - 3 = 7, and 20 - 3 = 17 after a change of
// depth. With depth 5 and 6 rows an unsigned difference would wrap to 4294967295, so this case
// must give 0. An unlimited table shows 0 as well. The column "then" names the step taken after
// loading; an empty text means none.
void TestHistoryDock::freeCounter_data()
{
    QTest::addColumn<uint>("depth");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("free");
    QTest::newRow("empty at start") << 10000u << 0 << "" << "Free: 10000";
    QTest::newRow("rows at start") << 10u << 3 << "" << "Free: 7";
    QTest::newRow("room left") << 10u << 3 << "count" << "Free: 7";
    QTest::newRow("unlimited") << 0u << 6 << "count" << "Free: 0";
    QTest::newRow("over the depth") << 5u << 6 << "count" << "Free: 0";
    QTest::newRow("cleared") << 10u << 3 << "clear" << "Free: 10";
    QTest::newRow("depth changed") << 10u << 3 << "depth 20" << "Free: 17";
    QTest::newRow("row entered") << 10u << 3 << "insert" << "Free: 6";
}

void TestHistoryDock::freeCounter()
{
    QFETCH(uint, depth);
    QFETCH(int, rows);
    QFETCH(QString, then);
    QFETCH(QString, free);
    Station s;
    QVERIFY(s.load(rows, depth));
    // "count" changes a counter but no row, so Free must keep its value. "clear" emits pressed()
    // directly because the window is never shown here; the button acts on the press, not on the
    // release.
    if (then == QLatin1String("count"))
        s.dock->slotIncreaseCounters(Record(new DravinTableRecord));
    else if (then == QLatin1String("clear"))
        emit s.dock->m_pClearButton->pressed();
    else if (then == QLatin1String("depth 20"))
        s.h.model->setMaxDepth(20);
    else if (then == QLatin1String("insert"))
        s.h.model->insertPacket(textRecord(QStringLiteral("P"), QString(), QString()));
    // One check serves the start value and the later changes: it waits until the label has caught
    // up.
    QTRY_COMPARE(s.dock->m_pFreeLabel->text(), free);
}

// The button text, the autoscroll box and the model's state must change together, whichever way
// the switch is worked. The steps build on each other: each press turns round the state left by
// the one before.
void TestHistoryDock::fillingSwitch()
{
    Station s;
    QVERIFY(s.load());
    QVERIFY(s.show());
    DravinHistoryDockWidget *dock = s.dock;

    // Filling is on at the start, so the first click turns it off: the text becomes "On" and
    // autoscroll is unticked. The second click brings all three back.
    QTest::mouseClick(dock->m_pEnableButton, Qt::LeftButton);
    QCOMPARE(dock->m_pEnableButton->text(), QStringLiteral("On"));
    QVERIFY(!dock->m_pAutoscrollBox->isChecked());
    QVERIFY(!s.h.model->isEnabledHistory());
    QTest::mouseClick(dock->m_pEnableButton, Qt::LeftButton);
    QCOMPARE(dock->m_pEnableButton->text(), QStringLiteral("Off"));
    QVERIFY(dock->m_pAutoscrollBox->isChecked());
    QVERIFY(s.h.model->isEnabledHistory());

    // Space in the dock and in its table switches filling once per press.
    QTest::keyClick(dock, Qt::Key_Space);
    QVERIFY(!s.h.model->isEnabledHistory());
    // Filling is off here. If the table and the dock both acted on the key, it would switch twice
    // and end off again, and the next check would fail.
    QTest::keyClick(dock->m_pTableView, Qt::Key_Space);
    QVERIFY(s.h.model->isEnabledHistory());
    // Shift with Space switches too, and leaves filling off for the last part of the test.
    QTest::keyClick(dock->m_pTableView, Qt::Key_Space, Qt::ShiftModifier);
    QVERIFY(!s.h.model->isEnabledHistory());
    QCOMPARE(dock->m_pEnableButton->text(), QStringLiteral("On"));

    // Filling off: sent records are still counted, nothing is stored.
    Record sent = packetRecord(s.h.craft.tree.get(), 0x1A, 0x2B);
    s.h.model->slotSentFromTree(sent);
    // Storing and counting are separate calls for a record sent from the tree: the model is told
    // first, then the counter. Out must be 1, so slotSentFromTree() may not count the record as
    // well.
    dock->slotIncreaseCounters(sent);
    QCOMPARE(s.h.model->getRecordCount(), 0u);
    QTRY_COMPARE(dock->m_pOutLabel->text(), QStringLiteral("Out: 1"));
}

// The depth before is 5 in each case, so a refused entry must leave 5. "refused" also means that a
// warning is expected and no change is announced.
void TestHistoryDock::depthField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("depth");
    QTest::addColumn<bool>("refused");
    QTest::newRow("number") << "10" << 10u << false;
    // Applying the depth already in force is not a refusal: signalMaxDepthChanged still comes
    // once.
    QTest::newRow("unchanged") << "5" << 5u << false;
    QTest::newRow("zero is unlimited") << "0" << 0u << false;
    QTest::newRow("not a number") << "abc" << 5u << true;
    QTest::newRow("negative") << "-3" << 5u << true;
    QTest::newRow("empty") << "" << 5u << true;
}

void TestHistoryDock::depthField()
{
    QFETCH(QString, typed);
    QFETCH(uint, depth);
    QFETCH(bool, refused);

    Station s;
    QVERIFY(s.load(0, 5));
    QVERIFY(s.show());
    DravinHistoryDockWidget *dock = s.dock;
    // Made after load(), so the depth set there is not among the counted changes.
    QSignalSpy depthChanges(s.h.model.data(), &DravinTableModel::signalMaxDepthChanged);

    // Clears the field with a real key and not with clear(), so that the edit counts as typed. For
    // the "empty" case this key is the only edit, and it alone must enable Apply.
    dock->m_pDepthEdit->selectAll();
    QTest::keyClick(dock->m_pDepthEdit, Qt::Key_Backspace);
    QTest::keyClicks(dock->m_pDepthEdit, typed);
    QVERIFY(dock->m_pApplyButton->isEnabled());

    // The expected warning has to be announced before the click that causes it; Qt Test also fails
    // the test if the warning does not come.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("is not a number; the depth stays 5")));
    QTest::mouseClick(dock->m_pApplyButton, Qt::LeftButton);
    QCOMPARE(s.h.model->maxDepth(), depth);
    QCOMPARE(depthChanges.count(), refused ? 0 : 1);
    // The field always ends on the depth in force: "abc" turns back into "5". Apply goes off again
    // after a refusal too, until the next edit.
    QCOMPARE(dock->m_pDepthEdit->text(), QString::number(depth));
    QVERIFY(!dock->m_pApplyButton->isEnabled());
}

// "stored" and "announced" are separate because two gates stand in a row. The device filter comes
// first and stops both; the filling switch comes second and stops only the storing, so "filling
// off" gives 0 stored and 1 announced.
void TestHistoryDock::serverRecordFilter_data()
{
    QTest::addColumn<quint16>("source");
    QTest::addColumn<bool>("unchecked");
    QTest::addColumn<bool>("filterUnknown");
    QTest::addColumn<bool>("filling");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("announced");

    QTest::newRow("ticked device") << quint16(0x1A) << false << false << true << 1 << 1;
    QTest::newRow("unticked device") << quint16(0x1A) << true << false << true << 0 << 0;
    QTest::newRow("unknown device") << quint16(0x33) << false << false << true << 1 << 1;
    // The same source 0x33 as in the row above, where it passes: only filterUnknown makes the
    // difference.
    QTest::newRow("unknown device, filtered") << quint16(0x33) << false << true << true << 0 << 0;
    QTest::newRow("filling off") << quint16(0x1A) << false << false << false << 0 << 1;
}

void TestHistoryDock::serverRecordFilter()
{
    QFETCH(quint16, source);
    QFETCH(bool, unchecked);
    QFETCH(bool, filterUnknown);
    QFETCH(bool, filling);
    QFETCH(int, stored);
    QFETCH(int, announced);

    Station s;
    QVERIFY(s.load());
    TreeModel *tree = s.h.craft.tree.get();
    // Unticks the one entry for device 0x1A and message 0x10, the pair that the report below
    // carries. Another id here would leave the filter without effect.
    if (unchecked)
        tree->findDevMsg(0x1A, 0x10)->setValidRxAddress(Qt::Unchecked);
    tree->filterUnknown = filterUnknown;
    if (!filling)
        s.h.model->slotEnableHistory(false);
    QSignalSpy incoming(s.h.model.data(), &DravinTableModel::signalIncomingMsg);

    // The head passed to the slot differs from the report on purpose: the row must show the
    // report's source, 0x1A or 0x33, and not the 2 from the head.
    const dcs_dravin_to_app_t dcs = report(0, 1, 0, 0x10, source, 0x05, 4);
    s.dock->slotNewFromDDS(head(1, 2, 3, 0), QByteArray::fromHex("01020304"), dcs);

    QCOMPARE(incoming.count(), announced);
    QCOMPARE(s.dock->inCount(), quint32(announced));
    // Read with no tick in between, so the count must already include a row that has just come in.
    QCOMPARE(int(s.h.model->getRecordCount()), stored);
    if (stored) {
        DravinTableRecord *row = s.h.model->itemAtRow(0);
        QCOMPARE(row->message.source, source);
        // No time is passed to report() above, so this is the time it fills in itself; it is taken
        // as milliseconds in UTC.
        QCOMPARE(row->created, QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC));
        // The row is the table's own copy of the announced record, read back whole.
        const Record announcedRec = incoming.at(0).at(0).value<Record>();
        QVERIFY(row != announcedRec.data());
        QCOMPARE(row->fieldValues, announcedRec->fieldValues);
        QCOMPARE(row->status, announcedRec->status);
    }

    // A replayed frame takes the same way.
    s.dock->slotNewFromFile(head(1, 2, 3, 0), QByteArray::fromHex("01020304"), dcs);
    // The replay adds the same numbers again. With filling off this gives 2 announced and 0
    // stored; for a ticked device 2 and 2.
    QCOMPARE(incoming.count(), 2 * announced);
    QCOMPARE(int(s.h.model->getRecordCount()), 2 * stored);
}

// The same report goes in twice, first with the server's time and then with the clock of this
// computer. The head is left empty because the slot works from the report.
void TestHistoryDock::useLocalTime()
{
    Station s;
    QVERIFY(s.load());
    const dcs_dravin_to_app_t dcs = report(0, 1, 0, 0x10, 0x1A, 0x05, 4);
    const QByteArray data = QByteArray::fromHex("01020304");

    s.dock->slotNewFromDDS(dravin_message(), data, dcs);
    // Taken after the first record and just before the second, so that "before" and "after" close
    // in on the moment of the second call alone.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    s.dock->m_useLocalTime = true;
    s.dock->slotNewFromDDS(dravin_message(), data, dcs);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QCOMPARE(s.h.model->getRecordCount(), 2u);
    QCOMPARE(s.h.model->itemAtRow(0)->created,
             QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC));
    const QDateTime local = s.h.model->itemAtRow(1)->created;
    QVERIFY(local >= before && local <= after);
    // Local time means this computer's clock, not its time zone: the stored time must still be
    // UTC.
    QCOMPARE(local.timeSpec(), Qt::UTC);
}

// A report updates a row only if three things agree: the direction is 1, the tag is the id of a
// row that was sent, and the head equals that row's head. Each case from "other head" on breaks
// one of them, and the report is then entered as a third row while the sent row stays "Ready".
void TestHistoryDock::serverReportOfSentRecord_data()
{
    QTest::addColumn<quint32>("dir");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<quint32>("tag");
    QTest::addColumn<quint16>("destination");
    QTest::addColumn<QString>("sentStatus");   // status of the sent row afterwards
    QTest::addColumn<int>("rows");             // rows afterwards (two before)

    QTest::newRow("sent") << 1u << 1u << 1u << quint16(0x1A) << "Sent" << 2;
    // The report's status decides the text of the matched row: 1 gives "Sent", 4 gives "Error tx".
    QTest::newRow("send failed") << 1u << 4u << 1u << quint16(0x1A) << "Error tx" << 2;
    QTest::newRow("other head") << 1u << 1u << 1u << quint16(0x20) << "Ready" << 3;
    QTest::newRow("received, same tag") << 0u << 1u << 1u << quint16(0x1A) << "Ready" << 3;
    QTest::newRow("tag names the received row") << 1u << 1u << 2u << quint16(0x1A) << "Ready" << 3;
    QTest::newRow("tag names no row") << 1u << 1u << 99u << quint16(0x1A) << "Ready" << 3;
}

void TestHistoryDock::serverReportOfSentRecord()
{
    QFETCH(quint32, dir);
    QFETCH(quint32, status);
    QFETCH(quint32, tag);
    QFETCH(quint16, destination);
    QFETCH(QString, sentStatus);
    QFETCH(int, rows);

    Station s;
    QVERIFY(s.load());
    // Row 0 (id 1): a command sent to EPS; row 1 (id 2): telemetry received from EPS.
    Record sent = packetRecord(s.h.craft.tree.get(), 0x1A, 0x2B);
    // WAITSEND is the state shown as "Ready", the text expected when no report matches.
    sent->status = DravinTableRecord::WAITSEND;
    s.h.model->slotSentFromTree(sent);
    s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), QByteArray::fromHex("01020304"));
    // The cases use ids as tags, 1 for the sent row and 2 for the received one, so these ids must
    // hold before the report goes in.
    QCOMPARE(s.h.ids(), (QList<quint32>{1, 2}));
    const QString receivedStatus = s.status(1);
    const QDateTime sentCreated = s.h.model->itemAtRow(0)->created;
    // Made after both rows are in, so it sees only what the report changes.
    QSignalSpy changed(s.h.model.data(), &QAbstractItemModel::dataChanged);

    const qint64 serverMs = 1710000000123LL;
    // Apart from the values of the case, the head repeats that of the sent record: id 0x2B, source
    // 0x05, length 3. Only a destination other than 0x1A makes it differ.
    s.dock->slotNewFromDDS(dravin_message(), sent->dataBytes,
                           report(dir, status, tag, 0x2B, 0x05, destination, 3, serverMs));

    QCOMPARE(int(s.h.model->getRecordCount()), rows);
    QCOMPARE(s.status(0), sentStatus);
    QCOMPARE(s.status(1), receivedStatus);
    // Two rows mean the report was matched: the sent row takes over the server's time and stamp,
    // and views are told through dataChanged. Otherwise the row keeps its own time and a stamp of
    // 0.
    if (rows == 2) {
        QCOMPARE(s.h.model->itemAtRow(0)->created, QDateTime::fromMSecsSinceEpoch(serverMs, Qt::UTC));
        QCOMPARE(s.h.model->itemAtRow(0)->stamp, quint64(77));
        QVERIFY(changed.count() >= 1);
    } else {
        QCOMPARE(s.h.model->itemAtRow(0)->created, sentCreated);
        QCOMPARE(s.h.model->itemAtRow(0)->stamp, quint64(0));
    }
}

// m_scrolled tells whether the table has been scrolled to its newest row. While the dock is
// covered it must stay false after new rows, because that is how the dock knows it still has to
// scroll when it is shown again.
void TestHistoryDock::autoscrollOnlyOnScreen()
{
    Station s;
    QVERIFY(s.load());
    auto *other = new TADockWidget(QStringLiteral("Other"), &s.window);
    s.window.addDockWidget(Qt::RightDockWidgetArea, other);
    QVERIFY(s.show());
    QScrollBar *bar = s.dock->m_pTableView->verticalScrollBar();
    const QByteArray data = QByteArray::fromHex("01020304");
    auto receive = [&](int count) {
        for (int i = 0; i < count; ++i)
            s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);
    };

    // 200 rows are more than the window can show, so the scroll bar gets a range; without one,
    // value and maximum would both be 0 and the comparison would prove nothing.
    receive(200);
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(s.h.model->m_scrolled);

    // Covered by another tab: no scrolling.
    s.window.tabifyDockWidget(s.dock, other);
    other->raise();
    QTRY_VERIFY(!s.dock->dockVisible);
    // Set to the top only after the dock is known to be covered. From here on, scrolling would
    // move the bar away from 0.
    bar->setValue(0);
    receive(50);
    Station::tick();
    Station::tick();
    QVERIFY(!s.h.model->m_scrolled);
    QCOMPARE(bar->value(), 0);

    // Shown again: it scrolls at the next tick.
    s.dock->raise();
    QTRY_VERIFY(s.h.model->m_scrolled);
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Autoscroll off: nothing scrolls.
    s.dock->m_pAutoscrollBox->setChecked(false);
    bar->setValue(0);
    receive(10);
    Station::tick();
    QCOMPARE(bar->value(), 0);
}

// The box, the flag and the timer are three views of one setting and must agree, whether it is
// changed by the call or by the box.
void TestHistoryDock::repaintVisibleBox()
{
    Station s;
    QVERIFY(s.load());
    s.dock->setEnableDelayedRepaint(true, 100);
    QVERIFY(s.dock->m_pRepaintVisibleBox->isChecked());
    QVERIFY(s.dock->m_pRepaintTimer->isActive());
    QCOMPARE(s.dock->m_pRepaintTimer->interval(), 100);

    s.dock->m_pRepaintVisibleBox->setChecked(false);
    QVERIFY(!s.dock->m_delayedRepaint);
    QVERIFY(!s.dock->m_pRepaintTimer->isActive());
    // The box passes no period, so the 100 ms from the call above must have been kept while the
    // repaint was off.
    s.dock->m_pRepaintVisibleBox->setChecked(true);
    QVERIFY(s.dock->m_delayedRepaint);
    QCOMPARE(s.dock->m_pRepaintTimer->interval(), 100);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("negative")));
    // A negative period gives a warning and turns the delayed repaint off, even though true is
    // passed.
    s.dock->setEnableDelayedRepaint(true, -1);
    QVERIFY(!s.dock->m_delayedRepaint);
    QVERIFY(!s.dock->m_pRepaintVisibleBox->isChecked());
    // Delayed repaint works by holding back updates; left disabled, the table would stay frozen
    // after the switch.
    QVERIFY(s.dock->m_pTableView->updatesEnabled());
}

void TestHistoryDock::receivedRowsInBlocks()
{
    Station s;
    QVERIFY(s.load(0, 100));
    QSignalSpy incoming(s.h.model.data(), &DravinTableModel::signalIncomingMsg);
    QSignalSpy inserted(s.h.model.data(), &QAbstractItemModel::rowsInserted);
    const QByteArray data = QByteArray::fromHex("01020304");
    // The loop never returns to the event loop, so no tick can fall between the messages and all
    // 60 rows are still waiting at its end.
    for (int i = 0; i < 60; ++i)
        s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);

    // Every message is announced and counted at once; the rows follow in one block.
    QCOMPARE(incoming.count(), 60);
    QCOMPARE(s.dock->inCount(), 60u);
    QCOMPARE(inserted.count(), 0);
    QTRY_COMPARE(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last: one signal for rows 0 to 59
    // instead of 60 signals. Free is then 100 - 60 = 40.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 59);
    QTRY_COMPARE(s.dock->m_pInLabel->text(), QStringLiteral("In: 60"));
    QCOMPARE(s.dock->m_pFreeLabel->text(), QStringLiteral("Free: 40"));
}

// Runs four positions of the current row through both ways of entering rows and both sources of
// records, 16 cases in all. The expected ids do not depend on the way or the source, so the cases
// stand in one table.
void TestHistoryDock::serverRecordsKeepTheCurrentRow_data()
{
    QTest::addColumn<bool>("inBlocks");   // rows put aside and entered at the tick
    QTest::addColumn<bool>("replayed");   // records read from a log instead of the server
    QTest::addColumn<int>("current");     // current row before, -1 none (depth 3, ids 1-3)
    QTest::addColumn<QList<quint32>>("ids");
    QTest::addColumn<quint32>("currentId"); // id of the current row afterwards, 0 none

    struct Case {
        const char *name;
        int current;
        QList<quint32> ids;
        quint32 currentId;
    };
    // Records 4 and 5 join ids 1 to 3 at depth 3. Four rows are left each time, one above the
    // depth, so just one old row goes. That is id 1, unless id 1 is the current row: then it stays
    // and id 2 goes in its place, which gives 1, 3, 4, 5.
    const Case cases[] = {
        {"current row 0", 0, {1, 3, 4, 5}, 1},
        {"current row 1", 1, {2, 3, 4, 5}, 0},
        {"current row 2", 2, {2, 3, 4, 5}, 3},
        {"no current row", -1, {2, 3, 4, 5}, 0},
    };
    for (bool inBlocks : {false, true}) {
        for (bool replayed : {false, true}) {
            for (const Case &c : cases) {
                QTest::addRow("%s, %s, %s", inBlocks ? "block" : "row by row",
                              replayed ? "replayed" : "server", c.name)
                    << inBlocks << replayed << c.current << c.ids << c.currentId;
            }
        }
    }
}

void TestHistoryDock::serverRecordsKeepTheCurrentRow()
{
    QFETCH(bool, inBlocks);
    QFETCH(bool, replayed);
    QFETCH(int, current);
    QFETCH(QList<quint32>, ids);
    QFETCH(quint32, currentId);

    Station s;
    QVERIFY(s.load(3, 3));
    // Turns the putting aside of rows off, so that each call below enters its row at once.
    if (!inBlocks)
        s.h.model->setEnableDelayedDDS(false, 0);
    QItemSelectionModel *selection = s.dock->m_pTableView->selectionModel();
    if (current >= 0)
        selection->setCurrentIndex(s.h.model->index(current, 2),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    const dcs_dravin_to_app_t dcs = report(0, 1, 0, 0x10, 0x1A, 0x05, 4);
    const QByteArray data = QByteArray::fromHex("01020304");
    for (int i = 0; i < 2; ++i) {
        if (replayed)
            s.dock->slotNewFromFile(dravin_message(), data, dcs);
        else
            s.dock->slotNewFromDDS(dravin_message(), data, dcs);
    }
    // Enters the block in the cases that put rows aside; in the others the rows are already in.
    Station::tick();

    QCOMPARE(s.h.ids(), ids);
    const QModelIndex now = selection->currentIndex();
    // Compares the record id and not the row number, because the current record moves up when rows
    // above it are removed. Ids start at 1, so 0 can stand for "none".
    QCOMPARE(now.isValid() ? s.h.model->itemAtRow(uint(now.row()))->recId : 0u, currentId);
}

// A sender that calls the history (the firmware manager) is counted through the model, and
// the dock makes room around the operator's current row before each record goes in.
void TestHistoryDock::calledSendKeepsTheCurrentRowAndCounts()
{
    Station s;
    QVERIFY(s.load(3, 3));
    QItemSelectionModel *selection = s.dock->m_pTableView->selectionModel();
    selection->setCurrentIndex(s.h.model->index(0, 2),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    for (int i = 0; i < 2; ++i)
        sendThroughHistory(s.h.model.data(), packetRecord(s.h.craft.tree.get(), 0x1A, 0x2B));

    // The same outcome as for received records: id 1 is current and is passed over, so id 2 makes
    // room.
    QCOMPARE(s.h.ids(), (QList<quint32>{1, 3, 4, 5}));
    QVERIFY(selection->currentIndex().isValid());
    QCOMPARE(s.h.model->itemAtRow(uint(selection->currentIndex().row()))->recId, 1u);
    // Unlike in fillingSwitch(), the test makes no call to slotIncreaseCounters() here; the 2 can
    // only have come through the model.
    QCOMPARE(s.dock->outCount(), 2u);
    QTRY_COMPARE(s.dock->m_pOutLabel->text(), QStringLiteral("Out: 2"));
}

// The delayed repaint is there to hold back the painting of new rows, not of the operator's own
// actions. 60 rows of at least 20 pixels need 1200, more than the window's 500, so there is room
// to scroll.
void TestHistoryDock::delayedRepaintShowsOperatorActions()
{
    Station s;
    QVERIFY(s.load(60));
    QVERIFY(s.show());
    s.dock->setEnableDelayedRepaint(true, 30);
    QTRY_VERIFY(s.h.model->m_repainted); // the rows that came before are on screen
    DravinTableView *view = s.dock->m_pTableView;
    QScrollBar *bar = view->verticalScrollBar();
    // What the window shows of a widget, not what the widget would paint now.
    auto onScreen = [&](QWidget *w) {
        const QRect r(w->mapTo(&s.window, QPoint(0, 0)), w->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(s.window.winId(), r.x(), r.y(), r.width(), r.height())
            .toImage();
    };
    const QImage before = onScreen(view);

    // A click selects a row; no row arrives, the selection shows all the same.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(s.h.model->index(2, 2)).center());
    // The selection itself changes at once; only the screen is given time to follow.
    QCOMPARE(view->currentIndex().row(), 2);
    QTRY_VERIFY(onScreen(view) != before);

    // The keyboard scrolls the rows, and the scroll bar follows.
    const QImage selected = onScreen(view);
    // The bar is compared apart from the rows, since it could stay behind while the rows move.
    const QImage barBefore = onScreen(bar);
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(bar->value() > 0);
    QTRY_VERIFY(onScreen(view) != selected);
    QTRY_VERIFY(onScreen(bar) != barBefore);
    // No row came in during the test, so the repaints seen above were not caused by one.
    QCOMPARE(int(s.h.model->getRecordCount()), 60);
}

// The action text is both part of the case name and the key that the test compares. A new action
// needs its own branch there, because a text that matches none is handled as the switch of the
// layout direction.
void TestHistoryDock::repaintVisiblePaintsWhatTheWindowExposes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("rowWaiting");

    for (int rows : {0, 40}) {
        for (const char *action :
             {"window resized", "dock floated over the table and docked again",
              "widget over the table moves away", "layout direction switched"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 rows").arg(action).arg(rows)))
                << QString::fromLatin1(action) << rows << false;
        }
    }
    // A row that came just before waits for the period, unless the rows' area is resized or
    // mirrored: then it shows at once with the rest.
    for (const char *action : {"window resized", "layout direction switched"})
        QTest::newRow(qPrintable(QStringLiteral("%1, a row waiting").arg(action)))
            << QString::fromLatin1(action) << 40 << true;
}

// With "Repaint visible" on, what the window shows of the rows after a change of the window
// (not of the rows) is what the table paints with the box off: nothing of another widget
// stays, and the rows follow the layout direction. The period is long: no repaint of the rows
// comes from it.
void TestHistoryDock::repaintVisiblePaintsWhatTheWindowExposes()
{
    QFETCH(QString, action);
    QFETCH(int, rows);
    QFETCH(bool, rowWaiting);

    Station s;
    QVERIFY(s.load(rows));
    // Smaller than the 1500 x 950 used later, so that the resize uncovers new area.
    s.window.resize(1100, 700);
    // Another dock with something to see: buttons on a red ground.
    auto *other = new QDockWidget(QStringLiteral("Power"), &s.window);
    auto *panel = new QWidget;
    // Without this the panel would not paint its red ground, and remains of it on the table would
    // be hard to tell.
    panel->setAutoFillBackground(true);
    QPalette red = panel->palette();
    red.setColor(QPalette::Window, Qt::red);
    panel->setPalette(red);
    auto *buttons = new QVBoxLayout(panel);
    for (int i = 0; i < 4; ++i)
        buttons->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i), panel));
    other->setWidget(panel);
    s.window.addDockWidget(Qt::LeftDockWidgetArea, other);
    QVERIFY(s.show());
    QTRY_VERIFY(s.dock->dockVisible);
    QTRY_VERIFY(s.h.model->m_scrolled);  // scrolled to the last row

    // One hour, far longer than the test: what gets painted below can't come from the timer.
    s.dock->setEnableDelayedRepaint(true, 3600 * 1000);
    QVERIFY(s.dock->m_pRepaintVisibleBox->isChecked());
    s.dock->repaintVisible(true);
    QWidget *viewport = s.dock->m_pTableView->viewport();
    // What the window shows of a widget, not what the widget would paint now.
    auto shown = [&](QWidget *widget) {
        const QRect r(widget->mapTo(&s.window, QPoint(0, 0)), widget->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(s.window.winId(), r.x(), r.y(), r.width(), r.height())
            .toImage();
    };
    auto onScreen = [&] { return shown(viewport); };
    if (rowWaiting) {
        s.h.model->insertPacket(textRecord(QStringLiteral("new"), QString(), QString()));
        // The waiting row is held back by switching off the updates of the viewport. This makes
        // sure the case really starts in that state.
        QVERIFY(!viewport->updatesEnabled());
    }

    if (action == QLatin1String("window resized")) {
        s.window.resize(1500, 950);
        QTRY_COMPARE(s.window.size(), QSize(1500, 950));
    } else if (action == QLatin1String("dock floated over the table and docked again")) {
        // Lays the floating dock over the rows and waits until it is exposed before docking it
        // again, so that the part of the table below was really covered.
        other->setFloating(true);
        other->setGeometry(QRect(viewport->mapToGlobal(QPoint(10, 10)), QSize(300, 300)));
        QVERIFY(QTest::qWaitForWindowExposed(other));
        other->setFloating(false);
        QTRY_VERIFY(!other->isFloating() && other->isVisible());
    } else if (action == QLatin1String("widget over the table moves away")) {
        auto *cover = new QWidget(&s.window);
        cover->setAutoFillBackground(true);
        cover->setPalette(red);
        cover->setGeometry(QRect(viewport->mapTo(&s.window, QPoint(10, 10)), QSize(300, 200)));
        cover->show();
        cover->raise();
        // Makes sure the cover is on screen before it leaves. It starts at (10, 10) of the
        // viewport, so the pixel at (20, 20) lies inside it. Moved to a 5 x 5 corner of the
        // window, it gives the rows free again.
        QTRY_COMPARE(onScreen().pixelColor(20, 20), QColor(Qt::red));
        cover->setGeometry(0, 0, 5, 5);
    } else {
        // Set for the whole application; the table takes it over, and the next line waits for
        // that.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QTRY_COMPARE(s.dock->m_pTableView->layoutDirection(), Qt::RightToLeft);
    }

    // What the table paints now is on screen without waiting for a period, and so is the rest
    // of the dock (unless a row waits: scrolling to it waits too)...
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(), viewport->grab().toImage(), 2000);
    if (!rowWaiting) {
        // The formats are made equal first, because images with different pixel formats do not
        // compare as equal even when they look the same.
        QTRY_COMPARE_WITH_TIMEOUT(
            shown(s.dock), s.dock->grab().toImage().convertToFormat(QImage::Format_RGB32), 2000);
    }
    // Kept before the box is unticked, since the normal painting then replaces what is on screen.
    const QImage delayed = onScreen();
    // ... and the same as with the box off.
    s.dock->m_pRepaintVisibleBox->setChecked(false);
    QVERIFY(!s.dock->m_delayedRepaint);
    QTRY_COMPARE(onScreen(), delayed);
    // The direction belongs to the application and not to this Station, so it is put back for the
    // tests that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestHistoryDock::clearButtonEmptiesTheTable()
{
    Station s;
    QVERIFY(s.load(5));
    // Two received rows still put aside for the next tick go as well.
    const QByteArray data = QByteArray::fromHex("01020304");
    s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);
    s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);
    // Proves that both rows are still waiting, so that the clearing below has to deal with stored
    // and waiting rows alike.
    QCOMPARE(s.h.model->pendingRecords().size(), 2);

    emit s.dock->m_pClearButton->pressed();
    QCOMPARE(s.h.model->rowCount(), 0);
    // A tick enters waiting rows. If clearing had left the two in the queue, they would appear now
    // and the count would be 2.
    Station::tick();
    QCOMPARE(s.h.model->rowCount(), 0);
    // The 5 rows from load() are not in this number, as they came before the dock was built.
    QCOMPARE(s.dock->inCount(), 2u); // the counters count on

    // The next row starts the table again, with the next id.
    s.h.model->slotNewFromDravin(head(0x10, 0x1A, 0x05, 4), data);
    // Ids go on after a clearing: 1 to 5 were loaded, 6 and 7 went to the two waiting rows, so the
    // next is 8.
    QCOMPARE(s.h.ids(), QList<quint32>{8});
}

// The class with Q_OBJECT stands in this .cpp file, so the output of moc has to be included after
// it.
DRAVIN_WIDGET_TEST_MAIN(TestHistoryDock)
#include "tst_dravinhistorydock.moc"
