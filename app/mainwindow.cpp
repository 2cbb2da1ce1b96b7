/*
 * Builds the main window and reacts to its menus, title changes and show, paint and close events.
 * Construction runs in a fixed order: the tool bar and the menus come first because each standard
 * dock puts an entry into both, and the table models come before the docks because the history
 * dock is handed one of them. The View menu's entries are read by position to work out the dock
 * options after a toggle. Closing asks about unsaved racks and then keeps a snapshot of the
 * arrangement, which the next show drops.
 */
#include "app/mainwindow.h"

#include "app/frame/TADockWidget.h"
#include "app/frame/dockseparatorroom.h"
#include "tables/cmdtreedock.h"
#include "model/dravinconfigdata.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "tables/editabletablemodel.h"
#include "app/frame/outputdock.h"
#include "tables/readonlytablemodel.h"
#include "app/frame/toolbar.h"
#include "app/layout/layoutrestore.h"
#include "app/layout/normalarrangement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaType>
#include <QScreen>
#include <QSignalMapper>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

const char *const DRAVIN_VERSION_TEXT = "217.rc1";

QAction *addAction(QMenu *menu, const QString &text, QActionGroup *group,
                   QSignalMapper *mapper, int id)
{
    // Read before the action joins the group: afterwards the group is never empty and no action
    // would start checked.
    const bool first = group->actions().isEmpty();
    QAction *result = menu->addAction(text);
    result->setCheckable(true);
    // setChecked does not emit triggered, so the initial check sends no id through the mapper.
    result->setChecked(first);
    group->addAction(result);
    // map() takes no argument and finds the id by the sending action, so it relies on the mapping
    // set below.
    QObject::connect(result, SIGNAL(triggered()), mapper, SLOT(map()));
    mapper->setMapping(result, id);
    return result;
}

