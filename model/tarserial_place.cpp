// Putting the members of an unpacked device profile in place: every place checked first, the
// new files written next to their places, then moved in one by one with the files from before
// kept aside until all are in, so that a failure anywhere leaves the files as they were.

#include "model/tarserial.h"

#include "model/filewrite.h"
#include "model/peertext.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void warn(const QString &text)
{
    qWarning().noquote() << text;
}

bool existsOrDangles(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Why a file cannot be put at `destination`, or empty when it can: what stands there must be a
// file or a link (replaced, not followed), and every folder on the way a folder or nothing yet.
QString obstacle(const QString &destination)
{
    const QFileInfo target(destination);
    if (!target.isSymLink() && target.exists() && !target.isFile())
        return QObject::tr("a folder or other non-file stands in its place");
    for (QString folder = target.path();;) {
        const QFileInfo info(folder);
        if (info.exists()) {
            if (!info.isDir())
                return QObject::tr("%1 is not a folder").arg(folder);
            break;
        }
        if (info.isSymLink())
            return QObject::tr("%1 is a link to nothing").arg(folder);
        const QString parent = info.path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QString();
}

// Copies the file `from` into the open `to`.
bool copyInto(const QString &from, QFile &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = source.read(1 << 16)).isEmpty()) {
        if (!writeAll(to, chunk)) {
            *error = writeFailureReason(to);
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        *error = source.errorString();
        return false;
    }
    if (!flushAll(to)) {
        *error = writeFailureReason(to);
        return false;
    }
    return true;
}

// One file to put in place.
struct Placement {
    QString destination;
    QString staged;
    std::unique_ptr<QTemporaryFile> beside;  // the new file, next to its place
    QString aside;    // where the file from before waits; empty when there was none
    bool placed = false;
};

} // namespace

bool CTarSerializer::moveFile(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool CTarSerializer::placeMembers(const QList<StagedMember> &members)
{
    const QString failure = QObject::tr("Failed to write resource file %1 (%2)");

    // The last member of a name is the one that counts.
    std::vector<Placement> places;
    QSet<QString> seen;
    for (auto it = members.crbegin(); it != members.crend(); ++it) {
        if (seen.contains(it->destination))
            continue;
        seen.insert(it->destination);
        Placement p;
        p.destination = it->destination;
        p.staged = it->stagedPath;
        places.push_back(std::move(p));
    }
    std::reverse(places.begin(), places.end());

    // 1. Every place is checked before anything is made.
    for (const Placement &p : places) {
        const QString why = obstacle(p.destination);
        if (!why.isEmpty()) {
            warn(failure.arg(boundedText(p.destination), why));
            return false;
        }
    }

    // Takes back whatever was done so far: files moved in, files moved aside, the new files
    // and the folders made for them.
    QStringList madeFolders;
    auto undo = [&]() {
        for (auto it = places.rbegin(); it != places.rend(); ++it) {
            QString error;
            if (it->placed && it->aside.isEmpty() && !QFile::remove(it->destination))
                warn(QObject::tr("Failed to remove %1").arg(boundedText(it->destination)));
            if (!it->aside.isEmpty() && (it->placed || !existsOrDangles(it->destination))) {
                if (!moveFile(it->aside, it->destination, &error)) {
                    warn(QObject::tr("Failed to put back %1 (%2); the file from before is "
                                     "kept as %3")
                             .arg(boundedText(it->destination), error, boundedText(it->aside)));
                }
            } else if (!it->aside.isEmpty()) {
                QFile::remove(it->aside);  // an unused reservation
            }
            if (it->beside && !it->placed)
                it->beside->remove();
            it->beside.reset();
        }
        // Deepest first: a folder goes only when it is empty again.
        std::sort(madeFolders.begin(), madeFolders.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &folder : qAsConst(madeFolders))
            QDir().rmdir(folder);
    };

    // 2. The folders on the way, outermost first, each remembered to be removed on failure.
    QStringList missing;
    for (const Placement &p : places) {
        for (QString folder = QFileInfo(p.destination).path(); !QFileInfo::exists(folder);) {
            if (!missing.contains(folder))
                missing.append(folder);
            const QString parent = QFileInfo(folder).path();
            if (parent == folder)
                break;
            folder = parent;
        }
    }
    std::sort(missing.begin(), missing.end(),
              [](const QString &a, const QString &b) { return a.size() < b.size(); });
    for (const QString &folder : qAsConst(missing)) {
        if (!QDir().mkdir(folder)) {
            warn(QObject::tr("Failed to create folder %1").arg(folder));
            undo();
            return false;
        }
        madeFolders.append(folder);
    }

    // 3. Each new file next to its place, and a name reserved there for the file from before.
    for (Placement &p : places) {
        const QString folder = QFileInfo(p.destination).path();
        p.beside = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.profile-XXXXXX"));
        QString error;
        if (!p.beside->open()) {
            warn(failure.arg(boundedText(p.destination), p.beside->errorString()));
            undo();
            return false;
        }
        if (!copyInto(p.staged, *p.beside, &error)) {
            warn(failure.arg(boundedText(p.destination), error));
            undo();
            return false;
        }
        p.beside->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        p.beside->close();
        if (existsOrDangles(p.destination)) {
            QTemporaryFile reserved(folder + QStringLiteral("/.profile-old-XXXXXX"));
            if (!reserved.open()) {
                warn(failure.arg(boundedText(p.destination), reserved.errorString()));
                undo();
                return false;
            }
            reserved.setAutoRemove(false);
            p.aside = reserved.fileName();
        }
    }

    // 4. The files from before aside and the new ones in, one place after the other.
    for (Placement &p : places) {
        QString error;
        if (!p.aside.isEmpty() && !moveFile(p.destination, p.aside, &error)) {
            warn(failure.arg(boundedText(p.destination), error));
            undo();
            return false;
        }
        if (!moveFile(p.beside->fileName(), p.destination, &error)) {
            warn(failure.arg(boundedText(p.destination), error));
            undo();
            return false;
        }
        p.beside->setAutoRemove(false);
        p.placed = true;
    }

    // 5. All in: the files from before go.
    for (const Placement &p : places) {
        if (!p.aside.isEmpty() && !QFile::remove(p.aside))
            warn(QObject::tr("Failed to remove %1").arg(boundedText(p.aside)));
    }
    return true;
}
