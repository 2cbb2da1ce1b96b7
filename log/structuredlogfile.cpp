#include "log/structuredlogfile.h"

#include "model/logappend.h"
#include "model/logfileopen.h"
#include "model/quotedtext.h"
#include "log/logtime.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

StructuredLogFile::StructuredLogFile(const QString &path, const QByteArray &headPrefix,
                                     const QByteArray &headColumns,
                                     const QString &openFailureText)
    : m_path(path),
      m_headPrefix(headPrefix),
      m_headColumns(headColumns),
      m_openFailureText(openFailureText),
      m_file(path)
{
}

bool StructuredLogFile::m_open(int lines)
{
    // The device's sub-directory: looked up (and created, one level) only when the file has to
    // be opened. Without it the line is dropped rather than written elsewhere.
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir) && !QFileInfo(dir).isDir()) {
        m_failed(QStringLiteral("DravinLog: Can't create log directory: ") + quotedText(dir),
                 lines);
        return false;
    }
    // Only a regular file is written; a pipe, a device or a folder at the path is not opened.
    QString reason;
    const bool opened = openLogFile(m_file, m_path, LogOpenMode::Append, &reason)
                        == LogFileOpen::Opened;
    qint64 size = 0;
    if (!opened || !m_place.take(m_file, m_path, &size)) {
        m_file.close();
        m_failed(m_openFailureText + quotedText(m_path)
                     + (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)),
                 lines);
        return false;
    }
    // A run killed while it wrote its last line left that line cut: this run starts below it.
    m_tail.opened(m_file, size);
    m_needsHead = m_tail.at() == 0;
    return true;
}

void StructuredLogFile::m_failed(const QString &text, int lines)
{
    if (m_episode.failed(quint64(qMax(lines, 1))))
        qCritical().noquote() << text;
}

bool StructuredLogFile::write(const QByteArray &lines, int count)
{
    // A file removed (or replaced) while open is written anew, head first.
    qint64 size = 0;
    if (m_file.isOpen()) {
        if (m_place.stillInPlace(m_file, &size))
            m_tail.setAt(size);
        else
            m_file.close();
    }
    if (!m_file.isOpen() && !m_open(count))
        return false;

    QByteArray head;
    if (m_needsHead) {
        head.reserve(m_headPrefix.size() + 20 + m_headColumns.size());
        head += m_headPrefix;
        head += headTimeText(QDateTime::currentMSecsSinceEpoch());
        head += '\n';
        head += m_headColumns;
    }
    // The head goes out together with the first line.
    const QByteArray bytes = head.isEmpty() ? lines : head + lines;
    const int firstLine = lines.indexOf('\n') + 1;
    qint64 written = 0;
    QString error;
    const bool ok = m_tail.append(m_file, bytes, head.size() + firstLine, &written, &error);
    if (written > 0)
        m_needsHead = false;
    if (!ok) {
        // After a failure the path is looked up before the next batch: space may come back in
        // a new file there.
        m_place.lookUpNextTime();
        // The first write holds the head and the first line: after it, lines only.
        const int lost = written == 0 ? count
                                      : int(std::count(bytes.constData() + written,
                                                       bytes.constData() + bytes.size(), '\n'));
        m_failed(QStringLiteral("DravinLog: Can't write log file: %1 (%2)")
                     .arg(quotedText(m_path), error),
                 lost);
        return false;
    }
    if (const quint64 lost = m_episode.recovered()) {
        qWarning().noquote() << QStringLiteral("DravinLog: %1 line(s) could not be written to %2")
                                    .arg(lost)
                                    .arg(quotedText(m_path));
    }
    return true;
}
