#pragma once

// The process's standard output (file descriptor 1), caught while a capture lives, for code that
// reports with printf or std::cout rather than through Qt's message functions.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file = std::tmpfile();
        if (!m_file)
            return;
        m_saved = ::dup(1);
        ::dup2(::fileno(m_file), 1);
    }
    ~StdoutCapture() { take(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Ends the capture (on the first call) and returns every byte written meanwhile.
    QByteArray take()
    {
        if (!m_file)
            return m_text;
        std::fflush(stdout);
        ::dup2(m_saved, 1);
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

private:
    std::FILE *m_file = nullptr;
    int m_saved = -1;
    QByteArray m_text;
};
