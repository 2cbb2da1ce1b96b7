#pragma once

// An X server of a benchmark's own (Xvfb, one screen of the given size) on a display number the
// server picks itself among the free ones, so that it never meets another one's display.

#include "childprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace bench {

class VirtualDisplay
{
public:
    // Starts the server with a screen such as "1600x1000x24", its messages to `logPath`, and
    // waits (at most 15 s) until it takes connections. False, with a message, when it did not.
    bool start(const QString &screen, const QString &logPath)
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) {
            std::fprintf(stderr, "Xvfb is not installed\n");
            return false;
        }
        int numberPipe[2]; // the server writes its display number here once it is ready
        if (::pipe2(numberPipe, O_CLOEXEC) != 0)
            return false;
        const int log = outputFile(logPath);
        const bool started = m_server.start(
            server, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
            QDir::tempPath(), environmentWith({}, {}), numberPipe[1], log);
        ::close(numberPipe[1]);
        if (log >= 0)
            ::close(log);
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (started && !number.endsWith('\n') && clock.elapsed() < 15000) {
            pollfd p{numberPipe[0], POLLIN, 0};
            if (::poll(&p, 1, 100) == 1) {
                char c;
                if (::read(numberPipe[0], &c, 1) != 1)
                    break;
                number += c;
            }
        }
        ::close(numberPipe[0]);
        if (!number.endsWith('\n')) {
            std::fprintf(stderr, "Xvfb did not start (see %s)\n", qPrintable(logPath));
            m_server.stop();
            return false;
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }

    // The display name for DISPLAY, ":N".
    QString name() const { return m_name; }
    void stop() { m_server.stop(); }

private:
    ChildProcess m_server;
    QString m_name;
};

} // namespace bench
