#include "app/startup.h"

#include "transport/abstract_connector_parms.h"
#include "tables/cmdtreedock.h"
#include "transport/connectors_factory.h"
#include "transport/dcdtcpclient.h"
#include "model/dravinconfigdata.h"
#include "model/dravindatamodel.h"
#include "transport/dravinexchangeinterface.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhistorydock.h"
#include "log/dravinlog.h"
#include "tables/dravintablemodel.h"
#include "app/frame/keypresseater.h"
#include "app/mainwindow.h"
#include "app/frame/messageoutput.h"
#include "app/frame/noticebox.h"
#include "app/frame/outputdock.h"
#include "app/frame/scrollmessagedlg.h"
#include "app/frame/toolbar.h"
#include "model/passlinewriter.h"
#include "model/tarserial.h"
#include "model/treemodel.h"
#include "model/quotedtext.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QMenu>
#include <QTextCodec>

QString Startup::translationFile()
{
    return QStringLiteral("translations/tervane_app_ru.qm");
}

QString Startup::qtTranslationFile()
{
    return QDir(QLibraryInfo::location(QLibraryInfo::TranslationsPath))
        .filePath(QStringLiteral("qtbase_ru.qm"));
}

int Startup::m_intParameter(const QString &name) const
{
    if (!m_config->existParameter(name))
        return 0;
    return m_config->getParameter(name).toInt(nullptr, 10);
}

Startup::Startup(QApplication &app, int argc, char **argv)
    : m_app(app)
{
    m_prepareApplication();
    m_loadConfiguration(argc, argv);
    m_loadTranslation();
    // The Parameters dialog, in the language just loaded.
    m_config->populateConfigDialog();
    m_openDiagnostics();

    m_recoverProfileLoad();
    m_loadModels();
    m_createLog();
    m_createMainWindow();
    m_connectLogToWindow();

    m_createLink();
    m_createConnectionToolBar();
    m_openLink();

    m_fillStandardDocks();
    m_connectEditors();
    m_connectSentToLogs();
    m_setHistoryRepaint();
    m_connectReceivedToWindowAndLog();
    m_connectLinkToHistory();
    m_connectWindow();

    m_createRacks();
    m_prepareWindow();
    m_restoreLayout();
    m_addToolBars();
    m_showWindow();
    m_applyStartSettings();
    // Start-up is no pass of the event loop: what it logged goes out as it ends.
    PassLineWriter::endPass();
}

void Startup::m_prepareApplication()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    m_keyFilter = std::make_unique<KeyPressEater>();
    m_app.installEventFilter(m_keyFilter.get());

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icons/tervane_app.ico")));
}

void Startup::m_loadConfiguration(int argc, char **argv)
{
    // resources/config.xml, then the NAME VALUE pairs of the command line.
    const QString configPath = QDir::cleanPath(QStringLiteral("resources") + QDir::separator()
                                               + QStringLiteral("config.xml"));
    m_config = QSharedPointer<DravinConfigData>(new DravinConfigData(configPath));
    m_config->appendFromArgs(argc, argv);

    if (m_config->existParameter(QStringLiteral("ErrorLogFile")))
        m_errLogName = m_config->getParameter(QStringLiteral("ErrorLogFile"));
    // Headless mode is known before anything may want to show a box or feed a window.
    m_headless = m_intParameter(QStringLiteral("DisableGUI")) >= 1;
}

void Startup::m_loadTranslation()
{
    if (m_config->getParameter(QStringLiteral("Language"))
            .compare(QLatin1String("ru"), Qt::CaseInsensitive)
        != 0)
        return;
    // Qt's own texts (file dialogs, the standard buttons of message boxes) come from Qt's
    // translation where the system has it. Installed first, so that the program's own
    // translation, asked first, has the last word on a text both hold.
    m_qtTranslationLoaded = m_qtTranslator.load(qtTranslationFile());
    if (m_qtTranslationLoaded)
        QCoreApplication::installTranslator(&m_qtTranslator);
    else
        m_qtTranslationMissing = true;
    m_translationLoaded = m_translator.load(translationFile());
    if (m_translationLoaded)
        QCoreApplication::installTranslator(&m_translator);
}

