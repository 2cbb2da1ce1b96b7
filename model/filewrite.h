#pragma once

// Writing to files so that a failed write names its cause. Qt takes a write that stops
// part-way (the disk filled up, a file-size limit) for a success of fewer bytes and keeps no
// reason for it; writing the rest once more fails at once, and that failure carries the
// system's error text.

#include <QtGlobal>

class QByteArray;
class QFileDevice;
class QSaveFile;
class QString;

// Writes the `size` bytes at `data` to `file`, taking a write that stopped part-way up again
// for the rest until every byte went out or a write gave nothing. `written` (when given) gets
// the number of bytes that went out. True when all did.
bool writeAll(QFileDevice &file, const char *data, qint64 size, qint64 *written = nullptr);
bool writeAll(QFileDevice &file, const QByteArray &bytes, qint64 *written = nullptr);

// Flushes the file's buffer, again after a flush that wrote only part of it, until the buffer
// is empty (true) or a flush wrote nothing (false).
bool flushAll(QFileDevice &file);

// Why the last write or flush of `file` failed: its error text, or a note of a short write
// when the file kept none.
QString writeFailureReason(const QFileDevice &file);

// Whether a file or a link (even one to nothing) stands at `path`.
bool present(const QString &path);

// Finishes a save: every byte flushed (checked: commit() alone does not report a flush that
// failed), the file committed in place of the one before (Qt syncs its content first), and the
// folder it went into synced, so that after a power cut the folder holds the new file and not
// the old one. On failure the save is cancelled, the file from before stays, and `error` (when
// given) gets the reason.
bool commitSaveFile(QSaveFile &file, QString *error = nullptr);

// Puts the content of the open descriptor on the disk.
bool syncDescriptor(int fd, QString *error = nullptr);

// Puts the folder at `path` on the disk: a file created in it, renamed into or out of it or
// removed from it is so after a power cut. A file system that cannot sync a folder counts as
// done.
bool syncFolder(const QString &path, QString *error = nullptr);
bool syncFolderDescriptor(int fd, QString *error = nullptr);
