#include "model/filewrite.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QObject>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool writeAll(QFileDevice &file, const char *data, qint64 size, qint64 *written)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (written)
        *written = done;
    return done == size;
}

bool writeAll(QFileDevice &file, const QByteArray &bytes, qint64 *written)
{
    return writeAll(file, bytes.constData(), bytes.size(), written);
}

bool flushAll(QFileDevice &file)
{
    for (;;) {
        const qint64 before = file.bytesToWrite();
        if (file.flush())
            return true;
        const qint64 after = file.bytesToWrite();
        if (after == 0 || after >= before)
            return false;
    }
}

QString writeFailureReason(const QFileDevice &file)
{
    // The text QIODevice gives when no reason was recorded.
    const QString unknown = QCoreApplication::translate("QIODevice", "Unknown error");
    const QString text = file.errorString();
    if (file.error() == QFileDevice::NoError || text.isEmpty() || text == unknown)
        return QObject::tr("short write: the disk may be full");
    return text;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool renameReplacing(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
