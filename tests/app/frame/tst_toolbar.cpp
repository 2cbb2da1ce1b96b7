/*
 * Exercises a tool bar through the entries of its own menu: shuffling and ordering items, adding
 * and removing a spin box, choosing areas and starting a new row. Each test builds its own bar,
 * finds entries by their text, triggers them and reads the effect back from the bar or its main
 * window. Entries that mirror the bar's placement are read after the menu's aboutToShow signal has
 * been emitted, since a move made in between would not show otherwise.
 */
#include "common/guitestsupport.h"
#include "app/frame/toolbar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QSpinBox>
#include <QtTest>

namespace {

// Needs the exact text and returns null without a match. The tests use the result directly, so
// they have to follow any rewording of the menu.
QAction *menuAction(ToolBar *bar, const QString &text)
{
    const QList<QAction *> actions = bar->menu->actions();
    for (QAction *a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

class TestToolBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void randomizeThenOrder();
    void spinBoxComesBack();
    void areas();
    void breakStartsANewRow();
    void menuWithoutAMainWindow();
};

void TestToolBar::initTestCase()
{
    testsupport::keepScreensReachable();
}

void TestToolBar::randomizeThenOrder()
{
    QMainWindow window;
    auto *bar = new ToolBar("Views", &window);
    window.addToolBar(bar);
    QCOMPARE(bar->objectName(), QString("Views"));
    QCOMPARE(bar->windowTitle(), QString("Views"));
    QCOMPARE(bar->iconSize(), QSize(48, 48));

    // An item made by its owner with another parent, as the docks' show actions are.
    QAction foreign("f", &window);
    bar->addAction(&foreign);
    QList<QAction *> created;
    for (const char *text : {"a", "b", "c", "d", "e"})
        created << bar->addAction(text);

    QAction *order = menuAction(bar, "Order Items in Tool Bar");
    QAction *randomize = menuAction(bar, "Randomize Items in Tool Bar");
    const QList<QAction *> start = bar->actions();
    // A shuffle may by chance return the order it started from, one of 720 for six items, so it is
    // repeated up to 20 times until the order differs.
    for (int i = 0; i < 20 && bar->actions() == start; ++i)
        randomize->trigger();
    QVERIFY(bar->actions() != start);
    QCOMPARE(bar->actions().size(), start.size());
    QVERIFY(order->isEnabled());

    order->trigger();
    // The bar's own items come back in the order they were created. The foreign action goes last,
    // although it was added first.
    QCOMPARE(bar->actions(), created + QList<QAction *>{&foreign});
    QVERIFY(!order->isEnabled());
}

void TestToolBar::spinBoxComesBack()
{
    ToolBar bar("Views", nullptr);
    QAction *add = menuAction(&bar, "Add Spin Box");
    QAction *remove = menuAction(&bar, "Remove Spin Box");
    QVERIFY(add->isEnabled());
    QVERIFY(!remove->isEnabled());

    // A plain action is shown by a tool button, so the cast fails for it and the search goes on.
    // Null means no spin box is on the bar.
    auto spinBoxOnBar = [&bar]() -> QSpinBox * {
        for (QAction *a : bar.actions()) {
            if (auto *s = qobject_cast<QSpinBox *>(bar.widgetForAction(a)))
                return s;
        }
        return nullptr;
    };

    add->trigger();
    QSpinBox *spin = spinBoxOnBar();
    QVERIFY(spin);
    QVERIFY(!add->isEnabled());
    QVERIFY(remove->isEnabled());
    spin->setValue(7);

    remove->trigger();
    QVERIFY(!spinBoxOnBar());
    QVERIFY(add->isEnabled());
    QVERIFY(!remove->isEnabled());

    add->trigger();
    // Removing the spin box takes it off the bar without destroying it: adding it again brings
    // back the same object, still holding 7.
    QCOMPARE(spinBoxOnBar(), spin);
    QCOMPARE(spin->value(), 7);
}

void TestToolBar::areas()
{
    QMainWindow window;
    auto *bar = new ToolBar("Views", &window);
    window.addToolBar(Qt::TopToolBarArea, bar);

    emit bar->menu->aboutToShow();
    QVERIFY(menuAction(bar, "Place on Top")->isChecked());
    QVERIFY(!menuAction(bar, "Allow on Top")->isEnabled());
    QVERIFY(menuAction(bar, "Movable")->isChecked());

    menuAction(bar, "Allow on Left")->trigger();
    QVERIFY(!(bar->allowedAreas() & Qt::LeftToolBarArea));
    // The "Place" entry follows its "Allow" entry at once, without the menu being opened again.
    QVERIFY(!menuAction(bar, "Place on Left")->isEnabled());

    menuAction(bar, "Place on Bottom")->trigger();
    QCOMPARE(window.toolBarArea(bar), Qt::BottomToolBarArea);
    emit bar->menu->aboutToShow();
    QVERIFY(menuAction(bar, "Place on Bottom")->isChecked());
    QVERIFY(!menuAction(bar, "Allow on Bottom")->isEnabled());
    // The refresh must not undo the earlier choice: left is still forbidden after the move to the
    // bottom.
    QVERIFY(!menuAction(bar, "Place on Left")->isEnabled());

    menuAction(bar, "Movable")->trigger();
    QVERIFY(!bar->isMovable());
    QVERIFY(!menuAction(bar, "Place on Top")->isEnabled());
    QVERIFY(!menuAction(bar, "Allow on Right")->isEnabled());
}

void TestToolBar::breakStartsANewRow()
{
    QMainWindow window;
    auto *first = new ToolBar("First", &window);
    auto *second = new ToolBar("Second", &window);
    window.addToolBar(Qt::TopToolBarArea, first);
    window.addToolBar(Qt::TopToolBarArea, second);
    // Both bars start in one row. A break belongs to the bar it comes before, so afterwards only
    // the second bar reports one.
    QVERIFY(!window.toolBarBreak(second));

    menuAction(second, "Insert break")->trigger();
    QVERIFY(window.toolBarBreak(second));
    QVERIFY(!window.toolBarBreak(first));
}

void TestToolBar::menuWithoutAMainWindow()
{
    QWidget host;
    auto *bar = new ToolBar("Loose", &host);
    emit bar->menu->aboutToShow();
    for (const char *side : {"Left", "Right", "Top", "Bottom"})
        QVERIFY(!menuAction(bar, QStringLiteral("Place on ") + side)->isChecked());

    // Entries that need a main window do nothing.
    menuAction(bar, "Insert break")->trigger();
    menuAction(bar, "Place on Left")->trigger();
    QCOMPARE(bar->parentWidget(), &host);
    // The trigger may have checked the entry by itself, so the menu is refreshed to see that no
    // area is shown as current.
    emit bar->menu->aboutToShow();
    QVERIFY(!menuAction(bar, "Place on Left")->isChecked());
}

QTEST_MAIN(TestToolBar)
#include "tst_toolbar.moc"
