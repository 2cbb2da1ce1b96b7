// The message log component and the regular history log.

#include "log/dravinlog.h"

#include "model/logappend.h"
#include "model/logfileopen.h"
#include "model/quotedtext.h"
#include "model/passlinewriter.h"
#include "log/logtime.h"
#include "log/logworker.h"
#include "log/structuredlogfile.h"
#include "app/frame/toolbar.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

const char regular_log_str_head[] =
    "Date and time[ms]; Stamp; Direction[In, Out, Undefined]; Source; Destination; Message Id; "
    "Length; Status for Tx; Data;\n";

namespace {

// Time suffix of the default history directory and of the regular log's file name.
const QString logFileNameSuffix = QStringLiteral("_yyyy-MM-dd_hh-mm-ss");

// The highest number of a free name next to a log name that is taken.
constexpr int kUniqueNameTries = 1000;

QString upperHex(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

// Appends `value` in base 10, or 16 in upper case, as QString::number() (and toUpper()) give it.
void appendDigits(QString &out, quint64 value, unsigned base)
{
    char digits[24];
    char *const end = digits + sizeof digits;
    char *at = end;
    do {
        const unsigned d = unsigned(value % base);
        *--at = char(d < 10 ? '0' + d : 'A' + d - 10);
        value /= base;
    } while (value != 0);
    out.append(QLatin1String(at, int(end - at)));
}

// Field 9: the data bytes in lower-case hex, when the head's length matches them.
QString dataText(quint16 length, const QByteArray &data)
{
    if (length == 0 || int(length) != data.size())
        return QString();
    return QString::fromLatin1(data.toHex());
}

} // namespace

DravinLog::DravinLog(TreeModel *model, QString dir, bool structured, bool logging,
                     unsigned int parallel, QObject *parent)
    : QObject(parent),
      treeModel(model),
      loggingEnabled(logging),
      structuredEnabled(structured),
      parallelCount(parallel)
{
    m_startTimeSuffix = QDateTime::currentDateTimeUtc().toString(logFileNameSuffix);
    historyDir = dir.isEmpty()
                     ? QStringLiteral("logs") + QDir::separator() + QStringLiteral("history_log")
                           + m_startTimeSuffix
                     : dir;
    threadPool = new QThreadPool;
    initControls();
    // A log told to start stopped stays stopped, and its button says so.
    m_showLoggingState();
}

DravinLog::~DravinLog()
{
    // The lines of the pass in hand go out first.
    m_flushLogs();
    m_regularPass.reset();
    m_structuredPasses.clear();
    // Every queued and running worker finishes before the workers are released.
    threadPool->waitForDone();
    delete threadPool;
    threadPool = nullptr;
    if (regularLogFile.isOpen())
        regularLogFile.close();
    logWorkers.clear();
    m_openStructuredFiles.clear();
    m_structuredFiles.clear();
    m_structuredFileStore.clear();
    // The main window owns the tool bar once it was added there; one never added goes here.
    if (m_toolBarGuard && !m_toolBarGuard->parent())
        delete m_toolBarGuard.data();
}

QString DravinLog::formRegularLogHead()
{
    return QString::fromLatin1(regular_log_str_head);
}

QString DravinLog::errorStatusFromRecord(int direction, int status, char *letter)
{
    switch (direction) {
    case DravinTableRecord::DIR_OUT:
        *letter = 'O';
        return status == DravinTableRecord::SENTOK ? QStringLiteral("OK") : QStringLiteral("ERR");
    case DravinTableRecord::DIR_IN:
        *letter = 'I';
        if (status == DravinTableRecord::RXOK)
            return QStringLiteral("RXOK");
        if (status == DravinTableRecord::RXERR || status == DravinTableRecord::CREATEERR)
            return QStringLiteral("RXERR");
        return QString();
    default:
        *letter = 'U';
        return QString();
    }
}

QString DravinLog::errorStatusFromRecord(const DravinTableRecord &record, char *letter)
{
    return errorStatusFromRecord(record.direction, record.status, letter);
}

QString DravinLog::errorStatusFromRecord(const dcs_dravin_to_app_t &dcdMsg, char *letter)
{
    return errorStatusFromRecord(int(dcdMsg.dir), int(dcdMsg.status), letter);
}

QString DravinLog::formCommonPartString(const DravinTableRecord &record, int msgId) const
{
    if (!loggingEnabled)
        return QString();
    char letter = 'U';
    const QString status = errorStatusFromRecord(record, &letter);

    QString text;
    text.reserve(48);
    appendDigits(text, record.stamp, 10);
    text += QLatin1Char(';');
    text += QLatin1Char(letter);
    text += QLatin1Char(';');
    if (msgId >= 0) {
        text += upperHex(record.message.source);
        text += QLatin1Char(';');
        text += upperHex(record.message.destination);
        text += QLatin1Char(';');
        text += upperHex(quint32(msgId)).rightJustified(4, QLatin1Char(' '));
        text += QLatin1Char(';');
    } else {
        text += QLatin1String("0x");
        appendDigits(text, record.message.source, 16);
        text += QLatin1String(";0x");
        appendDigits(text, record.message.destination, 16);
        text += QLatin1Char(';');
    }
    appendDigits(text, record.message.length, 10);
    text += QLatin1Char(';');
    text += status;
    text += QLatin1Char(';');
    return text;
}

QString DravinLog::formRegularLogString(const DravinTableRecord &record) const
{
    if (!loggingEnabled)
        return QString();
    // A record without a packet description (a command the map does not describe) is logged
    // under its head's message id, so that no command leaves without a trace.
    const int msgId = record.packet ? int(record.packet->PacId) : int(record.message.msgId);
    return regularLogTimeText(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char(';')
           + formCommonPartString(record, msgId)
           + dataText(record.message.length, record.dataBytes) + QLatin1Char('\n');
}

QString DravinLog::formRegularLogStringRaw(const dravin_message &msg, const QByteArray &data,
                                           const dcs_dravin_to_app_t &dcdMsg) const
{
    if (!loggingEnabled)
        return QString();
    const qint64 time =
        dcdMsg.serverTime != 0 ? qint64(dcdMsg.serverTime) : QDateTime::currentMSecsSinceEpoch();
    char letter = 'U';
    const QString status = errorStatusFromRecord(dcdMsg, &letter);
    return regularLogTimeText(time) + QLatin1Char(';') + QString::number(dcdMsg.stampId)
           + QLatin1Char(';') + QLatin1Char(letter) + QLatin1Char(';') + upperHex(msg.source)
           + QLatin1Char(';') + upperHex(msg.destination) + QLatin1Char(';')
           + upperHex(msg.msgId).rightJustified(4, QLatin1Char(' ')) + QLatin1Char(';')
           + QString::number(msg.length) + QLatin1Char(';') + status + QLatin1Char(';')
           + dataText(msg.length, data) + QLatin1Char('\n');
}

void DravinLog::slotAddDravinToRegularLog(const QSharedPointer<DravinTableRecord> &templateRecord_ptr)
{
    if (!loggingEnabled || !templateRecord_ptr)
        return;
    const QString line = formRegularLogString(*templateRecord_ptr);
    if (line.isEmpty())
        return;
    addDravinToRegularLogSequential(line);
}

void DravinLog::slotAddDravinToRegularLogRaw(dravin_message msg, QByteArray data,
                                             dcs_dravin_to_app_t dcdMsg)
{
    // Records the server reports about our own messages (a tag) were logged when sent.
    if (!loggingEnabled || dcdMsg.tag != 0)
        return;
    const QString line = formRegularLogStringRaw(msg, data, dcdMsg);
    if (line.isEmpty())
        return;
    addDravinToRegularLogSequential(line);
}

void DravinLog::toggleLogMsg()
{
    loggingEnabled = !loggingEnabled;
}

void DravinLog::m_flushLogs()
{
    if (m_regularPass)
        m_regularPass->flush();
    for (const auto &pass : m_structuredPasses)
        pass->flush();
}

void DravinLog::m_regularLogFailed(const QString &text, quint64 lines)
{
    m_regularLost += lines;
    if (m_regularFailing)
        return;
    m_regularFailing = true;
    qCritical().noquote() << text;
}

bool DravinLog::m_openRegularLog(quint64 lines)
{
    QString reason;
    LogFileOpen result;
    if (!m_regularPathGenerated && !m_regularStarted) {
        // A file the operator chose is started anew, once: when the log first starts on it.
        result = openLogFile(regularLogFile, regularLogPath, LogOpenMode::Truncate, &reason);
    } else {
        // Otherwise a file is never emptied: a file of that name with lines in it (a second
        // start within the same second, or whatever has come to stand at the path of a log
        // taken away while it ran) keeps them, and the log picks a free name; an empty one is
        // written on.
        result = openLogFile(regularLogFile, regularLogPath, LogOpenMode::CreateNew, &reason);
        if (result == LogFileOpen::Exists) {
            result = openLogFile(regularLogFile, regularLogPath, LogOpenMode::Existing, &reason);
            if (result == LogFileOpen::Failed
                || (result == LogFileOpen::Opened && regularLogFile.size() != 0)) {
                regularLogFile.close();
                result = LogFileOpen::Exists;
            }
        }
    }
    if (result == LogFileOpen::Exists || result == LogFileOpen::NotRegular) {
        // What stands at the path stays as it is (a pipe or a device is not even opened); the
        // log goes on under a free name.
        const QString taken = regularLogPath;
        const bool notRegular = result == LogFileOpen::NotRegular;
        result = m_openFreeRegularName(&reason);
        if (result != LogFileOpen::Opened) {
            m_regularLogFailed(
                QStringLiteral("DravinLog: Can't open log file: %1 (%2)")
                    .arg(quotedText(taken),
                         reason.isEmpty()
                             ? tr("%1; no free name is left from %2 to %3")
                                   .arg(notRegular ? tr("not a regular file")
                                                   : tr("it holds lines already"),
                                        quotedText(m_freeRegularName(2)),
                                        quotedText(m_freeRegularName(kUniqueNameTries)))
                             : reason),
                lines);
            return false;
        }
        convertedLines = 0;
        qWarning().noquote()
            << (notRegular ? tr("DravinLog: %1 is not a regular file; the regular log goes to %2")
                           : tr("DravinLog: %1 exists already; the regular log goes to %2"))
                   .arg(quotedText(taken), quotedText(regularLogPath));
        emit current_regular_history_log_file_changed(regularLogPath);
    }
    if (result == LogFileOpen::Opened
        && !m_regularPlace.take(regularLogFile, regularLogPath, &m_regularEnd)) {
        regularLogFile.close();
        result = LogFileOpen::Failed;
    }
    if (result != LogFileOpen::Opened) {
        m_regularLogFailed(
            QStringLiteral("DravinLog: Can't open log file: ") + quotedText(regularLogPath), lines);
        return false;
    }
    m_regularStarted = true;
    m_regularNeedsHead = true;
    return true;
}

QString DravinLog::m_freeRegularName(int n) const
{
    // "name.csv" gives "name_2.csv", "name_3.csv" and so on, always from the name first chosen,
    // never from a free name taken before.
    const QString last = QFileInfo(m_regularChosenPath).suffix();
    const QString suffix = last.isEmpty() ? QString() : QLatin1Char('.') + last;
    return m_regularChosenPath.left(m_regularChosenPath.size() - suffix.size())
           + QStringLiteral("_%1").arg(n) + suffix;
}

LogFileOpen DravinLog::m_openFreeRegularName(QString *reason)
{
    reason->clear();
    for (int n = 2; n <= kUniqueNameTries; ++n) {
        const QString candidate = m_freeRegularName(n);
        const LogFileOpen result =
            openLogFile(regularLogFile, candidate, LogOpenMode::CreateNew, reason);
        if (result == LogFileOpen::Opened)
            regularLogPath = candidate;
        // A name taken tells nothing about the next one; any other failure (the folder takes
        // no new files) would repeat with every name.
        if (result != LogFileOpen::Exists)
            return result;
    }
    reason->clear();
    return LogFileOpen::Exists;
}

void DravinLog::addDravinToRegularLogSequential(const QString &line)
{
    if (!regularLogFile.isOpen() && !m_openRegularLog())
        return;
    if (!m_regularPass) {
        m_regularPass = std::make_unique<PassLineWriter>(
            [this](const QByteArray &lines, int count) { m_writeRegularPass(lines, count); });
    }
    m_regularPass->append(line.toLocal8Bit());
}

void DravinLog::m_writeRegularPass(const QByteArray &lines, int count)
{
    // A file removed, or moved away by a rotation, while open is started anew at its path,
    // head first; the lines before stay in the moved file. What has come to stand at the path
    // meanwhile keeps its content.
    if (regularLogFile.isOpen() && !m_regularPlace.stillInPlace(regularLogFile, &m_regularEnd)) {
        regularLogFile.close();
        qWarning().noquote()
            << tr("DravinLog: the regular log %1 was removed or moved away; it is started anew")
                   .arg(quotedText(regularLogPath));
        QDir().mkpath(QFileInfo(regularLogPath).absolutePath());
        if (!m_openRegularLog(quint64(count)))
            return;
    }
    // Head first in a new file, in one write with the first line.
    QByteArray head;
    if (m_regularNeedsHead)
        head = QByteArray(regular_log_str_head);
    const QByteArray bytes = head.isEmpty() ? lines : head + lines;
    qint64 written = 0;
    QString error;
    const bool ok = appendWholeLines(regularLogFile, bytes, &m_regularEnd,
                                     head.size() + lines.indexOf('\n') + 1, &written, &error);
    if (written > 0)
        m_regularNeedsHead = false;
    if (!ok) {
        const quint64 lost =
            written == 0 ? quint64(count)
                         : quint64(std::count(bytes.constData() + written,
                                              bytes.constData() + bytes.size(), '\n'));
        m_regularLogFailed(
            QStringLiteral("DravinLog: Can't write log file: %1 (%2)").arg(quotedText(regularLogPath), error),
            lost);
        return;
    }
    if (m_regularFailing) {
        m_regularFailing = false;
        qWarning().noquote() << QStringLiteral("DravinLog: %1 line(s) could not be written to %2")
                                    .arg(m_regularLost)
                                    .arg(quotedText(regularLogPath));
    }
    m_regularLost = 0;
}

void DravinLog::m_setRegularLogPath(const QString &path, bool chosenByOperator)
{
    // The lines of the pass go to the file they were logged for; the next line opens the new
    // file, head first.
    if (m_regularPass)
        m_regularPass->flush();
    if (regularLogFile.isOpen())
        regularLogFile.close();
    regularLogPath = path;
    m_regularChosenPath = path;
    m_regularPathGenerated = !chosenByOperator;
    m_regularStarted = false;
    // The converter counts the lines of the file it reads.
    convertedLines = 0;
    emit current_regular_history_log_file_changed(regularLogPath);
}
