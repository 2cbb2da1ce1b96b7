#include "model/logappend.h"

#include "model/filewrite.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The last line feed in data[from, to), or -1.
qint64 lastLineFeed(const char *data, qint64 from, qint64 to)
{
    if (to <= from)
        return -1;
    const void *p = ::memrchr(data + from, '\n', size_t(to - from));
    return p ? static_cast<const char *>(p) - data : -1;
}

// The first line feed in data[from, size), or -1.
qint64 firstLineFeed(const char *data, qint64 from, qint64 size)
{
    if (size <= from)
        return -1;
    const void *p = std::memchr(data + from, '\n', size_t(size - from));
    return p ? static_cast<const char *>(p) - data : -1;
}

} // namespace

bool appendWholeLine(QFile &file, const char *data, qint64 size, QString *error)
{
    qint64 written = 0;
    if (writeAll(file, data, size, &written))
        return true;
    if (error)
        *error = writeFailureReason(file);
    if (written > 0) {
        const qint64 fileSize = file.size();
        if (fileSize >= written)
            file.resize(fileSize - written);
    }
    file.unsetError();
    return false;
}

bool appendWholeLine(QFile &file, const QByteArray &bytes, QString *error)
{
    return appendWholeLine(file, bytes.constData(), bytes.size(), error);
}

qint64 wholeLineWriteEnd(const char *data, qint64 size, qint64 from, qint64 at, qint64 keep)
{
    if (at < 0)
        return size;
    const qint64 minEnd = qMin(size, from + qMax<qint64>(keep, 1));
    // Where the page of `at` ends, in the data.
    const qint64 boundary = from + (kLogPageBytes - at % kLogPageBytes);
    if (size <= boundary)
        return size;
    // The lines that end in this page, as long as nothing kept together reaches beyond it.
    if (minEnd <= boundary) {
        const qint64 feed = lastLineFeed(data, from, boundary);
        if (feed >= 0 && feed + 1 >= minEnd)
            return feed + 1;
    }
    // The line that crosses the boundary (with what is kept together), then the lines that end
    // in the page where it ends.
    const qint64 feed = firstLineFeed(data, qMax(boundary, minEnd - 1), size);
    const qint64 crossingEnd = feed < 0 ? size : feed + 1;
    const qint64 pageEnd =
        boundary + (crossingEnd - boundary + kLogPageBytes - 1) / kLogPageBytes * kLogPageBytes;
    if (size <= pageEnd)
        return size;
    const qint64 last = lastLineFeed(data, crossingEnd, pageEnd);
    return last < 0 ? crossingEnd : last + 1;
}

bool appendWholeLines(QFile &file, const QByteArray &bytes, qint64 *at, qint64 keep,
                      qint64 *written, QString *error)
{
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 from = 0;
    bool ok = true;
    while (from < size) {
        const qint64 end =
            wholeLineWriteEnd(data, size, from, at ? *at : -1, from == 0 ? keep : 0);
        if (!appendWholeLine(file, data + from, end - from, error)) {
            ok = false;
            break;
        }
        if (at && *at >= 0)
            *at += end - from;
        from = end;
    }
    if (written)
        *written = from;
    return ok;
}

bool LogTail::opened(QFile &file, qint64 size)
{
    m_at = size;
    m_lineEndOwed = false;
    if (size <= 0)
        return true;
    // The file is open for writing only: its last byte is read through a second handle on the
    // same file (not by its path, which may lead elsewhere by now).
    char last = 0;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.handle());
    const int reader = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    if (reader < 0)
        return false;
    const bool read = ::pread(reader, &last, 1, size - 1) == 1;
    ::close(reader);
    if (!read)
        return false;
    if (last == '\n')
        return true;
    m_lineEndOwed = true;
    return append(file, QByteArray());
}

bool LogTail::append(QFile &file, const QByteArray &bytes, qint64 keep, qint64 *written,
                     QString *error)
{
    if (!m_lineEndOwed)
        return appendWholeLines(file, bytes, &m_at, keep, written, error);
    qint64 out = 0;
    const bool ok = appendWholeLines(file, '\n' + bytes, &m_at, keep + 1, &out, error);
    if (out > 0)
        m_lineEndOwed = false;
    if (written)
        *written = qMax<qint64>(out - 1, 0);
    return ok;
}
