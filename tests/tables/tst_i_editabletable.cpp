// The editable table dock: its side panel, send times, reordering, deleting, validation and
// its table files.

#include "common/dockfixtures.h"
#include "common/qtmessages.h"

#include "tables/TableViewDelegate.h"
#include "tables/dravintableview.h"
#include "tables/editabletablemodel.h"
#include "tables/i_editableTable.h"
#include "common/fileanswers.h"
#include "common/modaldialogs.h"
#include "common/scopedworkdir.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace dockfixtures;
using testsupport::FileAnswers;
using testsupport::closeMessageBoxes;

namespace {

// sendTimeLine() and the text expected in saveWithExtension() spell the first two ids out as 0X1A
// and 0X2B, so changing a constant here means changing those strings too.
constexpr quint32 kEps = 0x1A;
constexpr quint32 kSetMode = 0x2B;    // command, 3 bytes
constexpr quint32 kTelemetry = 0x10;  // telemetry, 4 bytes: an acknowledgement row

// A dock as the queue or the schedule dock makes it: its extension and its smallest shift.
class EditDock : public i_EditableTable
{
public:
    // The extension and the gap are set in the body, after the base constructor has finished, so
    // they take effect for what the dock does later. The gap is in milliseconds while shifts are
    // in seconds: a gap of 100 holds a shift to at least 0.1, and a gap of 0 leaves shifts as
    // entered.
    EditDock(QSharedPointer<DravinTableModel> model, int minGapMs)
        : i_EditableTable(QStringLiteral("Queue 7"), std::move(model))
    {
        m_queExtension = QStringLiteral(".que");
        m_minTimeGapMs = minGapMs;
    }
    using i_EditableTable::m_pBtnDelete;
    using i_EditableTable::m_pBtnDown;
    using i_EditableTable::m_pBtnOpen;
    using i_EditableTable::m_pBtnSave;
    using i_EditableTable::m_pBtnSetTime;
    using i_EditableTable::m_pBtnUp;
    using i_EditableTable::m_pBtnValidate;
    using i_EditableTable::m_pButtonsLayout;
    using i_EditableTable::m_pCheckCalendar;
    using i_EditableTable::m_pDateTimeDelegate;
    using i_EditableTable::m_pDateTimeEdit;
    using i_EditableTable::m_pOpenMenu;
    using i_EditableTable::m_pShiftDelegate;
    using i_EditableTable::m_pSpinShift;
    using i_EditableTable::m_quePath;
};

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Builds one line of a table file without the line end, which callers add. DLEN=0X3 has to agree
// with the three bytes in 031234, or the line is refused as in openRejectedFile(). The shift is
// printed without trailing zeros, so 2 gives time:2 and 1.5 gives time:1.5.
QString sendTimeLine(double shift)
{
    return QStringLiteral("SRC=0X5, DST=0X1A, MSGID=0X2B, DLEN=0X3, data:031234, time:%1, notes:")
        .arg(shift);
}

} // namespace

// Qt Test runs init() and cleanup() around every test and every row of its _data table, so a
// change to the model, the dock or the working directory ends with that run; what the tests share
// is the loaded device tree. They drive the dock through its widgets, signals or slots and then
// read the records in the model.
class TestEditableTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panel();
    void shiftKeepsTheSmallestGap_data();
    void shiftKeepsTheSmallestGap();
    void calendarTime();
    void calendarTimeOfTheEpochLeavesTheView();
    void noTimeForAcknowledgements();
    void editedCellReachesTheDock();
    void calendarBoxSwitchesTheEditors();
    void resetAllTimeShifts();
    void moveRows();
    void deleteSelectedRows();
    void validation_data();
    void validation();
    void saveWithExtension_data();
    void saveWithExtension();
    void saveEmptyTable();
    void openMenuListsTheFolder();
    void openFromFile();
    void openRejectedFile();

