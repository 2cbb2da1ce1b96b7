/*
 * Opens files by path but accepts just regular ones, up to a size bound unless maxBytes is
 * negative. openRegularDescriptor opens without waiting, judges the file through its descriptor
 * and reports a result with an optional text. openRegularFile hands the descriptor to a QFile, and
 * readRegularFile reads through that in pieces and applies the bound again to what it really got.
 */
#include "model/regularfile.h"

#include <QByteArray>
#include <QFile>
#include <QObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the error number as a value, because errno may have changed by the time the text is made.
// NotRegular and TooLarge have words of their own and do not use it.
RegularOpen failure(RegularOpen result, qint64 maxBytes, int cause, QString *error)
{
    if (error)
        *error = regularOpenReason(result, maxBytes, qt_error_string(cause));
    return result;
}

} // namespace

QString regularOpenReason(RegularOpen result, qint64 maxBytes, const QString &systemError)
{
    switch (result) {
    case RegularOpen::Opened:
        return QString();
    case RegularOpen::NotRegular:
        return QObject::tr("not a regular file");
    case RegularOpen::TooLarge:
        return QObject::tr("larger than %1 bytes").arg(maxBytes);
    case RegularOpen::Missing:
    case RegularOpen::Exists:
    case RegularOpen::Failed:
        break;
    }
    return systemError;
}

int openRegularDescriptor(const QByteArray &native, int flags, int createMode, qint64 maxBytes,
                          RegularOpen *result, QString *error)
{
    int fd = -1;
    if (native.isEmpty() || native.contains('\0')) {
        // A zero byte would cut the path short in open() and name another file, so such a path is
        // reported as missing, like an empty one.
        errno = ENOENT;
    } else {
        // Without O_NONBLOCK a named pipe holds open() until its other end is opened; a
        // regular file takes no notice of the flag.
        do {
            fd = ::open(native.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        createMode);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        const int cause = errno;
        // A folder opened for writing, a pipe nobody reads, a device without its driver.
        const bool notRegular = cause == EISDIR || cause == ENXIO || cause == ENODEV;
        *result = notRegular          ? RegularOpen::NotRegular
                  : cause == ENOENT   ? RegularOpen::Missing
                  : cause == EEXIST   ? RegularOpen::Exists
                                      : RegularOpen::Failed;
        failure(*result, maxBytes, cause, error);
        return -1;
    }
    struct stat st;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        // Saved before close(), which may overwrite errno.
        const int cause = errno;
        ::close(fd);
        *result = failure(RegularOpen::Failed, maxBytes, cause, error);
        return -1;
    }
    // A file of exactly maxBytes is accepted.
    if (!S_ISREG(st.st_mode) || (maxBytes >= 0 && st.st_size > maxBytes)) {
        ::close(fd);
        *result = failure(S_ISREG(st.st_mode) ? RegularOpen::TooLarge : RegularOpen::NotRegular,
                          maxBytes, 0, error);
        return -1;
    }
    // Reads and writes of a regular file block as they always do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *result = RegularOpen::Opened;
    return fd;
}

RegularOpen openRegularFile(QFile &file, const QString &path, qint64 maxBytes, QString *error,
                            QIODevice::OpenMode extra)
{
    if (file.isOpen())
        file.close();
    RegularOpen result = RegularOpen::Failed;
    const int fd = openRegularDescriptor(QFile::encodeName(path), O_RDONLY, 0, maxBytes,
                                         &result, error);
    if (fd < 0)
        return result;
    // AutoCloseHandle makes the QFile close the descriptor, so after success the caller has just
    // the QFile to look after.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return RegularOpen::Failed;
    }
    return RegularOpen::Opened;
}

RegularOpen readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes,
                            QString *error)
{
    // Cleared at the start and filled at the very end, so a failed read leaves the caller empty
    // bytes, not a part of the file.
    bytes->clear();
    QFile file;
    const RegularOpen opened = openRegularFile(file, path, maxBytes, error);
    if (opened != RegularOpen::Opened)
        return opened;
    // One byte past the bound tells a file that grew while it was read (or a file of the kind
    // whose size the system gives as 0 and whose content never ends).
    const qint64 limit = maxBytes < 0 ? -1 : maxBytes + 1;
    QByteArray content;
    for (;;) {
        // With maxBytes 100000 the limit is 100001: after a piece of 65536 bytes at most 34465
        // more are asked for, and the loop stops once the limit is reached.
        const qint64 want = limit < 0 ? 65536 : qMin<qint64>(65536, limit - content.size());
        if (want <= 0)
            break;
        const QByteArray piece = file.read(want);
        // An empty piece means the end of the file or a failed read; file.error() tells them
        // apart.
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                if (error)
                    *error = file.errorString();
                return RegularOpen::Failed;
            }
            break;
        }
        content += piece;
    }
    if (maxBytes >= 0 && content.size() > maxBytes) {
        if (error)
            *error = regularOpenReason(RegularOpen::TooLarge, maxBytes, QString());
        return RegularOpen::TooLarge;
    }
    *bytes = content;
    return RegularOpen::Opened;
}
