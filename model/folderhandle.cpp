/*
 * Wraps one directory descriptor and works through system calls that take it together with a name,
 * so the folder's own path is resolved only once, at opening. A handle owns its descriptor: a move
 * hands it on and the destructor closes it. A failed open gives a handle holding -1, which valid()
 * tells apart.
 */
#include "model/folderhandle.h"

#include "model/filewrite.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Returns false so that callers can end with `== 0 || failed(error)`. It must run straight after
// the failed call, before anything else overwrites errno.
bool failed(QString *error)
{
    if (error)
        *error = systemError();
    return false;
}

} // namespace

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept : m_fd(other.m_fd)
{
    // Otherwise both objects would close the same number, and the second close could hit a
    // descriptor opened since.
    other.m_fd = -1;
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FolderHandle FolderHandle::open(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failed(error);
    return FolderHandle(fd);
}

FolderHandle FolderHandle::openBelow(const FolderHandle &base, const QByteArray &path,
                                     bool followLast, QString *error)
{
    // O_NOFOLLOW covers the last component only: for a/b with followLast false, a link at b is
    // refused but one at a is followed.
    const int fd = ::openat(base.m_fd, path.constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW));
    if (fd < 0)
        failed(error);
    return FolderHandle(fd);
}

FolderHandle::Id FolderHandle::id() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return Id();
    return Id{quint64(st.st_dev), quint64(st.st_ino)};
}

FolderHandle::Kind FolderHandle::kind(const QByteArray &name) const
{
    struct stat st;
    if (m_fd < 0)
        return Nothing;
    // Only ENOENT shows that the name is free; another error, such as EACCES, gives Unknown.
    if (::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Nothing : Unknown;
    if (S_ISLNK(st.st_mode))
        return Link;
    if (S_ISDIR(st.st_mode))
        return Folder;
    // A file with a second hard link has a count of 2 and is a SharedFile.
    if (S_ISREG(st.st_mode))
        return st.st_nlink == 1 ? PlainFile : SharedFile;
    return Other;
}

FolderHandle::Id FolderHandle::idOf(const QByteArray &name) const
{
    struct stat st;
    if (m_fd < 0 || ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Id();
    return Id{quint64(st.st_dev), quint64(st.st_ino)};
}

bool FolderHandle::renameInto(const QByteArray &from, const FolderHandle &into,
                              const QByteArray &to, QString *error) const
{
    return ::renameat(m_fd, from.constData(), into.m_fd, to.constData()) == 0 || failed(error);
}

bool FolderHandle::removeFile(const QByteArray &name, QString *error) const
{
    // ENOENT counts as done; removeFolder makes no such exception.
    return ::unlinkat(m_fd, name.constData(), 0) == 0 || errno == ENOENT || failed(error);
}

bool FolderHandle::removeFolder(const QByteArray &name, QString *error) const
{
    return ::unlinkat(m_fd, name.constData(), AT_REMOVEDIR) == 0 || failed(error);
}

bool FolderHandle::makeFolder(const QByteArray &name, int mode, QString *error) const
{
    return ::mkdirat(m_fd, name.constData(), mode_t(mode)) == 0 || failed(error);
}

int FolderHandle::createFile(const QByteArray &name, int mode, QString *error) const
{
    const int fd = ::openat(m_fd, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        failed(error);
    return fd;
}

bool FolderHandle::sync(QString *error) const
{
    return syncFolderDescriptor(m_fd, error);
}

QList<QByteArray> FolderHandle::names() const
{
    QList<QByteArray> out;
    // closedir closes the descriptor behind its stream, so it gets a duplicate and m_fd stays
    // open. The duplicate shares its read position with m_fd, hence the rewind: without it, a
    // second call would start where the first one ended.
    const int fd = ::dup(m_fd);
    if (fd < 0)
        return out;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    ::rewinddir(dir);
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            out.append(name);
    }
    ::closedir(dir);
    return out;
}
