/*
 * Drives a dock widget through its context menu and its main window, and checks the outcome in
 * Qt's own state: dock areas, tab groups, size limits and keyboard focus. Menu entries are looked
 * up by their visible text, so the tests are tied to the exact wording of the menu. Tests that
 * depend on a layout build a new window for each data row from one of two fixtures, one with docks
 * on both sides and one with tabbed docks. The menu reads the dock's state when it is about to
 * show, so a test emits that signal before it reads the entries. Layout and focus changes can land
 * after the call that causes them, which is why many checks poll or run the event loop first.
 */
#include "common/guitestsupport.h"
#include "app/frame/TADockWidget.h"
#include "app/frame/tadock.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Compares the whole text and returns the first match, or null if no entry has it. Many callers
// use the result without a check, so a reworded menu entry has to be changed in the tests as well.
QAction *menuAction(TADockWidget *dock, const QString &text)
{
    const QList<QAction *> actions = dock->contextMenu->actions();
    for (QAction *a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Null covers two cases: no entry has this title, or the entry exists but opens no submenu.
QMenu *subMenu(TADockWidget *dock, const QString &title)
{
    QAction *a = menuAction(dock, title);
    return a ? a->menu() : nullptr;
}

// Keeps the menu's order, so comparing the result with a list checks the order of the entries as
// well as their presence.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *a : actions)
        out << a->text();
    return out;
}

// Emits the signal instead of popping the menu up, so no popup window has to be opened and closed
// again. Slots connected directly have run by the time this returns.
void openMenu(TADockWidget *dock)
{
    emit dock->contextMenu->aboutToShow();
}

// A main window with dock "A" on the left and dock "B" on the right.
struct TwoDocks {
    QMainWindow window;
    // Both docks are children of the window and are destroyed with it, so nothing here deletes
    // them.
    TADockWidget *a;
    TADockWidget *b;

    TwoDocks()
    {
        window.setCentralWidget(new QWidget);
        a = new TADockWidget("A", &window);
        b = new TADockWidget("B", &window);
        window.addDockWidget(Qt::LeftDockWidgetArea, a);
        window.addDockWidget(Qt::RightDockWidgetArea, b);
        window.resize(800, 600);
        window.show();
    }
};


// A main window with a field in the middle, docks "A" and "B" tabbed together on the right and
// dock "C" on the left. Each dock's content holds a button and a field; A also holds a button
// that its owner disabled.
struct TabbedDocks {
    QMainWindow window;
    QLineEdit *middle;
    TADockWidget *a;
    TADockWidget *b;
    TADockWidget *c;
    QPushButton *ownerDisabled;

    TabbedDocks()
    {
        middle = new QLineEdit;
        window.setCentralWidget(middle);
        a = dock("A");
        b = dock("B");
        c = dock("C");
        ownerDisabled = new QPushButton("A off");
        ownerDisabled->setEnabled(false);
        // Uses the layout that dock() gave the content, so this has to come after the dock was
        // built.
        a->widget()->layout()->addWidget(ownerDisabled);
        window.addDockWidget(Qt::RightDockWidgetArea, a);
        window.addDockWidget(Qt::RightDockWidgetArea, b);
        window.addDockWidget(Qt::LeftDockWidgetArea, c);
        // Both docks have to be in the window before they can be tabbed. Tests raise the dock they
        // want in front and do not rely on which one this call leaves there.
        window.tabifyDockWidget(a, b);
        window.resize(800, 600);
        window.show();
    }

    // The layout is installed on the content widget itself, which lets the constructor reach it
    // later through widget()->layout() to add one more button.
    TADockWidget *dock(const QString &name)
    {
        auto *d = new TADockWidget(name, &window);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(new QPushButton(name + " button"));
        layout->addWidget(new QLineEdit);
        d->setWidget(content);
        return d;
    }
};

} // namespace

// Qt Test pairs each slot ending in _data with the test of the same name and runs that test once
// per row. The class has no fields, so no row can depend on what an earlier one left behind.
class TestTADockWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void nameTitleAndAddAction_data();
    void nameTitleAndAddAction();
    void menuReflectsPlacement();
    void tabAndSplit_data();
    void tabAndSplit();
    void actionCoupling_data();
    void actionCoupling();
    void sizeHintDialog_data();
    void sizeHintDialog();
    void menuWithoutAMainWindow();
    void dockOutOfSightTakesNoFocus_data();
    void dockOutOfSightTakesNoFocus();
    void focusLeavesADockGoingOutOfSight_data();
    void focusLeavesADockGoingOutOfSight();
};

