#include "log/structuredlogfile.h"

#include "model/logappend.h"
#include "log/logtime.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

StructuredLogFile::StructuredLogFile(const QString &path, const QByteArray &headPrefix,
                                     const QByteArray &headColumns,
                                     const QString &openFailureText)
    : m_path(path),
      m_nativePath(QFile::encodeName(path)),
      m_headPrefix(headPrefix),
      m_headColumns(headColumns),
      m_openFailureText(openFailureText),
      m_file(path)
{
}

// A removed file is noticed at once (the open file has no name left); whether the path still
// leads to the open file (not moved away, not replaced, not a link removed) is looked up once
// in kPathCheckMs.
bool StructuredLogFile::m_stillInPlace()
{
    struct stat st;
    if (::fstat(m_file.handle(), &st) != 0 || st.st_nlink == 0)
        return false;
    if (m_pathChecked.isValid() && m_pathChecked.elapsed() < kPathCheckMs)
        return true;
    m_pathChecked.start();
    return ::stat(m_nativePath.constData(), &st) == 0 && st.st_dev == m_device
           && st.st_ino == m_inode;
}

bool StructuredLogFile::m_open()
{
    // The device's sub-directory: looked up (and created, one level) only when the file has to
    // be opened. Without it the line is dropped rather than written elsewhere.
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir) && !QFileInfo(dir).isDir()) {
        m_failed(QStringLiteral("DravinLog: Can't create log directory: ") + dir);
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_failed(m_openFailureText + m_path);
        return false;
    }
    struct stat st;
    if (::fstat(m_file.handle(), &st) != 0) {
        m_file.close();
        m_failed(m_openFailureText + m_path);
        return false;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_pathChecked.start();
    m_needsHead = st.st_size == 0;
    return true;
}

void StructuredLogFile::m_failed(const QString &text)
{
    if (m_episode.failed())
        qCritical().noquote() << text;
}

bool StructuredLogFile::write(const QByteArray &line)
{
    // A file removed (or replaced) while open is written anew, head first.
    if (m_file.isOpen() && !m_stillInPlace())
        m_file.close();
    if (!m_file.isOpen() && !m_open())
        return false;

    bool written;
    QString error;
    if (m_needsHead) {
        QByteArray bytes;
        bytes.reserve(m_headPrefix.size() + 20 + m_headColumns.size() + line.size());
        bytes += m_headPrefix;
        bytes += headTimeText(QDateTime::currentMSecsSinceEpoch());
        bytes += '\n';
        bytes += m_headColumns;
        bytes += line;
        written = appendWholeLine(m_file, bytes, &error);
        if (written)
            m_needsHead = false;
    } else {
        written = appendWholeLine(m_file, line, &error);
    }
    if (!written) {
        // After a failure the path is looked up before each line: space may come back in a
        // new file there.
        m_pathChecked.invalidate();
        m_failed(QStringLiteral("DravinLog: Can't write log file: %1 (%2)").arg(m_path, error));
        return false;
    }
    if (const quint64 lost = m_episode.recovered()) {
        qWarning().noquote() << QStringLiteral("DravinLog: %1 line(s) could not be written to %2")
                                    .arg(lost)
                                    .arg(m_path);
    }
    return true;
}
