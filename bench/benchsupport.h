#pragma once

// Pieces several benchmarks share: the sample device descriptions, a blocking send, the wall
// clock and waiting for a condition.

#include "model/dravindatamodel.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <ctime>
#include <sys/socket.h>
#include <sys/types.h>

namespace bench {

// Reads every device description "*.xml" of `resources`/devices into `devices`; false when
// one of them does not read.
inline bool loadSampleDevices(DravinDataModel &devices, const QString &resources)
{
    const QString folder = resources + QStringLiteral("/devices/");
    bool allRead = true;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files);
    for (const QString &name : files) {
        QString path = folder + name;
        allRead = devices.fromXMLFile(&path) == 0 && allRead;
    }
    return allRead;
}

// Writes all bytes to a blocking socket; false when the connection fails.
inline bool sendAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The wall clock (CLOCK_REALTIME) in nanoseconds since the epoch.
inline qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Calls `done` every 20 ms until it holds or `ms` have passed; its last answer.
template<typename F>
bool waitFor(int ms, F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms)
            return done();
        QThread::msleep(20);
    }
    return true;
}

} // namespace bench
