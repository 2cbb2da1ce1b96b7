#pragma once

// Whole-line appends to a log file opened write-only, unbuffered, for appending: a line is either
// in the file (handed to the operating system) or not at all.
//
// Many lines at once go out in writes cut to the file's pages. The system copies a write into
// the file a page at a time and, when the process is killed meanwhile, stops at the next page
// boundary: a write that held whole lines before a page boundary and more behind it could end
// the file in a torn line. So a write never holds a whole line before a page boundary it
// crosses, only the start of the one line that crosses it; that line is as exposed as it is
// when written alone.

#include <QtGlobal>

class QByteArray;
class QFile;
class QString;

// Writes `bytes` at the end of `file`. On a short or failed write (a full disk) the bytes that
// did reach the file are cut off again, so that the file never ends in a torn line and the next
// line starts on a line of its own; the reason the write failed (the system's error text, such
// as "No space left on device") goes to `error` (when given) and the file's error is cleared.
// True when every byte went out.
bool appendWholeLine(QFile &file, const QByteArray &bytes, QString *error = nullptr);
bool appendWholeLine(QFile &file, const char *data, qint64 size, QString *error = nullptr);

// The page size the writes are cut to: a boundary of a larger page is one of these too.
constexpr qint64 kLogPageBytes = 4096;

// The end of the next write of the whole lines data[from, size) when data[from] lands at file
// offset `at`: all that is left when it fits in the page, else the lines that end in the page,
// else the line that crosses the page boundary with the lines that end in the page after it.
// The first `keep` bytes after `from` go out in that write whatever it crosses. A negative `at`
// (a pipe or terminal, no pages) gives all that is left.
qint64 wholeLineWriteEnd(const char *data, qint64 size, qint64 from, qint64 at, qint64 keep = 0);

// Appends the whole lines of `bytes` to `file` in the writes wholeLineWriteEnd cuts them into,
// `at` being the file offset they land at (advanced by what went out; negative: unknown) and
// the first `keep` bytes going out in one write. A failed write is cut off again as with
// appendWholeLine; the lines before it stay. `written` (when given) gets the number of bytes
// that went out. True when all did.
bool appendWholeLines(QFile &file, const QByteArray &bytes, qint64 *at, qint64 keep = 0,
                      qint64 *written = nullptr, QString *error = nullptr);

// Where the next lines of a log file opened for appending go: the file's end, and whether a
// line end is owed there. A run killed while it wrote its last line left that line cut; the
// lines of this run start below it. The line end goes out as the file is opened or, when that
// write fails (a full disk), in one write with the next lines that go out, however long that
// takes: a line is never glued onto the cut one. Nothing already in the file is changed.
class LogTail
{
public:
    // For `file`, just opened for appending (a regular file, see model/logfileopen.h), which
    // holds `size` bytes: when its last line is cut, ends it (or owes it the line end). True
    // when the file now ends on a whole line (or is empty).
    bool opened(QFile &file, qint64 size);

    // appendWholeLines at the file's end, the owed line end (if any) going out first, in one
    // write with the first `keep` bytes of `bytes`. `written` counts the bytes of `bytes`.
    bool append(QFile &file, const QByteArray &bytes, qint64 keep = 0, qint64 *written = nullptr,
                QString *error = nullptr);

    // The file offset the next write lands at, as the writes tell it; the owner may set it
    // from a fresh look at the file.
    qint64 at() const { return m_at; }
    void setAt(qint64 at) { m_at = at; }
    qint64 *atPointer() { return &m_at; }

    bool lineEndOwed() const { return m_lineEndOwed; }

private:
    qint64 m_at = 0;
    bool m_lineEndOwed = false;
};
