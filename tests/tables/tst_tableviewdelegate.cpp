/*
 * Tests a table view's key handling and the delegates that edit its cells. The key tests click
 * into a view placed inside a recording parent widget, then check which signal fired, where the
 * current row ended and whether the key travelled on. The delegate tests play the view's part by
 * hand: they create an editor, load it from a small model, change it and write it back, then check
 * both the value and its stored type. The last tests cover when a delegate commits and what it
 * does with an editor of the wrong type.
 */
#include "tables/TableViewDelegate.h"
#include "tables/dravintableview.h"
#include "common/widgettestmain.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <limits>

namespace {

// Records the keys that the view passes on to its parent (modifier keys left out).
class KeyCounter : public QWidget
{
public:
    QList<int> keys;

protected:
    // An ignored key press travels from the child to its parent widget, so a key lands here only
    // if the view did not accept it. QTest::keyClick also sends presses for the modifiers
    // themselves, which is why those are filtered out.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            keys << event->key();
        }
        event->accept();
    }
};

struct ViewFixture {
    KeyCounter parent;
    // Owned by parent through Qt's widget tree, so it is never deleted here.
    DravinTableView *view;
    // Declared last and so destroyed first. The view briefly outlives its model, which
    // QAbstractItemView handles by dropping a model that is destroyed.
    QStandardItemModel model{4, 2};

    ViewFixture()
    {
        for (int r = 0; r < 4; ++r) {
            model.setItem(r, 0, new QStandardItem(QStringLiteral("row%1").arg(r)));
            model.setItem(r, 1, new QStandardItem(QStringLiteral("x")));
        }
        view = new DravinTableView(&parent);
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Must follow setModel(), as the index belongs to the model. Row 2 of 0 to 3 leaves room
        // to move both up to 1 and down to 3.
        view->setCurrentIndex(model.index(2, 0));
        parent.resize(300, 200);
        parent.show();
    }
};

} // namespace

class TestTableViewDelegate : public QObject
{
    Q_OBJECT
private slots:
    void viewKeys_data();
    void viewKeys();

    void shiftEditor_data();
    void shiftEditor();
    void shiftEditorStartsAtShownShift();
    void dateTimeEditorLimits();
    void dateTimeEditorData();
    void notesEditor();
    void spinBoxStoresInt_data();
    void spinBoxStoresInt();
    void editingFinishedCommits();
    void foreignEditorIgnored();
};

void TestTableViewDelegate::viewKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Compared as plain text in viewKeys(), so the spelling has to match the strings there
    // exactly.
    QTest::addColumn<QString>("signal");     // the one signal expected, empty for none
    QTest::addColumn<int>("currentRow");     // current row afterwards (starts at 2)
    QTest::addColumn<bool>("passedOn");      // the key reached the parent widget

    // The columns hold int, so flags are cast here and turned back into Qt types at the click.
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "deletFromTableView" << 2 << false;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << "pgUpFromTableView" << 2 << false;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << "pgDnFromTableView" << 2 << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << "spaceClicked" << 2 << false;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier)
                                 << "spaceClicked" << 2 << false;
    // No signal, no movement and nothing for the parent: the view consumes the key without any
    // visible effect.
    QTest::newRow("Ctrl+G swallowed") << int(Qt::Key_G) << ctrl << "" << 2 << false;
    // The added Shift makes the difference: Ctrl+Up emits a signal and stays on row 2, while this
    // moves to row 1 silently.
    QTest::newRow("Ctrl+Shift+Up is cursor movement")
        << int(Qt::Key_Up) << int(Qt::ControlModifier | Qt::ShiftModifier) << "" << 1 << false;
    QTest::newRow("Up is cursor movement") << int(Qt::Key_Up) << 0 << "" << 1 << false;
    QTest::newRow("Down is cursor movement") << int(Qt::Key_Down) << 0 << "" << 3 << false;
    QTest::newRow("unhandled key goes on") << int(Qt::Key_F5) << 0 << "" << 2 << true;
}

void TestTableViewDelegate::viewKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, signal);
    QFETCH(int, currentRow);
    QFETCH(bool, passedOn);

    ViewFixture f;
    QSignalSpy del(f.view, &DravinTableView::deletFromTableView);
    QSignalSpy up(f.view, &DravinTableView::pgUpFromTableView);
    QSignalSpy down(f.view, &DravinTableView::pgDnFromTableView);
    QSignalSpy space(f.view, &DravinTableView::spaceClicked);

    // The events are delivered synchronously, so the spies can be read straight afterwards without
    // an event loop.
    QTest::keyClick(f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // All four spies are checked for every row, so a key that fires its own signal must also leave
    // the other three silent.
    QCOMPARE(del.count(), signal == "deletFromTableView" ? 1 : 0);
    QCOMPARE(up.count(), signal == "pgUpFromTableView" ? 1 : 0);
    QCOMPARE(down.count(), signal == "pgDnFromTableView" ? 1 : 0);
    QCOMPARE(space.count(), signal == "spaceClicked" ? 1 : 0);
    QCOMPARE(f.view->currentIndex().row(), currentRow);
    QCOMPARE(f.parent.keys.contains(key), passedOn);
}