void Startup::m_openDiagnostics()
{
    // From here on every message reaches the error log and, unless headless (where no one
    // can ever see it), the message window.
    m_messageBox = new ScrollMessageDlg(
        nullptr, QCoreApplication::translate("MainWindow", "Messages"), QString());
    installMessageOutput(m_headless ? nullptr : m_messageBox);
    QString reason;
    if (!openErrorLog(m_errLogName, &reason) && !m_errLogName.isEmpty())
        qWarning().noquote() << QCoreApplication::translate(
                                    "MainWindow",
                                    "The error log %1 cannot be opened (%2): the program runs "
                                    "without one.")
                                    .arg(quotedText(m_errLogName), reason);
    if (m_qtTranslationMissing)
        qInfo().noquote() << QCoreApplication::translate(
                                 "MainWindow",
                                 "Qt's own Russian texts were not found (%1): file dialogs and "
                                 "the buttons of message boxes stay in English. The system "
                                 "package qttranslations5-l10n installs them.")
                                 .arg(quotedText(qtTranslationFile()));
}

void Startup::m_recoverProfileLoad()
{
    CTarSerializer::recoverInterruptedLoad(QDir::currentPath());
}

void Startup::m_loadModels()
{
    m_dataModel = QSharedPointer<DravinDataModel>::create();
    m_dataModel->loadDevXMLs();

    m_treeModel = QSharedPointer<TreeModel>(
        new TreeModel(m_dataModel.data(), m_config->getKorvelMapList()));
}

void Startup::m_createLog()
{
    // The message log writes sequentially (no worker threads).
    const bool structured =
        m_config->getParameter(QStringLiteral("EnableStructuredLog")).toUShort(nullptr, 10) != 0;
    const QString historyDir = m_config->getParameter(QStringLiteral("HistoryLog"));
    m_log = QSharedPointer<DravinLog>(
        new DravinLog(m_treeModel.data(), historyDir, structured, true, 0));
}

void Startup::m_createMainWindow()
{
    m_mainWindow = std::make_unique<MainWindow>(MainWindow::CustomSizeHintMap(), m_config,
                                                m_treeModel, m_log);
    m_mainWindow->setHeadless(m_headless);
    m_mainWindow->centerAndResize();
}

void Startup::m_connectLogToWindow()
{
    MainWindow *window = m_mainWindow.get();
    QObject::connect(m_log.data(), &DravinLog::current_regular_history_log_file_changed, window,
                     &MainWindow::slot_current_regular_history_log_file_changed);
    QObject::connect(m_log.data(), &DravinLog::signalLogSaveAs, window, &MainWindow::saveLog);
    // The log announced its first file while it was built, before anything could listen.
    window->setRegularLogPath(m_log->regularLogPath);
}

void Startup::m_createLink()
{
    m_linkParms = std::make_unique<AbstractConnectorParms>();
    read_connector_parms(*m_config, m_linkParms.get());
    m_connector.reset(connectors_factory(m_linkParms.get()));
    // The factory has logged the failure already; without a link the program runs on.
    if (!m_connector)
        showNoticeBox(nullptr, QMessageBox::Warning,
                      QCoreApplication::translate("MainWindow", "Warning"),
                      QStringLiteral("Incorrect HW interface selected!"), m_headless);
}

void Startup::m_createConnectionToolBar()
{
    m_connectionToolBar = std::make_unique<DcdTcpClient>(
        m_config->getParameter(QStringLiteral("serverAddress")),
        m_config->getParameter(QStringLiteral("serverPort")).toUShort(nullptr, 10));
}

void Startup::m_openLink()
{
    if (!m_connector)
        return;
    m_exchange = std::make_unique<DravinExchangeInterface>(m_connector.get());
    dravinIF = m_exchange.get();
    m_mainWindow->setConnector(m_connector.get());
    m_connectionToolBar->setConnector(m_connector.get());
    if (QObject *link = m_connector->linkObject())
        QObject::connect(link, SIGNAL(Connected()), m_connectionToolBar.get(),
                         SLOT(slotConnected()));
    // Opens the link; the tool bar sees its Connected().
    m_exchange->dravin_init();
}

