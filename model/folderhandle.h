#pragma once

// A folder held open, and the files in it named relative to it: a move or removal through the
// handle acts in the folder that was opened, whatever is renamed or linked on the way to it
// since. Names are the bytes the file system sees (one component, no slash).

#include <QByteArray>
#include <QString>

class FolderHandle
{
public:
    // The identity of a folder on its file system.
    struct Id {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Id &o) const { return device == o.device && inode == o.inode; }
        bool operator!=(const Id &o) const { return !(*this == o); }
    };

    // What stands at a name in the folder, the name itself looked at (a link is a link).
    enum Kind { Nothing, PlainFile, SharedFile, Folder, Link, Other, Unknown };

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // Opens the folder at `path` (absolute, or relative to the working directory), following
    // the links on the way to it and a link at the path itself.
    static FolderHandle open(const QString &path, QString *error = nullptr);
    // Opens the folder `path` (one or more components) below `base`; with `followLast` false
    // a link as the last component is refused.
    static FolderHandle openBelow(const FolderHandle &base, const QByteArray &path,
                                  bool followLast, QString *error = nullptr);

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    Id id() const;

    // Nothing for a handle that holds no folder.
    Kind kind(const QByteArray &name) const;
    // The identity of what stands at `name` (a link itself, not what it points to); none when
    // nothing does.
    Id idOf(const QByteArray &name) const;
    // Renames `from` in this folder to `to` in the folder `into` (this one or another),
    // replacing what stands at the target (a link itself, never what it points to).
    bool renameInto(const QByteArray &from, const FolderHandle &into, const QByteArray &to,
                    QString *error) const;
    // Removes the file or link `name`; true when nothing stands there any more.
    bool removeFile(const QByteArray &name, QString *error = nullptr) const;
    // Removes the empty folder `name`.
    bool removeFolder(const QByteArray &name, QString *error = nullptr) const;
    // Makes the folder `name` with the permissions `mode` (less the umask).
    bool makeFolder(const QByteArray &name, int mode, QString *error = nullptr) const;
    // Makes the new file `name` with the permissions `mode` (less the umask) and returns its
    // open descriptor for writing, or -1: whatever stands at the name already (a link too) is
    // neither opened nor followed.
    int createFile(const QByteArray &name, int mode, QString *error = nullptr) const;
    // Puts the folder on the disk: what was made in it, renamed into or out of it or removed
    // from it stays so after a power cut.
    bool sync(QString *error = nullptr) const;
    // The names in the folder, less "." and "..".
    QList<QByteArray> names() const;

private:
    explicit FolderHandle(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
