#include "app/frame/messageoutput.h"

#include "app/frame/scrollmessagedlg.h"
#include "model/logappend.h"
#include "model/logfileopen.h"
#include "model/logfileplace.h"
#include "model/passlinewriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt's default handler, recorded before main runs: installing a null handler returns it.
const QtMessageHandler QT_DEFAULT_MESSAGE_HANDLER = qInstallMessageHandler(nullptr);

struct MessageOutputState {
    QRecursiveMutex mutex;
    bool installed = false;
    // The handler messageOutput replaced; it receives every message after us.
    QtMessageHandler previousHandler = nullptr;
    ScrollMessageDlg *messageOutputBox = nullptr;
    // The error log's absolute path.
    QString errLogName;
    // Unbuffered; the lines of a pass go to it together (errLog), whole.
    std::unique_ptr<QFile> errLogFile;
    // Where its lines go, and a line end owed to a line a killed run left cut.
    LogTail errLogTail;
    // Whether the open file is still the one at errLogName.
    LogFilePlace errLogPlace;
    std::unique_ptr<PassLineWriter> errLog;
    // Standard error, as Qt's default handler writes it, when that is the handler we replaced:
    // its lines go out with the pass too.
    QFile stdErrFile;
    qint64 stdErrEnd = -1;
    std::unique_ptr<PassLineWriter> stdErr;
};

MessageOutputState &state()
{
    static MessageOutputState s;
    return s;
}

QString levelPrefix(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return QCoreApplication::translate("MainWindow", "WARNING: ");
    case QtCriticalMsg:
    case QtFatalMsg:
        return QCoreApplication::translate("MainWindow", "ERROR: ");
    case QtDebugMsg:
        return QCoreApplication::translate("MainWindow", "DEBUG: ");
    default:
        return QString();
    }
}

void closeErrorLog(MessageOutputState &s)
{
    s.errLog.reset();
    s.errLogFile.reset();
}

// Opens the error log at s.errLogName for appending and makes it the file the lines go to. On
// failure the file open (if any) stays.
bool openErrorLogFile(MessageOutputState &s, QString *error)
{
    // Only a regular file becomes the error log: a pipe nobody reads would hold the start here
    // for good, a device would take the lines and keep none.
    auto file = std::make_unique<QFile>();
    if (openLogFile(*file, s.errLogName, LogOpenMode::Append, error) != LogFileOpen::Opened)
        return false;
    qint64 size = 0;
    if (!s.errLogPlace.take(*file, s.errLogName, &size)) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    s.errLogFile = std::move(file);
    // A run killed while it wrote its last line left that line cut: the lines start below it.
    s.errLogTail.opened(*s.errLogFile, size);
    return true;
}

// The error log removed, or moved away by a rotation: the lines go to a new file at its path.
void keepErrorLogInPlace(MessageOutputState &s)
{
    if (s.errLogPlace.stillInPlace(*s.errLogFile))
        return;
    QDir().mkpath(QFileInfo(s.errLogName).absolutePath());
    openErrorLogFile(s, nullptr);
}

void closeStandardError(MessageOutputState &s)
{
    s.stdErr.reset();
    s.stdErrFile.close();
}

// Standard error for the lines of Qt's default handler: written directly (its stdio stream is
// unbuffered and flushed after every line anyway). A regular file gets its writes cut to pages
// at the offset it stands at.
void openStandardError(MessageOutputState &s)
{
    if (s.stdErr
        || !s.stdErrFile.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                              QFileDevice::DontCloseHandle))
        return;
    struct stat st;
    s.stdErrEnd = -1;
    if (::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode))
        s.stdErrEnd = ::lseek(STDERR_FILENO, 0, SEEK_CUR);
    s.stdErr = std::make_unique<PassLineWriter>([&s](const QByteArray &bytes, int) {
        appendWholeLines(s.stdErrFile, bytes, &s.stdErrEnd);
    });
}

// What Qt's default handler prints for a message on standard error (the text up to a NUL,
// then a line feed); nothing when the message pattern leaves nothing.
QByteArray defaultHandlerLine(QtMsgType type, const QMessageLogContext &context,
                              const QString &msg)
{
    const QString formatted = qFormatLogMessage(type, context, msg);
    if (formatted.isNull())
        return QByteArray();
    QByteArray bytes = formatted.toLocal8Bit();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bytes += '\n';
    return bytes;
}

// "hh:mm:ss: " of the current UTC time, as text and in the locale's encoding; formed once a
// second in each thread.
struct TimePrefix {
    qint64 second = -1;
    QString text;
    QByteArray bytes;
};

const TimePrefix &timePrefix()
{
    thread_local TimePrefix prefix;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 s = ms / 1000;
    if (s != prefix.second) {
        prefix.second = s;
        prefix.text = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("hh:mm:ss"))
                      + QStringLiteral(": ");
        prefix.bytes = prefix.text.toLocal8Bit();
    }
    return prefix;
}

// Appends `size` characters of `text` to `out` in the locale's encoding, as toLocal8Bit() would
// give them: ASCII (the usual diagnostic) byte for byte without a conversion of its own.
void appendLocal8Bit(std::string &out, const QChar *text, int size)
{
    const std::size_t start = out.size();
    out.resize(start + std::size_t(size));
    char *o = &out[start];
    for (int i = 0; i < size; ++i) {
        const ushort c = text[i].unicode();
        if (c >= 0x80) {
            out.resize(start);
            const QByteArray bytes = QString::fromRawData(text, size).toLocal8Bit();
            out.append(bytes.constData(), std::size_t(bytes.size()));
            return;
        }
        o[i] = char(c);
    }
}

