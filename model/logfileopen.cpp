#include "model/logfileopen.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LogFileOpen openLogFile(QFile &file, const QString &path, LogOpenMode mode, QString *error)
{
    if (file.isOpen())
        file.close();
    // Without O_NONBLOCK a named pipe holds open() until someone reads it; a regular file
    // takes no notice of the flag.
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    switch (mode) {
    case LogOpenMode::Append:
        flags |= O_CREAT;
        break;
    case LogOpenMode::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case LogOpenMode::Existing:
        break;
    case LogOpenMode::Truncate:
        flags |= O_CREAT | O_TRUNC;
        break;
    }
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    if (!native.isEmpty()) {
        do {
            fd = ::open(native.constData(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
    } else {
        errno = ENOENT;
    }
    if (fd < 0) {
        const int cause = errno;
        // A directory, a pipe nobody reads, a device without its driver.
        const bool notRegular = cause == EISDIR || cause == ENXIO || cause == ENODEV;
        if (error)
            *error = notRegular ? QStringLiteral("not a regular file") : qt_error_string(cause);
        if (cause == EEXIST && mode == LogOpenMode::CreateNew)
            return LogFileOpen::Exists;
        return notRegular ? LogFileOpen::NotRegular : LogFileOpen::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        if (error)
            *error = qt_error_string(errno);
        ::close(fd);
        return LogFileOpen::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        ::close(fd);
        return LogFileOpen::NotRegular;
    }
    // Writes to a regular file block as they always do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return LogFileOpen::Failed;
    }
    return LogFileOpen::Opened;
}
