/*
 * Gives a tool bar a menu that rearranges and places the bar itself. The constructor builds the
 * menu's actions once and wires their triggered signals to slots, which act on the bar or on the
 * main window that is its parent. Qt keeps the real state (movable, allowed areas, current area),
 * and updateMenu reads it back whenever the menu is about to show. The two action groups and the
 * table from areaRows tie each area to its menu entries.
 */
#include "app/frame/toolbar.h"

#include "app/frame/areaactions.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QSpinBox>

#include <cstdlib>

using areaactions::checkableAction;

ToolBar::ToolBar(const QString &title, QWidget *parent) : QToolBar(parent)
{
    setWindowTitle(title);
    // QMainWindow's saveState and restoreState identify a tool bar by its object name, so a
    // changed title no longer matches a saved layout.
    setObjectName(title);
    setIconSize(QSize(48, 48));

    m_orderAction = new QAction(tr("Order Items in Tool Bar"), this);
    m_randomizeAction = new QAction(tr("Randomize Items in Tool Bar"), this);
    m_addSpinBoxAction = new QAction(tr("Add Spin Box"), this);
    m_removeSpinBoxAction = new QAction(tr("Remove Spin Box"), this);
    // Nothing to remove yet: addSpinBox and removeSpinBox keep exactly one of this pair enabled
    // from here on.
    m_removeSpinBoxAction->setEnabled(false);
    connect(m_orderAction, &QAction::triggered, this, &ToolBar::order);
    connect(m_randomizeAction, &QAction::triggered, this, &ToolBar::randomize);
    connect(m_addSpinBoxAction, &QAction::triggered, this, &ToolBar::addSpinBox);
    connect(m_removeSpinBoxAction, &QAction::triggered, this, &ToolBar::removeSpinBox);

    m_movableAction = checkableAction(tr("Movable"), this);
    connect(m_movableAction, &QAction::triggered, this, &ToolBar::changeMovable);

    m_allowedAreasActions = new QActionGroup(this);
    // Several areas may be allowed at once, so these check marks are independent, while the place
    // group below is exclusive because a bar sits in one area at a time.
    m_allowedAreasActions->setExclusive(false);
    auto allowAction = [this](const QString &text) {
        return m_allowedAreasActions->addAction(checkableAction(text, this));
    };
    m_allowLeftAction = allowAction(tr("Allow on Left"));
    m_allowRightAction = allowAction(tr("Allow on Right"));
    m_allowTopAction = allowAction(tr("Allow on Top"));
    m_allowBottomAction = allowAction(tr("Allow on Bottom"));
    connect(m_allowLeftAction, &QAction::triggered, this, &ToolBar::allowLeft);
    connect(m_allowRightAction, &QAction::triggered, this, &ToolBar::allowRight);
    connect(m_allowTopAction, &QAction::triggered, this, &ToolBar::allowTop);
    connect(m_allowBottomAction, &QAction::triggered, this, &ToolBar::allowBottom);

    m_areaActions = new QActionGroup(this);
    m_areaActions->setExclusive(true);
    auto placeAction = [this](const QString &text) {
        return m_areaActions->addAction(checkableAction(text, this));
    };
    m_leftAction = placeAction(tr("Place on Left"));
    m_rightAction = placeAction(tr("Place on Right"));
    m_topAction = placeAction(tr("Place on Top"));
    m_bottomAction = placeAction(tr("Place on Bottom"));
    connect(m_leftAction, &QAction::triggered, this, &ToolBar::placeLeft);
    connect(m_rightAction, &QAction::triggered, this, &ToolBar::placeRight);
    connect(m_topAction, &QAction::triggered, this, &ToolBar::placeTop);
    connect(m_bottomAction, &QAction::triggered, this, &ToolBar::placeBottom);

    m_toolBarBreakAction = new QAction(tr("Insert break"), this);
    connect(m_toolBarBreakAction, &QAction::triggered, this, &ToolBar::insertToolBarBreak);

    // triggered carries the new check state, so unticking Movable greys out both groups and
    // ticking it enables them again.
    connect(m_movableAction, &QAction::triggered, m_areaActions, &QActionGroup::setEnabled);
    connect(m_movableAction, &QAction::triggered, m_allowedAreasActions,
            &QActionGroup::setEnabled);

    menu = new QMenu(title, this);
    menu->addAction(toggleViewAction());
    menu->addSeparator();
    menu->addAction(m_orderAction);
    menu->addAction(m_randomizeAction);
    menu->addSeparator();
    menu->addAction(m_addSpinBoxAction);
    menu->addAction(m_removeSpinBoxAction);
    menu->addSeparator();
    menu->addAction(m_movableAction);
    menu->addSeparator();
    menu->addActions(m_allowedAreasActions->actions());
    menu->addSeparator();
    menu->addActions(m_areaActions->actions());
    menu->addSeparator();
    menu->addAction(m_toolBarBreakAction);
    connect(menu, &QMenu::aboutToShow, this, &ToolBar::updateMenu);
}

void ToolBar::enterEvent(QEvent *event)
{
    QToolBar::enterEvent(event);
}

void ToolBar::leaveEvent(QEvent *event)
{
    QToolBar::leaveEvent(event);
}

// Null when the parent is not a QMainWindow; callers must check, since a bar can be made without
// one.
QMainWindow *ToolBar::mainWindow() const
{
    return qobject_cast<QMainWindow *>(parentWidget());
}