void TestTADockWidget::initTestCase()
{
    testsupport::keepScreensReachable();
}

// The rows pin down which names count as numbered: those that end in a dot and a whole number
// above zero. "Queue.2" and "Command Schedule.1.12" get "Close", while "Queue.0", "A.-3",
// "Queue.x" and "Queue." are treated like a plain name and get the add entry.
void TestTADockWidget::nameTitleAndAddAction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("addText");

    QTest::newRow("numbered") << "Queue.2" << "Close";
    QTest::newRow("numbered twice") << "Command Schedule.1.12" << "Close";
    QTest::newRow("base name") << "Queue" << "Add new dock...";
    QTest::newRow("number zero") << "Queue.0" << "Add new dock...";
    QTest::newRow("not a number") << "Queue.x" << "Add new dock...";
    QTest::newRow("negative") << "A.-3" << "Add new dock...";
    QTest::newRow("trailing dot") << "Queue." << "Add new dock...";
    QTest::newRow("space") << "Hex View" << "Add new dock...";
}

void TestTADockWidget::nameTitleAndAddAction()
{
    QFETCH(QString, name);
    QFETCH(QString, addText);

    TADockWidget dock(name);
    QCOMPARE(dock.objectName(), name);
    // "[*]" is Qt's placeholder for the modified marker. windowTitle() returns it as written, even
    // though the user sees an asterisk or nothing in its place.
    QCOMPARE(dock.windowTitle(), name + " [*]");
    QCOMPARE(dock.actionShow->text(), name);
    QCOMPARE(dock.contextMenu->title(), name);
    QCOMPARE(dock.actionAdd->text(), addText);
    // The action starts hidden, yet trigger() below still has to fire it.
    QVERIFY(!dock.actionAdd->isVisible());

    QSignalSpy closed(&dock, &TADockWidget::onCloseWidget);
    QSignalSpy added(&dock, &TADockWidget::onAddNewWidget);
    dock.actionAdd->trigger();
    // One action serves both purposes, so both signals are counted to show that just one of them
    // goes out. The close signal carries the dock's name as its first argument.
    if (addText == "Close") {
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toString(), name);
        QCOMPARE(added.count(), 0);
    } else {
        QCOMPARE(closed.count(), 0);
        QCOMPARE(added.count(), 1);
    }
}

void TestTADockWidget::menuReflectsPlacement()
{
    TwoDocks f;
    const QStringList sides = {"Left", "Right", "Top", "Bottom"};
    const struct {
        TADockWidget *dock;
        QString side;
    } cases[] = {{f.a, "Left"}, {f.b, "Right"}};
    for (const auto &c : cases) {
        openMenu(c.dock);
        for (const QString &side : sides) {
            QAction *place = menuAction(c.dock, "Place on " + side);
            QAction *allow = menuAction(c.dock, "Allow on " + side);
            // The area the dock is in has its "Place" entry checked and its "Allow" entry locked,
            // so the current area cannot be forbidden. For A, on the left, "Allow on Left" is
            // checked but disabled, while the other three "Allow" entries can be changed.
            QCOMPARE(place->isChecked(), side == c.side);
            QVERIFY(place->isEnabled());
            QVERIFY(allow->isChecked());
            QCOMPARE(allow->isEnabled(), side != c.side);
        }
        // The lists name every dock of the window, including the one whose menu this is. Choosing
        // that one is covered by tabAndSplit().
        for (const char *title :
             {"Tab into", "Split horizontally into", "Split vertically into"})
            QCOMPARE(texts(subMenu(c.dock, title)), (QStringList{"A", "B"}));
    }
}

// The outcome words are read by tabAndSplit(), which takes any word other than "unchanged",
// "tabbed" and "beside" to mean below. A new outcome therefore needs its own branch there.
void TestTADockWidget::tabAndSplit_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("tab into itself") << "Tab into" << "A" << "unchanged";
    QTest::newRow("split horizontally into itself") << "Split horizontally into" << "A"
                                                    << "unchanged";
    QTest::newRow("split vertically into itself") << "Split vertically into" << "A"
                                                  << "unchanged";
    QTest::newRow("tab into other") << "Tab into" << "B" << "tabbed";
    QTest::newRow("split horizontally into other") << "Split horizontally into" << "B"
                                                   << "beside";
    QTest::newRow("split vertically into other") << "Split vertically into" << "B" << "below";
}