// Whether Qt forms its standard-error line from the message alone: the program sets no message
// pattern, so unless the environment gives one, Qt's default pattern prints the text of a
// message of the default category as it is.
bool plainStandardErrorLine(const QMessageLogContext &context)
{
    static const bool noPattern = qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN");
    return noPattern && (!context.category || std::strcmp(context.category, "default") == 0);
}

// Warnings and worse reach their files before the call returns: a crash that follows them in
// the same pass must not take them along.
bool urgent(QtMsgType type)
{
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

} // namespace

void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    const TimePrefix &time = timePrefix();
    const QString level = levelPrefix(type);
    // The line is the prefixes and the text without one closing line feed.
    const int textSize = msg.endsWith(QLatin1Char('\n')) ? msg.size() - 1 : msg.size();
    // The bytes of the error-log line and of Qt's standard-error line, built in buffers kept for
    // the next message.
    thread_local std::string errLine;
    thread_local std::string stdErrLine;

    MessageOutputState &s = state();
    QtMessageHandler next = QT_DEFAULT_MESSAGE_HANDLER;
    ScrollMessageDlg *box = nullptr;
    bool toStdErr = false;
    {
        QMutexLocker lock(&s.mutex);
        // In the locale's encoding, as a text stream on the file would write it.
        if (s.errLog) {
            errLine.assign(time.bytes.constData(), std::size_t(time.bytes.size()));
            if (!level.isEmpty())
                appendLocal8Bit(errLine, level.constData(), level.size());
            appendLocal8Bit(errLine, msg.constData(), textSize);
            errLine += '\n';
            s.errLog->append(errLine.data(), int(errLine.size()));
            if (urgent(type))
                s.errLog->flush();
        }
        if (s.previousHandler)
            next = s.previousHandler;
        toStdErr = next == QT_DEFAULT_MESSAGE_HANDLER && type != QtFatalMsg && s.stdErr;
        box = s.messageOutputBox;
        if (box) {
            QString line = time.text + level + msg;
            if (textSize < msg.size())
                line.chop(1);
            if (box->thread() != QThread::currentThread()) {
                // Posted while the window cannot be destroyed (that needs the lock); should it
                // go before the event is delivered, Qt drops the event with it.
                QMetaObject::invokeMethod(
                    box, [box, line, type] { box->addMsg(QString(), line, type); },
                    Qt::QueuedConnection);
                box = nullptr;
            } else {
                lock.unlock();
                box->addMsg(QString(), line, type);
            }
        }
    }
    if (toStdErr) {
        // Qt's default handler's line (the text up to a NUL, then a line feed), with the pass.
        bool empty = false;
        if (plainStandardErrorLine(context)) {
            stdErrLine.clear();
            appendLocal8Bit(stdErrLine, msg.constData(), msg.size());
            const std::size_t nul = stdErrLine.find('\0');
            if (nul != std::string::npos)
                stdErrLine.resize(nul);
            stdErrLine += '\n';
        } else {
            const QByteArray bytes = defaultHandlerLine(type, context, msg);
            empty = bytes.isEmpty();
            stdErrLine.assign(bytes.constData(), std::size_t(bytes.size()));
        }
        QMutexLocker lock(&s.mutex);
        if (s.stdErr) {
            if (!empty) {
                s.stdErr->append(stdErrLine.data(), int(stdErrLine.size()));
                if (urgent(type))
                    s.stdErr->flush();
            }
            return;
        }
    }
    if (type == QtFatalMsg) {
        // The process ends when the handler returns: what waits for the end of the pass goes
        // out first, the logs of this thread included.
        PassLineWriter::endPass();
        QMutexLocker lock(&s.mutex);
        if (s.errLog)
            s.errLog->flush();
        if (s.stdErr)
            s.stdErr->flush();
    }
    if (next)
        next(type, context, msg);
}

void installMessageOutput(ScrollMessageDlg *box)
{
    MessageOutputState &s = state();
    QMutexLocker lock(&s.mutex);
    s.messageOutputBox = box;
    if (!s.installed) {
        QtMessageHandler previous = qInstallMessageHandler(messageOutput);
        s.previousHandler = previous == messageOutput ? nullptr : previous;
        s.installed = true;
        if (!s.previousHandler || s.previousHandler == QT_DEFAULT_MESSAGE_HANDLER)
            openStandardError(s);
    }
}

bool openErrorLog(const QString &fileName, QString *error)
{
    MessageOutputState &s = state();
    QMutexLocker lock(&s.mutex);
    closeErrorLog(s);
    // The path as it is now: a later look at it must find the same file.
    s.errLogName = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    if (!openErrorLogFile(s, error))
        return false;
    const QByteArray start = (QStringLiteral("Application started at ")
                              + QDateTime::currentDateTimeUtc().toString(Qt::TextDate)
                              + QLatin1Char('\n'))
                                 .toLocal8Bit();
    s.errLogTail.append(*s.errLogFile, start);
    s.errLog = std::make_unique<PassLineWriter>([&s](const QByteArray &bytes, int) {
        keepErrorLogInPlace(s);
        s.errLogTail.append(*s.errLogFile, bytes);
    });
    return true;
}

void detachMessageOutput()
{
    MessageOutputState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.installed) {
        // Restored first, so that no message falls between the two handlers. The previous
        // handler stays recorded for calls still running in other threads.
        qInstallMessageHandler(s.previousHandler);
        s.installed = false;
    }
    s.messageOutputBox = nullptr;
    closeStandardError(s);
    closeErrorLog(s);
}

void forgetMessageWindow(ScrollMessageDlg *box)
{
    MessageOutputState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.messageOutputBox == box)
        s.messageOutputBox = nullptr;
}
