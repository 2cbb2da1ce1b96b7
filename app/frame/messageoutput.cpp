#include "app/frame/messageoutput.h"

#include "app/frame/scrollmessagedlg.h"
#include "model/logappend.h"
#include "model/passlinewriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <memory>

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
    // Unbuffered; the lines of a pass go to it together (errLog), whole.
    std::unique_ptr<QFile> errLogFile;
    qint64 errLogEnd = -1;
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

// "hh:mm:ss: " of the current UTC time; formatted once a second in each thread.
QString timePrefix()
{
    thread_local qint64 second = -1;
    thread_local QString text;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 s = now.toMSecsSinceEpoch() / 1000;
    if (s != second) {
        second = s;
        text = now.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ");
    }
    return text;
}

} // namespace

void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    QString line = timePrefix() + levelPrefix(type) + msg;
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);

    MessageOutputState &s = state();
    QtMessageHandler next = QT_DEFAULT_MESSAGE_HANDLER;
    ScrollMessageDlg *box = nullptr;
    bool toStdErr = false;
    {
        QMutexLocker lock(&s.mutex);
        // In the locale's encoding, as a text stream on the file would write it.
        if (s.errLog)
            s.errLog->append((line + QLatin1Char('\n')).toLocal8Bit());
        if (s.previousHandler)
            next = s.previousHandler;
        toStdErr = next == QT_DEFAULT_MESSAGE_HANDLER && type != QtFatalMsg && s.stdErr;
        box = s.messageOutputBox;
        if (box && box->thread() != QThread::currentThread()) {
            // Posted while the window cannot be destroyed (that needs the lock); should it
            // go before the event is delivered, Qt drops the event with it.
            QMetaObject::invokeMethod(
                box, [box, line, type] { box->addMsg(QString(), line, type); },
                Qt::QueuedConnection);
            box = nullptr;
        }
    }
    if (box)
        box->addMsg(QString(), line, type);
    if (toStdErr) {
        // Qt's default handler's line, with the pass.
        const QByteArray bytes = defaultHandlerLine(type, context, msg);
        QMutexLocker lock(&s.mutex);
        if (s.stdErr) {
            if (!bytes.isEmpty())
                s.stdErr->append(bytes);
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

bool openErrorLog(const QString &fileName)
{
    MessageOutputState &s = state();
    QMutexLocker lock(&s.mutex);
    closeErrorLog(s);
    auto file = std::make_unique<QFile>(fileName);
    if (fileName.isEmpty()
        || !file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text
                       | QIODevice::Unbuffered))
        return false;
    s.errLogFile = std::move(file);
    s.errLogEnd = s.errLogFile->size();
    const QByteArray start = (QStringLiteral("Application started at ")
                              + QDateTime::currentDateTimeUtc().toString(Qt::TextDate)
                              + QLatin1Char('\n'))
                                 .toLocal8Bit();
    appendWholeLines(*s.errLogFile, start, &s.errLogEnd);
    s.errLog = std::make_unique<PassLineWriter>([&s](const QByteArray &bytes, int) {
        appendWholeLines(*s.errLogFile, bytes, &s.errLogEnd);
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
