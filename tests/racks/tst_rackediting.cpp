/*
 * Exercises what a user changes in a rack: plots made in a dialog, field watches, and command
 * buttons with their hot keys. The submenu slots take a field or a set of records, and the entry
 * chosen later acts on what they were given, so they must run before the action or slot that
 * follows them. Buttons send their records through the history model handed to the rack. Several
 * tests also check the modified mark, which depends on the way a change was made.
 */
#include "rackfixtures.h"
#include "common/dockfixtures.h"

#include "racks/mainwindowrack.h"
#include "racks/trvcommandbutton.h"
#include "racks/trvfieldview.h"

#include "tables/dravinhistorydock.h"
#include "common/modaldialogs.h"
#include "common/widgettestmain.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace rackfixtures;
using testsupport::answerInputDialog;

namespace {

QString labelOf(TrvCommandButton *button)
{
    return button->label()->text();
}

// The button is made by the rack and not on its own, so it gets its hot key and its place in the
// rack's list.
TrvCommandButton *button(Rack &r, const QString &title)
{
    return r.rack->addCommandButton(CommandButtonSettings{title, QString(), QString()});
}

} // namespace

class TestRackEditing : public QObject
{
    Q_OBJECT
private slots:
    void addPlotDialog_data();
    void addPlotDialog();
    void fieldMenuOffersWatchAndPlots();
    void watchCaptionAndRemoval();
    void watchMenuEntryMarksTheRackEvenWithoutAField();
    void hotKeysTakeTheLowestFreeDigit();
    void hotKeyClicksItsButton();
    void buttonSendsThroughTheHistory();
    void buttonFromRecords();
    void cancelledButtonNameMakesNothing();
    void rackGoesWithItsOpenPlotDialog();
    void buttonNameDialogShowsItsTitleWhole();
};

void TestRackEditing::addPlotDialog_data()
{
    // The number is read with its prefix, as in C: "0x10" gives 16 and "010" gives 8, not 10. Text
    // that is no number gives 0. An empty store text leaves the field as the dialog offers it,
    // which yields 3000.
    QTest::addColumn<QString>("store");
    QTest::addColumn<double>("limit");
    QTest::newRow("default") << "" << 3000.0;
    QTest::newRow("hexadecimal") << "0x10" << 16.0;
    QTest::newRow("octal") << "010" << 8.0;
    QTest::newRow("not a number") << "abc" << 0.0;
}

