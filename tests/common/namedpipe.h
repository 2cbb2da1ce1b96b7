#pragma once

// A named pipe put at a path where a program expects a file, with what is written to it caught.
//
// A pipe nobody reads holds a writer's open() until a reader comes. So that a program held
// there makes its test fail instead of hanging it, a reader comes after `releaseAfterMs` (from
// a thread of its own) and released() tells that it had to. With `readFromStart` the reader is
// there from the start, and a writer's open() succeeds at once.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

class NamedPipe
{
public:
    NamedPipe(const QString &path, bool readFromStart, int releaseAfterMs = 3000)
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (!m_made)
            return;
        m_path = QFile::encodeName(path);
        if (readFromStart)
            m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread = std::thread([this, releaseAfterMs] { m_run(releaseAfterMs); });
    }

    ~NamedPipe()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool made() const { return m_made; }

    // A writer was held in open() long enough for the late reader to come.
    bool released() const { return m_released; }

    // Everything written to the pipe so far.
    QByteArray received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void m_run(int releaseAfterMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_fd < 0) {
            if (m_wake.wait_for(lock, std::chrono::milliseconds(releaseAfterMs),
                                [this] { return m_stop; }))
                return;
            m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_released = true;
        }
        while (!m_stop && m_fd >= 0) {
            lock.unlock();
            pollfd p{m_fd, POLLIN, 0};
            char buffer[4096];
            ssize_t got = 0;
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN))
                got = ::read(m_fd, buffer, sizeof buffer);
            lock.lock();
            if (got > 0)
                m_received.append(buffer, int(got));
            else
                // No writer (poll reports a hang-up at once) or nothing yet.
                m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; });
        }
    }

    QByteArray m_path;
    bool m_made = false;
    int m_fd = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
    QByteArray m_received;
};