void TestTableViewDelegate::shiftEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("fraction") << "2.5" << "2.5";
    // The stored text keeps six significant digits: 1234567 becomes 1.23457e+06, so large values
    // are rounded on the way into the model.
    QTest::newRow("large") << "1234567" << "1.23457e+06";
    QTest::newRow("zero") << "0" << "0";
}

void TestTableViewDelegate::shiftEditor()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("+0")));
    QWidget host;
    DoubleSpinBoxDelegate delegate;
    // The editor becomes a child of host, which deletes it at the end of the test.
    QWidget *editor = delegate.createEditor(&host, QStyleOptionViewItem(), model.index(0, 0));
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 0.0);
    QCOMPARE(spin->maximum(), 1e11);
    QCOMPARE(spin->decimals(), 2);
    QVERIFY(!spin->hasFrame());

    // Text goes into the spin box's inner line edit, as typing would put it there, instead of
    // through setValue().
    spin->findChild<QLineEdit *>()->setText(typed);
    delegate.setModelData(spin, &model, model.index(0, 0));
    const QVariant value = model.data(model.index(0, 0), Qt::EditRole);
    // The type needs its own check, because a stored double 2.5 would also read back as "2.5"
    // through toString().
    QCOMPARE(value.type(), QVariant::String);
    QCOMPARE(value.toString(), stored);
}

