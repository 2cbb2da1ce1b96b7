/*
 * Turns the mode into open flags, gets a descriptor for the path from openRegularDescriptor, and
 * hands it to the caller's QFile, reducing the descriptor's outcome to the fewer results a log's
 * owner tells apart.
 */
#include "model/logfileopen.h"

#include "model/regularfile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

LogFileOpen openLogFile(QFile &file, const QString &path, LogOpenMode mode, QString *error)
{
    if (file.isOpen())
        file.close();
    // With O_APPEND the system places each write at the current end of the file, even when another
    // process has appended since.
    int flags = O_WRONLY | O_APPEND;
    switch (mode) {
    case LogOpenMode::Append:
        flags |= O_CREAT;
        break;
    case LogOpenMode::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case LogOpenMode::Existing:
        break;
    case LogOpenMode::Truncate:
        flags |= O_CREAT | O_TRUNC;
        break;
    }
    RegularOpen result = RegularOpen::Failed;
    const int fd = openRegularDescriptor(QFile::encodeName(path), flags, 0666, kUnboundedFile,
                                         &result, error);
    switch (result) {
    case RegularOpen::Opened:
        break;
    case RegularOpen::Exists:
        return mode == LogOpenMode::CreateNew ? LogFileOpen::Exists : LogFileOpen::Failed;
    case RegularOpen::NotRegular:
        return LogFileOpen::NotRegular;
    case RegularOpen::Missing:
    case RegularOpen::TooLarge:
    case RegularOpen::Failed:
        return LogFileOpen::Failed;
    }
    // AutoCloseHandle makes the QFile close fd later; if this open fails, fd still belongs to this
    // function and is closed here.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return LogFileOpen::Failed;
    }
    return LogFileOpen::Opened;
}
