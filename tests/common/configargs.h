#pragma once

// Command-line arguments handed to a configuration store, as the program's main() hands them.

#include "model/dravinconfigdata.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

// Appends `args` to the store as arguments after the program name "dravin".
inline void applyArgs(DravinConfigData &store, const QStringList &args)
{
    QList<QByteArray> bytes{QByteArray("dravin")};
    for (const QString &a : args)
        bytes.append(a.toLocal8Bit());
    QVector<char *> argv;
    for (QByteArray &b : bytes)
        argv.append(b.data());
    argv.append(nullptr);
    store.appendFromArgs(bytes.size(), argv.data());
}
