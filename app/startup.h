#pragma once

// The program's start-up, wiring and shutdown. Building a Startup builds the whole object graph
// in its fixed order (configuration, diagnostics, device model, map tree, message log, main
// window, link, connections, layout) on the running application object; exec() runs the event
// loop; destroying it releases everything in order. main() is a thin shell around it, and a
// test can build, run and quit the whole program in-process.

#include <QSharedPointer>
#include <QString>
#include <QTranslator>

#include <memory>

class AbstractConnector;
class AbstractConnectorParms;
class DcdTcpClient;
class DravinConfigData;
class DravinDataModel;
class DravinExchangeInterface;
class DravinLog;
class KeyPressEater;
class MainWindow;
class QApplication;
class ScrollMessageDlg;
class TreeModel;

class Startup
{
public:
    // Runs the start-up on `app` with the process arguments (NAME VALUE pairs override the
    // configuration). Files are read relative to the working directory. The embedded icon
    // resource must be initialised (Q_INIT_RESOURCE(icons)) before.
    Startup(QApplication &app, int argc, char **argv);
    // The ordered teardown; the application object stays.
    ~Startup();

    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // Runs the event loop; returns its exit code. Before it returns the main window has saved
    // the start layout (QCoreApplication::aboutToQuit).
    int exec();

    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    QSharedPointer<DravinConfigData> config() const { return m_config; }
    QSharedPointer<DravinDataModel> dataModel() const { return m_dataModel; }
    QSharedPointer<TreeModel> treeModel() const { return m_treeModel; }
    QSharedPointer<DravinLog> log() const { return m_log; }
    bool isHeadless() const { return m_headless; }
    // The link: its settings, the connector (null when the configuration names no known
    // link), the exchange interface on it (null without a connector) and the connection tool
    // bar (always there).
    AbstractConnectorParms *linkParms() const { return m_linkParms.get(); }
    AbstractConnector *connector() const { return m_connector.get(); }
    DravinExchangeInterface *exchangeInterface() const { return m_exchange.get(); }
    DcdTcpClient *connectionToolBar() const { return m_connectionToolBar.get(); }
    bool translationLoaded() const { return m_translationLoaded; }

    // The translation file, relative to the working directory.
    static QString translationFile();
    // Qt's own Russian translation, in Qt's translations folder (a system package installs it).
    static QString qtTranslationFile();
    bool qtTranslationLoaded() const { return m_qtTranslationLoaded; }

private:
    // A number parameter (decimal), 0 when absent or not a number.
    int m_intParameter(const QString &name) const;

    // The start-up steps, in the order the constructor runs them.
    // The application: UTF-8 locale code page, the key filter, the window icon.
    void m_prepareApplication();
    // The configuration file and the command-line pairs; the error-log name.
    void m_loadConfiguration(int argc, char **argv);
    // The translation, when Language is "ru".
    void m_loadTranslation();
    // The message window, the message handler and the error log.
    void m_openDiagnostics();
    // A device-profile load killed half-way in the working directory is finished or taken
    // back, before the files it replaces are read.
    void m_recoverProfileLoad();
    // The device model with every device description, and the map tree on it.
    void m_loadModels();
    void m_createLog();
    // Headless or not, then the main window, centred.
    void m_createMainWindow();
    // The log's current file and its save request reach the window.
    void m_connectLogToWindow();
    // The link settings and the connector (a warning box when no known link is set).
    void m_createLink();
    void m_createConnectionToolBar();
    // With a connector: the exchange interface, known to the receive callbacks, the window and
    // the connection tool bar, and the link opened.
    void m_openLink();
    // The message window into the Output dock, the map tree into the Tree dock.
    void m_fillStandardDocks();
    // Selections and prepared commands between the tree, the Fields dock, the tables and the
    // window.
    void m_connectEditors();
    // A sent record reaches the regular, then the structured log.
    void m_connectSentToLogs();
    // The History dock's delayed repaint (TableRepaintTimer).
    void m_setHistoryRepaint();
    // A received record reaches the racks, then the structured log.
    void m_connectReceivedToWindowAndLog();
    // With the exchange interface: sent records to the link, received messages to the history.
    void m_connectLinkToHistory();
    // Table selections, parameter changes and the quit reach the window.
    void m_connectWindow();
    // One rack per rack file of the rack directory.
    void m_createRacks();
    // The Parameters dialog behind its menu entry, and the start size.
    void m_prepareWindow();
    // StartLayout, else the first AltLayout1..9 that loads (then saved as the start layout).
    void m_restoreLayout();
    // The connection tool bar, then the log tool bar.
    void m_addToolBars();
    // The title, then the window shown unless headless.
    void m_showWindow();
    // UseLocalTime for the History dock and the queue mode (EnableQueue).
    void m_applyStartSettings();

    QApplication &m_app;
    std::unique_ptr<KeyPressEater> m_keyFilter;
    QTranslator m_translator;
    bool m_translationLoaded = false;
    QTranslator m_qtTranslator;
    bool m_qtTranslationLoaded = false;
    bool m_qtTranslationMissing = false; // told once the Output is there
    QSharedPointer<DravinConfigData> m_config;
    QString m_errLogName;
    ScrollMessageDlg *m_messageBox = nullptr;
    QSharedPointer<DravinDataModel> m_dataModel;
    QSharedPointer<TreeModel> m_treeModel;
    QSharedPointer<DravinLog> m_log;
    std::unique_ptr<MainWindow> m_mainWindow;
    bool m_headless = false;
    std::unique_ptr<AbstractConnectorParms> m_linkParms;
    std::unique_ptr<DcdTcpClient> m_connectionToolBar;
    std::unique_ptr<AbstractConnector> m_connector;
    std::unique_ptr<DravinExchangeInterface> m_exchange;
};
