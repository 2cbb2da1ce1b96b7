#include "model/logappend.h"

#include "model/filewrite.h"

#include <QByteArray>
#include <QFile>
#include <QString>

bool appendWholeLine(QFile &file, const QByteArray &bytes, QString *error)
{
    qint64 written = 0;
    if (writeAll(file, bytes, &written))
        return true;
    if (error)
        *error = writeFailureReason(file);
    if (written > 0) {
        const qint64 size = file.size();
        if (size >= written)
            file.resize(size - written);
    }
    file.unsetError();
    return false;
}
