#include "model/profilejournal.h"

#include "model/filewrite.h"
#include "model/quotedtext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>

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

bool removeIfPresent(const QString &path)
{
    if (!ProfileLoadJournal::present(path) || QFile::remove(path))
        return true;
    qWarning().noquote() << QObject::tr("Failed to remove %1").arg(path);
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

// The folder part of a journal path; empty for a name directly in the journal's folder.
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// A relative path in its plain form: no empty, "." or ".." component.
bool plainRelative(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

// The nearest of `dir` and the m_folders above it that exists; the working directory for an
// empty `dir`.
QString nearestExistingFolder(const QString &dir)
{
    QString folder = dir.isEmpty() ? QStringLiteral(".") : QDir::cleanPath(dir);
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

void refuseJournal(const QString &path, const QString &why)
{
    qCritical().noquote()
        << QObject::tr("Profile load interrupted, but its journal %1 is refused (%2); nothing "
                       "was changed and the journal is left in place")
               .arg(path, why);
}

} // namespace

ProfileLoadJournal::ProfileLoadJournal(const QString &targetDir,
                                       const QList<QRegularExpression> &allowed)
    : m_folder(QFileInfo(nearestExistingFolder(targetDir)).absoluteFilePath()),
      m_allowed(allowed)
{
    const QString target =
        QFileInfo(targetDir.isEmpty() ? QStringLiteral(".") : targetDir).absoluteFilePath();
    m_base = QDir(m_folder).relativeFilePath(target);
    if (m_base == QLatin1String("."))
        m_base.clear();
}

QList<QRegularExpression> ProfileLoadJournal::profileFiles()
{
    return {QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/maps/map\\.xml"))),
            QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/devices/[^/]+\\.xml")))};
}

QString ProfileLoadJournal::fileName()
{
    return kOwnPrefix + QStringLiteral("load.journal");
}

QString ProfileLoadJournal::lockName()
{
    return kOwnPrefix + QStringLiteral("load.lock");
}

bool ProfileLoadJournal::present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool ProfileLoadJournal::rename(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QString ProfileLoadJournal::absolute(const QString &relative) const
{
    return m_folder + QLatin1Char('/') + relative;
}

QString ProfileLoadJournal::relative(const QString &path) const
{
    return QDir(m_folder).relativeFilePath(QFileInfo(path).absoluteFilePath());
}

bool ProfileLoadJournal::takeLock(QLockFile &lock, QString *why) const
{
    // Never stale by age alone: a load may take long, and a lock whose process is gone is
    // taken over anyway.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    const QString lockPath = absolute(lockName());
    if (lock.error() != QLockFile::LockFailedError) {
        *why = QObject::tr("its lock %1 cannot be made").arg(lockPath);
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application)) {
        *why = QObject::tr("another profile load is under way: the lock %1 cannot be read; if "
                           "no profile load runs in this folder, remove that file")
                   .arg(lockPath);
        return false;
    }
    const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName();
    if (thisHost && pid == QCoreApplication::applicationPid()) {
        // No load of this process is under way here: the lock was left by a process that had
        // the same id before.
        if (lock.removeStaleLockFile() && lock.tryLock(0))
            return true;
    }
    *why = QObject::tr("another profile load is under way: process %1 on host %2 holds the "
                       "lock %3; if no profile load runs there, remove that file")
               .arg(pid)
               .arg(quotedText(host.isEmpty() ? QSysInfo::machineHostName() : host), lockPath);
    return false;
}

void ProfileLoadJournal::startScratch(const QString &token)
{
    m_token = token;
    m_scratch = kOwnPrefix + token;
}

void ProfileLoadJournal::addEntry(const QString &target, int index, bool replaces)
{
    const QString folder = folderOf(target);
    Entry entry;
    entry.target = target;
    entry.fresh = joined(folder, QStringLiteral("%1%2-%3").arg(kOwnPrefix, m_token).arg(index));
    if (replaces) {
        entry.old = joined(folder,
                           QStringLiteral("%1old-%2-%3").arg(kOwnPrefix, m_token).arg(index));
    }
    m_entries.append(entry);
}

void ProfileLoadJournal::addFolder(const QString &folder)
{
    m_folders.append(folder);
}

bool ProfileLoadJournal::moveIn(int index, const Move &move, QString *error) const
{
    const Entry &e = m_entries.at(index);
    const QString target = absolute(e.target);
    return (e.old.isEmpty() || move(target, absolute(e.old), error))
           && move(absolute(e.fresh), target, error);
}

void ProfileLoadJournal::removeOldFiles() const
{
    for (const Entry &e : m_entries) {
        if (!e.old.isEmpty() && !QFile::remove(absolute(e.old)))
            qWarning().noquote() << QObject::tr("Failed to remove %1").arg(absolute(e.old));
    }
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
    const QString fault = m_fault();
    if (!fault.isEmpty()) {
        *error = fault;
        return false;
    }
    m_phase = newPhase;
    QJsonArray files;
    for (const Entry &e : qAsConst(m_entries))
        files.append(QJsonArray{e.target, e.fresh, e.old});
    QJsonObject root;
    root.insert(QStringLiteral("phase"), QString::fromLatin1(phaseName(m_phase)));
    root.insert(QStringLiteral("scratch"), m_scratch);
    root.insert(QStringLiteral("folders"), QJsonArray::fromStringList(m_folders));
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
    if (doc.isNull()) {
        *error = parse.errorString();
        return false;
    }
    if (!doc.isObject()) {
        *error = QObject::tr("it is not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    const QString phaseText = root.value(QStringLiteral("phase")).toString();
    bool known = false;
    for (Phase p : {Reading, Prepared, Staged, RollingBack}) {
        if (phaseText == QLatin1String(phaseName(p))) {
            m_phase = p;
            known = true;
        }
    }
    if (!known) {
        *error = QObject::tr("unknown phase %1").arg(quotedText(phaseText));
        return false;
    }
    m_scratch = root.value(QStringLiteral("scratch")).toString();
    const QString scratchToken = m_scratch.mid(kOwnPrefix.size());
    m_token = m_scratch.startsWith(kOwnPrefix) ? scratchToken : QString();
    m_folders.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("folders")).toArray())
        m_folders.append(v.toString());
    m_entries.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 3) {
            *error = QObject::tr("a file entry of %1 parts").arg(a.size());
            return false;
        }
        m_entries.append(Entry{a.at(0).toString(), a.at(1).toString(), a.at(2).toString()});
    }
    const QString fault = m_fault();
    if (!fault.isEmpty()) {
        *error = fault;
        return false;
    }
    return true;
}

bool ProfileLoadJournal::m_mayHold(const QString &target) const
{
    if (!plainRelative(target))
        return false;
    QString name = target;
    if (!m_base.isEmpty()) {
        if (!target.startsWith(m_base + QLatin1Char('/')))
            return false;
        name = target.mid(m_base.size() + 1);
    }
    // Never a file of the load's own (the journal, the lock, another load's names).
    const QStringList parts = name.split(QLatin1Char('/'));
    if (std::any_of(parts.cbegin(), parts.cend(),
                    [](const QString &part) { return part.startsWith(kOwnPrefix); }))
        return false;
    return std::any_of(m_allowed.cbegin(), m_allowed.cend(),
                       [&name](const QRegularExpression &re) { return re.match(name).hasMatch(); });
}

bool ProfileLoadJournal::throughLink(const QString &path, bool itself) const
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QString walked = m_folder;
    for (int i = 0; i < parts.size() - (itself ? 0 : 1); ++i) {
        walked += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(walked);
        if (info.isSymLink())
            return true;
        if (!info.exists())
            break;  // nothing below a missing folder can exist either
    }
    return false;
}

