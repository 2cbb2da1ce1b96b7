#include "model/profilejournal.h"

#include "model/filewrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The prefix of every file and folder a load makes for itself.
const QString kOwnPrefix = QStringLiteral(".profile-");

// A journal larger than this is not one this program wrote.
constexpr qint64 kMaxJournalBytes = 64 << 20;

const char *phaseName(ProfileLoadJournal::Phase phase)
{
    switch (phase) {
    case ProfileLoadJournal::Reading:
        return "reading";
    case ProfileLoadJournal::Prepared:
        return "prepared";
    case ProfileLoadJournal::Staged:
        return "staged";
    case ProfileLoadJournal::RollingBack:
        return "rolling back";
    }
    return "";
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool removeIfPresent(const QString &path)
{
    if (!present(path) || QFile::remove(path))
        return true;
    qWarning().noquote() << QObject::tr("Failed to remove %1").arg(path);
    return false;
}

bool renameFile(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool moveLogged(const ProfileLoadJournal::Move &move, const QString &from, const QString &to)
{
    QString error;
    if (move(from, to, &error))
        return true;
    qWarning().noquote()
        << QObject::tr("Failed to move %1 to %2 (%3)").arg(from, to, error);
    return false;
}

// A path the journal may name: relative, inside its folder.
bool insideFolder(const QString &path)
{
    return !path.isEmpty() && QDir::isRelativePath(path)
           && !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// A file or folder of the load's own: inside the folder, named with the load's prefix.
bool ownName(const QString &path)
{
    return insideFolder(path) && QFileInfo(path).fileName().startsWith(kOwnPrefix);
}

} // namespace

ProfileLoadJournal::ProfileLoadJournal(const QString &folder)
    : m_folder(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath())
{
}

QString ProfileLoadJournal::fileName()
{
    return QStringLiteral(".profile-load.journal");
}

QString ProfileLoadJournal::lockName()
{
    return QStringLiteral(".profile-load.lock");
}

QString ProfileLoadJournal::absolute(const QString &relative) const
{
    return m_folder + QLatin1Char('/') + relative;
}

QString ProfileLoadJournal::relative(const QString &path) const
{
    return QDir(m_folder).relativeFilePath(QFileInfo(path).absoluteFilePath());
}

bool ProfileLoadJournal::exists() const
{
    return present(absolute(fileName()));
}

bool ProfileLoadJournal::remove()
{
    return removeIfPresent(absolute(fileName()));
}

bool ProfileLoadJournal::write(Phase newPhase, QString *error)
{
    phase = newPhase;
    QJsonArray files;
    for (const Entry &e : qAsConst(entries))
        files.append(QJsonArray{e.target, e.fresh, e.old});
    QJsonObject root;
    root.insert(QStringLiteral("phase"), QString::fromLatin1(phaseName(phase)));
    root.insert(QStringLiteral("scratch"), scratch);
    root.insert(QStringLiteral("folders"), QJsonArray::fromStringList(folders));
    root.insert(QStringLiteral("files"), files);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);

    QSaveFile file(absolute(fileName()));
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!writeAll(file, bytes) || !flushAll(file)) {
        *error = writeFailureReason(file);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = writeFailureReason(file);
        return false;
    }
    return true;
}

bool ProfileLoadJournal::m_read(QString *error)
{
    QFile file(absolute(fileName()));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxJournalBytes) {
        *error = QObject::tr("%1 bytes").arg(file.size());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (doc.isNull() || !doc.isObject()) {
        *error = parse.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    const QString phaseText = root.value(QStringLiteral("phase")).toString();
    bool known = false;
    for (Phase p : {Reading, Prepared, Staged, RollingBack}) {
        if (phaseText == QLatin1String(phaseName(p))) {
            phase = p;
            known = true;
        }
    }
    const QString bad = QObject::tr("it names something outside its folder");
    if (!known) {
        *error = QObject::tr("unknown phase");
        return false;
    }
    scratch = root.value(QStringLiteral("scratch")).toString();
    if (!scratch.isEmpty() && (!ownName(scratch) || scratch.contains(QLatin1Char('/')))) {
        *error = bad;
        return false;
    }
    folders.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("folders")).toArray()) {
        if (!insideFolder(v.toString())) {
            *error = bad;
            return false;
        }
        folders.append(v.toString());
    }
    entries.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 3) {
            *error = QObject::tr("a file entry of %1 parts").arg(a.size());
            return false;
        }
        const Entry e{a.at(0).toString(), a.at(1).toString(), a.at(2).toString()};
        if (!insideFolder(e.target) || !ownName(e.fresh)
            || (!e.old.isEmpty() && !ownName(e.old))) {
            *error = bad;
            return false;
        }
        entries.append(e);
    }
    return true;
}

