#include "model/logappend.h"

#include <QByteArray>
#include <QFile>
#include <QString>

bool appendWholeLine(QFile &file, const QByteArray &bytes, QString *error)
{
    const qint64 written = file.write(bytes);
    if (written == bytes.size())
        return true;
    if (error)
        *error = file.errorString();
    if (written > 0) {
        const qint64 size = file.size();
        if (size >= written)
            file.resize(size - written);
    }
    file.unsetError();
    return false;
}