private:
    Record add(quint32 msgId);
    QList<quint32> ids() const;

    // Loaded once and then lent: the model gets its tree as a raw pointer, so it is declared
    // before the model and the dock and is destroyed after them.
    recordfixtures::Spacecraft m_craft;
    // Each test works in a fresh directory of its own, and no dialog can hold it.
    std::unique_ptr<testsupport::ScopedWorkDir> m_workDir;
    std::unique_ptr<testsupport::ModalDialogGuard> m_dialogGuard;
    QSharedPointer<DravinTableModel> m_model;
    std::unique_ptr<EditDock> m_dock;
};

void TestEditableTable::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestEditableTable::init()
{
    m_workDir.reset(new testsupport::ScopedWorkDir);
    QVERIFY(m_workDir->isValid());
    m_dialogGuard.reset(new testsupport::ModalDialogGuard);
    m_model.reset(new EditableTableModel(m_craft.tree.get()));
    m_dock.reset(new EditDock(m_model, DEFAULT_MIN_TIMEGAP));
}

// Takes things down in the reverse order of init(). The guard's list is copied out before the
// guard goes and is checked last: QVERIFY2 returns on failure, and an earlier check would leave
// the directory and the guard in place. The guard can be null when init() stopped at the
// directory.
void TestEditableTable::cleanup()
{
    m_dock.reset();
    m_model.reset();
    const QStringList unanswered = m_dialogGuard ? m_dialogGuard->closed() : QStringList();
    m_dialogGuard.reset();
    m_workDir.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(QStringLiteral("; "))));
}

// Returns the record held by the table, not a copy, so a test that sets timeShift or isAbsTime on
// it changes the row itself. The last row is taken to be the new one, which relies on
// insertPacket() adding at the end.
Record TestEditableTable::add(quint32 msgId)
{
    m_model->insertPacket(packetRecord(m_craft.tree.get(), kEps, msgId));
    return m_model->recordPtrAtRow(m_model->getRecordCount() - 1);
}

QList<quint32> TestEditableTable::ids() const
{
    QList<quint32> out;
    for (quint32 row = 0; row < m_model->getRecordCount(); ++row)
        out << m_model->itemAtRow(row)->recId;
    return out;
}

void TestEditableTable::panel()
{
    QStringList order;
    for (int i = 0; i < m_dock->m_pButtonsLayout->count(); ++i) {
        QWidget *w = m_dock->m_pButtonsLayout->itemAt(i)->widget();
        if (auto *button = qobject_cast<QPushButton *>(w))
            order << button->text();
        else if (w)
            order << w->metaObject()->className();
    }
    QCOMPARE(order, QStringList({"Delete (Del)", "Up (Ctrl+Up)", "Down (Ctrl+Down)", "Save...",
                                 "Open", "QGroupBox", "QDoubleSpinBox", "QDateTimeEdit",
                                 "Set time"}));
    // Validate is made but laid out only by a dock that offers validation.
    QVERIFY(!m_dock->m_pBtnValidate->parent());
    QCOMPARE(m_dock->m_pBtnOpen->menu(), m_dock->m_pOpenMenu);
    // isHidden() is asked rather than isVisible() because this test never shows the dock:
    // isVisible() would be false for both editors, whereas isHidden() tells the one that was
    // hidden on purpose from the one merely waiting for its window.
    QVERIFY(m_dock->m_pDateTimeEdit->isHidden());
    QVERIFY(!m_dock->m_pSpinShift->isHidden());
    QCOMPARE(m_dock->m_pSpinShift->maximum(), 2147483647.0);
    QCOMPARE(m_dock->m_pDateTimeEdit->timeSpec(), Qt::UTC);
    QCOMPARE(m_dock->m_pDateTimeEdit->displayFormat(), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz, UTC"));
    QStringList labels;
    for (const QLabel *label : m_dock->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("Calendar time")));
    QCOMPARE(m_dock->widget()->findChild<DravinTableView *>(), m_dock->m_pTableView);
}