bool ProfileLoadJournal::m_removeScratch()
{
    if (scratch.isEmpty())
        return true;
    const QString path = absolute(scratch);
    if (!QFileInfo(path).isSymLink() && QFileInfo(path).isDir())
        return QDir(path).removeRecursively();
    return removeIfPresent(path);
}

void ProfileLoadJournal::m_removeMadeFolders()
{
    // Deepest first: a folder goes only when it is empty again.
    QStringList made = folders;
    std::sort(made.begin(), made.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : qAsConst(made))
        QDir().rmdir(absolute(folder));
}

bool ProfileLoadJournal::rollBackUnplaced()
{
    bool ok = true;
    for (const Entry &e : qAsConst(entries)) {
        ok = removeIfPresent(absolute(e.fresh)) && ok;
        if (!e.old.isEmpty())
            ok = removeIfPresent(absolute(e.old)) && ok;
    }
    m_removeMadeFolders();
    return m_removeScratch() && ok;
}

bool ProfileLoadJournal::rollBackPlaced(const Move &move)
{
    bool ok = true;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString target = absolute(it->target);
        const QString fresh = absolute(it->fresh);
        const QString old = it->old.isEmpty() ? QString() : absolute(it->old);
        if (present(fresh)) {
            // Not moved in: the file from before is at its place, or already aside.
            if (!old.isEmpty()) {
                if (!present(target) && present(old))
                    ok = moveLogged(move, old, target) && ok;
                else
                    ok = removeIfPresent(old) && ok;  // an unused reservation
            }
            ok = removeIfPresent(fresh) && ok;
        } else if (!old.isEmpty()) {
            // Moved in: the file from before comes back over it (unless that was done).
            if (present(old))
                ok = moveLogged(move, old, target) && ok;
        } else {
            // Moved in where there was no file before.
            ok = removeIfPresent(target) && ok;
        }
    }
    m_removeMadeFolders();
    return m_removeScratch() && ok;
}

bool ProfileLoadJournal::finish(const Move &move)
{
    bool ok = true;
    for (const Entry &e : qAsConst(entries)) {
        const QString fresh = absolute(e.fresh);
        if (present(fresh))
            ok = moveLogged(move, fresh, absolute(e.target)) && ok;
    }
    // The files from before go only once every new file is in.
    if (!ok)
        return false;
    for (const Entry &e : qAsConst(entries)) {
        if (!e.old.isEmpty())
            ok = removeIfPresent(absolute(e.old)) && ok;
    }
    return m_removeScratch() && ok;
}

ProfileLoadJournal::Outcome ProfileLoadJournal::recover(const QString &folder)
{
    ProfileLoadJournal journal(folder);
    const QString lockPath = journal.absolute(lockName());
    if (!journal.exists() && !present(lockPath))
        return NothingToDo;
    // A load under way in another process keeps its journal; a lock left by a killed one is
    // taken over (and goes with this one).
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return NothingToDo;
    return recoverLocked(folder);
}

ProfileLoadJournal::Outcome ProfileLoadJournal::recoverLocked(const QString &folder)
{
    ProfileLoadJournal journal(folder);
    if (!journal.exists())
        return NothingToDo;
    const QString path = journal.absolute(fileName());
    QString error;
    if (!journal.m_read(&error)) {
        qWarning().noquote()
            << QObject::tr("Profile load interrupted, but its journal %1 cannot be read (%2); "
                           "it is left in place")
                   .arg(path, error.left(200));
        return Failed;
    }
    const bool finishing = journal.phase == Staged;
    bool done;
    if (finishing)
        done = journal.finish(renameFile);
    else if (journal.phase == RollingBack)
        done = journal.rollBackPlaced(renameFile);
    else
        done = journal.rollBackUnplaced();
    if (!done || !journal.remove()) {
        qWarning().noquote()
            << QObject::tr("Profile load interrupted: it could not be %1; the journal %2 is "
                           "kept for the next start")
                   .arg(finishing ? QObject::tr("finished") : QObject::tr("rolled back"), path);
        return Failed;
    }
    if (finishing) {
        qWarning().noquote() << QObject::tr(
            "Profile load interrupted: finished; the files of the loaded profile are in place");
        return Finished;
    }
    qWarning().noquote() << QObject::tr(
        "Profile load interrupted: rolled back to the previous files");
    return RolledBack;
}