void TestTADockWidget::tabAndSplit()
{
    QFETCH(QString, menu);
    QFETCH(QString, target);
    QFETCH(QString, outcome);

    TwoDocks f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The saved state includes dock sizes, so it is taken once the window is on screen. Taken
    // earlier, it could differ from the later state just because the first layout had not happened
    // yet.
    const QByteArray before = f.window.saveState();

    openMenu(f.a);
    QAction *choice = nullptr;
    for (QAction *a : subMenu(f.a, menu)->actions()) {
        if (a->text() == target)
            choice = a;
    }
    QVERIFY(choice);
    choice->trigger();
    QCoreApplication::processEvents();

    if (outcome == "unchanged") {
        QCOMPARE(f.window.saveState(), before);
        QCOMPARE(f.window.dockWidgetArea(f.a), Qt::LeftDockWidgetArea);
        QVERIFY(f.window.tabifiedDockWidgets(f.a).isEmpty());
        return;
    }
    // A started on the left. Tabbing with B or splitting B's place moves it into B's area, so this
    // holds for all three remaining outcomes.
    QCOMPARE(f.window.dockWidgetArea(f.a), Qt::RightDockWidgetArea);
    if (outcome == "tabbed") {
        QCOMPARE(f.window.tabifiedDockWidgets(f.a), QList<QDockWidget *>{f.b});
    } else {
        QVERIFY(f.window.tabifiedDockWidgets(f.a).isEmpty());
        // B keeps the first place and A goes to its right or underneath. QRect::right() and
        // bottom() are the last pixel inside the rectangle, so a neighbour starting one pixel
        // further passes. The geometry may settle late, hence the polling.
        if (outcome == "beside")
            QTRY_VERIFY(f.a->geometry().left() >= f.b->geometry().right());
        else
            QTRY_VERIFY(f.a->geometry().top() >= f.b->geometry().bottom());
    }
}

// Dock A starts docked on the left, movable, floatable and allowed everywhere, so triggering an
// entry flips it from there: "Floatable" ends unchecked, "Floating" ends checked. The last column
// names entries that must be disabled as a consequence.
void TestTADockWidget::actionCoupling_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QStringList>("disabled");

    QTest::newRow("disallow right") << "Allow on Right" << false << QStringList{"Place on Right"};
    QTest::newRow("not floatable") << "Floatable" << false << QStringList{"Floating"};
    QTest::newRow("floating") << "Floating" << true << QStringList{"Floatable"};
    // A dock that cannot be moved locks placing, allowing and floating together. "Allow on Left"
    // would be disabled anyway because A is there; "Allow on Top" is the entry that shows the
    // effect.
    QTest::newRow("not movable")
        << "Movable" << false
        << QStringList{"Floatable", "Place on Top", "Place on Right", "Allow on Top",
                       "Allow on Left"};
    QTest::newRow("place at bottom") << "Place on Bottom" << true
                                     << QStringList{"Allow on Bottom"};
}

void TestTADockWidget::actionCoupling()
{
    QFETCH(QString, trigger);
    QFETCH(bool, checkedAfter);
    QFETCH(QStringList, disabled);

    TwoDocks f;
    openMenu(f.a);
    QAction *action = menuAction(f.a, trigger);
    QVERIFY(action);
    action->trigger();

    // Opening the menu again reads the dock's state back.
    openMenu(f.a);
    // The action found before the menu was reopened is used again, so the menu has to update its
    // entries in place and not rebuild them.
    QCOMPARE(action->isChecked(), checkedAfter);
    for (const QString &text : disabled)
        QVERIFY2(!menuAction(f.a, text)->isEnabled(), qPrintable(text));

    // The checks above look at the menu alone. These rows also make sure that the change reached
    // the dock or the window.
    if (trigger == "Allow on Right")
        QVERIFY(!(f.a->allowedAreas() & Qt::RightDockWidgetArea));
    if (trigger == "Floating")
        QVERIFY(f.a->isFloating());
    if (trigger == "Place on Bottom")
        QCOMPARE(f.window.dockWidgetArea(f.a), Qt::BottomDockWidgetArea);
}

void TestTADockWidget::sizeHintDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QSize>("sizeHint");
    QTest::addColumn<QSize>("dockMax");
    QTest::addColumn<QSize>("expectedSizeHint");
    QTest::addColumn<QSize>("expectedDockMax");

    // This is QWIDGETSIZE_MAX, the maximum Qt gives a widget that has no limit.
    const QSize noMax(16777215, 16777215);
    QTest::newRow("ok") << "Ok" << QSize(300, 200) << QSize(400, 500) << QSize(300, 200)
                        << QSize(400, 500);
    QTest::newRow("ok back to layout's choice")
        << "Ok" << QSize(-1, -1) << noMax << QSize(-1, -1) << noMax;
    // Each dimension is handled by itself: a maximum of -1 by 500 becomes 16777215 by 500, so the
    // height limit stays.
    QTest::newRow("ok, -1 in a maximum is no limit")
        << "Ok" << QSize(300, 200) << QSize(-1, 500) << QSize(300, 200) << QSize(16777215, 500);
    // The values typed into the dialog are dropped, so the hint of 50 by 40 set by the test and
    // the unlimited maximum remain.
    QTest::newRow("cancel") << "Cancel" << QSize(300, 200) << QSize(400, 500) << QSize(50, 40)
                            << noMax;
}