// Gaps are milliseconds, shifts are seconds. An entry of 0.05 is 50 ms, below the queue's 100 ms,
// so 0.1 is stored; 2.5 is above the gap and stays; with a gap of 0 nothing is raised.
void TestEditableTable::shiftKeepsTheSmallestGap_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<double>("entered");
    QTest::addColumn<double>("stored");

    QTest::newRow("queue: below the gap") << DEFAULT_MIN_TIMEGAP << 0.05 << 0.1;
    QTest::newRow("queue: above the gap") << DEFAULT_MIN_TIMEGAP << 2.5 << 2.5;
    QTest::newRow("schedule: no gap") << 0 << 0.05 << 0.05;
}

void TestEditableTable::shiftKeepsTheSmallestGap()
{
    QFETCH(int, gapMs);
    QFETCH(double, entered);
    QFETCH(double, stored);

    m_dock.reset(new EditDock(m_model, gapMs));
    add(kSetMode);
    const Record rec = add(kSetMode);
    rec->isAbsTime = true;
    m_dock->m_pTableView->selectRow(1);
    m_dock->m_pSpinShift->setValue(entered);
    // The dock acts on pressed(), so emitting the signal is enough and no mouse event or visible
    // window is needed. Row 1 is the selected one because a shift counts from the row before it.
    emit m_dock->m_pBtnSetTime->pressed();

    QCOMPARE(rec->timeShift, stored);
    QVERIFY(!rec->isAbsTime);
    // Validated: the row follows the first one by the shift.
    QCOMPARE(rec->sendTime, m_model->itemAtRow(0)->sendTime + stored);
    // The view was reset.
    QVERIFY(!m_dock->m_pTableView->selectionModel()->hasSelection());
}

// The row is passed as the second argument, so nothing has to be selected, and the slot returns
// the row it wrote. The time lies an hour ahead because one in the past would not count as valid.
// Dividing by 1000.0 rather than 1000 keeps the milliseconds.
void TestEditableTable::calendarTime()
{
    const Record rec = add(kSetMode);
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(3600);
    QCOMPARE(m_dock->slotSPBSetTimePressed(at, 0), 0);
    QVERIFY(rec->isAbsTime);
    QCOMPARE(rec->absTime, at.toMSecsSinceEpoch() / 1000.0);
    QCOMPARE(rec->timeShift, 0.0);
    QCOMPARE(rec->sendTime, rec->absTime);
    QVERIFY(rec->timeValid);
}

// Zero seconds is stored as a real calendar time, told apart from an unset one by isAbsTime alone.
// Here the row comes from the selection, and the selection survives the call, whereas setting a
// shift in shiftKeepsTheSmallestGap() clears it.
void TestEditableTable::calendarTimeOfTheEpochLeavesTheView()
{
    add(kSetMode);
    const Record rec = add(kSetMode);
    rec->timeShift = 3;
    m_dock->m_pTableView->selectRow(1);
    QCOMPARE(m_dock->slotSPBSetTimePressed(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)), 1);
    QVERIFY(rec->isAbsTime);
    QCOMPARE(rec->absTime, 0.0);
    QVERIFY(m_dock->m_pTableView->selectionModel()->isRowSelected(1, QModelIndex()));
}

// A refused request returns -1 and leaves the record as it was. Both overloads, the shift and the
// calendar time, refuse with the same warning, hence the two equal texts. The calendar time lies a
// minute ahead, so the refusal cannot come from a time already past.
void TestEditableTable::noTimeForAcknowledgements()
{
    const Record ack = add(kTelemetry);
    m_dock->m_pTableView->selectRow(0);
    QtMessages messages;
    QCOMPARE(m_dock->slotSPBSetTimePressed(5.0), -1);
    QCOMPARE(m_dock->slotSPBSetTimePressed(QDateTime::currentDateTimeUtc().addSecs(60), 0), -1);
    QCOMPARE(ack->timeShift, 0.0);
    QVERIFY(!ack->isAbsTime);
    QCOMPARE(messages.texts(QtWarningMsg),
             QStringList({"It's not allowed to set time for ACK messages!",
                          "It's not allowed to set time for ACK messages!"}));

    // Without a selected row nothing is set either.
    m_dock->m_pTableView->clearSelection();
    QCOMPARE(m_dock->slotSPBSetTimePressed(5.0), -1);
}