void TestRackEditing::addPlotDialog()
{
    QFETCH(QString, store);
    QFETCH(double, limit);
    Rack r;
    QVERIFY(r.load());
    // The dialog is modal, yet the trigger returns while it is open. The test can therefore fill
    // in its fields directly instead of arranging an answer beforehand.
    r.rack->ui->actionCustomPlot->trigger();
    QDialog *dialog = r.rack->plotDialog;
    QVERIFY(dialog && dialog->isVisible() && dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add new custom plot"));
    QCOMPARE(r.rack->editTitle->text(), QStringLiteral("Values plot"));
    QVERIFY(r.rack->checkLegend->isChecked());
    QCOMPARE(r.rack->editXName->text(), QStringLiteral("Time, ms"));
    QCOMPARE(r.rack->editYName->text(), QStringLiteral("Value"));
    QCOMPARE(r.rack->editVisiblePoints->text(), QStringLiteral("500"));
    if (!store.isEmpty())
        r.rack->editStorePoints->setText(store);
    r.rack->checkLegend->setChecked(false);

    QPushButton *ok = nullptr;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Ok"))
            ok = b;
    QVERIFY(ok && ok->isDefault());
    // Taken before the click because the new plot's key range starts at the current time and spans
    // 60000 ms.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(r.rack->plotList.size(), 1);
    const CustomPlotSettings s = r.rack->plotList.first()->settings;
    QCOMPARE(s.title, QStringLiteral("Values plot"));
    QVERIFY(!s.legend);
    QCOMPARE(s.maxPoints, limit);
    QCOMPARE(s.maxVisible, 500.0);
    QVERIFY(s.xMin >= before && s.xMax == s.xMin + 60000);
    QVERIFY(r.rack->isWindowModified());
    // The plot is there right after the click, but the dialog may go only when events are
    // processed.
    QTRY_VERIFY(!r.rack->plotDialog);
}

void TestRackEditing::fieldMenuOffersWatchAndPlots()
{
    Rack r;
    QVERIFY(r.load());
    r.plot(QStringLiteral("A"));
    TrvCustomPlot *b = r.plot(QStringLiteral("B"));
    QMenu menu;
    // The rack keeps the record and the field from this call; the entries triggered below act on
    // them.
    r.rack->slotConnectField2GraphSubmenu(&menu, r.telemetry(), kCurrent);
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"Power - To watch", "Power - A", "Power - B"}));

    // The watch entry comes first and the plots follow in the order they were made, so index 2 is
    // plot B.
    menu.actions().at(2)->trigger();
    QCOMPARE(b->graphCount(), 1);
    // Looks the binding up by its graph, to show that the field of the menu call is the one that
    // was bound.
    QCOMPARE(r.rack->settingsGraphMap.key(b->limitedGraph(0)).fieldRecId, kCurrent);
    menu.actions().at(0)->trigger();
    QCOMPARE(r.rack->watchList.size(), 1);
    QCOMPARE(r.rack->watchList.first()->fieldId, kCurrent);
}

void TestRackEditing::watchCaptionAndRemoval()
{
    Rack r;
    QVERIFY(r.load());
    TrvFieldView *watch = r.rack->addWatchFromField(r.telemetry(), kVoltage);
    QVERIFY(watch && watch->label);
    // The caption is the message's own text without its first six characters, then a dash and the
    // field name.
    QCOMPARE(watch->label->text(),
             r.telemetry()->data(0).toString().mid(6) + QStringLiteral("-voltage"));
    QVERIFY(!r.rack->ui->groupWatch->isHidden());
    // Adding a watch by a direct call leaves the mark alone; the menu entry is what sets it, as
    // the next test shows.
    QVERIFY(!r.rack->isWindowModified());

    Record rec = received(r.telemetry(), kMorning, {{kVoltage, 12}});
    rec->sender = kEps;
    r.rack->slotNewData(rec);
    QCOMPARE(watch->text(), QStringLiteral("12"));

    // Field 9 is not in the message, so no watch is made and the caller gets null.
    QVERIFY(!r.rack->addWatchFromField(r.telemetry(), 9));
    r.rack->removeFieldWatch(watch);
    QVERIFY(r.rack->watchList.isEmpty());
    // The group disappears with its last watch, so a rack without watches shows no empty frame.
    QVERIFY(r.rack->ui->groupWatch->isHidden());
    QVERIFY(r.rack->isWindowModified());
}

void TestRackEditing::watchMenuEntryMarksTheRackEvenWithoutAField()
{
    Rack r;
    QVERIFY(r.load());
    QMenu menu;
    // Field 9 does not exist, so the entry makes no watch. The mark is set all the same, which
    // means it follows the click and not the result.
    r.rack->slotConnectField2GraphSubmenu(&menu, r.telemetry(), 9);
    menu.actions().first()->trigger();
    QVERIFY(r.rack->watchList.isEmpty());
    QVERIFY(r.rack->isWindowModified());
}