void Startup::m_fillStandardDocks()
{
    MainWindow *window = m_mainWindow.get();
    // The main window always builds all four docks that start-up wires.
    Q_ASSERT(window->treeDock() && window->historyDock() && window->fieldsDock()
             && window->outputDock());

    window->outputDock()->setWidget(m_messageBox);
    window->treeDock()->setTreeModel(m_treeModel.data());
}

void Startup::m_connectEditors()
{
    MainWindow *window = m_mainWindow.get();
    CmdTreeDockWidget *treeDock = window->treeDock();
    DravinFieldsTADockWidget *fieldsDock = window->fieldsDock();
    DravinTableModel *queue = window->queueModel().data();
    DravinTableModel *schedule = window->scheduleModel().data();

    QObject::connect(m_treeModel.data(), &TreeModel::signalNewCmdPacketTreeItemEdit, window,
                     &MainWindow::slotUpdateFieldsFromPacketDef);
    QObject::connect(fieldsDock, &DravinFieldsTADockWidget::signalCmd2ScheduleSend, schedule,
                     &DravinTableModel::slotUpdateFromCmdEditor);
    QObject::connect(fieldsDock, &DravinFieldsTADockWidget::signalCmdInQueUpdate, queue,
                     &DravinTableModel::slotCommandChanged);
    QObject::connect(fieldsDock, &DravinFieldsTADockWidget::signalCmdInQueUpdate, schedule,
                     &DravinTableModel::slotCommandChanged);
    QObject::connect(treeDock, &CmdTreeDockWidget::signalForce2Server, fieldsDock,
                     &DravinFieldsTADockWidget::slotPrepareCmd2Server);
    QObject::connect(treeDock, &CmdTreeDockWidget::signalForce2Que, fieldsDock,
                     &DravinFieldsTADockWidget::slotPrepareCmd2Que);
    QObject::connect(treeDock, &CmdTreeDockWidget::signalForce2QueACK, fieldsDock,
                     &DravinFieldsTADockWidget::slotPrepareCmd2QueACK);
    // Ctrl+G in the Fields dock: the command goes to the message server, when one is connected.
    window->setMessageServerClient(m_connectionToolBar.get());
    QObject::connect(fieldsDock, &DravinFieldsTADockWidget::signalCmd2ServerSend, window,
                     &MainWindow::slotCmd2ServerSend);
    QObject::connect(fieldsDock, &DravinFieldsTADockWidget::signalAdd2Graph, window,
                     &MainWindow::slotCreateGraphFromField);
    QObject::connect(fieldsDock, &DravinFieldsTADockWidget::signalAddCommand2Button, window,
                     &MainWindow::slotCreateButtonFromQue);
}

void Startup::m_connectSentToLogs()
{
    DravinTableModel *history = m_mainWindow->historyModel().data();
    DravinLog *log = m_log.data();
    // Both logs see a record before the link sets its transmit status.
    QObject::connect(history, &DravinTableModel::signalSendFromHistory, log,
                     &DravinLog::slotAddDravinToRegularLog);
    QObject::connect(history, &DravinTableModel::signalSendFromHistory, log,
                     &DravinLog::slotAddDravinToStructuredLog);
}

void Startup::m_setHistoryRepaint()
{
    DravinHistoryDockWidget *historyDock = m_mainWindow->historyDock();
    if (m_config->existParameter(QStringLiteral("TableRepaintTimer"))
        && m_intParameter(QStringLiteral("TableRepaintTimer")) != 0)
        historyDock->setEnableDelayedRepaint(
            true, m_intParameter(QStringLiteral("TableRepaintTimer")));
    else
        historyDock->setEnableDelayedRepaint(false, 0);
}

void Startup::m_connectReceivedToWindowAndLog()
{
    MainWindow *window = m_mainWindow.get();
    DravinTableModel *history = window->historyModel().data();
    // The racks only show what they receive (plots, watched fields); headless no one can see
    // them, so they are not fed.
    if (!m_headless)
        QObject::connect(history, &DravinTableModel::signalIncomingMsg, window,
                         &MainWindow::slotIncomingMsgHandle);
    QObject::connect(history, &DravinTableModel::signalIncomingMsg, m_log.data(),
                     &DravinLog::slotAddDravinToStructuredLog);
}