void TestTADockWidget::sizeHintDialog()
{
    QFETCH(QString, button);
    QFETCH(QSize, sizeHint);
    QFETCH(QSize, dockMax);
    QFETCH(QSize, expectedSizeHint);
    QFETCH(QSize, expectedDockMax);

    QMainWindow window;
    auto *dock = new TADockWidget("Tree", &window);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->setCustomSizeHint(QSize(50, 40));
    QCOMPARE(dock->innerDock->sizeHint(), QSize(50, 40));

    QList<int> shown;
    QString title;
    // The dialog is modal and trigger() below does not return until it closes, so the dialog is
    // operated from a timer that fires inside its event loop. The timer has to be started first,
    // and it is deleted before the local variables captured by reference go away.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Stopping first makes the rest run once, so that "shown" receives each spin box a single
        // time.
        poll->stop();
        title = dialog->windowTitle();
        const QList<QSpinBox *> spins = dialog->findChildren<QSpinBox *>();
        // All values are read before any is set, so "shown" holds what the dialog started with.
        // Boxes are addressed by their position among the children: 0 and 1 are the size hint, 6
        // and 7 the dock's maximum. Reordering the dialog's fields changes these indices.
        for (const QSpinBox *s : spins)
            shown << s->value();
        spins[0]->setValue(sizeHint.width());
        spins[1]->setValue(sizeHint.height());
        spins[6]->setValue(dockMax.width());
        spins[7]->setValue(dockMax.height());
        // The text has to match exactly, because this click is what closes the dialog and lets
        // trigger() return.
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == button)
                b->click();
        }
    });
    poll->start(10);

    menuAction(dock, "Change Size Hints")->trigger();
    delete poll;

    QCOMPARE(title, QString("Tree"));
    QCOMPARE(shown.size(), 8);
    QCOMPARE(shown.mid(0, 4), (QList<int>{50, 40, 125, 75}));
    QCOMPARE(dock->innerDock->sizeHint(), expectedSizeHint);
    QCOMPARE(dock->maximumSize(), expectedDockMax);
}

// With a plain widget as parent the dock is in no area and has no other docks to join. The
// submenus still exist but are empty.
void TestTADockWidget::menuWithoutAMainWindow()
{
    QWidget host;
    auto *dock = new TADockWidget("Loose", &host);
    openMenu(dock);
    for (const char *side : {"Left", "Right", "Top", "Bottom"})
        QVERIFY(!menuAction(dock, QStringLiteral("Place on ") + side)->isChecked());
    for (const char *title : {"Tab into", "Split horizontally into", "Split vertically into"})
        QVERIFY(texts(subMenu(dock, title)).isEmpty());

    // Placing needs a main window: nothing happens.
    menuAction(dock, "Place on Left")->trigger();
    QCOMPARE(dock->parentWidget(), &host);
    // Triggering a checkable entry checks it even if the dock did not move. Opening the menu again
    // has to take that mark back.
    openMenu(dock);
    QVERIFY(!menuAction(dock, "Place on Left")->isChecked());
}

void TestTADockWidget::dockOutOfSightTakesNoFocus_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<bool>("otherFirst");
    QTest::addColumn<bool>("closeC");
    QTest::addColumn<bool>("replaceBehind");

    QTest::newRow("A in front") << "A" << false << false << false;
    QTest::newRow("B in front") << "B" << false << false << false;
    // B is shown before A, so A's controls go out of sight and must become usable again.
    QTest::newRow("A back in front after B") << "A" << true << false << false;
    QTest::newRow("B in front, C closed") << "B" << false << true << false;
    // The content is swapped while A is behind, so the new field has to be kept out of reach too,
    // although it was not there when A went out of sight.
    QTest::newRow("B in front, A given a new content") << "B" << false << false << true;
}