// A new button takes the lowest digit no other button holds; a key is never taken away.
void TestRackEditing::hotKeysTakeTheLowestFreeDigit()
{
    Rack r;
    QVERIFY(r.load());
    QList<TrvCommandButton *> buttons;
    for (int i = 0; i < 3; ++i)
        buttons << button(r, QStringLiteral("B%1").arg(i));
    QCOMPARE(labelOf(buttons.at(2)), QStringLiteral("B2(2)"));
    // takeFirst also shortens the test's own list: what remains is B1 and B2 on digits 1 and 2, so
    // at(1) below is B2. The freed 0 goes to the next button, and the others keep their keys.
    r.rack->removeCommandButton(buttons.takeFirst());
    QCOMPARE(r.rack->hotKeyMap.keys(), (QList<Qt::Key>{Qt::Key_1, Qt::Key_2}));
    TrvCommandButton *again = button(r, QStringLiteral("New"));
    QCOMPARE(labelOf(again), QStringLiteral("New(0)"));
    QCOMPARE(r.rack->hotKeyMap.value(Qt::Key_2), buttons.at(1));

    // Three buttons are held at this point, so seven more use up all ten digits.
    for (int i = 0; i < 7; ++i)
        button(r, QStringLiteral("X%1").arg(i));
    QCOMPARE(r.rack->hotKeyMap.size(), 10);
    TrvCommandButton *eleventh = button(r, QStringLiteral("Eleven"));
    QCOMPARE(labelOf(eleventh), QStringLiteral("Eleven"));
    // The key 0 passed here is what the lookup returns for a button that is not in the map. The
    // eleventh button exists but has no digit, and its label shows none.
    QCOMPARE(r.rack->hotKeyMap.key(eleventh, Qt::Key(0)), Qt::Key(0));

    // The loop runs over a copy, because each removal shortens the rack's own list.
    const QList<TrvCommandButton *> all = r.rack->buttonList;
    for (TrvCommandButton *b : all)
        r.rack->removeCommandButton(b);
    QVERIFY(r.rack->ui->groupActions->isHidden());
    QVERIFY(r.rack->hotKeyMap.isEmpty());
}

void TestRackEditing::hotKeyClicksItsButton()
{
    Rack r;
    QVERIFY(r.load());
    button(r, QStringLiteral("A"));
    TrvCommandButton *second = button(r, QStringLiteral("B"));
    second->setCommandQueue({command(r.craft.tree.get(), kReset).data()});
    QSignalSpy spy(second, &TrvCommandButton::commandFromButton);
    // The second button has digit 1, as digits start at 0. Below, 7 belongs to no button and A is
    // no digit, so neither may add to the count.
    QTest::keyClick(r.rack, Qt::Key_1);
    QTRY_COMPARE(spy.count(), 1);
    QTest::keyClick(r.rack, Qt::Key_7);
    QTest::keyClick(r.rack, Qt::Key_A);
    QTRY_VERIFY(second->isEnabled());
    QCOMPARE(spy.count(), 1);
}

// Every record a button sends is counted in the History dock and enters the history model.
void TestRackEditing::buttonSendsThroughTheHistory()
{
    Rack r;
    QVERIFY(r.load());
    QSharedPointer<DravinTableModel> model(new ReadOnlyTableModel(r.craft.tree.get()));
    auto *history = new DravinHistoryDockWidget(QStringLiteral("History"), model, &r.window);
    // Connects the rack's buttons to the model that the History dock shows, so that a sent record
    // is counted in both.
    r.rack->setHistoryModel(model.data());
    QSignalSpy sent(model.data(), &DravinTableModel::signalSendFromHistory);
    TrvCommandButton *b = button(r, QStringLiteral("Go"));
    b->setCommandQueue({command(r.craft.tree.get(), kSetMode).data(),
                        command(r.craft.tree.get(), kReset).data()});
    b->click();
    QTRY_COMPARE(sent.count(), 2);
    QCOMPARE(model->getRecordCount(), 2u);
    QCOMPARE(history->outCount(), 2u);
}

