#pragma once

// The program's one top-level window: the "Views" tool bar, the menus, the four table models,
// the five standard docks (Tree, Hex View, History, Fields, Output), the layout files, and the
// routing of selections, prepared commands, received records and parameter changes between
// the docks.

#include "app/frame/tadocknames.h"

#include <QDockWidget>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class AbstractConnector;
class NormalArrangement;
class CmdTreeDockWidget;
class DcdTcpClient;
class DravinConfigData;
class DravinFieldsTADockWidget;
class DravinHexDockWidget;
class DravinHistoryDockWidget;
class DravinLog;
class DravinTableModel;
class DravinTableRecord;
class InstrumentRackDockWidget;
class i_EditableTable;
class OutputDockWidget;
class QAction;
class QActionGroup;
class QDialog;
class QMenu;
class QSignalMapper;
class TADockWidget;
class ToolBar;
class TreeItem;
class TreeModel;

class LayoutRestore;

// The version shown in the title and the About box.
extern const char *const DRAVIN_VERSION_TEXT;

// Adds a checkable action to `menu` and `group` (checked when it is the group's first) whose
// trigger the mapper maps to `id`.
QAction *addAction(QMenu *menu, const QString &text, QActionGroup *group,
                   QSignalMapper *mapper, int id);

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    typedef QMap<QString, QSize> CustomSizeHintMap;

    // `customSizeHints` is accepted and not applied.
    MainWindow(const CustomSizeHintMap &customSizeHints,
               QSharedPointer<DravinConfigData> config, QSharedPointer<TreeModel> treeModel,
               QSharedPointer<DravinLog> log, QWidget *parent = nullptr,
               Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    // Start-up settings.
    void setConfigDialog(QDialog *dialog);
    void centerAndResize();
    // Shrinks and moves the window (unless maximized or full screen) so that it lies, frame
    // included, within the available area of its screen.
    void fitIntoScreen();
    void setDefaultRackPath(const QString &path) { m_rackPath = path; }
    QString rackPath() const { return m_rackPath; }
    void setStartLayoutFile(const QString &fileName) { m_startLayoutFile = fileName; }
    QString startLayoutFile() const { return m_startLayoutFile; }
    void setRegularLogPath(const QString &path) { m_regularLogPath = path; }
    QString regularLogPath() const { return m_regularLogPath; }
    // The link connector built by the link start-up; not owned, empty without a link.
    void setConnector(AbstractConnector *connector) { m_connector = connector; }
    AbstractConnector *connector() const { return m_connector; }
    // The connection tool bar, whose message-server client takes the commands the Fields dock
    // sends to the message server; not owned.
    void setMessageServerClient(DcdTcpClient *client);
    // Headless: boxes this window would show at start-up or quit are logged instead.
    void setHeadless(bool headless) { m_headless = headless; }
    bool isHeadless() const { return m_headless; }

    // The four table models: history (the hub of all traffic), queue, schedule and a fourth
    // read-only model that no dock shows.
    QSharedPointer<DravinTableModel> historyModel() const { return m_historyModel; }
    QSharedPointer<DravinTableModel> queueModel() const { return m_queueModel; }
    QSharedPointer<DravinTableModel> scheduleModel() const { return m_scheduleModel; }
    QSharedPointer<DravinTableModel> fourthModel() const { return m_fourthModel; }

    QSharedPointer<TreeModel> treeModel() const { return m_treeModel; }
    QSharedPointer<DravinConfigData> config() const { return m_config; }
    QSharedPointer<DravinLog> log() const { return m_log; }

    // The standard docks this window built; each is null once it has been deleted.
    CmdTreeDockWidget *treeDock() const;
    DravinHexDockWidget *hexDock() const;
    DravinHistoryDockWidget *historyDock() const;
    DravinFieldsTADockWidget *fieldsDock() const;
    OutputDockWidget *outputDock() const;

    ToolBar *viewsToolBar() const { return m_viewsToolBar; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *windowMenu() const { return m_windowMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    QAction *parametersAction() const { return m_parametersAction; }

    // Where prepared commands go: the queue model (on) or the history, i.e. sent (off).
    void enableQueue(bool on);

    // Instrument racks: one per "*.tir" file of the rack directory, in name order (any case);
    // one from a file (registered even when the file cannot be read); one per listed file.
    void createAllDocksFromDir();
    InstrumentRackDockWidget *createDockFromXMLFile(const QString &path);
    void createDocksFromXMLFileList(QList<QString> *list);
    const QList<InstrumentRackDockWidget *> &racks() const { return m_racks; }
    QMenu *destroyDockWidgetMenu() const { return m_destroyDockWidgetMenu; }
    // Asks, while any rack is modified, whether to save them (each through its save dialog).
    // False when the operator cancelled; with `offerDiscard` a Discard answer returns true.
    bool checkRacksUnsaved(const QString &text, bool offerDiscard = false);

    // Layout files.
    void saveLayoutToFile(const QString &fileName);
    bool loadLayoutFromFile(const QString &fileName);
    void setDefaultLayout();
    // Whether a layout restored into the hidden window still waits for the window to be on
    // screen at its final size.
    bool layoutRestorePending() const;

    // Device profiles, without dialogs: the map of the checked devices and their description
    // files saved into the archive `archivePath`, or such an archive unpacked into the working
    // directory. True on success; a load succeeds only when it unpacked a map.
    bool saveProfileToFile(const QString &archivePath);
    bool loadProfileFromFile(const QString &archivePath);

    // History export, reception-log import and re-submission, without the file dialogs.
    // The history as CSV; false when the file cannot be written (logged).
    bool saveLogTo(const QString &path);
    // Replays a reception log into the History dock; the number of messages handed to it, -1
    // when the log is refused or cannot be opened (told in a box).
    int openLogFrom(const QString &path);
    // Re-submits a reception log's frames to the telemetry services; the number of frames
    // forwarded (told in a box), 0 for a file of another kind, -1 without an AX.25 link or
    // when the file cannot be opened (told in a box).
    int submitLogFrom(const QString &path);

public slots:
    // Window title.
    void changeWindowTitle(QString addr, ushort port);
    void slotCallsignReceived(QString callsign);

    // Dock options, corners, layout direction.
    void setDockOptions();
    void setCorner(int id);
    void switchLayoutDirection();
    void actionTriggered(QAction *action);

    // Layout files.
    void saveLayout();
    void loadLayout();
    void slotOnClose();

    // Device profiles: File menu "Save profile..." and "Load profile...".
    void saveProfile();
    void loadProfile();

    // Traffic routing.
    void slotUpdateFieldsFromPacketDef(TreeItem *pktDef);
    void slotUpdateFieldsFromTable(QSharedPointer<DravinTableRecord> rec_ptr);
    void slotIncomingMsgHandle(QSharedPointer<DravinTableRecord> rec);
    void slotCreateGraphFromField(QMenu *menu, TreeItem *item, uint fieldNum);
    void slotCreateButtonFromQue(QMenu *menu, QList<DravinTableRecord *> queList);
    void slotActivatedTab(QDockWidget *dockWidget);
    // A command for the message server: sent through the connection tool bar's client while
    // it is connected to a server, else refused with a warning.
    void slotCmd2ServerSend(QSharedPointer<DravinTableRecord> rec);

    // Instrument racks: "New instrument panel..." and the "Destroy dock widget" menu.
    void createDockWidget();
    void destroyDockWidget(QAction *action);
    void slotParmChanged(QString name, QString value);

    void slot_current_regular_history_log_file_changed(QString filepath);

    // A new firmware manager (no menu entry reaches it; invoked by name).
    void slotFWManagerDialog();

    // Numbered queue and schedule docks ("Queue.2", "Command Schedule.2", ...), each on a
    // model of its own, and the hot-key list; no menu entry reaches them (invoked by name).
    // A close request removes the dock that sent it (else the listed dock named `text`) with
    // its Window-menu entry and deletes the dock and its model.
    void slotOnAddNewDravinQueDock();
    void slotOnAddNewCommandSchedule();
    void slotOnCloseDravinQueDock(QString text);
    void slotOnCloseCommandSchedule(QString text);
    void slotShowHotKeysDialog();

    // File menu: the history as CSV, a reception log's import and its re-submission.
    void saveLog();
    void openLog();
    void submitLog();

    // Help menu.
    void slotShowAboutDialog();
    void slotShowAboutQtDialog();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupToolBar();
    void setupMenuBar();
    void createTableModels();
    void setupDockWidgets();
    void addStandardDock(TADockWidget *dock, Qt::DockWidgetArea area);
    void m_addRackEntries(InstrumentRackDockWidget *rack);
    void m_registerRack(InstrumentRackDockWidget *rack);
    void m_writeLayout(const QString &fileName, const QByteArray &geometry,
                       const QByteArray &state);

    QSharedPointer<DravinLog> m_log;
    QSharedPointer<TreeModel> m_treeModel;
    QSharedPointer<DravinConfigData> m_config;

    ToolBar *m_viewsToolBar = nullptr;
    QList<ToolBar *> m_toolBars;

    QMenu *m_viewMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_parametersAction = nullptr;
    QPointer<QDialog> m_configDialog;

    // Instrument racks: the Window-menu entries and the racks in creation order.
    QAction *m_createDockWidgetAction = nullptr;
    QMenu *m_destroyDockWidgetMenu = nullptr;
    QList<InstrumentRackDockWidget *> m_racks;

    // The standard docks, guarded: a dock deleted by anyone leaves a null pointer here.
    QPointer<CmdTreeDockWidget> m_treeDock;
    QPointer<DravinHexDockWidget> m_hexDock;
    QPointer<DravinHistoryDockWidget> m_historyDock;
    QPointer<DravinFieldsTADockWidget> m_fieldsDock;
    QPointer<OutputDockWidget> m_outputDock;
    // The numbered queue and schedule docks and, parallel to each list, their Window-menu
    // entries (entry i belongs to dock i).
    struct NumberedDocks {
        QList<i_EditableTable *> docks;
        QList<QAction *> entries;
    };
    NumberedDocks m_queueDocks;
    NumberedDocks m_scheduleDocks;
    i_EditableTable *m_addNumberedDock(NumberedDocks &list, bool schedule);
    void m_closeNumberedDock(NumberedDocks &list, i_EditableTable *dock, const QString &text);
    // A dock just added beside others whose column would make the window's minimum larger than
    // its screen's available area becomes a tab of the tallest dock of that column.
    void m_keepMinimumOnScreen(QDockWidget *dock);

    QString m_rackPath;
    QString m_startLayoutFile;
    // The arrangement as the window last closed, written at quit (see closeEvent); empty while
    // the window is open.
    QByteArray m_closedGeometry;
    QByteArray m_closedState;
    // Restores layouts, once more when the window is on screen at its final size.
    LayoutRestore *m_layoutRestore = nullptr;
    // Gives the docks back their sizes when the window returns from maximized.
    NormalArrangement *m_normalArrangement = nullptr;
    QString m_regularLogPath;
    QString m_lastCallsign;
    QString m_titleText;

    QSharedPointer<DravinTableModel> m_historyModel;
    QSharedPointer<DravinTableModel> m_queueModel;
    QSharedPointer<DravinTableModel> m_scheduleModel;
    QSharedPointer<DravinTableModel> m_fourthModel;
    QList<QSharedPointer<DravinTableModel>> m_editableModels;

    AbstractConnector *m_connector = nullptr;
    QPointer<DcdTcpClient> m_messageServerClient;
    bool m_headless = false;
    bool m_firstPaintDone = false;
};
