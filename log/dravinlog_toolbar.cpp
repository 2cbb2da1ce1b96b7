// The log control tool bar and its slots.

#include "log/dravinlog.h"

#include "app/frame/filechooser.h"
#include "app/frame/toolbar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

// Builds the bar, settles the log paths and connects the signals last, so that setting the check
// box's first state does not call slotOnCheckbox.
void DravinLog::initControls()
{
    logToolBar = new ToolBar(tr("Log control tool bar"));
    // m_showLoggingState tests this guard before it touches the bar or the button.
    m_toolBarGuard = logToolBar;
    logToolBar->setIconSize(QSize(24, 24));
    QStyle *style = logToolBar->style();

    logLabel = new QLabel(tr("Log "));
    logToolBar->addWidget(logLabel);

    startStopButton = new QPushButton;
    startStopButton->setEnabled(true);
    // The stop icon stands for running logging; m_showLoggingState changes it after each toggle.
    startStopButton->setIcon(style->standardIcon(QStyle::SP_MediaStop));
    startStopButton->setToolTip(tr("Start/stop log registration."));

    convertButton = new QPushButton;
    convertButton->setEnabled(true);
    convertButton->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    convertButton->setToolTip(tr("Convert regular logs to structured."));

    structuredCheckBox = new QCheckBox;
    structuredCheckBox->setTristate(false);
    structuredCheckBox->setToolTip(tr("Enable/Disable structured log writing."));
    structuredCheckBox->setChecked(structuredEnabled);

    logToolBar->addWidget(startStopButton);
    logToolBar->addWidget(structuredCheckBox);
    logToolBar->addWidget(convertButton);

    setFileNameAction = logToolBar->addAction(tr("SetFilenameRegularLog"));
    setFileNameAction->setIcon(style->standardIcon(QStyle::SP_FileDialogStart));
    setFileNameAction->setToolTip(tr("Select new file for regular logs."));
    saveAsAction = logToolBar->addAction(tr("SaveAsRegularLog"));
    saveAsAction->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    saveAsAction->setToolTip(tr("Save current log copy as..."));
    copyLinkAction = logToolBar->addAction(tr("RegulerLogCopyLink"));
    copyLinkAction->setIcon(style->standardIcon(QStyle::SP_FileLinkIcon));
    copyLinkAction->setToolTip(tr("Copy link to clipboard"));
    // Added once more, the file-name action moves to the end of the bar.
    logToolBar->QWidget::addAction(setFileNameAction);

    historyDir.replace(QLatin1Char('/'), QDir::separator());
    QDir().mkpath(historyDir);
    // The base of every structured log path and the text slotCopyLink puts on the clipboard.
    // structuredLogPath compares it with the directory its cache was built for.
    m_historyDirAbsolute = QDir(historyDir).absolutePath();
    // With historyDir "logs" and suffix "_1" this gives "logs/HistoryLog_1.csv" where the
    // separator is "/".
    regularLogPath = historyDir + QDir::separator() + QStringLiteral("HistoryLog")
                     + m_startTimeSuffix + QStringLiteral(".csv");
    m_regularChosenPath = regularLogPath;
    emit current_regular_history_log_file_changed(regularLogPath);

    connect(startStopButton, &QPushButton::released, this, &DravinLog::slotStartStopLog);
    connect(structuredCheckBox, &QCheckBox::stateChanged, this, &DravinLog::slotOnCheckbox);
    connect(convertButton, &QPushButton::released, this, &DravinLog::startLogsConverter);
    connect(saveAsAction, &QAction::triggered, this, &DravinLog::slotLogSaveAs);
    connect(copyLinkAction, &QAction::triggered, this, &DravinLog::slotCopyLink);
    connect(setFileNameAction, &QAction::triggered, this, &DravinLog::logFileDialog);
}

void DravinLog::m_showLoggingState()
{
    // The tool bar (and the button with it) goes with the main window.
    if (!m_toolBarGuard || !startStopButton)
        return;
    // The icon shows what a press will do: stop while logging is on, play while it is off.
    startStopButton->setIcon(logToolBar->style()->standardIcon(
        loggingEnabled ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void DravinLog::slotStartStopLog()
{
    // The toggle comes first, because the icon is chosen from loggingEnabled as it stands
    // afterwards.
    toggleLogMsg();
    m_showLoggingState();
}

void DravinLog::slotOnCheckbox(int state)
{
    // Any state but fully checked turns structured writing off.
    structuredEnabled = state == Qt::Checked;
}

void DravinLog::slotLogSaveAs()
{
    // Only passes the request on; no file is copied here.
    emit signalLogSaveAs();
}

void DravinLog::slotCopyLink()
{
    // Copies the history directory, not the regular log file, with the platform's own separators.
    QApplication::clipboard()->setText(QDir::toNativeSeparators(m_historyDirAbsolute),
                                       QClipboard::Clipboard);
}

void DravinLog::logFileDialog()
{
    // The dialog is offered the current log path as its starting point.
    const QString name = FileChooser::saveTypedFile(nullptr, tr("Save log"), regularLogPath,
                                                    tr("CSV(*.csv)")).path;
    // A cancelled dialog keeps the current file.
    if (name.isEmpty())
        return;
    // regularLogPath is not assigned here; the change of file is left to m_setRegularLogPath.
    m_setRegularLogPath(name, true);
}