// clear() takes the actions off the bar without deleting them, so the same pointers can be added
// again in the new order.
void ToolBar::setItems(const QList<QAction *> &items)
{
    clear();
    addActions(items);
}

// findChildren lists the bar's own actions in the order they were created, and removeOne picks out
// those now on the bar, which leaves out the menu's actions. With A, B and C created in that order
// and shown as C, A, B, the result is A, B, C.
void ToolBar::order(bool)
{
    QList<QAction *> current = actions();
    QList<QAction *> ordered;
    const QList<QAction *> created = findChildren<QAction *>();
    for (QAction *action : created) {
        if (current.removeOne(action))
            ordered.append(action);
    }
    // Items the owner made with another parent have no creation order here; they keep their
    // places after the others instead of falling off the bar.
    ordered.append(current);
    setItems(ordered);
    m_orderAction->setEnabled(false);
}

// Draws one remaining item at a time, so each appears exactly once. From A, B, C a draw of 7 takes
// index 7 % 3 = 1, B; a draw of 4 then takes 4 % 2 = 0, A; C is left. The loop ends before the
// size could be zero in the modulo.
void ToolBar::randomize(bool)
{
    QList<QAction *> current = actions();
    QList<QAction *> shuffled;
    while (!current.isEmpty()) {
        const int r = std::rand();
        shuffled.append(current.takeAt(r % current.size()));
    }
    setItems(shuffled);
    m_orderAction->setEnabled(true);
}

void ToolBar::addSpinBox(bool)
{
    if (!m_spinbox)
        m_spinbox = new QSpinBox(this);
    // addWidget makes a new action on each call, so it runs only the first time; later the kept
    // action brings the same spin box back.
    if (m_spinboxAction)
        addAction(m_spinboxAction);
    else
        m_spinboxAction = addWidget(m_spinbox);
    m_addSpinBoxAction->setEnabled(false);
    m_removeSpinBoxAction->setEnabled(true);
}

void ToolBar::removeSpinBox(bool)
{
    // The action leaves the bar but stays alive in m_spinboxAction for the next addSpinBox.
    if (m_spinboxAction)
        removeAction(m_spinboxAction);
    m_addSpinBoxAction->setEnabled(true);
    m_removeSpinBoxAction->setEnabled(false);
}

void ToolBar::changeMovable(bool movable)
{
    setMovable(movable);
}

// Changes one flag and keeps the others: with all four areas allowed (0xf), turning off the top
// (0x4) leaves 0xb. The bar is not moved, even if it sits in that area.
void ToolBar::allow(Qt::ToolBarArea area, bool on)
{
    Qt::ToolBarAreas areas = allowedAreas();
    if (on)
        areas |= area;
    else
        areas &= ~Qt::ToolBarAreas(area);
    setAllowedAreas(areas);

    areaactions::enablePlaces(m_areaActions, areaRows(), int(areas));
}

void ToolBar::place(Qt::ToolBarArea area, bool on)
{
    if (!on)
        return;
    QMainWindow *mw = mainWindow();
    if (!mw)
        return;
    // For a bar the window already holds, addToolBar moves it to the new area.
    mw->addToolBar(area, this);

    areaactions::enableAllows(m_allowedAreasActions, areaRows(), int(area));
}

// Pairs each area flag with its own two actions; allow, place and updateMenu all rely on this
// pairing.
areaactions::Rows ToolBar::areaRows() const
{
    return {{{Qt::LeftToolBarArea, m_allowLeftAction, m_leftAction},
             {Qt::RightToolBarArea, m_allowRightAction, m_rightAction},
             {Qt::TopToolBarArea, m_allowTopAction, m_topAction},
             {Qt::BottomToolBarArea, m_allowBottomAction, m_bottomAction}}};
}

// triggered passes only a bool, so each area has a slot of its own that supplies the flag.
void ToolBar::allowLeft(bool a)
{
    allow(Qt::LeftToolBarArea, a);
}

void ToolBar::allowRight(bool a)
{
    allow(Qt::RightToolBarArea, a);
}

void ToolBar::allowTop(bool a)
{
    allow(Qt::TopToolBarArea, a);
}

void ToolBar::allowBottom(bool a)
{
    allow(Qt::BottomToolBarArea, a);
}

void ToolBar::placeLeft(bool p)
{
    place(Qt::LeftToolBarArea, p);
}

void ToolBar::placeRight(bool p)
{
    place(Qt::RightToolBarArea, p);
}

void ToolBar::placeTop(bool p)
{
    place(Qt::TopToolBarArea, p);
}

void ToolBar::placeBottom(bool p)
{
    place(Qt::BottomToolBarArea, p);
}

// The bar can be dragged or changed from code while the menu is closed, so the marks are taken
// from the bar. setChecked does not emit triggered, so changeMovable does not run from here.
void ToolBar::updateMenu()
{
    QMainWindow *mw = mainWindow();
    const Qt::ToolBarArea area = mw ? mw->toolBarArea(this) : Qt::NoToolBarArea;
    const Qt::ToolBarAreas allowed = allowedAreas();

    m_movableAction->setChecked(isMovable());

    areaactions::update(areaRows(), int(allowed), int(area), m_allowedAreasActions, m_areaActions,
                        /*blockPlaceSignals=*/false);
}

// The break goes in before this bar, which then starts a new line in its area.
void ToolBar::insertToolBarBreak(bool)
{
    if (QMainWindow *mw = mainWindow())
        mw->insertToolBarBreak(this);
}
