/*
 * Remembers the device and inode of an open file and compares them with what its path leads to
 * later.
 */
#include "model/logfileplace.h"

#include <QFile>

#include <sys/stat.h>

bool LogFilePlace::take(const QFile &file, const QString &path, qint64 *size)
{
    struct stat st;
    if (::fstat(file.handle(), &st) != 0)
        return false;
    m_nativePath = QFile::encodeName(path);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_checked.start();
    if (size)
        *size = st.st_size;
    return true;
}

bool LogFilePlace::stillInPlace(const QFile &file, qint64 *size)
{
    struct stat st;
    if (::fstat(file.handle(), &st) != 0 || st.st_nlink == 0)
        return false;
    if (size)
        *size = st.st_size;
    // 40 ms after a lookup the fstat above is enough; from 100 ms on, the path is looked up again.
    if (m_checked.isValid() && m_checked.elapsed() < kPathCheckMs)
        return true;
    m_checked.start();
    return ::stat(m_nativePath.constData(), &st) == 0 && st.st_dev == m_device
           && st.st_ino == m_inode;
}