void TestEditableTable::editedCellReachesTheDock()
{
    const Record rec = add(kSetMode);
    QVERIFY(m_model->setData(m_model->index(0, DravinTableModel::COL_TIME_TO_SEND), "0.05"));
    QCOMPARE(rec->timeShift, 0.1);
    const QDateTime at = QDateTime::currentDateTimeUtc().addDays(1);
    QVERIFY(m_model->setData(m_model->index(0, DravinTableModel::COL_TIME_TO_SEND), at));
    QVERIFY(rec->isAbsTime);
    QCOMPARE(rec->absTime, at.toMSecsSinceEpoch() / 1000.0);
}

void TestEditableTable::calendarBoxSwitchesTheEditors()
{
    QDateTimeEdit *edit = m_dock->m_pDateTimeEdit;
    DravinTableView *view = m_dock->m_pTableView;
    QCOMPARE(view->itemDelegateForColumn(DravinTableModel::COL_TIME_TO_SEND),
             m_dock->m_pShiftDelegate);

    // A time in the past moves to now; a later one stays.
    edit->setDateTime(QDateTime::currentDateTimeUtc().addSecs(-3600));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    m_dock->m_pCheckCalendar->setChecked(true);
    QVERIFY(edit->dateTime() >= before.addMSecs(-1));
    QVERIFY(edit->dateTime() <= QDateTime::currentDateTimeUtc());
    QVERIFY(!edit->isHidden());
    QVERIFY(m_dock->m_pSpinShift->isHidden());
    QCOMPARE(view->itemDelegateForColumn(DravinTableModel::COL_TIME_TO_SEND),
             m_dock->m_pDateTimeDelegate);

    // Cleared first, because setChecked(true) on a box that is already checked emits no toggled
    // signal, and the new time would not be put to the test.
    m_dock->m_pCheckCalendar->setChecked(false);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(2);
    edit->setDateTime(later);
    m_dock->m_pCheckCalendar->setChecked(true);
    QCOMPARE(edit->dateTime(), later);

    // Set time now takes the calendar time.
    const Record rec = add(kSetMode);
    view->selectRow(0);
    emit m_dock->m_pBtnSetTime->pressed();
    QVERIFY(rec->isAbsTime);
    QCOMPARE(rec->absTime, later.toMSecsSinceEpoch() / 1000.0);

    m_dock->m_pCheckCalendar->setChecked(false);
    QVERIFY(edit->isHidden());
    QCOMPARE(view->itemDelegateForColumn(DravinTableModel::COL_TIME_TO_SEND),
             m_dock->m_pShiftDelegate);
}

// One row has a shift and the other a calendar time, so that both kinds of setting are seen to go.
// Send times must end at 0 too, not at newly computed values.
void TestEditableTable::resetAllTimeShifts()
{
    const Record a = add(kSetMode);
    const Record b = add(kSetMode);
    a->timeShift = 4;
    b->isAbsTime = true;
    b->absTime = 2000000000;
    m_model->invalidate();
    m_dock->resetAllTimeShifts();
    for (const Record &rec : {a, b}) {
        QCOMPARE(rec->timeShift, 0.0);
        QCOMPARE(rec->absTime, 0.0);
        QCOMPARE(rec->sendTime, 0.0);
        QVERIFY(!rec->isAbsTime);
    }
}