void Startup::m_connectLinkToHistory()
{
    if (!m_exchange)
        return;
    // By signature: the message tables and the link meet only through these texts.
    DravinTableModel *history = m_mainWindow->historyModel().data();
    QObject::connect(history, SIGNAL(signalSendFromHistory(QSharedPointer<DravinTableRecord>)),
                     m_exchange.get(), SLOT(can_send_from_que(QSharedPointer<DravinTableRecord>)));
    QObject::connect(m_exchange.get(), SIGNAL(dravin_RX_message(dravin_message,QByteArray)),
                     history, SLOT(slotNewFromDravin(dravin_message,QByteArray)));
}

void Startup::m_connectWindow()
{
    MainWindow *window = m_mainWindow.get();
    QObject::connect(window->historyModel().data(), &DravinTableModel::signalNewCmdPacketEdit,
                     window, &MainWindow::slotUpdateFieldsFromTable);
    QObject::connect(m_config.data(), &DravinConfigData::parmChanged, window,
                     &MainWindow::slotParmChanged);
    QObject::connect(&m_app, &QCoreApplication::aboutToQuit, window, &MainWindow::slotOnClose);
}

void Startup::m_createRacks()
{
    // One rack per rack file, before the layout is restored, so the layout can place them.
    m_mainWindow->setDefaultRackPath(
        m_config->existParameter(QStringLiteral("InstrumentRackDir"))
            ? m_config->getParameter(QStringLiteral("InstrumentRackDir"))
            : QStringLiteral("resources/racks/"));
    m_mainWindow->createAllDocksFromDir();
}

void Startup::m_prepareWindow()
{
    m_mainWindow->setConfigDialog(m_config->configDialog());
    m_mainWindow->resize(1024, 768);
    // On a screen smaller than that, the window is held within the screen's available area.
    m_mainWindow->fitIntoScreen();
}

void Startup::m_restoreLayout()
{
    const QString startLayout = m_config->getParameter(QStringLiteral("StartLayout"));
    m_mainWindow->setStartLayoutFile(startLayout);
    if (m_mainWindow->loadLayoutFromFile(startLayout))
        return;
    for (int i = 1; i <= 9; ++i) {
        const QString key = QString::asprintf("%s%d", "AltLayout", i);
        if (!m_config->existParameter(key))
            continue;
        if (m_mainWindow->loadLayoutFromFile(m_config->getParameter(key))) {
            m_mainWindow->saveLayoutToFile(m_mainWindow->startLayoutFile());
            return;
        }
    }
}

void Startup::m_addToolBars()
{
    m_mainWindow->addToolBar(m_connectionToolBar->toolBar());
    m_mainWindow->addToolBar(m_log->logToolBar);
}

void Startup::m_showWindow()
{
    m_mainWindow->changeWindowTitle(m_connectionToolBar->serverAddress(),
                                    m_connectionToolBar->serverPort());

    if (!m_headless)
        m_mainWindow->show();
}

void Startup::m_applyStartSettings()
{
    if (m_intParameter(QStringLiteral("UseLocalTime")) != 0)
        m_mainWindow->historyDock()->m_useLocalTime = true;

    m_mainWindow->enableQueue(m_intParameter(QStringLiteral("EnableQueue")) != 0);
}

int Startup::exec()
{
    return m_app.exec();
}

Startup::~Startup()
{
    // The connection tool bar takes its tool bar with it.
    m_connectionToolBar.reset();
    m_linkParms.reset();

    // The message window goes with the main window and the error log closes: the handler
    // lets go of both first, so that a diagnostic during teardown reaches neither.
    detachMessageOutput();
    m_mainWindow.reset();

    // The link outlives the window that routed traffic to it; the receive callbacks drop
    // messages from here on.
    if (dravinIF == m_exchange.get())
        dravinIF = nullptr;
    m_exchange.reset();
    m_connector.reset();

    m_log.reset();
    m_treeModel.reset();
    m_dataModel.reset();
    m_config.reset();

    if (m_qtTranslationLoaded)
        QCoreApplication::removeTranslator(&m_qtTranslator);
    if (m_translationLoaded)
        QCoreApplication::removeTranslator(&m_translator);
    m_app.removeEventFilter(m_keyFilter.get());
    m_keyFilter.reset();
}
