#pragma once

// Opening a log file: only a regular file is ever written as a log. Whatever else may stand at
// a log's path (a named pipe nobody reads, which would hold the writer in open() for good; a
// link to a device such as /dev/null, which takes the lines and keeps none; a directory) is
// told apart without blocking, by the type of what was opened, not by a look at the path
// before or after, which another process could change in between.
//
// The file is opened write-only, unbuffered, every write going to its end. A QFile opened here
// holds no file name (it was opened from a handle): its owner keeps the path.

#include <QString>

class QFile;

enum class LogFileOpen {
    // Opened: a regular file.
    Opened,
    // LogOpenMode::CreateNew only: a file (or anything else) of that name exists already.
    Exists,
    // Something that is not a regular file stands at the path; nothing opened.
    NotRegular,
    // The path cannot be opened (no such folder, no permission, ...).
    Failed,
};

enum class LogOpenMode {
    // Appends to the file, created when there is none.
    Append,
    // Creates the file; LogFileOpen::Exists when there is anything of that name.
    CreateNew,
    // Appends to the file that is there; Failed when there is none.
    Existing,
    // Empties the file (created when there is none) and writes it anew.
    Truncate,
};

// Opens `path` into `file` (closed first) as `mode` says. On anything but Opened, `file` stays
// closed and `error` (when given) gets the reason as the system tells it.
LogFileOpen openLogFile(QFile &file, const QString &path, LogOpenMode mode,
                        QString *error = nullptr);
