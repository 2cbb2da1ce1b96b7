/*
 * Turns menu clicks into changes of a dock: each entry is a QAction whose triggered signal runs a
 * slot, and the slots act on QDockWidget and the parent QMainWindow, which hold the real state.
 * updateContextMenu() reads features, areas and sibling docks afresh whenever the menu is about to
 * open, so changes made elsewhere show up. The slots for single areas lead into allow() and
 * place(), which also adjust what can be clicked in the other group. Other docks are looked up by
 * object name, so names should be unique within a main window.
 */
#include "app/frame/TADockWidget.h"

#include "app/frame/areaactions.h"
#include "app/frame/dockfocusguard.h"
#include "app/frame/tadock.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>

namespace {

// A numbered dock ("Queue.2") is one of several of its kind and can be closed; any other name
// ("Queue", "Queue.0", "Queue.x") is the first of its kind.
bool isNumberedName(const QString &name)
{
    // Only the part after the last dot counts: "A.3.x" is tested as "x" and fails, while "A.x.3"
    // gives 3 and passes.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    bool ok = false;
    // toInt() clears ok for text that is empty or not a number, so "Queue." counts as unnumbered.
    const int number = name.mid(dot + 1).toInt(&ok, 10);
    return ok && number > 0;
}

} // namespace

using areaactions::checkableAction;