void TestRackEditing::buttonFromRecords()
{
    Rack r;
    QVERIFY(r.load());
    const auto setMode = command(r.craft.tree.get(), kSetMode);
    const auto reset = command(r.craft.tree.get(), kReset);
    QMenu menu;
    r.rack->slotCreateButtonFromQueueSubmenu(&menu, {setMode.data(), reset.data()});
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("Power"));

    // The answer has to be arranged before the trigger, since the trigger does not return until
    // the name dialog is closed.
    answerInputDialog(QStringLiteral("Both"));
    menu.actions().first()->trigger();
    QCOMPARE(r.rack->buttonList.size(), 1);
    TrvCommandButton *b = r.rack->buttonList.first();
    QCOMPARE(b->objectName(), QStringLiteral("Both"));
    // With several records each name ends in a line break, the last one too. A single record,
    // checked at the end, gives its name alone.
    QCOMPARE(b->toolTip(), QStringLiteral("SetMode\nReset\n"));
    QCOMPARE(b->commandQueue().size(), 2);
    // The button holds its own copies, so it does not depend on the records it was made from.
    QVERIFY(b->commandQueue().first().data() != setMode.data());
    QVERIFY(r.rack->isWindowModified());

    // A second call replaces the remembered records, so the next button gets Reset alone.
    r.rack->slotCreateButtonFromQueueSubmenu(&menu, {reset.data()});
    answerInputDialog(QStringLiteral("One"));
    r.rack->slotCreateButtonFromQueue();
    QCOMPARE(r.rack->buttonList.last()->toolTip(), QStringLiteral("Reset"));
}

void TestRackEditing::cancelledButtonNameMakesNothing()
{
    Rack r;
    QVERIFY(r.load());
    const auto reset = command(r.craft.tree.get(), kReset);
    // A null menu is accepted: no entry is added, but the records are still remembered for the
    // slot called below.
    r.rack->slotCreateButtonFromQueueSubmenu(nullptr, {reset.data()});
    // Two ways to give no name: closing the dialog without accepting it, and accepting it with an
    // empty text. Neither may leave a button, a modified mark or a visible group.
    answerInputDialog(QString(), false);
    r.rack->slotCreateButtonFromQueue();
    answerInputDialog(QString());
    r.rack->slotCreateButtonFromQueue();
    QVERIFY(r.rack->buttonList.isEmpty());
    QVERIFY(!r.rack->isWindowModified());
    QVERIFY(r.rack->ui->groupActions->isHidden());
}

// The dialog goes with the rack, without touching what is left of it.
void TestRackEditing::rackGoesWithItsOpenPlotDialog()
{
    Rack r;
    QVERIFY(r.load());
    r.rack->ui->actionCustomPlot->trigger();
    // A guarded pointer is needed, as a plain one would not show that the dialog was deleted.
    QPointer<QDialog> dialog = r.rack->plotDialog;
    QVERIFY(dialog);
    delete r.rack;
    // The rack was deleted by hand, so the fixture must not be left holding its address.
    r.rack = nullptr;
    QVERIFY(dialog.isNull());
}

// A window manager elides a title wider than its window ("New c...button").
void TestRackEditing::buttonNameDialogShowsItsTitleWhole()
{
    Rack r;
    QVERIFY(r.load());
    const auto reset = command(r.craft.tree.get(), kReset);
    r.rack->slotCreateButtonFromQueueSubmenu(nullptr, {reset.data()});
    QString title;
    bool whole = false;
    // The handler runs while the slot below is waiting in its dialog. It notes what it sees in
    // local variables, which are compared after the dialog has closed, and rejects so that the
    // slot can return.
    testsupport::answerDialog<QInputDialog>([&](QInputDialog *dialog) {
        title = dialog->windowTitle();
        whole = testsupport::titleShowsWhole(dialog);
        dialog->reject();
    });
    r.rack->slotCreateButtonFromQueue();
    QCOMPARE(title, QStringLiteral("New command button"));
    QVERIFY(whole);
}

DRAVIN_WIDGET_TEST_MAIN(TestRackEditing)
#include "tst_rackediting.moc"