void TestTableViewDelegate::shiftEditorStartsAtShownShift()
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("+10")));
    QWidget host;
    DoubleSpinBoxDelegate delegate;
    auto *spin = qobject_cast<QDoubleSpinBox *>(
        delegate.createEditor(&host, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(spin);
    delegate.setEditorData(spin, model.index(0, 0));
    // The leading plus of the cell text is accepted when reading, but the editor shows the bare
    // number with two decimals.
    QCOMPARE(spin->value(), 10.0);
    QCOMPARE(spin->text(), QStringLiteral("10.00"));
}

void TestTableViewDelegate::dateTimeEditorLimits()
{
    QStandardItemModel model(1, 1);
    QWidget host;
    DateTimeEditDelegate delegate;
    // Taken before the editor exists, so its start time can be compared with the clock; up to five
    // seconds of difference is tolerated.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    auto *edit = qobject_cast<QDateTimeEdit *>(
        delegate.createEditor(&host, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(edit);
    const QDate today = QDate::currentDate();
    QCOMPARE(edit->minimumDate(), today.addDays(-1));
    QCOMPARE(edit->maximumDate(), today.addDays(3650));
    QCOMPARE(edit->timeSpec(), Qt::UTC);
    QCOMPARE(edit->displayFormat(), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz, UTC"));
    QCOMPARE(edit->toolTip(), QStringLiteral("Time in UTC"));
    QVERIFY(qAbs(edit->dateTime().msecsTo(before)) < 5000);

    // The editor cannot leave its date range.
    edit->setDateTime(QDateTime(today.addDays(-30), QTime(12, 0), Qt::UTC));
    // A date 30 days back is clamped to the limit of one day back, not refused. Likewise 4000 days
    // ahead becomes 3650 below.
    QCOMPARE(edit->date(), today.addDays(-1));
    edit->setDateTime(QDateTime(today.addDays(4000), QTime(12, 0), Qt::UTC));
    QCOMPARE(edit->date(), today.addDays(3650));
}

void TestTableViewDelegate::dateTimeEditorData()
{
    QStandardItemModel model(2, 1);
    // Tomorrow lies within the editor's date range; a value outside it would be clamped and the
    // comparison would fail. The 250 ms check that milliseconds survive.
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(8, 30, 15, 250), Qt::UTC);
    model.setData(model.index(0, 0), tomorrow, Qt::EditRole);
    model.setData(model.index(1, 0), QStringLiteral("+5"), Qt::EditRole);
    QWidget host;
    DateTimeEditDelegate delegate;

    auto *edit = qobject_cast<QDateTimeEdit *>(
        delegate.createEditor(&host, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(edit);
    delegate.setEditorData(edit, model.index(0, 0));
    QCOMPARE(edit->dateTime(), tomorrow);

    // A shift does not read as a date-time: the editor keeps its start value.
    const QDateTime start = edit->dateTime().addSecs(-3600);
    // One hour earlier, 07:30:15.250, differs from the value in row 0, so the later checks cannot
    // pass on that old value.
    edit->setDateTime(start);
    delegate.setEditorData(edit, model.index(1, 0));
    QCOMPARE(edit->dateTime(), start);

    delegate.setModelData(edit, &model, model.index(1, 0));
    const QVariant stored = model.data(model.index(1, 0), Qt::EditRole);
    // The cell held the string "+5" before, so writing back replaces the type as well as the
    // value.
    QCOMPARE(stored.type(), QVariant::DateTime);
    QCOMPARE(stored.toDateTime(), start);
}

void TestTableViewDelegate::notesEditor()
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QString()));
    QWidget host;
    LineEditDelegate delegate;
    auto *line = qobject_cast<QLineEdit *>(
        delegate.createEditor(&host, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(line);
    // A new editor starts with this placeholder text. Loading the empty cell has to clear it, or
    // it would be stored as a note.
    QCOMPARE(line->text(), QStringLiteral("test"));
    QCOMPARE(line->toolTip(), QStringLiteral("User text notes for the packet"));
    delegate.setEditorData(line, model.index(0, 0));
    QCOMPARE(line->text(), QString());

    // Markup characters must reach the model unchanged, neither escaped nor stripped.
    line->setText(QStringLiteral("check <b> & go"));
    delegate.setModelData(line, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(),
             QStringLiteral("check <b> & go"));
}

void TestTableViewDelegate::spinBoxStoresInt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("cut toward zero") << "7.9" << 7;
    QTest::newRow("whole") << "42" << 42;
    // 50000000000 fits the editor's maximum of 1e11 but not an int, so the stored value stops at
    // the largest int instead of wrapping.
    QTest::newRow("beyond int") << "50000000000" << std::numeric_limits<int>::max();
}

void TestTableViewDelegate::spinBoxStoresInt()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 3, Qt::EditRole);
    QWidget host;
    SpinBoxDelegate delegate;
    auto *spin = qobject_cast<QDoubleSpinBox *>(
        delegate.createEditor(&host, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(spin);
    QCOMPARE(spin->maximum(), 1e11);
    delegate.setEditorData(spin, model.index(0, 0));
    QCOMPARE(spin->value(), 3.0);

    spin->findChild<QLineEdit *>()->setText(typed);
    delegate.setModelData(spin, &model, model.index(0, 0));
    const QVariant value = model.data(model.index(0, 0), Qt::EditRole);
    // The editor works in doubles while the cell must stay an int: 7.9 is stored as 7, not rounded
    // to 8.
    QCOMPARE(value.type(), QVariant::Int);
    QCOMPARE(value.toInt(), stored);

    QStyleOptionViewItem option;
    option.rect = QRect(5, 6, 70, 20);
    delegate.updateEditorGeometry(spin, option, model.index(0, 0));
    // The editor has to cover exactly the cell rectangle passed in the style option.
    QCOMPARE(spin->geometry(), option.rect);
}

void TestTableViewDelegate::editingFinishedCommits()
{
    QStandardItemModel model(1, 1);
    QWidget host;
    DoubleSpinBoxDelegate shift;
    DateTimeEditDelegate calendar;
    LineEditDelegate notes;
    const QList<QAbstractItemDelegate *> delegates{&shift, &calendar, &notes};
    for (QAbstractItemDelegate *delegate : delegates) {
        QWidget *editor = delegate->createEditor(&host, QStyleOptionViewItem(), model.index(0, 0));
        QSignalSpy commits(delegate, &QAbstractItemDelegate::commitData);
        int closes = 0;
        const QMetaObject::Connection closing = connect(
            delegate, &QAbstractItemDelegate::closeEditor, this, [&closes] { ++closes; });
        // Emits the signal by name, which works for all three editor types without a cast and
        // needs no focus change or Enter key. It returns false if the editor has no such signal.
        QVERIFY(QMetaObject::invokeMethod(editor, "editingFinished"));
        QCOMPARE(commits.count(), 1);
        QCOMPARE(commits.at(0).at(0).value<QWidget *>(), editor);
        // The lambda refers to closes, which ends with this pass of the loop, while the delegate
        // lives on.
        disconnect(closing);
        // Finishing an edit commits the data but does not make the delegate ask for the editor to
        // be closed.
        QCOMPARE(closes, 0);
    }
}

void TestTableViewDelegate::foreignEditorIgnored()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("keep"), Qt::EditRole);
    QWidget host;
    // Declared after host and so destroyed before it. It leaves host's child list in time, and
    // host does not try to delete a stack object.
    QLineEdit notAShiftEditor(&host);
    notAShiftEditor.setText(QStringLiteral("12"));
    QDoubleSpinBox notANotesEditor(&host);
    notANotesEditor.setValue(12);

    DoubleSpinBoxDelegate shift;
    DateTimeEditDelegate calendar;
    LineEditDelegate notes;
    // Handing a delegate an editor of another type must do nothing: the cell stays "keep" and the
    // line edit stays "12". The two values differ, so a copy in either direction would show.
    shift.setModelData(&notAShiftEditor, &model, model.index(0, 0));
    calendar.setModelData(&notAShiftEditor, &model, model.index(0, 0));
    notes.setModelData(&notANotesEditor, &model, model.index(0, 0));
    shift.setEditorData(&notAShiftEditor, model.index(0, 0));
    notes.setEditorData(&notANotesEditor, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("keep"));
    QCOMPARE(notAShiftEditor.text(), QStringLiteral("12"));
}

// The moc include that follows is needed because a Q_OBJECT class is declared in this .cpp;
// without it the class's meta-object code would be missing at link time.
DRAVIN_WIDGET_TEST_MAIN(TestTableViewDelegate)
#include "tst_tableviewdelegate.moc"