// The moved row stays selected and current, which lets the next press or key move the same row
// again. With the rows numbered from the start, Up turns 0 1 2 into 1 0 2; Ctrl+Down then gives 0
// 1 2 and 0 2 1, and the third key press finds the row at the end and changes nothing.
void TestEditableTable::moveRows()
{
    add(kSetMode);
    add(kTelemetry);
    add(kSetMode);
    const QList<quint32> start = ids();
    QItemSelectionModel *selection = m_dock->m_pTableView->selectionModel();

    m_dock->m_pTableView->selectRow(1);
    emit m_dock->m_pBtnUp->pressed();
    QCOMPARE(ids(), (QList<quint32>{start[1], start[0], start[2]}));
    QCOMPARE(selection->currentIndex().row(), 0);
    QCOMPARE(selection->selectedRows().size(), 1);
    QVERIFY(selection->isRowSelected(0, QModelIndex()));
    // Validated again: the acknowledgement now leads.
    QCOMPARE(m_model->itemAtRow(1)->sendTime, m_model->itemAtRow(0)->sendTime);

    emit m_dock->m_pBtnUp->pressed();  // row 0 stays
    QCOMPARE(ids(), (QList<quint32>{start[1], start[0], start[2]}));

    // Ctrl+Down in the table moves the row down, twice as far as there is room.
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(ids(), (QList<quint32>{start[0], start[2], start[1]}));
    QCOMPARE(selection->currentIndex().row(), 2);
}

void TestEditableTable::deleteSelectedRows()
{
    add(kSetMode);
    add(kSetMode);
    add(kSetMode);
    const QList<quint32> start = ids();
    // The dock announces the rows to delete; removing them is up to the model's slot, which the
    // test has to connect itself. It is connected before the spy and so runs first: the indexes in
    // the spy's list are out of date by then and are merely counted.
    connect(m_dock.get(), &i_EditableTable::signalDeleteFromQue, m_model.data(),
            &DravinTableModel::slotDeleteFromBtn);
    QSignalSpy spy(m_dock.get(), &i_EditableTable::signalDeleteFromQue);

    emit m_dock->m_pBtnDelete->pressed();  // nothing selected
    QCOMPARE(spy.count(), 0);

    // Rows 0 and 2 leave a gap between them, and Select without Clear adds the second to the
    // first. The announced list then holds two indexes, one for a row rather than one for a cell.
    m_dock->m_pTableView->selectionModel()->select(
        m_model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_dock->m_pTableView->selectionModel()->select(
        m_model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    emit m_dock->m_pBtnDelete->pressed();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QModelIndexList>().size(), 2);
    QCOMPARE(ids(), QList<quint32>{start[1]});

    m_dock->m_pTableView->selectRow(0);
    QTest::keyClick(m_dock->m_pTableView, Qt::Key_Delete);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_model->getRecordCount(), 0u);
}

// The calendar time goes to the last row, so a case that uses it ends with a command. When several
// things are wrong, the message about acknowledgements wins over the one about the block, as the
// final case shows, and the length is left out where the block cannot be built.
void TestEditableTable::validation_data()
{
    QTest::addColumn<QList<quint32>>("rows");
    QTest::addColumn<double>("calendarOfLast");  // 0: none; < 0: that many seconds ago
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");  // %1: the block's length

    const int warning = QMessageBox::Warning;
    const QList<quint32> twoAcks{kSetMode, kTelemetry, kTelemetry};
    QTest::newRow("empty") << QList<quint32>{} << 0.0 << warning << "List is empty";
    QTest::newRow("valid") << QList<quint32>{kSetMode, kTelemetry} << 0.0
                           << int(QMessageBox::Information)
                           << "Validation success.\nTotal binary length is %1 bytes";
    QTest::newRow("acknowledgement after acknowledgement")
        << twoAcks << 0.0 << warning
        << "Validation failed! Found ACK without anterior COMMAND\nTotal binary length is %1 bytes";
    QTest::newRow("time in the past")
        << QList<quint32>{kSetMode, kSetMode} << -60.0 << warning
        << "Validation failed! Check for time consistency.\nTotal binary length is %1 bytes";
    // 2100-01-01: a valid time that the block cannot carry.
    QTest::newRow("block cannot be built")
        << QList<quint32>{kSetMode, kSetMode} << 4102444800.0 << warning
        << "Validation failed! The binary table block cannot be built.";
    QTest::newRow("acknowledgements, block cannot be built")
        << QList<quint32>{kSetMode, kTelemetry, kTelemetry, kSetMode} << 4102444800.0 << warning
        << "Validation failed! Found ACK without anterior COMMAND";
}