// LayoutRestore gets this window while it is still being constructed, which works because its
// constructor only keeps the pointer and installs an event filter. It is a child of the window and
// is deleted with it.
MainWindow::MainWindow(const CustomSizeHintMap &customSizeHints,
                       QSharedPointer<DravinConfigData> config,
                       QSharedPointer<TreeModel> treeModel, QSharedPointer<DravinLog> log,
                       QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_log(log)
    , m_treeModel(treeModel)
    , m_config(config)
    , m_layoutRestore(new LayoutRestore(this))
    , m_normalArrangement(new NormalArrangement(this))
{
    Q_UNUSED(customSizeHints)
    setObjectName(QStringLiteral("MainWindow"));
    m_lastCallsign.clear();
    setWindowTitle(tr("VELMORA Telemetry Viewer"));

    setupToolBar();
    setupMenuBar();
    createTableModels();
    setupDockWidgets();

    connect(this, &QMainWindow::tabifiedDockWidgetActivated, this,
            &MainWindow::slotActivatedTab);

    statusBar()->showMessage(tr("VELMORA Telemetry Viewer"));
}

MainWindow::~MainWindow() = default;

void MainWindow::setupToolBar()
{
    m_viewsToolBar = new ToolBar(tr("Views"), this);
    m_viewsToolBar->setIconSize(QSize(24, 24));
    m_toolBars.append(m_viewsToolBar);
    addToolBar(m_viewsToolBar);
}

void MainWindow::setupMenuBar()
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(tr("&File"));

    // Log import, export and submission and the device profiles are connected by the steps
    // that build them.
    connect(fileMenu->addAction(tr("Open log...")), &QAction::triggered, this,
            &MainWindow::openLog);
    connect(fileMenu->addAction(tr("Save log as...")), &QAction::triggered, this,
            &MainWindow::saveLog);
    connect(fileMenu->addAction(tr("Submit telemetry from log...")), &QAction::triggered, this,
            &MainWindow::submitLog);
    QAction *action = fileMenu->addAction(tr("Save layout..."));
    connect(action, &QAction::triggered, this, &MainWindow::saveLayout);
    action = fileMenu->addAction(tr("Load layout..."));
    connect(action, &QAction::triggered, this, &MainWindow::loadLayout);
    action = fileMenu->addAction(tr("Switch layout direction"));
    connect(action, &QAction::triggered, this, &MainWindow::switchLayoutDirection);
    fileMenu->addSeparator();
    action = fileMenu->addAction(tr("Load profile..."));
    connect(action, &QAction::triggered, this, &MainWindow::loadProfile);
    action = fileMenu->addAction(tr("Save profile..."));
    connect(action, &QAction::triggered, this, &MainWindow::saveProfile);
    fileMenu->addSeparator();
    // Not connected here: setConfigDialog ties it to the dialog once there is one.
    m_parametersAction = fileMenu->addAction(tr("Parameters..."));
    fileMenu->addSeparator();
    // Quitting goes through close(), so closeEvent still asks about unsaved racks and can keep the
    // window open. The empty key sequence gives the entry no shortcut.
    fileMenu->addAction(tr("&Quit"), this, &QWidget::close, QKeySequence());

    m_viewMenu = menuBar()->addMenu(tr("View"));
    const QMainWindow::DockOptions options = dockOptions();
    // The order must match `bits` in setDockOptions, which pairs the menu's actions with the
    // options by index: entry 3, "Force tabbed docks", stands for bits[3]. An action inserted
    // ahead of these would shift every pair.
    const struct {
        const char *text;
        QMainWindow::DockOption option;
    } viewEntries[] = {
        {QT_TR_NOOP("Animated docks"), QMainWindow::AnimatedDocks},
        {QT_TR_NOOP("Allow nested docks"), QMainWindow::AllowNestedDocks},
        {QT_TR_NOOP("Allow tabbed docks"), QMainWindow::AllowTabbedDocks},
        {QT_TR_NOOP("Force tabbed docks"), QMainWindow::ForceTabbedDocks},
        {QT_TR_NOOP("Vertical tabs"), QMainWindow::VerticalTabs},
    };
    for (const auto &entry : viewEntries) {
        action = m_viewMenu->addAction(tr(entry.text));
        action->setCheckable(true);
        // Set before toggled is connected. The other way round, setDockOptions would run on a
        // half-built menu and switch off the options whose entries do not exist yet.
        action->setChecked(options.testFlag(entry.option));
        connect(action, &QAction::toggled, this, &MainWindow::setDockOptions);
    }

    m_windowMenu = menuBar()->addMenu(tr("&Window"));

    m_helpMenu = menuBar()->addMenu(tr("&Help"));
    action = m_helpMenu->addAction(tr("About Qt..."));
    action->setCheckable(false);
    connect(action, &QAction::triggered, this, &MainWindow::slotShowAboutQtDialog);
    action = m_helpMenu->addAction(tr("About ..."));
    action->setCheckable(false);
    connect(action, &QAction::triggered, this, &MainWindow::slotShowAboutDialog);
}

void MainWindow::createTableModels()
{
    // A missing or non-numeric depth gives 0: no row limit.
    const uint depth =
        m_config ? m_config->getParameter(QStringLiteral("HistoryDepth")).toUInt(nullptr, 10) : 0;
    // The models get a plain pointer, so the tree must outlive them. m_treeModel is declared
    // before the model members, so on destruction the window lets go of the models first.
    TreeModel *tree = m_treeModel.data();

    m_historyModel = QSharedPointer<DravinTableModel>(new ReadOnlyTableModel(tree));
    m_historyModel->setMaxDepth(depth);
    // No depth is set on the two editable models: HistoryDepth limits only the read-only ones.
    m_queueModel = QSharedPointer<DravinTableModel>(new EditableTableModel(tree));
    m_scheduleModel = QSharedPointer<DravinTableModel>(new EditableTableModel(tree));
    m_editableModels.append(m_scheduleModel);
    m_fourthModel = QSharedPointer<DravinTableModel>(new ReadOnlyTableModel(tree));
    m_fourthModel->setMaxDepth(depth);
}

// The Window menu and the tool bar list the docks in the order of the calls, whatever their areas.
void MainWindow::addStandardDock(TADockWidget *dock, Qt::DockWidgetArea area)
{
    addDockWidget(area, dock);
    m_windowMenu->addMenu(dock->contextMenu);
    m_viewsToolBar->addAction(dock->actionShow);
}

