// The main window's log files: the history exported as CSV, reception logs replayed into the
// History dock, and reception logs re-submitted to the telemetry services.

#include "app/mainwindow.h"

#include "app/frame/filechooser.h"
#include "app/frame/noticebox.h"
#include "log/dravinlog.h"
#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/regularfile.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravintablemodel.h"
#include "transport/ax25_connector.h"
#include "transport/receptionlog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString logFileFilter()
{
    return MainWindow::tr("SatNOGS CSV(*.satnogs.csv);;KISS(*.kss)");
}

// True when both paths name the same existing file.
bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Opens the reception log at `path` into `file` for the operation named `operation` (the
// caption of its file dialog). A file that does not open is said in a box; a file that opens
// but is of neither kind is said in a warning. Either gives Kind::Unknown, and `opened` tells
// which.
receptionlog::Kind openReceptionLog(QFile &file, const QString &path, const QString &operation,
                                    MainWindow *window, bool &opened)
{
    // A regular file only: a named pipe or a device would hold the window or never end. The
    // log is read frame by frame.
    QString why;
    opened = openRegularFile(file, path, kUnboundedFile, &why) == RegularOpen::Opened;
    if (!opened) {
        showNoticeBox(window, QMessageBox::Warning, MainWindow::tr("Error"),
                      MainWindow::tr("Failed to open %1\n%2").arg(quotedText(path), why),
                      window->isHeadless());
        return receptionlog::Kind::Unknown;
    }
    const receptionlog::Kind kind = receptionlog::kindOf(path);
    if (kind == receptionlog::Kind::Unknown)
        qWarning().noquote() << MainWindow::tr("%1: %2 is no reception log (.kss or "
                                               ".satnogs.csv); nothing was read.")
                                    .arg(operation, quotedText(path));
    return kind;
}

} // namespace

void MainWindow::saveLog()
{
    const QString path = FileChooser::saveTypedFile(this, tr("Save log as"), QString(),
                                                    QStringLiteral("*.csv")).path;
    if (path.isEmpty())
        return;
    saveLogTo(path);
}

bool MainWindow::saveLogTo(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote()
            << tr("Failed to open file to save log: %1").arg(quotedText(path));
        return false;
    }
    DravinTableModel *history = m_historyModel.data();
    // Every row, those put aside for the next block too (reading the first applies them).
    const quint32 rows = history ? history->getRecordCount() : 0;
    bool headWritten = false;
    for (quint32 row = 0; row < rows; ++row) {
        // The line needs no decoded values: rows stay as the History keeps them.
        DravinTableRecord *record = history->recordAsKept(row);
        if (!record)
            continue;
        QByteArray line;
        if (!headWritten) {
            line = regular_log_str_head;
            headWritten = true;
        }
        line += record->toLogStr().toUtf8();
        if (!writeAll(file, line)) {
            qWarning().noquote()
                << tr("Failed to save log: %1 (%2)")
                       .arg(quotedText(path), writeFailureReason(file));
            return false;
        }
    }
    QString why;
    if (!commitSaveFile(file, &why)) {
        qWarning().noquote() << tr("Failed to save log: %1 (%2)").arg(quotedText(path), why);
        return false;
    }
    return true;
}

void MainWindow::openLog()
{
    const QString path =
        FileChooser::openFileName(this, tr("Open log"), QString(), logFileFilter());
    if (path.isEmpty())
        return;
    openLogFrom(path);
}

int MainWindow::openLogFrom(const QString &path)
{
    if (sameFile(path, m_regularLogPath)) {
        showNoticeBox(this, QMessageBox::Warning, tr("Error"),
                      tr("You are trying to open log file from current session!"), m_headless);
        return -1;
    }
    QFile file;
    bool opened = false;
    const receptionlog::Kind kind = openReceptionLog(file, path, tr("Open log"), this, opened);
    if (kind == receptionlog::Kind::Unknown)
        return opened ? 0 : -1;
    DravinHistoryDockWidget *history = historyDock();
    if (!history)
        return 0;
    QVector<ReceptionLogEntry> entries = receptionlog::read(file, kind);

    // The replayed messages are no traffic of this run: the message log rests while they
    // pass and then goes on as it was.
    const bool logging = m_log && m_log->loggingEnabled;
    if (m_log)
        m_log->loggingEnabled = false;

    int stamp = 0;
    int frames = 0;
    for (ReceptionLogEntry &entry : entries) {
        AX25Header header;
        const std::vector<tag_dravin_message> messages =
            AX25_connector::AX25_to_Dravin_vector(entry.frame, header);
        if (!messages.empty())
            ++frames;
        const qint64 serverTime = entry.time.isValid() ? entry.time.toMSecsSinceEpoch() : 0;
        for (const tag_dravin_message &message : messages) {
            const QByteArray data(reinterpret_cast<const char *>(message.data), message.length);
            dravin_message head = message;
            head.data = nullptr;
            dcs_dravin_to_app_t record;
            record.dir = 0;
            record.status = 0;
            record.serverTime = serverTime;
            record.stampId = quint64(++stamp);
            record.tag = 0;
            record.msgId = head.msgId;
            record.source = head.source;
            record.destination = head.destination;
            record.length = head.length;
            record.reserved = 0;
            history->slotNewFromDDS(head, data, record);
        }
    }

    if (m_log)
        m_log->loggingEnabled = logging;
    if (frames > 0)
        qInfo().noquote() << tr("Open log: %1 frame(s) with %2 message(s) read from %3.")
                                 .arg(frames)
                                 .arg(stamp)
                                 .arg(quotedText(path));
    else
        qWarning().noquote() << tr("Open log: %1 holds no valid frame; nothing was read.")
                                    .arg(quotedText(path));
    return stamp;
}

void MainWindow::submitLog()
{
    const QString path = FileChooser::openFileName(this, tr("Submit telemetry from log"),
                                                      QString(), logFileFilter());
    if (path.isEmpty())
        return;
    submitLogFrom(path);
}

int MainWindow::submitLogFrom(const QString &path)
{
    auto *connector = qobject_cast<AX25_connector *>(m_connector);
    if (!connector) {
        showNoticeBox(this, QMessageBox::Warning, tr("Warning"),
                      tr("Submitting telemetry needs an AGWPE or KISS link; the program runs "
                         "without one."),
                      m_headless);
        return -1;
    }
    QFile file;
    bool opened = false;
    const receptionlog::Kind kind =
        openReceptionLog(file, path, tr("Submit telemetry from log"), this, opened);
    if (kind == receptionlog::Kind::Unknown)
        return opened ? 0 : -1;

    int forwarded = 0;
    int withoutTime = 0;
    for (const ReceptionLogEntry &entry : receptionlog::read(file, kind)) {
        // A frame is never posted with a time it was not received at.
        if (!entry.time.isValid()) {
            ++withoutTime;
            continue;
        }
        if (connector->SiDS_submit(entry.frame, entry.time))
            ++forwarded;
    }

    QString skipped;
    if (withoutTime > 0)
        skipped = QLatin1Char('\n')
                  + tr("%1 frame(s) without a valid time were not submitted.").arg(withoutTime);
    if (forwarded > 0)
        showNoticeBox(this, QMessageBox::Warning, tr("Requests sent..."),
                      tr("%1 frame(s) forwarded. Check for success through web interface!")
                              .arg(forwarded)
                          + skipped,
                      m_headless);
    else
        showNoticeBox(this, QMessageBox::Warning, tr("Warning"),
                      tr("No frame was forwarded: the log holds no frame of a listed satellite, "
                         "or telemetry forwarding is not configured.")
                          + skipped,
                      m_headless);
    return forwarded;
}
