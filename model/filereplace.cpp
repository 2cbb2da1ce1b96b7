#include "model/filereplace.h"

#include "model/filewrite.h"
#include "model/folderhandle.h"
#include "model/profilejournal.h"
#include "model/quotedtext.h"
#include "model/regularfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Phase = ProfileJournal::Phase;

// A lock file larger than this is not one a lock holder wrote; it is not read.
constexpr qint64 kMaxLockBytes = 4096;
// A lock that names no holder (its maker was stopped between making it and writing it) and is
// older than this is left over: a holder writes its name at once.
constexpr qint64 kUnnamedLockStaleMs = 5000;

void warn(const QString &text)
{
    qWarning().noquote() << text;
}

QString writeFailure()
{
    return QObject::tr("Failed to write resource file %1 (%2)");
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

// The nearest of `dir` and the folders above it that exists; the working directory for an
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
                return QObject::tr("%1 is not a folder").arg(quotedText(folder));
            break;
        }
        if (info.isSymLink())
            return QObject::tr("%1 is a link to nothing").arg(quotedText(folder));
        const QString parent = info.path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QString();
}

// Copies the regular file `from` into the open `to`.
bool copyInto(const QString &from, QFile &to, QString *error)
{
    QFile source;
    if (openRegularFile(source, from, kUnboundedFile, error) != RegularOpen::Opened)
        return false;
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

// The milliseconds since the time `st` was last changed (negative for a time to come).
qint64 ageMs(const struct stat &st)
{
    const qint64 changed = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return QDateTime::currentMSecsSinceEpoch() - changed;
}

// The pid and host a lock file of QLockFile's names; false when it names none.
bool lockHolder(const QByteArray &bytes, qint64 *pid, QString *host)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3)
        return false;
    bool ok = false;
    *pid = lines.at(0).toLongLong(&ok);
    *host = QString::fromUtf8(lines.at(2));
    return ok && *pid > 0;
}

} // namespace

struct FileReplace::Private {
    QString prefix;      // the target folder as messages name its files
    QString workPath;    // absolute
    QString base;        // the target folder relative to the working folder; empty when one
    QList<QRegularExpression> allowed;
    FolderHandle work;
    FolderHandle scratch;
    std::unique_ptr<QLockFile> lock;
    ProfileJournal journal;
    std::vector<FolderHandle> handles;   // one for each of the journal's folders
    QList<QByteArray> entryFolders;      // a live replace's, until the folders are in order
    QStringList sources;                 // the new contents (a live replace only)
    bool began = false;
    bool keep = false;
    Gate gate;
    Trace trace;

    QString absolute(const QString &relative) const
    {
        return relative.isEmpty() ? workPath : workPath + QLatin1Char('/') + relative;
    }
    QString journalPath() const { return absolute(journalName()); }
    QString lockPath() const { return absolute(lockName()); }
    static QByteArray journalBytes() { return QFile::encodeName(journalName()); }
    static QByteArray lockBytes() { return QFile::encodeName(lockName()); }
    // A path relative to the working folder as messages name it: below the target folder as
    // the caller named that, elsewhere in full.
    QString shown(const QByteArray &relative) const
    {
        const QString rel = QFile::decodeName(relative);
        if (base.isEmpty())
            return prefix + rel;
        if (rel.startsWith(base + QLatin1Char('/')))
            return prefix + rel.mid(base.size() + 1);
        return absolute(rel);
    }
    QString shownIn(int folder, const QByteArray &name) const
    {
        return shown(joined(journal.folders.at(size_t(folder)).path, name));
    }
    const FolderHandle &handle(int folder) const { return handles.at(size_t(folder)); }
    int parentOf(const QByteArray &path) const
    {
        return journal.folderIndex(QFile::encodeName(folderOf(QFile::decodeName(path))));
    }
    void note(const QString &step) const
    {
        if (trace)
            trace(step);
    }

    bool openWork(QString *why);
    bool lookAtLock(bool *exists, QByteArray *bytes, FolderHandle::Id *id, qint64 *age);
    bool takeLock(QString *why);
    void removeLeftovers();
    Outcome recoverLocked();

