// Putting the members of an unpacked device profile in place: every place checked first, the
// new files written next to their places, then moved in one by one with the files from before
// kept aside until all are in, so that a failure anywhere leaves the files as they were. The
// load's journal (model/profilejournal.h) names every file it makes, so that a load killed
// half-way is finished or taken back at the next start.

#include "model/tarserial.h"

#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/profilejournal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

void warn(const QString &text)
{
    qWarning().noquote() << text;
}

QString writeFailure()
{
    return QObject::tr("Failed to write resource file %1 (%2)");
}

QString cutShort()
{
    return QObject::tr("The device profile load could not be taken back whole; the rest is done "
                       "at the next start");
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
    char chunk[1 << 14];
    qint64 got;
    while ((got = source.read(chunk, sizeof chunk)) > 0) {
        if (!writeAll(to, chunk, got)) {
            *error = writeFailureReason(to);
            return false;
        }
    }
    if (got < 0 || source.error() != QFileDevice::NoError) {
        *error = source.errorString();
        return false;
    }
    if (!flushAll(to)) {
        *error = writeFailureReason(to);
        return false;
    }
    return true;
}

// Writes the staged file `from` as the new file `to` (which must not exist yet); the reason in
// `error` on failure. A file made and not completed is removed again.
bool writeBeside(const QString &from, const QString &to, QString *error)
{
    QFile file(to);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!copyInto(from, file, error)) {
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

// Makes the empty file `path` that reserves its name (it must not exist yet).
bool reserve(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    file.close();
    return true;
}

} // namespace

bool CTarSerializer::moveFile(const QString &from, const QString &to, QString *error)
{
    return ProfileLoadJournal::rename(from, to, error);
}

bool CTarSerializer::placeMembers(const QList<StagedMember> &members,
                                  ProfileLoadJournal &journal)
{
    // The last member of a name is the one that counts.
    QList<StagedMember> places;
    QSet<QString> seen;
    for (auto it = members.crbegin(); it != members.crend(); ++it) {
        if (seen.contains(it->destination))
            continue;
        seen.insert(it->destination);
        places.prepend(*it);
    }

    // Every place is checked before anything is made.
    for (const StagedMember &p : qAsConst(places)) {
        QString why = obstacle(p.destination);
        if (why.isEmpty() && journal.throughLink(journal.relative(p.destination), false))
            why = QObject::tr("the way to it passes through a symbolic link");
        if (!why.isEmpty()) {
            warn(writeFailure().arg(quotedText(p.destination), why));
            return false;
        }
    }
    return prepareMembers(places, journal) && moveMembersIn(places, journal);
}

bool CTarSerializer::prepareMembers(const QList<StagedMember> &places,
                                    ProfileLoadJournal &journal)
{
    // The names the load uses, and the folders it makes (outermost first), go into the journal
    // before anything is made: the new file next to each place and, where a file stands, the
    // name the file from before is moved to.
    QStringList missing;
    for (const StagedMember &p : qAsConst(places)) {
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
    for (const QString &folder : qAsConst(missing))
        journal.addFolder(journal.relative(folder));
    for (int i = 0; i < places.size(); ++i) {
        const QString &destination = places.at(i).destination;
        journal.addEntry(journal.relative(destination), i,
                         ProfileLoadJournal::present(destination));
    }
    QString error;
    if (!journal.write(ProfileLoadJournal::Prepared, &error)) {
        warn(writeFailure().arg(journal.absolute(ProfileLoadJournal::fileName()), error));
        return false;
    }

    // The folders on the way, then each new file next to its place and the name for the file
    // from before reserved there. A failure takes back what was made.
    auto takeBack = [&]() {
        if (!journal.rollBackUnplaced()) {
            journal.keepForNextStart();
            warn(cutShort());
        }
        return false;
    };
    auto refuse = [&](const QString &place, const QString &why) {
        warn(writeFailure().arg(quotedText(place), why));
        return takeBack();
    };
    for (const QString &folder : qAsConst(missing)) {
        if (!QDir().mkdir(folder)) {
            warn(QObject::tr("Failed to create folder %1").arg(folder));
            return takeBack();
        }
    }
    for (int i = 0; i < places.size(); ++i) {
        const ProfileLoadJournal::Entry &entry = journal.entries().at(i);
        const QString &destination = places.at(i).destination;
        if (!writeBeside(places.at(i).stagedPath, journal.absolute(entry.fresh), &error))
            return refuse(destination, error);
        if (!entry.old.isEmpty() && !reserve(journal.absolute(entry.old), &error))
            return refuse(destination, error);
    }
    // Every new file is complete: from here on an interrupted load is finished.
    if (!journal.write(ProfileLoadJournal::Staged, &error))
        return refuse(journal.absolute(ProfileLoadJournal::fileName()), error);
    return true;
}

bool CTarSerializer::moveMembersIn(const QList<StagedMember> &places,
                                   ProfileLoadJournal &journal)
{
    // The files from before aside and the new ones in, one place after the other. A failed
    // move takes everything back.
    const ProfileLoadJournal::Move move = [this](const QString &from, const QString &to,
                                                 QString *why) { return moveFile(from, to, why); };
    for (int i = 0; i < places.size(); ++i) {
        QString error;
        if (journal.moveIn(i, move, &error))
            continue;
        warn(writeFailure().arg(quotedText(places.at(i).destination), error));
        QString journalError;
        if (!journal.write(ProfileLoadJournal::RollingBack, &journalError)) {
            warn(writeFailure().arg(journal.absolute(ProfileLoadJournal::fileName()),
                                    journalError));
        }
        if (!journal.rollBackPlaced(move)) {
            journal.keepForNextStart();
            warn(cutShort());
        }
        return false;
    }
    // All in: the files from before go.
    journal.removeOldFiles();
    return true;
}
