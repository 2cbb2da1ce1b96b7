#pragma once

// Whether an open log file is still the file its path leads to: not removed, not moved away,
// not replaced by another file or a link. A removed file is noticed at once (the open file has
// no name left); the path itself is looked up at most once in kPathCheckMs, so that a log
// written many times a second does not look up its path every time. Shared by the regular,
// the structured and the error logs.
//
// Not thread-safe: one thread at a time uses an object.

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <sys/types.h>

class QFile;
class QString;

class LogFilePlace
{
public:
    // How long a path once found to lead to the open file is taken to do so.
    static constexpr qint64 kPathCheckMs = 100;

    // Takes `file`, just opened at `path`, as the file at that path from now on. False (and
    // nothing taken) when the open file cannot be looked at; `size` (when given) gets its size.
    bool take(const QFile &file, const QString &path, qint64 *size = nullptr);

    // Whether `file` (the one taken) is still the file at its path; `size` (when given) gets
    // the open file's size, looked up every time, while the file has a name left.
    bool stillInPlace(const QFile &file, qint64 *size = nullptr);

    // Looks the path up at the next check whatever the time.
    void lookUpNextTime() { m_checked.invalidate(); }

private:
    QByteArray m_nativePath;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // Since when the path is known to lead to the open file; invalid: look it up next time.
    QElapsedTimer m_checked;
};