void MainWindow::setupDockWidgets()
{
    // Queued connections look argument types up by name; registering this one lets signals that
    // carry it be queued.
    qRegisterMetaType<QDockWidget::DockWidgetFeatures>("QDockWidget::DockWidgetFeatures");
    setDockNestingEnabled(true);
    // The window keeps room for the separator between its dock areas at its minimum size.
    new DockSeparatorRoom(this);

    m_windowMenu->addSeparator();

    m_treeDock = new CmdTreeDockWidget(dockName(TA_DOCK_WIDGET_NAME_TREE), this);
    addStandardDock(m_treeDock, Qt::LeftDockWidgetArea);
    m_hexDock = new DravinHexDockWidget(dockName(TA_DOCK_WIDGET_NAME_HEXVIEW), this);
    addStandardDock(m_hexDock, Qt::LeftDockWidgetArea);
    m_historyDock =
        new DravinHistoryDockWidget(dockName(TA_DOCK_WIDGET_NAME_HISTORY), m_historyModel, this);
    addStandardDock(m_historyDock, Qt::RightDockWidgetArea);
    m_fieldsDock = new DravinFieldsTADockWidget(dockName(TA_DOCK_WIDGET_NAME_FIELDS), this);
    // Below both columns, across the window's width: a field row with its editor and its
    // description is wider than the left column leaves beside the Output dock, and an operator
    // starting without a layout sees whole rows in it.
    addStandardDock(m_fieldsDock, Qt::BottomDockWidgetArea);
    // Added after the Fields dock, so it comes last in the menu and the tool bar, yet it lies
    // below History in the right column.
    m_outputDock = new OutputDockWidget(dockName(TA_DOCK_WIDGET_NAME_OUTPUT), this);
    addStandardDock(m_outputDock, Qt::RightDockWidgetArea);

    // Instrument racks.
    m_createDockWidgetAction = new QAction(tr("New instrument panel..."), this);
    m_destroyDockWidgetMenu = new QMenu(tr("Destroy dock widget"), this);
    // Disabled because there is no rack to destroy yet.
    m_destroyDockWidgetMenu->setEnabled(false);
    connect(m_createDockWidgetAction, &QAction::triggered, this, &MainWindow::createDockWidget);
    // The menu's own signal passes on the chosen action, so entries added later need no connection
    // of their own.
    connect(m_destroyDockWidgetMenu, &QMenu::triggered, this, &MainWindow::destroyDockWidget);

    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_createDockWidgetAction);
    m_windowMenu->addMenu(m_destroyDockWidgetMenu);
}

// Defined here because turning the guarded pointer into a plain one needs the complete dock class,
// which the header only declares. The same holds for the four accessors below.
CmdTreeDockWidget *MainWindow::treeDock() const
{
    return m_treeDock;
}

DravinHexDockWidget *MainWindow::hexDock() const
{
    return m_hexDock;
}

DravinHistoryDockWidget *MainWindow::historyDock() const
{
    return m_historyDock;
}

DravinFieldsTADockWidget *MainWindow::fieldsDock() const
{
    return m_fieldsDock;
}

OutputDockWidget *MainWindow::outputDock() const
{
    return m_outputDock;
}

// The previous dialog is disconnected first, so the action opens only the newest one, and setting
// the same dialog twice does not connect it twice. Null just disconnects. The pointer is guarded:
// a dialog already deleted reads as null, and Qt has dropped its connection by then.
void MainWindow::setConfigDialog(QDialog *dialog)
{
    if (m_configDialog)
        disconnect(m_parametersAction, &QAction::triggered, m_configDialog, nullptr);
    m_configDialog = dialog;
    if (dialog)
        connect(m_parametersAction, &QAction::triggered, dialog, &QWidget::show);
}

// Gives the window nine tenths of the primary screen's available width and height, centred.
// Without a screen the geometry stays as it is.
void MainWindow::centerAndResize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. An available area of 1920 x 1040 at 0,0
    // gives 1728 x 936, placed at 96,52; fractions are cut off.
    const int width = int((available.right() - available.left() + 1) * 0.9);
    const int height = int((available.bottom() - available.top() + 1) * 0.9);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(width, height),
                                    available));
}

