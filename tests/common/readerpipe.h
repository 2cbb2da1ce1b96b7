#pragma once

// A named pipe put at a path where a program expects a file to read, with nobody writing to it.
//
// A pipe without a writer holds a reader's plain open() until a writer comes. So that a
// program held there makes its test fail instead of hanging it, from `releaseAfterMs` on a
// writer comes again and again (from a thread of its own) and goes at once: a held reader is
// let go and reads an empty file, and released() tells that it had to be. A reader that opens
// without blocking and leaves at once is never seen.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class ReaderPipe
{
public:
    explicit ReaderPipe(const QString &path, int releaseAfterMs = 5000)
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (!m_made)
            return;
        m_path = QFile::encodeName(path);
        m_thread = std::thread([this, releaseAfterMs] { m_run(releaseAfterMs); });
    }

    ~ReaderPipe()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    ReaderPipe(const ReaderPipe &) = delete;
    ReaderPipe &operator=(const ReaderPipe &) = delete;

    bool made() const { return m_made; }

    // A reader was held in open() (or in a read) long enough for the late writer to come.
    bool released() const { return m_released; }

private:
    void m_run(int releaseAfterMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(releaseAfterMs),
                            [this] { return m_stop; }))
            return;
        while (!m_stop) {
            lock.unlock();
            // Without a reader at the other end this fails at once (ENXIO).
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
            lock.lock();
            m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
};

// Puts something else than a regular file at `path`, in place of whatever an earlier case left
// there: `kind` is "named pipe" (made into `pipe`, which the test keeps while the program
// reads), "folder" or "link to /dev/zero". False when that fails or the kind is none of these.
inline bool putOtherKind(const QString &kind, const QString &path,
                         std::unique_ptr<ReaderPipe> *pipe)
{
    const QFileInfo there(path);
    if (there.isDir() && !there.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    if (kind == QLatin1String("named pipe")) {
        *pipe = std::make_unique<ReaderPipe>(path);
        return (*pipe)->made();
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    return false;
}
