#include "startup.h"

#include "dravinconfigdata.h"
#include "dravindatamodel.h"
#include "keypresseater.h"
#include "mainwindow.h"
#include "messageoutput.h"
#include "outputdock.h"
#include "scrollmessagedlg.h"
#include "treemodel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QTextCodec>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

QString Startup::translationFile()
{
    return QStringLiteral("translations/tervane_app_ru.qm");
}

int Startup::intParameter(const QString &name) const
{
    if (!m_config->existParameter(name))
        return 0;
    return m_config->getParameter(name).toInt(nullptr, 10);
}

Startup::Startup(QApplication &app, int argc, char **argv)
    : m_app(app)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    m_keyFilter = std::make_unique<KeyPressEater>();
    m_app.installEventFilter(m_keyFilter.get());

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icons/tervane_app.ico")));

    // Configuration: resources/config.xml, then the NAME VALUE pairs of the command line.
    const QString configPath =
        QDir::cleanPath(QStringLiteral("resources") + QDir::separator() + QStringLiteral("config.xml"));
    m_config = QSharedPointer<DravinConfigData>(new DravinConfigData(configPath));
    m_config->appendFromArgs(argc, argv);

    if (m_config->existParameter(QStringLiteral("ErrorLogFile")))
        m_errLogName = m_config->getParameter(QStringLiteral("ErrorLogFile"));

    if (m_config->getParameter(QStringLiteral("Language"))
            .compare(QLatin1String("ru"), Qt::CaseInsensitive)
        == 0) {
        m_translationLoaded = m_translator.load(translationFile());
        if (m_translationLoaded)
            QCoreApplication::installTranslator(&m_translator);
    }

    m_config->populateConfigDialog();

    // Diagnostics: from here on every message reaches the message window and the error log.
    m_messageBox = new ScrollMessageDlg(nullptr, tr("Messages"), QString());
    installMessageOutput(m_messageBox);
    openErrorLog(m_errLogName);

    m_dataModel = QSharedPointer<DravinDataModel>::create();
    m_dataModel->loadDevXMLs();

    m_treeModel = QSharedPointer<TreeModel>(
        new TreeModel(m_dataModel.data(), m_config->getKorvelMapList()));

    // Headless mode is known before anything may want to show a box.
    m_headless = intParameter(QStringLiteral("DisableGUI")) >= 1;

    m_mainWindow = std::make_unique<MainWindow>(MainWindow::CustomSizeHintMap(), m_config,
                                                m_treeModel, m_log);
    m_mainWindow->setHeadless(m_headless);
    m_mainWindow->centerAndResize();

    // ---- Link start-up, first to third step (connector, connection tool bar, exchange
    // interface with its "Connected()" connection and the opening of the link) go here.

    OutputDockWidget *outputDock = m_mainWindow->findChild<OutputDockWidget *>(
        tr(TA_DOCK_WIDGET_NAME_OUTPUT), Qt::FindChildrenRecursively);
    if (outputDock)
        outputDock->setWidget(m_messageBox);

    // ---- Link start-up: the history model's "signalSendFromHistory" to the exchange
    // interface's "can_send_from_que" and the interface's "dravin_RX_message" to the history
    // model's "slotNewFromDravin", only with a link, go here.

    QObject::connect(m_config.data(), &DravinConfigData::parmChanged, m_mainWindow.get(),
                     &MainWindow::slotParmChanged);
    QObject::connect(&m_app, &QCoreApplication::aboutToQuit, m_mainWindow.get(),
                     &MainWindow::slotOnClose);

    // Racks are created here, after the rack directory is known, with the racks' step.
    m_mainWindow->setDefaultRackPath(
        m_config->existParameter(QStringLiteral("InstrumentRackDir"))
            ? m_config->getParameter(QStringLiteral("InstrumentRackDir"))
            : QStringLiteral("resources/racks/"));

    m_mainWindow->setConfigDialog(m_config->configDialog());
    m_mainWindow->resize(1024, 768);

    restoreLayout();

    // ---- Link start-up: the connection tool bar is added here, before the log's tool bar.

    // ---- Link start-up: the connection tool bar's server address and port are passed here.
    m_mainWindow->changeWindowTitle(QString(), 0);

    if (!m_headless)
        m_mainWindow->show();
}

void Startup::restoreLayout()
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

int Startup::exec()
{
    return m_app.exec();
}

Startup::~Startup()
{
    // ---- Link start-up: the connection tool bar, then the link parameters, are released
    // here.

    // The message window goes with the main window and the error log closes: the handler
    // lets go of both first, so that a diagnostic during teardown reaches neither.
    detachMessageOutput();
    m_mainWindow.reset();

    m_log.reset();
    m_treeModel.reset();
    m_dataModel.reset();
    m_config.reset();

    if (m_translationLoaded)
        QCoreApplication::removeTranslator(&m_translator);
    m_app.removeEventFilter(m_keyFilter.get());
    m_keyFilter.reset();
}