void TestTADockWidget::dockOutOfSightTakesNoFocus()
{
    QFETCH(QString, front);
    QFETCH(bool, otherFirst);
    QFETCH(bool, closeC);
    QFETCH(bool, replaceBehind);

    TabbedDocks f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    TADockWidget *inFront = front == "A" ? f.a : f.b;
    TADockWidget *behind = front == "A" ? f.b : f.a;
    // Recorded before any dock is raised and compared at the end, so a control whose focus policy
    // was changed and not restored is noticed.
    QMap<QWidget *, Qt::FocusPolicy> policies;
    for (QWidget *w : f.window.findChildren<QWidget *>())
        policies.insert(w, w->focusPolicy());
    // Waits until the other dock is really in sight. Without the wait the next raise could follow
    // before anything changed, and the row would not test a return to the front.
    if (otherFirst) {
        behind->raise();
        QTRY_VERIFY(!testsupport::inDockOutOfSight(behind->widget()));
    }
    inFront->raise();
    if (closeC)
        f.c->close();
    QTRY_VERIFY(testsupport::inDockOutOfSight(behind->widget()));
    QVERIFY(!testsupport::inDockOutOfSight(inFront->widget()));
    QWidget *replaced = nullptr;
    if (replaceBehind) {
        // The old content has to outlive setWidget(): it is checked below, and the policy map
        // still points to it and its children.
        replaced = behind->widget();
        behind->setWidget(new QLineEdit);
        QCoreApplication::processEvents();
    }

    const QList<QWidget *> stops = testsupport::tabStops(&f.window, f.middle);
    // A null entry in the list fails as well, and the message prints the stops that were found.
    for (QWidget *w : stops)
        QVERIFY2(w && !testsupport::inDockOutOfSight(w), qPrintable(testsupport::describeStops(stops)));
    // Every control of the docks in sight is a stop.
    QList<QWidget *> expected;
    QList<TADockWidget *> inSight{inFront};
    if (!closeC)
        inSight << f.c;
    for (TADockWidget *d : inSight) {
        for (QWidget *w : d->widget()->findChildren<QWidget *>()) {
            // A disabled widget is never a tab stop, so the button its owner disabled is left out.
            if (w != f.ownerDisabled)
                expected << w;
        }
    }
    for (QWidget *w : expected)
        QVERIFY2(stops.contains(w), qPrintable(testsupport::describeStops(stops)));

    // Nor does a control out of sight take the focus otherwise.
    QLineEdit *hiddenField = replaced ? qobject_cast<QLineEdit *>(behind->widget())
                                      : behind->widget()->findChild<QLineEdit *>();
    hiddenField->setFocus(Qt::OtherFocusReason);
    // This asks for the focus directly, so it would catch a dock that was merely skipped in the
    // tab order.
    QVERIFY(f.window.focusWidget() != hiddenField);

    // Each control keeps what it had of its own.
    QVERIFY(!f.ownerDisabled->isEnabled());
    // Content taken out of a dock that was behind must come away enabled, since its new owner
    // would not expect otherwise.
    if (replaced)
        QVERIFY(replaced->isEnabled());
    for (QWidget *w : inFront->widget()->findChildren<QWidget *>())
        QCOMPARE(w->isEnabled(), w != f.ownerDisabled);
    for (auto it = policies.cbegin(); it != policies.cend(); ++it)
        QCOMPARE(it.key()->focusPolicy(), it.value());
}

void TestTADockWidget::focusLeavesADockGoingOutOfSight_data()
{
    QTest::addColumn<bool>("close");

    QTest::newRow("behind the other tab") << false;
    QTest::newRow("closed") << true;
}

void TestTADockWidget::focusLeavesADockGoingOutOfSight()
{
    QFETCH(bool, close);

    TabbedDocks f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The field can take the focus only while its dock is in sight, so A is brought to the front
    // and waited for first.
    f.a->raise();
    QTRY_VERIFY(!testsupport::inDockOutOfSight(f.a->widget()));
    QLineEdit *field = f.a->widget()->findChild<QLineEdit *>();
    field->setFocus(Qt::OtherFocusReason);
    // The window's focusWidget() names the child that last asked for the focus, even while the
    // window is not active, so the test does not need the window to be activated.
    QCOMPARE(f.window.focusWidget(), field);

    if (close)
        f.a->close();
    else
        f.b->raise();
    QTRY_VERIFY(testsupport::inDockOutOfSight(field));
    // Losing the focus is not enough: some other control must have it, and the next check requires
    // that one to be in sight.
    QTRY_VERIFY(f.window.focusWidget() && f.window.focusWidget() != field);
    QVERIFY(!testsupport::inDockOutOfSight(f.window.focusWidget()));
}

// The test class is declared in a source file, so the moc output is included after it to supply
// the code behind Q_OBJECT.
QTEST_MAIN(TestTADockWidget)
#include "tst_tadockwidget.moc"