    bool writeJournal(Phase newPhase, QString *error);
    bool readJournal(QString *error);
    bool removeJournal();
    QString fileFault();
    bool openFolders(bool forRecovery, QString *error);
    bool syncFile(int fd, const QString &shownPath, QString *error);
    bool syncFolders(QString *error);

    bool move(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to,
              bool logged, QString *error);
    bool removeLogged(int folder, const QByteArray &name);
    void removeMadeFolders();
    bool removeScratch();
    bool rollBackUnplaced();
    bool rollBackPlaced();
    bool finish();

    bool stage();
    bool moveIn();
};

// ---------------------------------------------------------------------------------------------
// The working folder and the lock

bool FileReplace::Private::openWork(QString *why)
{
    QString error;
    work = FolderHandle::open(workPath, &error);
    if (!work.valid()) {
        *why = QObject::tr("the folder %1 cannot be opened (%2)")
                   .arg(quotedText(workPath), error);
        return false;
    }
    return true;
}

// What stands at the lock's name: nothing (`exists` false), or a plain file of at most the
// size a holder writes, read into `bytes` with its identity and age. False for anything else:
// a link, a folder, a pipe, a file far larger than a lock, one that cannot be read.
bool FileReplace::Private::lookAtLock(bool *exists, QByteArray *bytes, FolderHandle::Id *id,
                                      qint64 *age)
{
    *exists = false;
    const FolderHandle::Kind kind = work.kind(lockBytes());
    if (kind == FolderHandle::Nothing)
        return true;
    if (kind != FolderHandle::PlainFile)
        return false;
    QFile file;
    const RegularOpen opened = openRegularFile(file, lockPath(), kMaxLockBytes);
    if (opened == RegularOpen::Missing)
        return true;
    struct stat st;
    if (opened != RegularOpen::Opened || ::fstat(file.handle(), &st) != 0)
        return false;
    *exists = true;
    *id = FolderHandle::Id{quint64(st.st_dev), quint64(st.st_ino)};
    *age = ageMs(st);
    *bytes = file.read(kMaxLockBytes + 1);
    return bytes->size() <= kMaxLockBytes && file.error() == QFileDevice::NoError;
}

bool FileReplace::Private::takeLock(QString *why)
{
    const QString path = lockPath();
    const QString unreadable =
        QObject::tr("another profile load is under way: the lock %1 cannot be read; if no "
                    "profile load runs in this folder, remove that file")
            .arg(quotedText(path));
    lock = std::make_unique<QLockFile>(path);
    // Never stale by age alone: a load may take long, and a lock whose process is gone is
    // taken over anyway.
    lock->setStaleLockTime(0);
    // Twice at most: a lock left behind is removed once and the lock taken again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The lock is looked at first, and only a plain file of the size a holder writes is
        // read: reading a huge one would hold up the start, a pipe would never answer.
        bool exists = false;
        QByteArray bytes;
        FolderHandle::Id seen;
        qint64 age = 0;
        if (!lookAtLock(&exists, &bytes, &seen, &age)) {
            *why = unreadable;
            return false;
        }
        if (lock->tryLock(0))
            return true;
        if (lock->error() != QLockFile::LockFailedError) {
            *why = QObject::tr("its lock %1 cannot be made").arg(quotedText(path));
            return false;
        }
        if (!exists)
            continue;  // made by another load since it was looked at
        qint64 pid = 0;
        QString host;
        if (!lockHolder(bytes, &pid, &host)) {
            // A holder writes its name as it makes the lock: one still without a name after a
            // while was left by a process stopped in between.
            if (qAbs(age) <= kUnnamedLockStaleMs) {
                *why = QObject::tr("another profile load is under way: its lock %1 names no "
                                   "process yet; if no profile load runs in this folder, "
                                   "remove that file")
                           .arg(quotedText(path));
                return false;
            }
        } else {
            const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName();
            // No replace of this process is under way here: a lock that names it was left by a
            // process that had the same id before.
            if (!thisHost || pid != QCoreApplication::applicationPid()) {
                *why = QObject::tr("another profile load is under way: process %1 on host %2 "
                                   "holds the lock %3; if no profile load runs there, remove "
                                   "that file")
                           .arg(pid)
                           .arg(quotedText(thisHost ? QSysInfo::machineHostName() : host),
                                quotedText(path));
                return false;
            }
        }
        // Left behind: removed, but only the very file judged so, looked at once more just
        // before, never one made since (another process may be taking it over as well).
        bool still = false;
        QByteArray bytesNow;
        FolderHandle::Id now;
        qint64 ageNow = 0;
        if (!lookAtLock(&still, &bytesNow, &now, &ageNow) || !still || now != seen
            || bytesNow != bytes || work.idOf(lockBytes()) != seen
            || !work.removeFile(lockBytes()))
            break;
    }
    *why = QObject::tr("another profile load is under way: the lock %1 is taken by another "
                       "process as this one takes it over")
               .arg(quotedText(path));
    return false;
}

