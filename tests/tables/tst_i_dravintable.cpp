/*
 * Drives the common table dock through a real main window or a bare host widget and checks what a
 * user would notice: copying, throttled painting, trimming, the current row, inserts and the
 * context menu. Most tests load a history model, put it in a minimal dock, act on the view or
 * model and then read ids, paint counts or signals. The dock's name is part of the input, because
 * trimming, selecting after an insert and the rack submenu depend on it. Painting and menu tests
 * show the window first and wait for the event loop.
 */
#include "common/dockfixtures.h"

#include "tables/dravintableview.h"
#include "tables/i_readabletable.h"
#include "common/widgettestmain.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace dockfixtures;

namespace {

// The smallest table dock: the view is its whole panel.
class TableDock : public i_ReadOnlyTableWidget
{
public:
    // The name becomes the object name, by which other docks find this one. The model may be null
    // for a dock that just takes up a tab or makes a call.
    TableDock(const QString &name, QSharedPointer<DravinTableModel> model, QWidget *parent)
        : i_ReadOnlyTableWidget(name, std::move(model), parent)
    {
        // The base constructor has already created the view; here it becomes the dock's content.
        setWidget(m_pTableView);
    }
};

// Counts paint events of one widget without changing how it paints. Tests pass the table's
// viewport, since that is where a scroll area's contents are painted.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints itself.
        return false;
    }
};

// A main window with docks for one test. The window owns the docks, so they go when it does unless
// a test deletes one earlier.
struct Window {
    QMainWindow window;

    Window()
    {
        window.setCentralWidget(new QWidget);
        window.resize(900, 600);
    }

    TableDock *addDock(const QString &name, const QSharedPointer<DravinTableModel> &model)
    {
        auto *dock = new TableDock(name, model, &window);
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        return dock;
    }

    // Waits for exposure, because an unexposed window gets no paint events and the counts would
    // mean nothing.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// Runs `trigger` and returns the texts of the popup menu it opens (closing it), or
// {"<none>"} when no menu opened.
QStringList openedMenu(const std::function<void()> &trigger)
{
    // The marker differs from an empty list, which would mean a menu without entries.
    QStringList texts{QStringLiteral("<none>")};
    QTimer poll;
    // A menu run modally blocks inside trigger, but its nested event loop still serves this timer,
    // which can then read and close it.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            texts.clear();
            for (QAction *a : menu->actions())
                texts << a->text();
            // Closing ends the menu's own loop, so trigger returns.
            menu->close();
        }
    });
    // Has to run before trigger, which may not return until the menu is closed.
    poll.start();
    QElapsedTimer clock;
    clock.start();
    trigger();
    // A trigger that opens no menu returns at once; give a stray menu time to appear.
    while (texts == QStringList{QStringLiteral("<none>")} && clock.elapsed() < 100)
        QTest::qWait(10);
    return texts;
}

