#pragma once

// The program's start-up, wiring and shutdown. Building a Startup builds the whole object graph
// in its fixed order (configuration, diagnostics, device model, map tree, message log, main
// window, connections, layout) on the running application object; exec() runs the event loop;
// destroying it releases everything in order. main() is a thin shell around it, and a test can
// build, run and quit the whole program in-process.

#include <QSharedPointer>
#include <QString>
#include <QTranslator>

#include <memory>

class DravinConfigData;
class DravinDataModel;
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
    bool translationLoaded() const { return m_translationLoaded; }

    // The translation file, relative to the working directory.
    static QString translationFile();

private:
    int intParameter(const QString &name) const;
    void restoreLayout();

    QApplication &m_app;
    std::unique_ptr<KeyPressEater> m_keyFilter;
    QTranslator m_translator;
    bool m_translationLoaded = false;
    QSharedPointer<DravinConfigData> m_config;
    QString m_errLogName;
    ScrollMessageDlg *m_messageBox = nullptr;
    QSharedPointer<DravinDataModel> m_dataModel;
    QSharedPointer<TreeModel> m_treeModel;
    QSharedPointer<DravinLog> m_log;
    std::unique_ptr<MainWindow> m_mainWindow;
    bool m_headless = false;
};
