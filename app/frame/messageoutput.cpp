#include "app/frame/messageoutput.h"

#include "app/frame/scrollmessagedlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <memory>

namespace {

// Qt's default handler, recorded before main runs: installing a null handler returns it.
const QtMessageHandler QT_DEFAULT_MESSAGE_HANDLER = qInstallMessageHandler(nullptr);

struct MessageOutputState {
    QRecursiveMutex mutex;
    bool installed = false;
    // The handler messageOutput replaced; it receives every message after us.
    QtMessageHandler previousHandler = nullptr;
    ScrollMessageDlg *messageOutputBox = nullptr;
    // Unbuffered: each line goes to the file with one write of its own, whole, as it comes.
    std::unique_ptr<QFile> errLogFile;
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
    s.errLogFile.reset();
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
    {
        QMutexLocker lock(&s.mutex);
        // In the locale's encoding, as a text stream on the file would write it.
        if (s.errLogFile)
            s.errLogFile->write((line + QLatin1Char('\n')).toLocal8Bit());
        if (s.previousHandler)
            next = s.previousHandler;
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
    s.errLogFile->write((QStringLiteral("Application started at ")
                         + QDateTime::currentDateTimeUtc().toString(Qt::TextDate)
                         + QLatin1Char('\n'))
                            .toLocal8Bit());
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
    closeErrorLog(s);
}

void forgetMessageWindow(ScrollMessageDlg *box)
{
    MessageOutputState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.messageOutputBox == box)
        s.messageOutputBox = nullptr;
}
