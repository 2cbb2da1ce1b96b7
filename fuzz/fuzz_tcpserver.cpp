// The message-server's reader: bytes from one application's connection (on the loopback),
// read until the application closes it.

#include "fuzzsupport.h"
#include "transport/DravinTcpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

namespace {

DravinTCPserver *g_server = nullptr;
quint16 g_port = 0;

int connectionCount()
{
    return g_server->findChildren<QTcpSocket *>().size();
}

// Runs the event loop until `done` holds or five seconds have passed.
template <typename Done>
bool spinUntil(Done done)
{
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    g_server = new DravinTCPserver(0);
    if (!g_server->start())
        std::abort();
    g_port = g_server->findChild<QTcpServer *>()->serverPort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTcpSocket app;
    app.connectToHost(QHostAddress::LocalHost, g_port);
    if (!app.waitForConnected(5000) || !spinUntil([] { return connectionCount() > 0; }))
        std::abort();
    app.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    while (app.bytesToWrite() > 0 && app.waitForBytesWritten(5000)) {
    }
    app.disconnectFromHost();
    if (!spinUntil([] { return connectionCount() == 0; }))
        std::abort();
    return 0;
}
