#pragma once

// Opening the files the program reads. What stands at a path it is given, or at one of its own
// files, may be anything: a named pipe nobody writes to holds a plain open() for good, a link
// to a device such as /dev/zero never ends, a file can be far larger than any the program
// writes. Every reader opens through here: without blocking, following links, and it keeps
// what it opened only when that is a regular file within the bound the reader gives. The type
// and size are those of what was opened, not of a look at the path before or after, which
// another process could change in between.
//
// The log writers (model/logfileopen.h) stand on the same opening.

#include <QIODevice>
#include <QString>

class QByteArray;
class QFile;

enum class RegularOpen {
    // Opened: a regular file within the bound.
    Opened,
    // Nothing (not even a dangling link's target) stands at the path.
    Missing,
    // With O_CREAT | O_EXCL only: something of that name stands there already.
    Exists,
    // Something that is not a regular file stands there (a folder, a pipe, a device, a socket).
    NotRegular,
    // A regular file larger than the bound.
    TooLarge,
    // Any other reason (no permission, no such folder on the way, ...).
    Failed,
};

// No bound on the size: for readers that bound their own work as they go (tables by rows,
// archives by members, logs by lines).
constexpr qint64 kUnboundedFile = -1;

// Opens `path` (closed first) for reading, with `extra` added to ReadOnly (QIODevice::Text,
// say). On anything but Opened, `file` stays closed and `error` (when given) gets the reason
// in words. The QFile holds no file name afterwards: the caller keeps the path.
RegularOpen openRegularFile(QFile &file, const QString &path, qint64 maxBytes,
                            QString *error = nullptr,
                            QIODevice::OpenMode extra = QIODevice::NotOpen);

// Reads the whole regular file at `path` into `bytes`, no more than `maxBytes` of it: a file
// that grows past the bound while it is read is TooLarge as well.
RegularOpen readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes,
                            QString *error = nullptr);

// The descriptor under both: opens the encoded path `native` with the open(2) `flags`
// (O_NONBLOCK, O_NOCTTY and O_CLOEXEC added, `createMode` for a file O_CREAT makes) and keeps
// it only when it is a regular file of at most `maxBytes` (no bound when negative); blocking
// I/O is switched back on for the descriptor returned. -1 otherwise, with `result` saying why.
int openRegularDescriptor(const QByteArray &native, int flags, int createMode, qint64 maxBytes,
                          RegularOpen *result, QString *error);

// The reason for `result` in words, for the path's file: `systemError` is what the system said
// for Failed.
QString regularOpenReason(RegularOpen result, qint64 maxBytes, const QString &systemError);
