/*
 * Writes bytes through Qt file devices and makes the result last on the disk. Saving goes in a
 * fixed order: the buffer is flushed, the file is committed to its place, then the folder holding
 * its name is synced. Failures come back as false, and the pointers for a count or an error text
 * may be null.
 */
#include "model/filewrite.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QObject>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool writeAll(QFileDevice &file, const char *data, qint64 size, qint64 *written)
{
    qint64 done = 0;
    // A short write continues from where it stopped; a size of zero succeeds without writing.
    while (done < size) {
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (written)
        *written = done;
    return done == size;
}

bool writeAll(QFileDevice &file, const QByteArray &bytes, qint64 *written)
{
    return writeAll(file, bytes.constData(), bytes.size(), written);
}

bool flushAll(QFileDevice &file)
{
    for (;;) {
        const qint64 before = file.bytesToWrite();
        if (file.flush())
            return true;
        const qint64 after = file.bytesToWrite();
        // A failed flush is tried again only while the buffer shrinks: 100 bytes down to 60 goes
        // round again, 60 staying at 60 gives up.
        if (after == 0 || after >= before)
            return false;
    }
}

QString writeFailureReason(const QFileDevice &file)
{
    // The text QIODevice gives when no reason was recorded.
    const QString unknown = QCoreApplication::translate("QIODevice", "Unknown error");
    const QString text = file.errorString();
    if (file.error() == QFileDevice::NoError || text.isEmpty() || text == unknown)
        return QObject::tr("short write: the disk may be full");
    return text;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts only through isSymLink().
    return info.exists() || info.isSymLink();
}

bool commitSaveFile(QSaveFile &file, QString *error)
{
    if (!flushAll(file)) {
        if (error)
            *error = writeFailureReason(file);
        // After cancelWriting(), commit() discards the temporary file and leaves the target as it
        // was. The reason is read before either call.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = writeFailureReason(file);
        return false;
    }
    // QSaveFile writes through a link to the file it names: the folder to sync is the one the
    // file was renamed into.
    const QFileInfo info(file.fileName());
    const QString target = info.canonicalFilePath();
    // A failure here comes after the new file has already replaced the old one.
    return syncFolder(QFileInfo(target.isEmpty() ? info.absoluteFilePath() : target).absolutePath(),
                      error);
}

bool syncDescriptor(int fd, QString *error)
{
    int r;
    do {
        // A signal can interrupt fsync, which is then simply repeated.
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    if (r == 0)
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

bool syncFolderDescriptor(int fd, QString *error)
{
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    // Some file systems take no sync of a folder (EINVAL): nothing more can be done there.
    if (r == 0 || errno == EINVAL)
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

bool syncFolder(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    const bool synced = syncFolderDescriptor(fd, error);
    ::close(fd);
    return synced;
}
