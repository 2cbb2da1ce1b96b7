#pragma once

// The process's standard output (file descriptor 1) or standard error (2), caught while a
// capture lives, for code that reports with printf or std::cout rather than through Qt's message
// functions, or for what reaches standard error.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <unistd.h>

class StdoutCapture
{
public:
    explicit StdoutCapture(int fd = 1) : m_fd(fd)
    {
        std::fflush(stream());
        m_file = std::tmpfile();
        if (!m_file)
            return;
        m_saved = ::dup(m_fd);
        ::dup2(::fileno(m_file), m_fd);
    }
    ~StdoutCapture() { take(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Ends the capture (on the first call) and returns every byte written meanwhile.
    QByteArray take()
    {
        if (!m_file)
            return m_text;
        std::fflush(stream());
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        std::rewind(m_file);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            m_text.append(buf, int(n));
        std::fclose(m_file);
        m_file = nullptr;
        return m_text;
    }

    // The same as text in the locale's encoding.
    QString text() { return QString::fromLocal8Bit(take()); }

    // What reached the file so far; the capture goes on.
    QByteArray sofar()
    {
        QByteArray bytes;
        if (!m_file)
            return bytes;
        std::fflush(stream());
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(::fileno(m_file), buf, sizeof buf, at)) > 0; at += n)
            bytes.append(buf, int(n));
        return bytes;
    }

private:
    std::FILE *stream() const { return m_fd == 2 ? stderr : stdout; }

    int m_fd = 1;
    std::FILE *m_file = nullptr;
    int m_saved = -1;
    QByteArray m_text;
};