TADockWidget::TADockWidget(const QString &name, QWidget *parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags)
{
    setObjectName(name);
    // Qt shows the "[*]" placeholder as an asterisk while the window is marked modified and leaves
    // it out otherwise.
    setWindowTitle(objectName() + QStringLiteral(" [*]"));

    innerDock = new TADock(name, this);
    innerDock->setFrameStyle(QFrame::Box | QFrame::Sunken);
    setWidget(innerDock);
    // Behind another dock's tab or closed, the dock's controls take no focus.
    new DockFocusGuard(this);

    actionShow = checkableAction(name, this);
    actionShow->setChecked(true);

    actionAdd = new QAction(isNumberedName(name) ? tr("Close") : tr("Add new dock..."), this);
    actionAdd->setVisible(false);

    m_changeSizeHintsAction = new QAction(tr("Change Size Hints"), this);

    // The menu slots hang on triggered, which a user's click emits but setChecked() does not. Code
    // here can therefore bring check marks up to date without running the slots again.
    connect(actionShow, &QAction::triggered, this, &TADockWidget::slotActionShow);
    connect(actionAdd, &QAction::triggered, this, &TADockWidget::slotActionAdd);
    connect(this, &QDockWidget::visibilityChanged, this, &TADockWidget::slotVisibilityChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &TADockWidget::slotLocationChanged);
    connect(m_changeSizeHintsAction, &QAction::triggered, innerDock, &TADock::changeSizeHints);

    m_closableAction = checkableAction(tr("Closable"), this);
    m_movableAction = checkableAction(tr("Movable"), this);
    m_floatableAction = checkableAction(tr("Floatable"), this);
    m_floatingAction = checkableAction(tr("Floating"), this);
    m_verticalTitleBarAction = checkableAction(tr("Vertical title bar"), this);
    connect(m_closableAction, &QAction::triggered, this, &TADockWidget::changeClosable);
    connect(m_movableAction, &QAction::triggered, this, &TADockWidget::changeMovable);
    connect(m_floatableAction, &QAction::triggered, this, &TADockWidget::changeFloatable);
    connect(m_verticalTitleBarAction, &QAction::triggered, this,
            &TADockWidget::changeVerticalTitleBar);
    connect(m_floatingAction, &QAction::triggered, this, &TADockWidget::changeFloating);

    m_allowedAreasActions = new QActionGroup(this);
    // Several areas can be allowed at once, so these entries are ticked independently of each
    // other.
    m_allowedAreasActions->setExclusive(false);
    auto allowAction = [this](const QString &text) {
        return m_allowedAreasActions->addAction(checkableAction(text, this));
    };
    m_allowLeftAction = allowAction(tr("Allow on Left"));
    m_allowRightAction = allowAction(tr("Allow on Right"));
    m_allowTopAction = allowAction(tr("Allow on Top"));
    m_allowBottomAction = allowAction(tr("Allow on Bottom"));
    connect(m_allowLeftAction, &QAction::triggered, this, &TADockWidget::allowLeft);
    connect(m_allowRightAction, &QAction::triggered, this, &TADockWidget::allowRight);
    connect(m_allowTopAction, &QAction::triggered, this, &TADockWidget::allowTop);
    connect(m_allowBottomAction, &QAction::triggered, this, &TADockWidget::allowBottom);

    m_areaActions = new QActionGroup(this);
    // A dock stands in one area at a time, so ticking one entry by a click unticks the previous
    // one.
    m_areaActions->setExclusive(true);
    auto placeAction = [this](const QString &text) {
        return m_areaActions->addAction(checkableAction(text, this));
    };
    m_leftAction = placeAction(tr("Place on Left"));
    m_rightAction = placeAction(tr("Place on Right"));
    m_topAction = placeAction(tr("Place on Top"));
    m_bottomAction = placeAction(tr("Place on Bottom"));
    connect(m_leftAction, &QAction::triggered, this, &TADockWidget::placeLeft);
    connect(m_rightAction, &QAction::triggered, this, &TADockWidget::placeRight);
    connect(m_topAction, &QAction::triggered, this, &TADockWidget::placeTop);
    connect(m_bottomAction, &QAction::triggered, this, &TADockWidget::placeBottom);

    // These links pass the clicked entry's new check state on as the enabled state of others.
    // Switching Movable off greys out both area groups and Floatable; switching Floating on greys
    // out Floatable, because setDisabled receives true. They run on clicks only, not when
    // updateContextMenu() sets the ticks.
    connect(m_movableAction, &QAction::triggered, m_areaActions, &QActionGroup::setEnabled);
    connect(m_movableAction, &QAction::triggered, m_allowedAreasActions,
            &QActionGroup::setEnabled);
    connect(m_floatableAction, &QAction::triggered, m_floatingAction, &QAction::setEnabled);
    connect(m_floatingAction, &QAction::triggered, m_floatableAction, &QAction::setDisabled);
    connect(m_movableAction, &QAction::triggered, m_floatableAction, &QAction::setEnabled);

    m_tabMenu = new QMenu(tr("Tab into"), this);
    connect(m_tabMenu, &QMenu::triggered, this, &TADockWidget::tabInto);
    m_splitHMenu = new QMenu(tr("Split horizontally into"), this);
    connect(m_splitHMenu, &QMenu::triggered, this, &TADockWidget::splitInto);
    m_splitVMenu = new QMenu(tr("Split vertically into"), this);
    connect(m_splitVMenu, &QMenu::triggered, this, &TADockWidget::splitInto);

    contextMenu = new QMenu(name, this);
    contextMenu->addAction(toggleViewAction());
    contextMenu->addAction(actionAdd);
    contextMenu->addAction(m_changeSizeHintsAction);
    contextMenu->addSeparator();
    contextMenu->addActions({m_closableAction, m_movableAction, m_floatableAction,
                             m_floatingAction, m_verticalTitleBarAction});
    contextMenu->addSeparator();
    contextMenu->addActions(m_allowedAreasActions->actions());
    contextMenu->addSeparator();
    contextMenu->addActions(m_areaActions->actions());
    contextMenu->addSeparator();
    contextMenu->addMenu(m_splitHMenu);
    contextMenu->addMenu(m_splitVMenu);
    contextMenu->addMenu(m_tabMenu);
    contextMenu->addSeparator();
    // aboutToShow comes before the menu appears, so the refreshed entries are the ones the user
    // sees.
    connect(contextMenu, &QMenu::aboutToShow, this, &TADockWidget::updateContextMenu);
}

void TADockWidget::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
}

void TADockWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepting the event keeps it from travelling on to the parent, which could otherwise open
    // its own menu as well.
    event->accept();
    contextMenu->exec(event->globalPos());
}

