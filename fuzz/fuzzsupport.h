#pragma once

// Shared pieces of the fuzz targets: the application object, silenced Qt messages, scratch
// files and sockets fed from the fuzzer's bytes.

#include "model/dravindatamodel.h"
#include "model/treemodel.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The application object (offscreen) every target needs for its readers' Qt objects; made once,
// with Qt's messages silenced (the readers warn about every bad input).
inline void initApplication()
{
    static QApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// Writes the bytes to `path` in the working directory (a scratch directory per target).
inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// The repository's resources directory (sample devices and map).
inline QString resourcesDir()
{
    return QStringLiteral(DRAVIN_TOP "/resources");
}

// The sample devices (every description in resources/devices), loaded once.
inline DravinDataModel *sampleDevices()
{
    static DravinDataModel *devices = nullptr;
    if (!devices) {
        devices = new DravinDataModel;
        const QDir dir(resourcesDir() + QStringLiteral("/devices"));
        QStringList paths;
        for (const QString &name :
             dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
            paths << dir.filePath(name);
        devices->fromXMLFileList(&paths);
    }
    return devices;
}

// The sample satellite's map over the sample devices, loaded once.
inline TreeModel *sampleTree()
{
    static TreeModel *tree = nullptr;
    if (!tree)
        tree = new TreeModel(sampleDevices(), {resourcesDir() + QStringLiteral("/maps/map.xml")});
    return tree;
}

// A connected stream socket pair: `reader` is attached to one end, the other end gets the
// bytes. The reader's socket then sees them as bytes arriving from a peer, and its readyRead
// handler runs on waitForReadyRead, exactly as on a live link.
class FedSocket
{
public:
    FedSocket() { m_ok = ::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds) == 0; }
    ~FedSocket()
    {
        if (m_ok)
            ::close(m_fds[1]);
    }
    FedSocket(const FedSocket &) = delete;
    FedSocket &operator=(const FedSocket &) = delete;

    // Attaches the socket (which then owns its end) and sends the bytes through the pair;
    // every byte has been handed to the socket's readyRead handlers when this returns.
    bool feed(QTcpSocket *socket, const QByteArray &content)
    {
        if (!m_ok || !socket->setSocketDescriptor(m_fds[0]))
            return false;
        qint64 sent = 0;
        while (sent < content.size()) {
            const ssize_t n = ::write(m_fds[1], content.constData() + sent,
                                      static_cast<size_t>(content.size() - sent));
            if (n <= 0)
                return false;
            sent += n;
            while (socket->state() == QAbstractSocket::ConnectedState
                   && socket->waitForReadyRead(0)) {
            }
        }
        // Whatever is left in the pair (short reads) is taken now.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(0)) {
        }
        return true;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

} // namespace fuzz