void TestEditableTable::validation()
{
    QFETCH(QList<quint32>, rows);
    QFETCH(double, calendarOfLast);
    QFETCH(int, icon);
    QFETCH(QString, text);

    for (quint32 id : rows)
        add(id);
    if (calendarOfLast != 0) {
        DravinTableRecord *last = m_model->itemAtRow(m_model->getRecordCount() - 1);
        last->isAbsTime = true;
        last->absTime = calendarOfLast > 0
                            ? calendarOfLast
                            : double(QDateTime::currentSecsSinceEpoch()) + calendarOfLast;
    }
    QtMessages messages;
    QByteArray block;
    // Measured after the calendar time is set and before the press, so the length is that of the
    // very rows being validated.
    const int length = m_model->toByteArray(block);

    // The message box is modal and would hold up the press until closed, so the helper runs the
    // press, closes the box and keeps what it showed.
    const testsupport::SeenBox box =
        closeMessageBoxes([this] { emit m_dock->m_pBtnValidate->pressed(); });
    QCOMPARE(box.count, 1);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, QStringLiteral("Queue 7"));
    QCOMPARE(box.text, text.contains("%1") ? text.arg(length) : text);
}

void TestEditableTable::saveWithExtension_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");

    QTest::newRow("extension added") << "abc" << "abc.que";
    QTest::newRow("extension in capitals kept") << "abc.QUE" << "abc.QUE";
    QTest::newRow("other extension kept, .que added") << "abc.txt" << "abc.txt.que";
}

void TestEditableTable::saveWithExtension()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);

    QDir().mkpath("queues");
    const QString folder = QDir::current().absoluteFilePath("queues");
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + '/' + name);
    m_dock->setDefaultQuePath(folder);
    const Record rec = add(kSetMode);
    rec->timeShift = 1.5;
    // The table file has one record to a line, so the line break in the notes must become a space,
    // or the rest of the notes would start a line of its own.
    rec->notes = QStringLiteral("two\nlines");

    FileAnswers answers(folder + '/' + answer);
    static_cast<i_DravinTableWidget *>(m_dock.get())->slotBtnSavePressed();
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(answers.questions.first().kind, FileQuestion::Save);

    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList(written));
    QCOMPARE(testsupport::readFile(folder + '/' + written),
             QByteArray("SRC=0X5, DST=0X1A, MSGID=0X2B, DLEN=0X3, data:031234, time:1.5, "
                        "notes:two lines\n"));
    // Saving selects every row, and the saved file is offered by the Open menu.
    QVERIFY(m_dock->m_pTableView->selectionModel()->isRowSelected(0, QModelIndex()));
    if (written.endsWith(".que"))
        QCOMPARE(menuTexts(m_dock->m_pOpenMenu), QStringList({"From file...", written}));
}

void TestEditableTable::saveEmptyTable()
{
    QtMessages messages;
    emit m_dock->m_pBtnSave->pressed();
    QCOMPARE(messages.texts(QtWarningMsg),
             QStringList(QStringLiteral("Queue is empty - nothing to save")));
    QVERIFY(QDir().entryList(QStringList("*.que"), QDir::Files).isEmpty());
}