QMainWindow *TADockWidget::mainWindow() const
{
    // Null when the direct parent is not a QMainWindow, so callers must be ready for a dock that
    // stands alone.
    return qobject_cast<QMainWindow *>(parentWidget());
}

void TADockWidget::setFeature(QDockWidget::DockWidgetFeature feature, bool on)
{
    // setFeatures() replaces the whole set, so the current flags are read first and a single one
    // is changed; the others survive.
    QDockWidget::DockWidgetFeatures f = features();
    if (on)
        f |= feature;
    else
        f &= ~QDockWidget::DockWidgetFeatures(feature);
    setFeatures(f);
}

void TADockWidget::changeClosable(bool on)
{
    setFeature(QDockWidget::DockWidgetClosable, on);
}

void TADockWidget::changeMovable(bool on)
{
    setFeature(QDockWidget::DockWidgetMovable, on);
}

void TADockWidget::changeFloatable(bool on)
{
    setFeature(QDockWidget::DockWidgetFloatable, on);
}

void TADockWidget::changeFloating(bool on)
{
    setFloating(on);
}

void TADockWidget::changeVerticalTitleBar(bool on)
{
    setFeature(QDockWidget::DockWidgetVerticalTitleBar, on);
}

void TADockWidget::updateContextMenu()
{
    QMainWindow *mw = mainWindow();
    // Without a main window the area is 0, which matches no row, so no "Place on" entry ends up
    // ticked.
    const Qt::DockWidgetArea area = mw ? mw->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    const Qt::DockWidgetAreas allowed = allowedAreas();
    const QDockWidget::DockWidgetFeatures f = features();

    m_closableAction->setChecked(f & QDockWidget::DockWidgetClosable);
    m_floatableAction->setChecked(f & QDockWidget::DockWidgetFloatable);
    m_floatingAction->setChecked(isFloating());
    m_movableAction->setChecked(f & QDockWidget::DockWidgetMovable);
    m_verticalTitleBarAction->setChecked(f & QDockWidget::DockWidgetVerticalTitleBar);

    areaactions::update(areaRows(), int(allowed), int(area), m_allowedAreasActions, m_areaActions,
                        /*blockPlaceSignals=*/true);

    // The target lists are rebuilt on each opening because docks can come, go or be renamed.
    // Clearing comes before the early return, so a dock without a main window shows empty lists
    // instead of stale names.
    m_tabMenu->clear();
    m_splitHMenu->clear();
    m_splitVMenu->clear();
    if (!mw)
        return;
    // The search also finds this dock itself; splitInto() and tabInto() ignore that choice.
    const QList<TADockWidget *> docks = mw->findChildren<TADockWidget *>();
    for (TADockWidget *dock : docks) {
        m_tabMenu->addAction(dock->objectName());
        m_splitHMenu->addAction(dock->objectName());
        m_splitVMenu->addAction(dock->objectName());
    }
}

void TADockWidget::allow(Qt::DockWidgetArea area, bool on)
{
    // Areas are bits, so one can change without disturbing the rest: with all four allowed (15),
    // switching left (1) off leaves 14, and "Place on Left" is then disabled if its group is
    // enabled.
    Qt::DockWidgetAreas areas = allowedAreas();
    if (on)
        areas |= area;
    else
        areas &= ~Qt::DockWidgetAreas(area);
    setAllowedAreas(areas);

    areaactions::enablePlaces(m_areaActions, areaRows(), int(areas));
}

void TADockWidget::place(Qt::DockWidgetArea area, bool on)
{
    // Only switching an entry on moves the dock; an "off" has no target area and is ignored.
    if (!on)
        return;
    QMainWindow *mw = mainWindow();
    if (!mw)
        return;
    mw->addDockWidget(area, this);

    // The area just entered can no longer be disallowed: after a move to the right, "Allow on
    // Right" is disabled and the other three are enabled, provided the group is.
    areaactions::enableAllows(m_allowedAreasActions, areaRows(), int(area));
}

