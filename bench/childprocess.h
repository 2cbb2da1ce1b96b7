#pragma once

// A process a benchmark starts and ends itself: its own working directory, environment and
// output files. It gets SIGTERM should the benchmark end first; stop() ends it with SIGTERM,
// and with SIGKILL when it is still there after the grace time.

#include "benchsupport.h"

#include <QByteArrayList>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess() { stop(); }

    // Starts `program` (a path) in `dir` with exactly `environment`; its standard output and
    // error go to the descriptors, or to /dev/null for -1. False, with a message, when it
    // could not be run.
    bool start(const QString &program, const QStringList &args, const QString &dir,
               const QStringList &environment, int outFd, int errFd)
    {
        stop();
        // Everything the child needs is made before the fork: after it, only calls that are
        // safe in a copy of a threaded process.
        QByteArrayList argStore{QFile::encodeName(program)};
        for (const QString &a : args)
            argStore << a.toLocal8Bit();
        QByteArrayList envStore;
        for (const QString &e : environment)
            envStore << e.toLocal8Bit();
        std::vector<char *> argv, envp;
        for (QByteArray &a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray &e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const QByteArray cwd = QFile::encodeName(dir);
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        int report[2]; // the child's errno when it cannot run the program
        if (devNull < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
            if (devNull >= 0)
                ::close(devNull);
            std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program),
                         std::strerror(errno));
            return false;
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(devNull, 0);
            ::dup2(outFd >= 0 ? outFd : devNull, 1);
            ::dup2(errFd >= 0 ? errFd : devNull, 2);
            if (::chdir(cwd.constData()) == 0)
                ::execve(argv[0], argv.data(), envp.data());
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        const int forkError = errno;
        ::close(devNull);
        ::close(report[1]);
        int error = forkError;
        // Nothing to read (the pipe closed on exec) means the program runs.
        const ssize_t n = pid > 0 ? ::read(report[0], &error, sizeof error) : -1;
        ::close(report[0]);
        if (pid < 0 || n != 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program),
                         std::strerror(error));
            if (pid > 0)
                ::waitpid(pid, nullptr, 0);
            return false;
        }
        m_pid = pid;
        return true;
    }

    qint64 pid() const { return m_pid; }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    void stop(int graceMs = 5000)
    {
        if (!running())
            return;
        ::kill(m_pid, SIGTERM);
        if (!waitFor(graceMs, [this] { return !running(); })) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// A file, created or emptied, for a child's output; -1 when it cannot be opened.
inline int outputFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0644);
}

// This process's environment without the variables named in `drop`, with `add` ("NAME=value")
// added.
inline QStringList environmentWith(const QStringList &drop, const QStringList &add)
{
    QStringList env;
    for (char **e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (!drop.contains(entry.section(QLatin1Char('='), 0, 0)))
            env << entry;
    }
    return env + add;
}

} // namespace bench