// Clearing also drops the current index, and select does not set one, so afterwards rows are
// selected but none is current.
void selectRows(QAbstractItemView *view, const QList<int> &rows)
{
    QItemSelectionModel *sel = view->selectionModel();
    sel->clear();
    for (int row : rows)
        sel->select(view->model()->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// The tests reach into members such as m_repaintMs and m_pRepaintTimer, so renaming or hiding
// those breaks this file.
class TestTableDockBase : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void clipboard();
    void clipboardLeftAloneWithoutVisibleCells();
    void delayedRepaint_data();
    void delayedRepaint();
    void delayedRepaintSkipsHiddenAndTabbedAway();
    void delayedRepaintShowsTheViewBroughtForward_data();
    void delayedRepaintShowsTheViewBroughtForward();
    void negativeRepaintIntervalIsOff();
    void prepareHistory2Insert_data();
    void prepareHistory2Insert();
    void prepareHistory2InsertFindsReplacedDock();
    void removalAtTopClearsCurrent_data();
    void removalAtTopClearsCurrent();
    void insertFromTable();
    void contextMenu_data();
    void contextMenu();
    void clickAnnouncesFirstSelectedRow();
};

void TestTableDockBase::construction()
{
    History h;
    QVERIFY(h.load(2));
    Window w;
    TableDock *dock = w.addDock(QStringLiteral("History"), h.model);
    QCOMPARE(dock->objectName(), QStringLiteral("History"));
    QCOMPARE(dock->getModel(), h.model.data());
    QCOMPARE(dock->getSelectionModel(), dock->m_pTableView->selectionModel());
    QCOMPARE(dock->m_pTableView->editTriggers(), QAbstractItemView::DoubleClicked);
    QCOMPARE(dock->m_pTableView->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(dock->m_pTableView->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(dock->m_pTableView->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(!dock->m_pTableView->showGrid());
    // 20 pixels, or the least height the header allows for its font.
    QHeaderView *rows = dock->m_pTableView->verticalHeader();
    QCOMPARE(rows->defaultSectionSize(), qMax(20, rows->minimumSectionSize()));
    QCOMPARE(dock->m_repaintMs, 50);
    QVERIFY(!dock->m_delayedRepaint);
    QVERIFY(!dock->m_pRepaintTimer->isActive());

    // The dock holds the model with the main window; releasing the dock leaves the model.
    QWeakPointer<DravinTableModel> weak = h.model;
    // The weak pointer tells the owners apart: it survives the dock because h.model still holds
    // the model, and expires on the reset, which proves that nothing else kept a share.
    delete dock;
    QVERIFY(weak);
    h.model.reset();
    QVERIFY(!weak);
}

void TestTableDockBase::clipboard()
{
    History h;
    QVERIFY(h.load());
    h.model->insertPacket(textRecord(QStringLiteral("P1"), QStringLiteral("alice"),
                                     QStringLiteral("one")));
    h.model->insertPacket(textRecord(QStringLiteral("P2"), QStringLiteral("bob"),
                                     QStringLiteral("a<b & c\nd")));
    QWidget host;
    auto *dock = new TableDock(QStringLiteral("History"), h.model, &host);
    // Leaves columns 6, 10 and 13 visible, the ones that show the three texts given to textRecord.
    // Hidden columns must not be copied.
    for (int column = 0; column < DravinTableModel::COLUMN_COUNT; ++column)
        dock->m_pTableView->setColumnHidden(column, column != 6 && column != 10 && column != 13);
    // Selected bottom row first; the copy must still come out in table order.
    selectRows(dock->m_pTableView, {1, 0});

    // The dock's copy key.
    QApplication::clipboard()->clear();
    // Sent to the dock and not to the view, so it is the dock's own key handling that copies.
    QTest::keyClick(dock, Qt::Key_C, Qt::ControlModifier);

    const QMimeData *mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    // Plain text puts tabs between cells and a line feed between rows. A line feed inside a cell
    // is kept as it is, so the second row spans two lines.
    QCOMPARE(mime->text(), QStringLiteral("P1\talice\tone\nP2\tbob\ta<b & c\nd"));
    // In the HTML form the less-than sign and the ampersand are escaped and the line feed becomes
    // a break tag. The style rule makes a spreadsheet keep such a cell in one piece.
    QCOMPARE(mime->html(),
             QStringLiteral("<html><style>br{mso-data-placement:same-cell;}</style><table>"
                            "<tr><td>P1</td><td>alice</td><td>one</td></tr>"
                            "<tr><td>P2</td><td>bob</td><td>a&lt;b &amp; c<br>d</td></tr>"));
}

void TestTableDockBase::clipboardLeftAloneWithoutVisibleCells()
{
    History h;
    QVERIFY(h.load(3));
    QWidget host;
    auto *dock = new TableDock(QStringLiteral("History"), h.model, &host);

    // A known text, so that an overwrite with nothing would show as well.
    QApplication::clipboard()->setText(QStringLiteral("keep"));
    dock->copyToClipBoard();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep"));

    dock->m_pTableView->hideColumn(6);
    // The selection is not empty here, but its single cell lies in a hidden column, so there is
    // still nothing to copy.
    dock->m_pTableView->selectionModel()->select(h.model->index(1, 6),
                                                 QItemSelectionModel::Select);
    dock->copyToClipBoard();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep"));

    // Any other key reaching the dock is consumed.
    QTest::keyClick(dock, Qt::Key_A);
    QTest::keyClick(dock, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep"));
}

void TestTableDockBase::delayedRepaint_data()
{
    QTest::addColumn<int>("period");
    QTest::newRow("50 ms") << 50;
    QTest::newRow("30 ms") << 30;
}

// With the delayed repaint on, inserts mark the table as changed and the timer paints it, so the
// paint count is bound by elapsed time and not by the number of rows.
void TestTableDockBase::delayedRepaint()
{
    QFETCH(int, period);
    History h;
    QVERIFY(h.load());
    Window w;
    TableDock *dock = w.addDock(QStringLiteral("History"), h.model);
    QVERIFY(w.show());
    QTRY_VERIFY(dock->dockVisible);

    dock->setEnableDelayedRepaint(true, period);
    QVERIFY(dock->m_delayedRepaint);
    QCOMPARE(dock->m_pRepaintTimer->interval(), period);
    // Installed once the window is visible, so the paints of its first appearance are not counted.
    PaintCounter counter(dock->m_pTableView->viewport());

    // 1000 inserts, then the first repaint: at most one per period meanwhile.
    QElapsedTimer firstClock;
    firstClock.start();
    // No events are processed in this loop, so neither the timer nor a paint can get in before the
    // wait that follows.
    for (int i = 0; i < 1000; ++i)
        h.model->insertPacket(textRecord(QStringLiteral("P"), QString(), QString()));
    QTRY_VERIFY(counter.paints >= 1);
    const qint64 untilFirst = firstClock.elapsed();
    // The limit follows the measured time, so a slow machine does not fail: 60 ms at a period of
    // 50 gives ceil(1.2) + 1 = 3.
    QVERIFY2(counter.paints <= int(std::ceil(double(untilFirst) / period)) + 1,
             qPrintable(QStringLiteral("%1 repaints in %2 ms").arg(counter.paints).arg(untilFirst)));

    // 1000 inserts with the event loop running between them, then 150 ms.
    counter.paints = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 1000; ++i) {
        h.model->insertPacket(textRecord(QStringLiteral("P"), QString(), QString()));
        // Lets the timer and paint events through after each row. A view that painted per insert
        // would come near 1000 here.
        QCoreApplication::processEvents();
    }
    const qint64 inserting = clock.elapsed();
    // Three periods of 50 ms or five of 30, enough for the last rows to be painted.
    QTest::qWait(150);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(counter.paints >= 1, qPrintable(QString::number(counter.paints)));
    // One repaint per period at most (one more for a period that began before the inserts).
    const int most = int(std::ceil(double(elapsed) / period)) + 1;
    // For example 220 ms at a period of 50 allows ceil(4.4) + 1 = 6 repaints.
    QVERIFY2(counter.paints <= most, qPrintable(QStringLiteral("%1 repaints in %2 ms (%3 ms inserting)")
                                                    .arg(counter.paints)
                                                    .arg(elapsed)
                                                    .arg(inserting)));
    // True means that no inserted row is still waiting to be painted.
    QVERIFY(h.model->m_repainted);

    // Nothing inserted since: the periods repaint nothing.
    counter.paints = 0;
    QTest::qWait(3 * period);
    QCOMPARE(counter.paints, 0);

    // Off again: the view paints by itself.
    dock->setEnableDelayedRepaint(false, 0);
    QVERIFY(!dock->m_pRepaintTimer->isActive());
    QVERIFY(dock->m_pTableView->updatesEnabled());
    // One row is enough now, with the timer stopped, because the view's own updates are back on.
    h.model->insertPacket(textRecord(QStringLiteral("P"), QString(), QString()));
    QTRY_VERIFY(counter.paints > 0);
}

void TestTableDockBase::delayedRepaintSkipsHiddenAndTabbedAway()
{
    History h;
    QVERIFY(h.load());
    Window w;
    TableDock *dock = w.addDock(QStringLiteral("History"), h.model);
    // Has no model; it is there to cover the first dock as a tab.
    TableDock *other = w.addDock(QStringLiteral("Other"), QSharedPointer<DravinTableModel>());
    QVERIFY(w.show());
    dock->setEnableDelayedRepaint(true, 30);
    PaintCounter counter(dock->m_pTableView->viewport());

    // Hidden.
    dock->hide();
    for (int i = 0; i < 200; ++i)
        h.model->insertPacket(textRecord(QStringLiteral("P"), QString(), QString()));
    // Five periods of 30 ms pass, so the timer had its chances and skipped the hidden view.
    QTest::qWait(150);
    QCOMPARE(counter.paints, 0);

    // In a background tab.
    dock->show();
    w.window.tabifyDockWidget(dock, other);
    other->raise();
    QTRY_VERIFY(!dock->dockVisible);
    // Showing the dock again may have painted it, so counting starts anew once it is covered.
    counter.paints = 0;
    for (int i = 0; i < 200; ++i)
        h.model->insertPacket(textRecord(QStringLiteral("P"), QString(), QString()));
    QTest::qWait(150);
    QCOMPARE(counter.paints, 0);
    // The rows stay marked as waiting; without that mark nothing would paint them when the tab
    // comes back.
    QVERIFY(!h.model->m_repainted);

    // Brought to the front: the next period repaints it.
    dock->raise();
    QTRY_VERIFY(dock->dockVisible);
    QTRY_VERIFY(counter.paints > 0);
    QTRY_VERIFY(h.model->m_repainted);
}

// Two ways to bring a tab forward: raising it directly, or restoring a saved window layout.
void TestTableDockBase::delayedRepaintShowsTheViewBroughtForward_data()
{
    QTest::addColumn<bool>("restoreLayout");
    QTest::newRow("tab raised") << false;
    QTest::newRow("layout restored") << true;
}

// With no traffic at all, a table brought in front of another tab paints its rows over the
// pixels that tab left, instead of waiting for a row to arrive.
void TestTableDockBase::delayedRepaintShowsTheViewBroughtForward()
{
    QFETCH(bool, restoreLayout);
    History h;
    QVERIFY(h.load(20));
    Window w;
    TableDock *dock = w.addDock(QStringLiteral("History"), h.model);
    TableDock *other = w.addDock(QStringLiteral("Other"), QSharedPointer<DravinTableModel>());
    w.window.tabifyDockWidget(other, dock);
    QVERIFY(w.show());
    dock->raise();
    QTRY_VERIFY(dock->dockVisible);
    // Taken while the table is in front, so restoring it later brings the table forward without a
    // call to raise.
    const QByteArray historyInFront = w.window.saveState();
    dock->setEnableDelayedRepaint(true, 30);
    // Paints at once and leaves no rows waiting, so a later paint cannot be put down to pending
    // inserts.
    dock->repaintVisible(true);
    QVERIFY(h.model->m_repainted);

    other->raise();
    QTRY_VERIFY(!dock->dockVisible);
    // Lets three periods pass so that paints still under way finish before counting starts.
    QTest::qWait(100);
    PaintCounter counter(dock->m_pTableView->viewport());
    if (restoreLayout)
        QVERIFY(w.window.restoreState(historyInFront));
    else
        dock->raise();
    QTRY_VERIFY(dock->dockVisible);
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(h.model->m_repainted);
    // No rows wait: the rows' area paints whatever else asks for it.
    QVERIFY(dock->m_pTableView->viewport()->updatesEnabled());
}

void TestTableDockBase::negativeRepaintIntervalIsOff()
{
    History h;
    QVERIFY(h.load());
    QWidget host;
    auto *dock = new TableDock(QStringLiteral("History"), h.model, &host);
    // Has to come before the call. QtTest also fails the test if the expected warning never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("-100 ms is negative")));
    // A negative period counts as off even though the first argument asks for on.
    dock->setEnableDelayedRepaint(true, -100);
    QVERIFY(!dock->m_delayedRepaint);
    QVERIFY(!dock->m_pRepaintTimer->isActive());
    QVERIFY(dock->m_pTableView->updatesEnabled());

    // 0 is the ordinary "off", without a warning.
    dock->setEnableDelayedRepaint(true, 0);
    QVERIFY(!dock->m_delayedRepaint);
    QVERIFY(dock->m_pTableView->updatesEnabled());
}

// Five rows with ids 1 to 5 are loaded, and ids lists what is left after the trim.
void TestTableDockBase::prepareHistory2Insert_data()
{
    QTest::addColumn<QString>("dockName");
    QTest::addColumn<uint>("depth");
    QTest::addColumn<int>("current");   // -1: no current row
    QTest::addColumn<QList<quint32>>("ids");

    // Depth 3 leaves three rows: the current one, id 1, and the two newest. The gap closes between
    // them, taking ids 2 and 3.
    QTest::newRow("current row 0 stays") << "History" << 3u << 0 << QList<quint32>{1, 4, 5};
    // The current row, id 3, is already among the newest three, so the two oldest go.
    QTest::newRow("current row 2") << "History" << 3u << 2 << QList<quint32>{3, 4, 5};
    QTest::newRow("repeat list") << "Repeat command" << 3u << 0 << QList<quint32>{1, 4, 5};
    // Depth 0 means no limit.
    QTest::newRow("unlimited") << "History" << 0u << 0 << QList<quint32>{1, 2, 3, 4, 5};
    // Without a current row this call trims nothing, although five rows exceed the depth.
    QTest::newRow("no current row") << "History" << 3u << -1 << QList<quint32>{1, 2, 3, 4, 5};
    // The trim looks for the docks named History and Repeat command; a table under another name
    // keeps its rows.
    QTest::newRow("another table") << "Queue" << 3u << 0 << QList<quint32>{1, 2, 3, 4, 5};
}

void TestTableDockBase::prepareHistory2Insert()
{
    QFETCH(QString, dockName);
    QFETCH(uint, depth);
    QFETCH(int, current);
    QFETCH(QList<quint32>, ids);

    History h;
    QVERIFY(h.load(5));
    // Set after loading, as inserts trim too and would otherwise leave fewer than five rows.
    h.model->setMaxDepth(depth);
    Window w;
    TableDock *dock = w.addDock(dockName, h.model);
    // Makes the row current without selecting it; the trim goes by the current row.
    if (current >= 0)
        dock->getSelectionModel()->setCurrentIndex(h.model->index(current, 0),
                                                   QItemSelectionModel::NoUpdate);
    // Any table dock of the main window trims them.
    TableDock *caller = w.addDock(QStringLiteral("Queue.2"), QSharedPointer<DravinTableModel>());
    caller->prepareHistory2Insert();
    QCOMPARE(h.ids(), ids);
}

// The lookup must not keep a dock from an earlier call: the first one is deleted between two
// trims, and a remembered pointer would then dangle.
void TestTableDockBase::prepareHistory2InsertFindsReplacedDock()
{
    History first;
    QVERIFY(first.load(4));
    first.model->setMaxDepth(1);
    Window w;
    TableDock *caller = w.addDock(QStringLiteral("Queue"), QSharedPointer<DravinTableModel>());
    TableDock *history = w.addDock(QStringLiteral("History"), first.model);
    history->getSelectionModel()->setCurrentIndex(first.model->index(3, 0),
                                                  QItemSelectionModel::NoUpdate);
    // Depth 1 has room for the current row alone, id 4 in row 3.
    caller->prepareHistory2Insert();
    QCOMPARE(first.ids(), QList<quint32>{4});

    // The History dock is replaced: the next trim finds the new one.
    delete history;
    History second;
    QVERIFY(second.load(4));
    second.model->setMaxDepth(2);
    TableDock *replacement = w.addDock(QStringLiteral("History"), second.model);
    replacement->getSelectionModel()->setCurrentIndex(second.model->index(0, 0),
                                                      QItemSelectionModel::NoUpdate);
    // Depth 2 keeps the current row, id 1, and the newest, id 4.
    caller->prepareHistory2Insert();
    QCOMPARE(second.ids(), (QList<quint32>{1, 4}));
}

// The current row is dropped when it lies in the removed block or directly below it; further down
// it follows its record to the new position.
void TestTableDockBase::removalAtTopClearsCurrent_data()
{
    QTest::addColumn<int>("trimTo");    // depth set before the next insert; 0: remove row 0
    QTest::addColumn<int>("current");
    QTest::addColumn<quint32>("keptId"); // id still current afterwards, 0 for none

    // Row 1 is the first row after the removed one, so it loses its current state although its
    // record stays.
    QTest::newRow("single removal, row 1") << 0 << 1 << 0u;
    // Id 3 moves from row 2 to row 1 and remains current.
    QTest::newRow("single removal, row 2") << 0 << 2 << 3u;
    QTest::newRow("block of 3, row 0") << 3 << 0 << 0u;
    // Rows 0 to 2 go and row 3 is next to them, so it is cleared as well.
    QTest::newRow("block of 3, row 3") << 3 << 3 << 0u;
    // Id 5 moves from row 4 to row 1 and stays current.
    QTest::newRow("block of 3, row 4") << 3 << 4 << 5u;
}

void TestTableDockBase::removalAtTopClearsCurrent()
{
    QFETCH(int, trimTo);
    QFETCH(int, current);
    QFETCH(quint32, keptId);

    History h;
    QVERIFY(h.load(6));
    QWidget host;
    auto *dock = new TableDock(QStringLiteral("History"), h.model, &host);
    QItemSelectionModel *sel = dock->getSelectionModel();
    sel->setCurrentIndex(h.model->index(current, 0),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    if (trimTo == 0) {
        QVERIFY(h.model->removeRowAt(0));
    } else {
        // Six rows, depth 3: the next insert trims three rows at the top in one block.
        h.model->setMaxDepth(uint(trimTo));
        // Trims 6 - 3 = 3 rows and then appends, which leaves four.
        h.model->insertPacket(textRecord(QStringLiteral("new"), QString(), QString()));
    }
    if (keptId == 0) {
        QVERIFY(!sel->currentIndex().isValid());
        QVERIFY(!sel->hasSelection());
    } else {
        QVERIFY(sel->currentIndex().isValid());
        // Compared by id, since the row number has shifted with the removal.
        QCOMPARE(h.model->itemAtRow(uint(sel->currentIndex().row()))->recId, keptId);
    }
}

void TestTableDockBase::insertFromTable()
{
    History h;
    QVERIFY(h.load(2));
    Window w;
    TableDock *history = w.addDock(QStringLiteral("History"), h.model);

    Record rec = textRecord(QStringLiteral("X"), QString(), QString());
    // An old creation time, so that the new stamp set by the insert can be told from it.
    rec->created = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

    // Filling off: nothing, silently.
    h.model->slotEnableHistory(false);
    history->slotInsertFromTable(rec);
    QCOMPARE(h.model->getRecordCount(), 2u);
    h.model->slotEnableHistory(true);

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
                                            QStringLiteral("^DravinTableModel::slotInsertFromTable, rec = ")));
    // A null record is logged as critical and leaves the table unchanged.
    history->slotInsertFromTable(Record());
    QCOMPARE(h.model->getRecordCount(), 2u);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    history->slotInsertFromTable(rec);
    QCOMPARE(h.model->getRecordCount(), 3u);
    // The insert stamps the sender's own record with the current time, and the stored row carries
    // the same stamp.
    QVERIFY(rec->created >= before);
    QCOMPARE(h.model->itemAtRow(2)->created, rec->created);
    // The id stays 0 on the sender's side, so the row is a separate record with its own id.
    QCOMPARE(rec->recId, 0u);
    // A History dock takes the row without making it current.
    QVERIFY(!history->getSelectionModel()->currentIndex().isValid());

    // The repeat list selects the row it just took.
    History r;
    QVERIFY(r.load(2));
    TableDock *repeat = w.addDock(QStringLiteral("Repeat command"), r.model);
    repeat->slotInsertFromTable(textRecord(QStringLiteral("Y"), QString(), QString()));
    // Two rows were loaded, so the new one is row 2; it becomes current and is the single selected
    // row.
    QCOMPARE(repeat->getSelectionModel()->currentIndex().row(), 2);
    QCOMPARE(repeat->getSelectionModel()->selectedRows().size(), 1);
    QCOMPARE(repeat->getSelectionModel()->selectedRows().at(0).row(), 2);
}

void TestTableDockBase::contextMenu_data()
{
    QTest::addColumn<QString>("dockName");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("announced");   // records in signalAddCommand2Button, -1: no signal

    // The empty text is the separator after the two fixed entries.
    const QStringList plain{QStringLiteral("Copy"), QStringLiteral("Save"), QString()};
    // Both rows are selected, but just the command is offered to the rack; the telemetry row is
    // left out.
    QTest::newRow("queue, command and telemetry")
        << "Queue" << QList<int>{0, 1} << plain + QStringList{QStringLiteral("Add to rack")} << 1;
    // The submenu still appears when no command is selected, and the signal then carries an empty
    // list.
    QTest::newRow("queue, telemetry only")
        << "Queue" << QList<int>{1} << plain + QStringList{QStringLiteral("Add to rack")} << 0;
    // The name has to match exactly: a numbered queue gets neither the submenu nor the signal.
    QTest::newRow("numbered queue") << "Queue.2" << QList<int>{0, 1} << plain << -1;
    QTest::newRow("history") << "History" << QList<int>{0, 1} << plain << -1;
    QTest::newRow("no selection") << "Queue" << QList<int>{} << plain << -1;
}

void TestTableDockBase::contextMenu()
{
    QFETCH(QString, dockName);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, entries);
    QFETCH(int, announced);

    History h;
    QVERIFY(h.load());
    TreeModel *tree = h.craft.tree.get();
    h.model->insertPacket(packetRecord(tree, 0x1A, 0x2B));   // command SetMode
    h.model->insertPacket(packetRecord(tree, 0x1A, 0x10));   // telemetry
    h.model->insertPacket(textRecord(QStringLiteral("loose"), QString(), QString()));
    Window w;
    TableDock *dock = w.addDock(dockName, h.model);
    QVERIFY(w.show());
    selectRows(dock->m_pTableView, rows);

    QList<QList<DravinTableRecord *>> lists;
    QList<QString> submenuTitles;
    // The signal hands over the still empty submenu with the records, so that a listener can fill
    // it before the menu opens.
    connect(dock, &i_DravinTableWidget::signalAddCommand2Button, this,
            [&](QMenu *menu, QList<DravinTableRecord *> records) {
                submenuTitles << menu->title();
                lists << records;
            });

    // Emitted by the view, as a right click would do, because the slot opens a menu just when it
    // runs in answer to a signal.
    const QStringList shown = openedMenu(
        [&] { emit dock->m_pTableView->customContextMenuRequested(QPoint(5, 5)); });
    QCOMPARE(shown, entries);
    if (announced < 0) {
        QVERIFY(lists.isEmpty());
    } else {
        QCOMPARE(lists.size(), 1);
        QCOMPARE(submenuTitles.at(0), QStringLiteral("Add to rack"));
        QCOMPARE(lists.at(0).size(), announced);
        // The telemetry case announces an empty list, which has no first element to read.
        if (announced)
            QCOMPARE(lists.at(0).at(0)->header.PacName, QStringLiteral("SetMode"));
    }

    // Called directly, not through a signal: no menu.
    QCOMPARE(openedMenu([&] { dock->slotHandleContextMenu(QPoint(5, 5)); }),
             QStringList{QStringLiteral("<none>")});
}

// A click announces the first range of the selection, which after a Ctrl-click need not be the row
// under the mouse.
void TestTableDockBase::clickAnnouncesFirstSelectedRow()
{
    History h;
    QVERIFY(h.load(4));
    Window w;
    TableDock *dock = w.addDock(QStringLiteral("History"), h.model);
    QVERIFY(w.show());
    QSignalSpy announced(h.model.data(), &DravinTableModel::signalNewCmdPacketEdit);
    QTableView *view = dock->m_pTableView;
    // The view has to be shown and laid out for these positions to hit the intended rows.
    auto centre = [&](int row) { return view->visualRect(h.model->index(row, 2)).center(); };

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.last().at(0).value<Record>()->recId, 4u);

    // Ctrl-click on row 1 while row 3 stays selected: the first selected range is announced.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1));
    QCOMPARE(announced.count(), 2);
    // Id 4 again, from row 3, and not id 2 from the row just clicked.
    QCOMPARE(announced.last().at(0).value<Record>()->recId, 4u);
}

// The docks are widgets, so this runner provides a full application rather than a core one.
DRAVIN_WIDGET_TEST_MAIN(TestTableDockBase)
#include "tst_i_dravintable.moc"