// What a process stopped inside Qt's own steps with the load's files leaves: the temporary of
// a journal written (the journal's name and six letters or digits) and the lock that guards a
// lock's removal. Only plain files of exactly those names go, and only with the lock held.
void FileReplace::Private::removeLeftovers()
{
    static const QRegularExpression journalTemporary(
        QStringLiteral("\\A%1\\.[A-Za-z0-9]{6}\\z")
            .arg(QRegularExpression::escape(journalName())));
    const QByteArray removalLock = lockBytes() + ".rmlock";
    for (const QByteArray &name : work.names()) {
        if (work.kind(name) != FolderHandle::PlainFile)
            continue;
        if (journalTemporary.match(QFile::decodeName(name)).hasMatch()) {
            work.removeFile(name);
        } else if (name == removalLock) {
            // One in use lives for a moment only.
            struct stat st;
            if (::fstatat(work.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && qAbs(ageMs(st)) > kUnnamedLockStaleMs)
                work.removeFile(name);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The journal

// The journal is written beside its place under a name of its own and renamed over it, all
// through the open working folder: a link standing at its name is replaced, never followed.
// Its content is on the disk before the rename, and the rename before the next step.
bool FileReplace::Private::writeJournal(Phase newPhase, QString *error)
{
    const QString fault = journal.fault(base, allowed);
    if (!fault.isEmpty()) {
        *error = fault;
        return false;
    }
    journal.phase = newPhase;
    const QByteArray bytes = journal.toText();

    static const char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temporary = journalBytes() + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::global()->bounded(62)];
        fd = work.createFile(temporary, 0644, error);
    }
    if (fd < 0)
        return false;
    QFile file;
    bool ok = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    if (!ok)
        *error = file.errorString();
    if (ok && !(writeAll(file, bytes) && flushAll(file))) {
        *error = writeFailureReason(file);
        ok = false;
    }
    ok = ok && syncDescriptor(fd, error);
    if (file.isOpen())
        file.close();
    else
        ::close(fd);
    ok = ok && work.renameInto(temporary, work, journalBytes(), error);
    if (!ok) {
        work.removeFile(temporary);
        return false;
    }
    if (!syncFolderDescriptor(work.fd(), error))
        return false;
    note(QStringLiteral("journal %1").arg(ProfileJournal::phaseName(newPhase)));
    return true;
}

bool FileReplace::Private::readJournal(QString *error)
{
    if (work.kind(journalBytes()) == FolderHandle::Link) {
        *error = QObject::tr("it is a link");
        return false;
    }
    QByteArray bytes;
    if (readRegularFile(journalPath(), ProfileJournal::kMaxBytes, &bytes, error)
        != RegularOpen::Opened)
        return false;
    *error = journal.fromText(bytes, base, allowed);
    return error->isEmpty();
}

// Every folder the replace moved a file into or out of is on the disk before the journal
// goes: after a power cut, a journal gone means the files are where the replace left them.
bool FileReplace::Private::removeJournal()
{
    QString why;
    if (syncFolders(&why) && work.removeFile(journalBytes(), &why)) {
        note(QStringLiteral("journal removed"));
        syncFolderDescriptor(work.fd());
        return true;
    }
    warn(QObject::tr("Failed to remove %1 (%2)").arg(quotedText(journalPath()), why));
    return false;
}

bool FileReplace::Private::syncFile(int fd, const QString &shownPath, QString *error)
{
    if (!syncDescriptor(fd, error))
        return false;
    note(QStringLiteral("sync %1").arg(shownPath));
    return true;
}

bool FileReplace::Private::syncFolders(QString *error)
{
    for (size_t i = 0; i < handles.size(); ++i) {
        if (!handles.at(i).valid())
            continue;
        if (!handles.at(i).sync(error))
            return false;
        note(QStringLiteral("sync folder %1").arg(shown(journal.folders.at(i).path)));
    }
    return true;
}

// Opens the folders of the journal. A live replace opens the folders that stand now,
// following the operator's links; a recovery reopens them the same way and takes each only
// when it is the very folder the replace worked in.
bool FileReplace::Private::openFolders(bool forRecovery, QString *error)
{
    handles.resize(journal.folders.size());
    for (size_t i = 0; i < journal.folders.size(); ++i) {
        ProfileJournal::Folder &f = journal.folders.at(i);
        FolderHandle &h = handles.at(i);
        const QByteArray path = f.path.isEmpty() ? QByteArray(".") : f.path;
        if (f.made) {
            const int parent = parentOf(f.path);
            if (parent < 0 || !handle(parent).valid())
                continue;  // not made yet, or gone again
            const QByteArray name = f.path.mid(f.path.lastIndexOf('/') + 1);
            h = FolderHandle::openBelow(handle(parent), name, false);
        } else {
            QString why;
            h = FolderHandle::openBelow(work, path, true, &why);
            if (!h.valid() && !forRecovery) {
                *error = QObject::tr("the folder %1 cannot be opened (%2)")
                             .arg(quotedText(shown(f.path)), why);
                return false;
            }
        }
        if (!h.valid())
            continue;
        if (!forRecovery) {
            f.id = h.id();
            f.idKnown = true;
        } else if (f.idKnown && h.id() != f.id) {
            *error = QObject::tr("%1 is no longer the folder the load worked in")
                         .arg(quotedText(shown(f.path)));
            return false;
        }
    }
    return true;
}

// What stands under the replace's own names must be what it made there: plain files of its
// own, and a scratch folder holding only its numbered copies.
QString FileReplace::Private::fileFault()
{
    auto ours = [](FolderHandle::Kind kind) {
        return kind == FolderHandle::Nothing || kind == FolderHandle::PlainFile;
    };
    for (int i = 0; i < journal.entries.size(); ++i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        const FolderHandle &h = handle(e.folder);
        if (!h.valid())
            continue;
        for (const QByteArray &name : {journal.freshName(i), journal.oldName(i)}) {
            if (!ours(h.kind(name))) {
                return QObject::tr("%1 is not a file of the load")
                    .arg(quotedText(shownIn(e.folder, name)));
            }
        }
    }
    const QString notScratch =
        QObject::tr("%1 is not a scratch folder of a load")
            .arg(quotedText(absolute(QFile::decodeName(journal.scratchName()))));
    const FolderHandle::Kind kind = work.kind(journal.scratchName());
    if (kind == FolderHandle::Nothing)
        return QString();
    if (kind != FolderHandle::Folder)
        return notScratch;
    const FolderHandle folder = FolderHandle::openBelow(work, journal.scratchName(), false);
    if (!folder.valid())
        return notScratch;
    for (const QByteArray &name : folder.names()) {
        if (!ProfileJournal::scratchFileName(name) || !ours(folder.kind(name)))
            return notScratch;
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Moves and removals, all relative to the open folders

bool FileReplace::Private::move(int fromFolder, const QByteArray &from, int toFolder,
                                const QByteArray &to, bool logged, QString *error)
{
    const QString shownFrom = shownIn(fromFolder, from);
    const QString shownTo = shownIn(toFolder, to);
    QString why;
    bool ok = (!gate || gate(shownFrom, shownTo, &why))
              && handle(fromFolder).renameInto(from, handle(toFolder), to, &why);
    if (ok)
        note(QStringLiteral("move %1 %2").arg(shownFrom, shownTo));
    if (!ok && logged) {
        warn(QObject::tr("Failed to move %1 to %2 (%3)")
                 .arg(quotedText(shownFrom), quotedText(shownTo), why));
    }
    if (error)
        *error = why;
    return ok;
}

bool FileReplace::Private::removeLogged(int folder, const QByteArray &name)
{
    QString why;
    if (handle(folder).removeFile(name, &why))
        return true;
    warn(QObject::tr("Failed to remove %1 (%2)").arg(quotedText(shownIn(folder, name)), why));
    return false;
}

void FileReplace::Private::removeMadeFolders()
{
    // Deepest first: a folder goes only when it is empty again.
    for (size_t i = journal.folders.size(); i-- > 0;) {
        const ProfileJournal::Folder &f = journal.folders.at(i);
        if (!f.made || !handles.at(i).valid())
            continue;
        const int parent = parentOf(f.path);
        if (parent >= 0 && handle(parent).valid()) {
            const QByteArray name = f.path.mid(f.path.lastIndexOf('/') + 1);
            // Only the folder opened as the one made goes.
            const FolderHandle now = FolderHandle::openBelow(handle(parent), name, false);
            if (now.valid() && now.id() == handles.at(i).id())
                handle(parent).removeFolder(name);
        }
    }
}

bool FileReplace::Private::removeScratch()
{
    const QByteArray name = journal.scratchName();
    if (work.kind(name) == FolderHandle::Nothing)
        return true;
    const FolderHandle folder = FolderHandle::openBelow(work, name, false);
    bool ok = folder.valid();
    if (ok) {
        for (const QByteArray &file : folder.names()) {
            if (ProfileJournal::scratchFileName(file)
                && folder.kind(file) == FolderHandle::PlainFile)
                ok = folder.removeFile(file) && ok;
        }
    }
    QString why;
    if (ok && work.removeFolder(name, &why))
        return true;
    warn(QObject::tr("Failed to remove %1 (%2)")
             .arg(quotedText(absolute(QFile::decodeName(name))), why));
    return false;
}

bool FileReplace::Private::rollBackUnplaced()
{
    bool ok = true;
    for (int i = 0; i < journal.entries.size(); ++i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        if (!handle(e.folder).valid())
            continue;
        ok = removeLogged(e.folder, journal.freshName(i)) && ok;
        ok = removeLogged(e.folder, journal.oldName(i)) && ok;
    }
    removeMadeFolders();
    return removeScratch() && ok;
}

bool FileReplace::Private::rollBackPlaced()
{
    bool ok = true;
    for (int i = journal.entries.size() - 1; i >= 0; --i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        const FolderHandle &h = handle(e.folder);
        if (!h.valid())
            continue;
        const QByteArray fresh = journal.freshName(i);
        const QByteArray old = journal.oldName(i);
        const bool freshThere = h.kind(fresh) != FolderHandle::Nothing;
        const bool oldThere = e.old && h.kind(old) != FolderHandle::Nothing;
        const bool targetThere = h.kind(e.name) != FolderHandle::Nothing;
        if (freshThere) {
            // Not moved in: the file from before is at its place, or already aside.
            if (oldThere && !targetThere)
                ok = move(e.folder, old, e.folder, e.name, true, nullptr) && ok;
            else if (oldThere)
                ok = removeLogged(e.folder, old) && ok;  // an unused reservation
            ok = removeLogged(e.folder, fresh) && ok;
        } else if (e.old) {
            // Moved in: the file from before comes back over it (unless that was done).
            if (oldThere)
                ok = move(e.folder, old, e.folder, e.name, true, nullptr) && ok;
        } else {
            // Moved in where there was no file before.
            ok = removeLogged(e.folder, e.name) && ok;
        }
    }
    removeMadeFolders();
    return removeScratch() && ok;
}

bool FileReplace::Private::finish()
{
    bool ok = true;
    for (int i = 0; i < journal.entries.size(); ++i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        if (handle(e.folder).kind(journal.freshName(i)) != FolderHandle::Nothing)
            ok = move(e.folder, journal.freshName(i), e.folder, e.name, true, nullptr) && ok;
    }
    // The files from before go only once every new file is in.
    if (!ok)
        return false;
    for (int i = 0; i < journal.entries.size(); ++i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        if (e.old && handle(e.folder).valid())
            ok = removeLogged(e.folder, journal.oldName(i)) && ok;
    }
    return removeScratch() && ok;
}

// ---------------------------------------------------------------------------------------------
// Recovery

namespace {

void refuseJournal(const QString &path, const QString &why)
{
    qCritical().noquote()
        << QObject::tr("Profile load interrupted, but its journal %1 is refused (%2); nothing "
                       "was changed and the journal is left in place: check the files it "
                       "names, then remove it")
               .arg(quotedText(path), why);
}

} // namespace

FileReplace::Outcome FileReplace::Private::recoverLocked()
{
    if (work.kind(journalBytes()) == FolderHandle::Nothing)
        return NothingToDo;
    const QString path = journalPath();
    QString error;
    if (!readJournal(&error) || !openFolders(true, &error)
        || !(error = fileFault()).isEmpty()) {
        refuseJournal(path, shortenedText(error, 2 * kQuotedChars));
        return Failed;
    }
    const bool finishing = journal.phase == ProfileJournal::Staged;
    bool done;
    if (finishing)
        done = finish();
    else if (journal.phase == ProfileJournal::RollingBack)
        done = rollBackPlaced();
    else
        done = rollBackUnplaced();
    if (!done || !removeJournal()) {
        warn(QObject::tr("Profile load interrupted: it could not be %1; the journal %2 is kept "
                         "for the next start")
                 .arg(finishing ? QObject::tr("finished") : QObject::tr("rolled back"),
                      quotedText(path)));
        return Failed;
    }
    if (finishing) {
        warn(QObject::tr(
            "Profile load interrupted: finished; the files of the loaded profile are in place"));
        return Finished;
    }
    warn(QObject::tr("Profile load interrupted: rolled back to the previous files"));
    return RolledBack;
}

// ---------------------------------------------------------------------------------------------
// A live replace

bool FileReplace::Private::stage()
{
    // The folders outermost first, as the journal lists them.
    std::vector<ProfileJournal::Folder> &folders = journal.folders;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const ProfileJournal::Folder &a, const ProfileJournal::Folder &b) {
                         return a.path.count('/') + !a.path.isEmpty()
                                < b.path.count('/') + !b.path.isEmpty();
                     });
    for (int i = 0; i < journal.entries.size(); ++i)
        journal.entries[i].folder = journal.folderIndex(entryFolders.at(i));
    // Every place is checked before anything is made.
    for (const ProfileJournal::Entry &e : qAsConst(journal.entries)) {
        const QString destination = shownIn(e.folder, e.name);
        const QString why = obstacle(
            absolute(QFile::decodeName(joined(folders.at(size_t(e.folder)).path, e.name))));
        if (!why.isEmpty()) {
            warn(writeFailure().arg(quotedText(destination), why));
            return false;
        }
    }
    // The folders that stand are opened now, once; the names the replace uses and the folders
    // it makes (outermost first) go into the journal before anything is made.
    QString error;
    if (!openFolders(false, &error)) {
        warn(writeFailure().arg(quotedText(prefix), error));
        return false;
    }
    for (ProfileJournal::Entry &e : journal.entries)
        e.old = handle(e.folder).kind(e.name) != FolderHandle::Nothing;
    if (!writeJournal(ProfileJournal::Prepared, &error)) {
        warn(writeFailure().arg(quotedText(journalPath()), error));
        return false;
    }

    auto takeBack = [&]() {
        if (!rollBackUnplaced()) {
            keep = true;
            warn(QObject::tr("The device profile load could not be taken back whole; the rest "
                             "is done at the next start"));
        }
        return false;
    };
    // The folders on the way, each opened as it is made and named in the journal by its
    // identity.
    bool madeAny = false;
    for (size_t i = 0; i < folders.size(); ++i) {
        ProfileJournal::Folder &f = folders.at(i);
        if (!f.made)
            continue;
        const QByteArray name = f.path.mid(f.path.lastIndexOf('/') + 1);
        const FolderHandle &above = handle(parentOf(f.path));
        if (!above.valid() || !above.makeFolder(name, 0777, &error)
            || !(handles.at(i) = FolderHandle::openBelow(above, name, false, &error)).valid()) {
            warn(QObject::tr("Failed to create folder %1 (%2)")
                     .arg(quotedText(shown(f.path)), error));
            return takeBack();
        }
        f.id = handles.at(i).id();
        f.idKnown = true;
        madeAny = true;
    }
    if (madeAny && !writeJournal(ProfileJournal::Prepared, &error)) {
        warn(writeFailure().arg(quotedText(journalPath()), error));
        return takeBack();
    }
    // Each new file next to its place, its content on the disk, and the name for the file
    // from before reserved there.
    for (int i = 0; i < journal.entries.size(); ++i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        const FolderHandle &h = handle(e.folder);
        const QString destination = quotedText(shownIn(e.folder, e.name));
        const int fd = h.createFile(journal.freshName(i), 0644, &error);
        if (fd < 0) {
            warn(writeFailure().arg(destination, error));
            return takeBack();
        }
        ::fchmod(fd, 0644);
        QFile file;
        bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
                       && copyInto(sources.at(i), file, &error)
                       && syncFile(fd, shownIn(e.folder, journal.freshName(i)), &error);
        if (file.isOpen())
            file.close();
        else
            ::close(fd);
        if (!written) {
            warn(writeFailure().arg(destination, error));
            return takeBack();
        }
        if (e.old) {
            const int reserved = h.createFile(journal.oldName(i), 0644, &error);
            if (reserved < 0) {
                warn(writeFailure().arg(destination, error));
                return takeBack();
            }
            ::close(reserved);
        }
    }
    // Every new file is complete, and named in its folder on the disk: from here on a replace
    // cut short, even by a power cut, is finished.
    if (!syncFolders(&error) || !writeJournal(ProfileJournal::Staged, &error)) {
        warn(writeFailure().arg(quotedText(journalPath()), error));
        return takeBack();
    }
    return true;
}

bool FileReplace::Private::moveIn()
{
    // The files from before aside and the new ones in, one place after the other. A failed
    // move takes everything back.
    for (int i = 0; i < journal.entries.size(); ++i) {
        const ProfileJournal::Entry &e = journal.entries.at(i);
        QString error;
        if ((!e.old || move(e.folder, e.name, e.folder, journal.oldName(i), false, &error))
            && move(e.folder, journal.freshName(i), e.folder, e.name, false, &error))
            continue;
        warn(writeFailure().arg(quotedText(shownIn(e.folder, e.name)), error));
        QString journalError;
        if (!writeJournal(ProfileJournal::RollingBack, &journalError))
            warn(writeFailure().arg(quotedText(journalPath()), journalError));
        if (!rollBackPlaced()) {
            keep = true;
            warn(QObject::tr("The device profile load could not be taken back whole; the rest "
                             "is done at the next start"));
        }
        return false;
    }
    // All in: the files from before go.
    for (int i = 0; i < journal.entries.size(); ++i) {
        if (journal.entries.at(i).old)
            removeLogged(journal.entries.at(i).folder, journal.oldName(i));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

FileReplace::FileReplace(const QString &targetDir, const QList<QRegularExpression> &allowed)
    : d(std::make_unique<Private>())
{
    d->prefix = targetDir;
    if (!d->prefix.isEmpty() && !d->prefix.endsWith(QLatin1Char('/')))
        d->prefix += QLatin1Char('/');
    d->allowed = allowed;
    d->workPath = QFileInfo(nearestExistingFolder(targetDir)).absoluteFilePath();
    const QString target =
        QFileInfo(targetDir.isEmpty() ? QStringLiteral(".") : targetDir).absoluteFilePath();
    d->base = QDir(d->workPath).relativeFilePath(target);
    if (d->base == QLatin1String("."))
        d->base.clear();
}

FileReplace::~FileReplace()
{
    if (!d->began)
        return;
    d->scratch = FolderHandle();
    d->removeScratch();
    if (!d->keep)
        d->removeJournal();
    d->lock.reset();
}

QString FileReplace::journalName()
{
    return ProfileJournal::ownPrefix() + QStringLiteral("load.journal");
}

QString FileReplace::lockName()
{
    return ProfileJournal::ownPrefix() + QStringLiteral("load.lock");
}

bool FileReplace::begin(QString *why)
{
    if (!d->openWork(why) || !d->takeLock(why))
        return false;
    d->removeLeftovers();
    if (d->recoverLocked() == Failed) {
        *why = QObject::tr("an earlier load cut short could not be finished or taken back; its "
                           "journal %1 is kept until that succeeds")
                   .arg(quotedText(d->journalPath()));
        return false;
    }
    // The journal names the scratch folder (by the token) before it is made; it goes when the
    // replace ends, after everything it names.
    d->journal = ProfileJournal();
    d->journal.token = ProfileJournal::randomToken();
    d->handles.clear();
    d->entryFolders.clear();
    d->sources.clear();
    d->keep = false;
    QString error;
    if (!d->writeJournal(ProfileJournal::Reading, &error)) {
        *why = error;
        return false;
    }
    d->began = true;
    // The scratch folder is the load's alone: no other user reads or writes in it.
    const QByteArray scratch = d->journal.scratchName();
    if (!d->work.makeFolder(scratch, 0700, &error)
        || !(d->scratch = FolderHandle::openBelow(d->work, scratch, false, &error)).valid()) {
        *why = QObject::tr("%1 cannot be made (%2)").arg(quotedText(scratchPath()), error);
        return false;
    }
    return true;
}

QString FileReplace::scratchPath() const
{
    return d->absolute(QFile::decodeName(d->journal.scratchName()));
}

bool FileReplace::createScratchFile(const QString &name, QFile &file, QString *error)
{
    const int fd = d->scratch.createFile(QFile::encodeName(name), 0600, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

void FileReplace::add(const QString &name, const QString &source)
{
    const QString relative = joined(d->base, name);
    ProfileJournal::Entry e;
    const QByteArray folderPath = QFile::encodeName(folderOf(relative));
    e.name = QFile::encodeName(relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1));
    // The folder of the file, and those above it up to one that stands (made by the replace).
    for (QString f = folderOf(relative); d->journal.folderIndex(QFile::encodeName(f)) < 0;) {
        ProfileJournal::Folder folder;
        folder.path = QFile::encodeName(f);
        const QFileInfo info(d->absolute(f));
        folder.made = !info.exists() && !info.isSymLink();
        d->journal.folders.push_back(folder);
        if (!folder.made || f.isEmpty())
            break;
        f = folderOf(f);
    }
    d->journal.entries.append(e);
    d->entryFolders.append(folderPath);
    d->sources.append(source);
}

bool FileReplace::commit()
{
    return d->stage() && d->moveIn();
}

void FileReplace::setGate(const Gate &gate)
{
    d->gate = gate;
}

void FileReplace::setTrace(const Trace &trace)
{
    d->trace = trace;
}

FileReplace::Outcome FileReplace::recover(const QString &targetDir,
                                          const QList<QRegularExpression> &allowed)
{
    FileReplace replace(targetDir, allowed);
    Private &p = *replace.d;
    if (!present(p.journalPath()) && !present(p.lockPath()))
        return NothingToDo;
    // A replace under way in another process keeps its journal; a lock left by a killed one
    // is taken over (and goes with this one).
    QString why;
    if (!p.openWork(&why) || !p.takeLock(&why)) {
        warn(QObject::tr("A profile load left behind is not looked at now (%1)").arg(why));
        return NothingToDo;
    }
    p.removeLeftovers();
    return p.recoverLocked();
}