QString ProfileLoadJournal::m_fault() const
{
    for (const Entry &e : m_entries) {
        if (!m_mayHold(e.target))
            return QObject::tr("%1 is not a file the load may write").arg(quotedText(e.target));
    }
    const QRegularExpression tokenForm(QStringLiteral("\\A[a-z0-9]+\\z"));
    if (!m_scratch.startsWith(kOwnPrefix) || !tokenForm.match(m_token).hasMatch()
        || m_scratch != kOwnPrefix + m_token) {
        return QObject::tr("%1 is not a scratch folder of a load").arg(quotedText(m_scratch));
    }
    const QRegularExpression freshForm(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kOwnPrefix + m_token) + QStringLiteral("-[0-9]+")));
    const QRegularExpression oldForm(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kOwnPrefix + QStringLiteral("old-") + m_token)
        + QStringLiteral("-[0-9]+")));
    QSet<QString> named;
    for (const Entry &e : m_entries) {
        const QString folder = folderOf(e.target);
        if (folderOf(e.fresh) != folder || !freshForm.match(nameOf(e.fresh)).hasMatch()) {
            return QObject::tr("%1 is not a new file of the load beside %2")
                .arg(quotedText(e.fresh), quotedText(e.target));
        }
        if (!e.old.isEmpty()
            && (folderOf(e.old) != folder || !oldForm.match(nameOf(e.old)).hasMatch())) {
            return QObject::tr("%1 is not a name of the load beside %2")
                .arg(quotedText(e.old), quotedText(e.target));
        }
        for (const QString &name : {e.target, e.fresh, e.old}) {
            if (name.isEmpty())
                continue;
            if (named.contains(name))
                return QObject::tr("it names %1 twice").arg(quotedText(name));
            named.insert(name);
        }
        if (throughLink(e.target, false)) {
            return QObject::tr("the way to %1 passes through a symbolic link")
                .arg(quotedText(e.target));
        }
    }
    for (const QString &folder : m_folders) {
        // A folder on the way to one of the files, or to the target folder.
        const QString below = folder + QLatin1Char('/');
        const bool onTheWay =
            plainRelative(folder)
            && (m_base == folder || m_base.startsWith(below)
                || std::any_of(m_entries.cbegin(), m_entries.cend(), [&below](const Entry &e) {
                       return e.target.startsWith(below);
                   }));
        if (!onTheWay)
            return QObject::tr("%1 is not a folder the load makes").arg(quotedText(folder));
        if (throughLink(folder, true)) {
            return QObject::tr("the folder %1 is or passes through a symbolic link")
                .arg(quotedText(folder));
        }
    }
    return QString();
}