// Two entries of the folder must stay out of the menu: sub.que has the right ending but is a
// directory, and b.sch is a file with another ending.
void TestEditableTable::openMenuListsTheFolder()
{
    QDir().mkpath("openq/sub.que");
    QVERIFY(testsupport::writeFile("openq/a.que", sendTimeLine(2).toUtf8() + '\n'));
    QVERIFY(testsupport::writeFile("openq/b.sch", sendTimeLine(3).toUtf8() + '\n'));
    const QString folder = QDir::current().absoluteFilePath("openq");
    m_dock->setDefaultQuePath(folder);

    QCOMPARE(menuTexts(m_dock->m_pOpenMenu), QStringList({"From file...", "a.que"}));
    QAction *entry = m_dock->m_pOpenMenu->actions().at(1);
    QCOMPARE(entry->data().toString(), folder + "/a.que");

    // The entry opens its file wherever the working directory is.
    QDir::setCurrent(folder + "/sub.que");
    entry->trigger();
    // Goes back to the parent of the folder, which is the test's own directory; the relative path
    // written further down depends on it.
    QDir::setCurrent(QFileInfo(folder).absolutePath());
    QCOMPARE(m_model->getRecordCount(), 1u);
    QCOMPARE(m_model->itemAtRow(0)->timeShift, 2.0);
    // Appended and validated.
    QVERIFY(m_model->itemAtRow(0)->sendTime > 0);

    // Pressing Open rebuilds the menu from the folder.
    QVERIFY(testsupport::writeFile("openq/c.que", sendTimeLine(4).toUtf8() + '\n'));
    // Queued before the press, because a button with a menu opens it in an event loop of its own,
    // and the emit returns only after the menu closes. The timer fires inside that loop and ends
    // it.
    QTimer::singleShot(0, m_dock->m_pOpenMenu, &QMenu::close);
    emit m_dock->m_pBtnOpen->pressed();
    QStringList texts = menuTexts(m_dock->m_pOpenMenu);
    // The first entry keeps its place and the rest are sorted, so the check does not depend on the
    // order in which the folder is listed.
    std::sort(texts.begin() + 1, texts.end());
    QCOMPARE(texts, QStringList({"From file...", "a.que", "c.que"}));
}

void TestEditableTable::openFromFile()
{
    QVERIFY(testsupport::writeFile("elsewhere/x.que",
                                   (sendTimeLine(1) + '\n' + sendTimeLine(2) + '\n').toUtf8()));
    add(kSetMode);
    m_dock->updateOpenMenu();
    FileAnswers answers(QDir::current().absoluteFilePath("elsewhere/x.que"));
    m_dock->m_pOpenMenu->actions().at(0)->trigger();
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(answers.questions.first().kind, FileQuestion::Open);
    QCOMPARE(m_model->getRecordCount(), 3u);
    QCOMPARE(m_model->itemAtRow(2)->timeShift, 2.0);
    QCOMPARE(m_model->itemAtRow(2)->sendTime, m_model->itemAtRow(1)->sendTime + 2);
}

// The first line of bad.que is good, while the second announces three bytes but has one. The file
// is refused as a whole, so the count stays at 1 instead of going to 2. The two failed calls
// together leave one critical message.
void TestEditableTable::openRejectedFile()
{
    QVERIFY(testsupport::writeFile(
        "bad.que", (sendTimeLine(1) + "\nSRC=0X5, DST=0X1A, MSGID=0X2B, DLEN=0X3, data:03\n").toUtf8()));
    add(kSetMode);
    QtMessages messages;
    QVERIFY(!m_dock->slotOpenQueueFromFile("bad.que"));
    QVERIFY(!m_dock->loadFromFile(QString()));
    QCOMPARE(m_model->getRecordCount(), 1u);
    QCOMPARE(messages.texts(QtCriticalMsg).size(), 1);

    // A dock whose model has no device tree reads nothing.
    QSharedPointer<DravinTableModel> bare(new EditableTableModel(nullptr));
    EditDock dock(bare, 0);
    QVERIFY(testsupport::writeFile("good.que", sendTimeLine(1).toUtf8() + '\n'));
    QVERIFY(!dock.loadFromFile("good.que"));
    // The same file loads into the dock that has a tree, which shows that the refusal above was
    // due to the model and not to the file.
    QVERIFY(m_dock->loadFromFile("good.que"));
    QCOMPARE(m_model->getRecordCount(), 2u);
}

DRAVIN_WIDGET_TEST_MAIN(TestEditableTable)
#include "tst_i_editabletable.moc"