// Address and port do not appear in the title. The text is kept in m_titleText as the base that
// slotCallsignReceived extends.
void MainWindow::changeWindowTitle(QString addr, ushort port)
{
    Q_UNUSED(addr)
    Q_UNUSED(port)
    m_titleText = tr("VELMORA Telemetry Viewer v%1").arg(QLatin1String(DRAVIN_VERSION_TEXT));
    setWindowTitle(m_titleText);
}

void MainWindow::slotCallsignReceived(QString callsign)
{
    // Also ignores an empty callsign while none has been received, since the stored one starts
    // empty.
    if (callsign == m_lastCallsign)
        return;
    m_lastCallsign = callsign;
    // Built from the stored base and not from the current title, so a new callsign replaces the
    // old one: A followed by B ends in "- [B]", not in both.
    setWindowTitle(m_titleText + QStringLiteral(" - [") + callsign + QStringLiteral("]"));
}

// Builds the set anew from all five entries on each toggle, so it does not matter which one
// changed. With only the first and third checked the result is AnimatedDocks | AllowTabbedDocks.
void MainWindow::setDockOptions()
{
    static const QMainWindow::DockOption bits[] = {
        QMainWindow::AnimatedDocks, QMainWindow::AllowNestedDocks,
        QMainWindow::AllowTabbedDocks, QMainWindow::ForceTabbedDocks,
        QMainWindow::VerticalTabs};
    const QList<QAction *> actions = m_viewMenu->actions();
    QMainWindow::DockOptions options;
    // Only the first five actions count; the size check covers a menu with fewer.
    for (int i = 0; i < 5 && i < actions.size(); ++i) {
        if (actions.at(i)->isChecked())
            options |= bits[i];
    }
    // The qualifier is needed because this slot hides the base class function of the same name.
    QMainWindow::setDockOptions(options);
}

// id / 2 picks the corner (top left, top right, bottom left, bottom right); an even id gives it to
// the top or bottom area, an odd one to the side area. So 5 is the bottom left corner, given to
// the left area. Other ids change nothing.
void MainWindow::setCorner(int id)
{
    switch (id) {
    case 0:
        QMainWindow::setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
        break;
    case 1:
        QMainWindow::setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
        break;
    case 2:
        QMainWindow::setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);
        break;
    case 3:
        QMainWindow::setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
        break;
    case 4:
        QMainWindow::setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
        break;
    case 5:
        QMainWindow::setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
        break;
    case 6:
        QMainWindow::setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
        break;
    case 7:
        QMainWindow::setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
        break;
    default:
        break;
    }
}

// The direction is set for the whole application, so its other windows turn round too, not just
// this one.
void MainWindow::switchLayoutDirection()
{
    if (layoutDirection() == Qt::RightToLeft)
        QApplication::setLayoutDirection(Qt::LeftToRight);
    else
        QApplication::setLayoutDirection(Qt::RightToLeft);
}

void MainWindow::actionTriggered(QAction *action)
{
    Q_UNUSED(action)
}

void MainWindow::slot_current_regular_history_log_file_changed(QString filepath)
{
    m_regularLogPath = filepath;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Unsaved racks: Save, Discard or Cancel, which keeps the window open.
    if (!checkRacksUnsaved(tr("\nDo you want to save changes before exit?\n"), true)) {
        event->ignore();
        return;
    }
    // The arrangement the quit writes (slotOnClose), taken while the floating docks are open.
    m_closedGeometry = saveGeometry();
    // The 0 is the state's version: restoreState refuses a state saved under another number, and
    // LayoutRestore passes 0 as well.
    m_closedState = saveState(0);
    event->accept();
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Once the window is shown again its arrangement can change, so the snapshot of an earlier
    // close no longer holds.
    m_closedGeometry.clear();
    m_closedState.clear();
    QMainWindow::showEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // A history table repainted from its timer paints nothing by itself until a row arrives:
    // once the window is first on screen, it is painted once, so that it does not start as
    // an unpainted area.
    if (!m_firstPaintDone) {
        // Set before the timer fires, so further paints in the meantime queue no second repaint.
        m_firstPaintDone = true;
        // The zero timer defers the repaint until this paint event has returned, instead of
        // repainting from inside it. With `this` as context the call is dropped if the window is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (m_historyDock && m_historyDock->m_delayedRepaint)
                m_historyDock->repaintVisible(true);
        });
    }
}