areaactions::Rows TADockWidget::areaRows() const
{
    // The outer braces are for std::array, the next for the array inside it, and the innermost for
    // each Row.
    return {{{Qt::LeftDockWidgetArea, m_allowLeftAction, m_leftAction},
             {Qt::RightDockWidgetArea, m_allowRightAction, m_rightAction},
             {Qt::TopDockWidgetArea, m_allowTopAction, m_topAction},
             {Qt::BottomDockWidgetArea, m_allowBottomAction, m_bottomAction}}};
}

// A triggered signal carries only the check state, so each area needs its own slot to supply the
// area; the same holds for the place slots below.
void TADockWidget::allowLeft(bool a)
{
    allow(Qt::LeftDockWidgetArea, a);
}

void TADockWidget::allowRight(bool a)
{
    allow(Qt::RightDockWidgetArea, a);
}

void TADockWidget::allowTop(bool a)
{
    allow(Qt::TopDockWidgetArea, a);
}

void TADockWidget::allowBottom(bool a)
{
    allow(Qt::BottomDockWidgetArea, a);
}

void TADockWidget::placeLeft(bool p)
{
    place(Qt::LeftDockWidgetArea, p);
}

void TADockWidget::placeRight(bool p)
{
    place(Qt::RightDockWidgetArea, p);
}

void TADockWidget::placeTop(bool p)
{
    place(Qt::TopDockWidgetArea, p);
}

void TADockWidget::placeBottom(bool p)
{
    place(Qt::BottomDockWidgetArea, p);
}

TADockWidget *TADockWidget::dockNamed(const QString &name) const
{
    QMainWindow *mw = mainWindow();
    if (!mw)
        return nullptr;
    // If several docks share the name, the first one found wins. Null means that there is no main
    // window or no dock of that name.
    const QList<TADockWidget *> docks = mw->findChildren<TADockWidget *>();
    for (TADockWidget *dock : docks) {
        if (dock->objectName() == name)
            return dock;
    }
    return nullptr;
}

void TADockWidget::splitInto(QAction *action)
{
    TADockWidget *target = dockNamed(action->text());
    // The main window's layout has no guard against a dock split with itself.
    if (!target || target == this)
        return;
    // QMenu::addAction(text) makes the menu the parent of the new action, so the parent tells
    // which of the two split menus was clicked.
    const Qt::Orientation o = action->parent() == m_splitHMenu ? Qt::Horizontal : Qt::Vertical;
    // A dock was found, so mainWindow() is not null here. The target keeps the first part of its
    // space and this dock takes the second: right of it for Horizontal, below it for Vertical. If
    // the target is tabbed, Qt adds this dock as another tab instead.
    mainWindow()->splitDockWidget(target, this, o);
}

void TADockWidget::tabInto(QAction *action)
{
    TADockWidget *target = dockNamed(action->text());
    // The main window's layout has no guard against a dock tabbed with itself.
    if (!target || target == this)
        return;
    mainWindow()->tabifyDockWidget(target, this);
}

void TADockWidget::slotActionShow(bool)
{
    // The real state decides, not the action's check mark. A dock behind another dock's tab is not
    // hidden, so a click closes it rather than raising it.
    if (isHidden())
        show();
    else
        hide();
}

void TADockWidget::slotActionAdd()
{
    // The entry's text selects the signal, so this string must stay the same as the one in the
    // constructor. Closing is only requested here: the receiver gets the object name and has to do
    // the rest.
    if (actionAdd->text() == tr("Close"))
        emit onCloseWidget(objectName());
    else
        emit onAddNewWidget();
}

void TADockWidget::slotVisibilityChanged(bool visible)
{
    // The two values can differ: behind another dock's tab, visible is false while isHidden() is
    // false too, so dockVisible turns false but the show action stays ticked.
    dockVisible = visible;
    actionShow->setChecked(!isHidden());
}

void TADockWidget::slotLocationChanged(Qt::DockWidgetArea)
{
}

void TADockWidget::setCustomSizeHint(const QSize &size)
{
    // The current content is asked, not innerDock: once a subclass has set a widget that is no
    // TADock, the cast gives null and the size is dropped.
    if (auto *frame = qobject_cast<TADock *>(widget()))
        frame->setCustomSizeHint(size);
}