bool ProfileLoadJournal::m_removeScratch()
{
    if (m_scratch.isEmpty())
        return true;
    const QString path = absolute(m_scratch);
    if (!QFileInfo(path).isSymLink() && QFileInfo(path).isDir())
        return QDir(path).removeRecursively();
    return removeIfPresent(path);
}

void ProfileLoadJournal::m_removeMadeFolders()
{
    // Deepest first: a folder goes only when it is empty again.
    QStringList made = m_folders;
    std::sort(made.begin(), made.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : qAsConst(made))
        QDir().rmdir(absolute(folder));
}

bool ProfileLoadJournal::rollBackUnplaced()
{
    bool ok = true;
    for (const Entry &e : qAsConst(m_entries)) {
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
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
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
    for (const Entry &e : qAsConst(m_entries)) {
        const QString fresh = absolute(e.fresh);
        if (present(fresh))
            ok = moveLogged(move, fresh, absolute(e.target)) && ok;
    }
    // The files from before go only once every new file is in.
    if (!ok)
        return false;
    for (const Entry &e : qAsConst(m_entries)) {
        if (!e.old.isEmpty())
            ok = removeIfPresent(absolute(e.old)) && ok;
    }
    return m_removeScratch() && ok;
}

ProfileLoadJournal::Outcome ProfileLoadJournal::recover(const QString &targetDir,
                                                        const QList<QRegularExpression> &allowed)
{
    ProfileLoadJournal journal(targetDir, allowed);
    if (!journal.exists() && !present(journal.absolute(lockName())))
        return NothingToDo;
    // A load under way in another process keeps its journal; a lock left by a killed one is
    // taken over (and goes with this one).
    QLockFile lock(journal.absolute(lockName()));
    QString why;
    if (!journal.takeLock(lock, &why)) {
        qWarning().noquote()
            << QObject::tr("A profile load left behind is not looked at now (%1)").arg(why);
        return NothingToDo;
    }
    return journal.recoverLocked();
}

ProfileLoadJournal::Outcome ProfileLoadJournal::recoverLocked()
{
    if (!exists())
        return NothingToDo;
    const QString path = absolute(fileName());
    QString error;
    if (!m_read(&error)) {
        refuseJournal(path, error.left(2 * kQuotedChars));
        return Failed;
    }
    const bool finishing = m_phase == Staged;
    bool done;
    if (finishing)
        done = finish(rename);
    else if (m_phase == RollingBack)
        done = rollBackPlaced(rename);
    else
        done = rollBackUnplaced();
    if (!done || !remove()) {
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
