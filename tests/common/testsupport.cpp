/*
 * Gives tests a working copy of the sample resources, small file helpers and changes to
 * process-wide state. copySampleResources finds the source tree through sourceDir and leaves the
 * copying to copyTree. setTimeZone and FileSizeLimit act on the whole process, and only
 * FileSizeLimit puts the earlier state back, in its destructor.
 */
#include "common/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <ctime>

namespace testsupport {

QString sourceDir()
{
    const QByteArray env = qgetenv("DRAVIN_SOURCE_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral(DRAVIN_SOURCE_DIR);
}

QString sampleResourcesDir()
{
    return sourceDir() + QStringLiteral("/resources");
}

bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists())
        return false;
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        const QString target = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir()) {
            // The call stands before "&& ok" so that it runs even after an earlier failure: the
            // copying goes on and the result remembers the failure.
            ok = QDir().mkpath(target) && ok;
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            // QFile::copy refuses to overwrite, so an older target has to go first.
            QFile::remove(target);
            ok = QFile::copy(path, target) && ok;
            // QFile::copy takes over the source's permissions; a read-only source would leave a
            // copy that tests cannot edit.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                              | QFile::ReadOther);
        }
    }
    return ok;
}

bool copySampleResources(const QString &destDir)
{
    const QString dest = destDir.isEmpty() ? QDir::currentPath() : destDir;
    return copyTree(sampleResourcesDir(), dest + QStringLiteral("/resources"));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

qint64 writeCallsOfThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

bool setTimeZone(const char *rule)
{
    qputenv("TZ", rule);
    tzset();
    return true;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // The default action of SIGXFSZ ends the process; when it is ignored, the write returns an
    // error instead.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
        return;
    rlimit small = m_saved;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    small.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_active)
        setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace testsupport
