#include "model/filereplace.h"

#include "model/filewrite.h"
#include "model/folderhandle.h"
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
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The prefix of every file and folder a replace makes for itself.
const QString kOwnPrefix = QStringLiteral(".profile-");

// The journal form this program writes.
constexpr int kJournalVersion = 2;
// A journal larger than this is not one this program wrote.
constexpr qint64 kMaxJournalBytes = 64 << 20;
// A lock file larger than this is not one a lock holder wrote; it is not read.
constexpr qint64 kMaxLockBytes = 4096;
constexpr int kTokenLength = 8;

enum Phase { Reading, Prepared, Staged, RollingBack };

const char *phaseName(Phase phase)
{
    switch (phase) {
    case Reading:
        return "reading";
    case Prepared:
        return "prepared";
    case Staged:
        return "staged";
    case RollingBack:
        return "rolling back";
    }
    return "";
}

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

bool hasOwnComponent(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::any_of(parts.cbegin(), parts.cend(),
                       [](const QString &part) { return part.startsWith(kOwnPrefix); });
}

// A control character (C0, DEL, C1) anywhere in the text.
bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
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

// Letters and digits that tell the names one replace makes from those of another.
QString randomToken()
{
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    for (int i = 0; i < kTokenLength; ++i)
        token += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return token;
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

} // namespace

struct FileReplace::Private {
    // A folder the replace works in: one a file goes to, one it makes, or the folder above one
    // it makes. `path` is relative to the working folder ("" for the working folder itself).
    struct Folder {
        QByteArray path;
        bool made = false;
        bool idKnown = false;
        FolderHandle::Id id;
        FolderHandle handle;
    };
    struct Entry {
        int folder = -1;
        QByteArray folderPath;  // a live replace's, until the folders are in order
        QByteArray name;   // the file's name in its folder
        bool old = false;  // a file stood at its place before
        QString source;    // the new content (a live replace only)
    };

    QString prefix;      // the target folder as messages name its files
    QString workPath;    // absolute
    QString base;        // the target folder relative to the working folder; empty when one
    QList<QRegularExpression> allowed;
    FolderHandle work;
    std::unique_ptr<QLockFile> lock;
    QString token;
    Phase phase = Reading;
    std::vector<Folder> folders;  // outermost first
    QList<Entry> entries;
    bool began = false;
    bool keep = false;
    Gate gate;

    QString absolute(const QString &relative) const
    {
        return relative.isEmpty() ? workPath : workPath + QLatin1Char('/') + relative;
    }
    QString journalPath() const { return absolute(journalName()); }
    QString lockPath() const { return absolute(lockName()); }
    QByteArray scratchName() const { return QFile::encodeName(kOwnPrefix + token); }
    QByteArray freshName(int i) const
    {
        return QFile::encodeName(QStringLiteral("%1%2-%3").arg(kOwnPrefix, token).arg(i));
    }
    QByteArray oldName(int i) const
    {
        return QFile::encodeName(QStringLiteral("%1old-%2-%3").arg(kOwnPrefix, token).arg(i));
    }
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
        return shown(joined(folders.at(folder).path, name));
    }
    int folderIndex(const QByteArray &path) const
    {
        for (size_t i = 0; i < folders.size(); ++i) {
            if (folders.at(i).path == path)
                return int(i);
        }
        return -1;
    }
    const FolderHandle &handle(int folder) const { return folders.at(folder).handle; }

    bool openWork(QString *why);
    bool takeLock(QString *why);
    Outcome recoverLocked();

    bool writeJournal(Phase newPhase, QString *error);
    bool readJournal(QString *error);
    QString nameFault() const;
    QString fileFault();
    bool openFolders(bool forRecovery, QString *error);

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

bool FileReplace::Private::takeLock(QString *why)
{
    const QString path = lockPath();
    const QString unreadable =
        QObject::tr("another profile load is under way: the lock %1 cannot be read; if no "
                    "profile load runs in this folder, remove that file")
            .arg(quotedText(path));
    // Only a lock file of the size a holder writes is read, and only a plain file: reading a
    // huge one would hold up the start, a pipe would never answer.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && (!info.isFile() || info.size() > kMaxLockBytes))) {
        *why = unreadable;
        return false;
    }
    lock = std::make_unique<QLockFile>(path);
    // Never stale by age alone: a load may take long, and a lock whose process is gone is
    // taken over anyway.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return true;
    if (lock->error() != QLockFile::LockFailedError) {
        *why = QObject::tr("its lock %1 cannot be made").arg(quotedText(path));
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock->getLockInfo(&pid, &host, &application)) {
        *why = unreadable;
        return false;
    }
    const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName();
    if (thisHost && pid == QCoreApplication::applicationPid()) {
        // No replace of this process is under way here: the lock was left by a process that
        // had the same id before.
        if (lock->removeStaleLockFile() && lock->tryLock(0))
            return true;
    }
    *why = QObject::tr("another profile load is under way: process %1 on host %2 holds the "
                       "lock %3; if no profile load runs there, remove that file")
               .arg(pid)
               .arg(quotedText(host.isEmpty() ? QSysInfo::machineHostName() : host),
                    quotedText(path));
    return false;
}

// ---------------------------------------------------------------------------------------------
// The journal

bool FileReplace::Private::writeJournal(Phase newPhase, QString *error)
{
    const QString fault = nameFault();
    if (!fault.isEmpty()) {
        *error = fault;
        return false;
    }
    phase = newPhase;
    QJsonArray folderList;
    for (const Folder &f : qAsConst(folders)) {
        QJsonObject o;
        o.insert(QStringLiteral("path"), QFile::decodeName(f.path));
        o.insert(QStringLiteral("made"), f.made);
        if (f.idKnown) {
            o.insert(QStringLiteral("device"), QString::number(f.id.device));
            o.insert(QStringLiteral("inode"), QString::number(f.id.inode));
        }
        folderList.append(o);
    }
    QJsonArray files;
    for (const Entry &e : qAsConst(entries)) {
        files.append(QJsonObject{{QStringLiteral("folder"), e.folder},
                                 {QStringLiteral("name"), QFile::decodeName(e.name)},
                                 {QStringLiteral("old"), e.old}});
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), kJournalVersion);
    root.insert(QStringLiteral("phase"), QString::fromLatin1(phaseName(phase)));
    root.insert(QStringLiteral("token"), token);
    root.insert(QStringLiteral("folders"), folderList);
    root.insert(QStringLiteral("files"), files);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);

    QSaveFile file(journalPath());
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

namespace {

// A file-system name from the journal: no control character (a zero character would cut it
// short), and the text and the bytes it stands for map onto each other, so that what is
// checked is what is acted on. Why not, in `error`.
bool encodedName(const QJsonValue &value, QByteArray *bytes, QString *error)
{
    const QString text = value.toString();
    if (hasControl(text)) {
        *error = QObject::tr("the name %1 holds a control character").arg(quotedText(text));
        return false;
    }
    *bytes = QFile::encodeName(text);
    if (!value.isString() || QFile::decodeName(*bytes) != text) {
        *error = QObject::tr("%1 is not a name of this system").arg(quotedText(text));
        return false;
    }
    return true;
}

// Whether an object of the JSON text names one key twice. Qt's reader takes the last value of
// such a key and loses the memory of the one before; no journal this program writes has one.
// The text need not be valid JSON: what is not is refused by the reader afterwards.
bool hasRepeatedKey(const QByteArray &json)
{
    // One set of keys for each object open, an empty optional for each array.
    std::vector<std::unique_ptr<QSet<QString>>> open;
    const char *c = json.constData();
    const char *const end = c + json.size();
    while (c < end) {
        const char ch = *c++;
        if (ch == '{') {
            open.push_back(std::make_unique<QSet<QString>>());
        } else if (ch == '[') {
            open.push_back(nullptr);
        } else if (ch == '}' || ch == ']') {
            if (!open.empty())
                open.pop_back();
        } else if (ch == '"') {
            QByteArray raw;
            while (c < end && *c != '"') {
                if (*c == '\\' && c + 1 < end)
                    raw += *c++;
                raw += *c++;
            }
            ++c;  // the closing quote
            const char *next = c;
            while (next < end && (*next == ' ' || *next == '\t' || *next == '\n' || *next == '\r'))
                ++next;
            if (next >= end || *next != ':' || open.empty() || !open.back())
                continue;
            // The key as the reader sees it, escapes and all.
            QString text = QString::fromUtf8(raw);
            if (raw.contains('\\')) {
                const QJsonDocument key = QJsonDocument::fromJson("[\"" + raw + "\"]");
                if (key.isArray())
                    text = key.array().at(0).toString();
            }
            if (open.back()->contains(text))
                return true;
            open.back()->insert(text);
        }
    }
    return false;
}

bool decimal(const QJsonValue &value, quint64 *number)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,20}\\z"));
    const QString text = value.toString();
    bool ok = false;
    *number = text.toULongLong(&ok);
    return ok && digits.match(text).hasMatch();
}

} // namespace

bool FileReplace::Private::readJournal(QString *error)
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxJournalBytes) {
        *error = QObject::tr("%1 bytes").arg(file.size());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (hasRepeatedKey(bytes)) {
        *error = QObject::tr("an object names a key twice");
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (doc.isNull()) {
        *error = parse.errorString();
        return false;
    }
    if (!doc.isObject()) {
        *error = QObject::tr("it is not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("version")).toInt() != kJournalVersion) {
        *error = QObject::tr("a journal of a form this version does not read");
        return false;
    }
    const QString phaseText = root.value(QStringLiteral("phase")).toString();
    bool known = false;
    for (Phase p : {Reading, Prepared, Staged, RollingBack}) {
        if (phaseText == QLatin1String(phaseName(p))) {
            phase = p;
            known = true;
        }
    }
    if (!known) {
        *error = QObject::tr("unknown phase %1").arg(quotedText(phaseText));
        return false;
    }
    const QString malformed = QObject::tr("a malformed entry in %1");
    token = root.value(QStringLiteral("token")).toString();
    folders.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("folders")).toArray()) {
        const QJsonObject o = v.toObject();
        Folder f;
        f.made = o.value(QStringLiteral("made")).toBool();
        const bool hasId =
            o.contains(QStringLiteral("device")) || o.contains(QStringLiteral("inode"));
        if (!encodedName(o.value(QStringLiteral("path")), &f.path, error))
            return false;
        if (hasId && (!decimal(o.value(QStringLiteral("device")), &f.id.device)
                      || !decimal(o.value(QStringLiteral("inode")), &f.id.inode))) {
            *error = malformed.arg(QStringLiteral("folders"));
            return false;
        }
        f.idKnown = hasId;
        folders.push_back(std::move(f));
    }
    entries.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.folder = o.value(QStringLiteral("folder")).toInt(-1);
        e.old = o.value(QStringLiteral("old")).toBool();
        if (!encodedName(o.value(QStringLiteral("name")), &e.name, error))
            return false;
        entries.append(e);
    }
    const QString fault = nameFault();
    if (!fault.isEmpty()) {
        *error = fault;
        return false;
    }
    return true;
}

QString FileReplace::Private::nameFault() const
{
    static const QRegularExpression tokenForm(
        QStringLiteral("\\A[a-z0-9]{%1}\\z").arg(kTokenLength));
    if (!tokenForm.match(token).hasMatch())
        return QObject::tr("%1 is not a token of a load").arg(quotedText(token));
    const QString control = QObject::tr("the name %1 holds a control character");
    for (const Folder &f : folders) {
        if (hasControl(QFile::decodeName(f.path)))
            return control.arg(quotedText(f.path));
    }
    for (const Entry &e : entries) {
        if (hasControl(QFile::decodeName(e.name)))
            return control.arg(quotedText(e.name));
    }

    QSet<QByteArray> named;
    QSet<QByteArray> entryFolders;
    for (const Entry &e : entries) {
        const QString name = QFile::decodeName(e.name);
        if (e.folder < 0 || e.folder >= int(folders.size()) || name.isEmpty()
            || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
            || name == QLatin1String(".."))
            return QObject::tr("%1 is not a file name").arg(quotedText(e.name));
        const QByteArray full = joined(folders.at(e.folder).path, e.name);
        const QString target = QFile::decodeName(full);
        QString below = target;
        bool mayHold = plainRelative(target) && !hasOwnComponent(target);
        if (mayHold && !base.isEmpty()) {
            mayHold = target.startsWith(base + QLatin1Char('/'));
            below = target.mid(base.size() + 1);
        }
        mayHold = mayHold && std::any_of(allowed.cbegin(), allowed.cend(),
                                         [&below](const QRegularExpression &re) {
                                             return re.match(below).hasMatch();
                                         });
        if (!mayHold)
            return QObject::tr("%1 is not a file the load may write").arg(quotedText(target));
        if (named.contains(full))
            return QObject::tr("it names %1 twice").arg(quotedText(target));
        named.insert(full);
        entryFolders.insert(folders.at(e.folder).path);
    }

    QSet<QByteArray> listed;
    for (const Folder &f : folders) {
        const QString path = QFile::decodeName(f.path);
        const QString notOurs =
            QObject::tr("%1 is not a folder the load makes").arg(quotedText(path));
        if ((!path.isEmpty() && !plainRelative(path)) || hasOwnComponent(path)
            || listed.contains(f.path))
            return notOurs;
        listed.insert(f.path);
        // A folder made is on the way to a file or to the target folder, below a folder
        // listed before it.
        const QString below = path + QLatin1Char('/');
        if (f.made) {
            const bool onTheWay =
                !path.isEmpty()
                && (base == path || base.startsWith(below)
                    || std::any_of(entryFolders.cbegin(), entryFolders.cend(),
                                   [&](const QByteArray &folder) {
                                       const QString p = QFile::decodeName(folder);
                                       return p == path || p.startsWith(below);
                                   }));
            if (!onTheWay || !listed.contains(QFile::encodeName(folderOf(path))))
                return notOurs;
            continue;
        }
        // A folder that stood before: one a file goes to, or the one above a folder made; its
        // identity is known from the start.
        const bool aboveMade = std::any_of(folders.cbegin(), folders.cend(), [&](const Folder &g) {
            return g.made && QFile::encodeName(folderOf(QFile::decodeName(g.path))) == f.path;
        });
        if ((!entryFolders.contains(f.path) && !aboveMade) || !f.idKnown)
            return notOurs;
    }
    return QString();
}

// Opens the folders of the journal. A live replace opens the folders that stand now,
// following the operator's links; a recovery reopens them the same way and takes each only
// when it is the very folder the replace worked in.
bool FileReplace::Private::openFolders(bool forRecovery, QString *error)
{
    for (Folder &f : folders) {
        const QByteArray path = f.path.isEmpty() ? QByteArray(".") : f.path;
        if (f.made) {
            const int parent = folderIndex(QFile::encodeName(folderOf(QFile::decodeName(f.path))));
            if (parent < 0 || !folders.at(parent).handle.valid())
                continue;  // not made yet, or gone again
            const QByteArray name = f.path.mid(f.path.lastIndexOf('/') + 1);
            f.handle = FolderHandle::openBelow(folders.at(parent).handle, name, false);
        } else {
            QString why;
            f.handle = FolderHandle::openBelow(work, path, true, &why);
            if (!f.handle.valid() && !forRecovery) {
                *error = QObject::tr("the folder %1 cannot be opened (%2)")
                             .arg(quotedText(shown(f.path)), why);
                return false;
            }
        }
        if (!f.handle.valid())
            continue;
        if (!forRecovery) {
            f.id = f.handle.id();
            f.idKnown = true;
        } else if (f.idKnown && f.handle.id() != f.id) {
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
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        const FolderHandle &h = handle(e.folder);
        if (!h.valid())
            continue;
        for (const QByteArray &name : {freshName(i), oldName(i)}) {
            if (!ours(h.kind(name))) {
                return QObject::tr("%1 is not a file of the load")
                    .arg(quotedText(shownIn(e.folder, name)));
            }
        }
    }
    const QString notScratch =
        QObject::tr("%1 is not a scratch folder of a load")
            .arg(quotedText(absolute(QFile::decodeName(scratchName()))));
    const FolderHandle::Kind kind = work.kind(scratchName());
    if (kind == FolderHandle::Nothing)
        return QString();
    if (kind != FolderHandle::Folder)
        return notScratch;
    const FolderHandle scratch = FolderHandle::openBelow(work, scratchName(), false);
    if (!scratch.valid())
        return notScratch;
    static const QRegularExpression numbered(QStringLiteral("\\A[0-9]{1,9}\\z"));
    for (const QByteArray &name : scratch.names()) {
        if (!numbered.match(QString::fromLatin1(name)).hasMatch() || !ours(scratch.kind(name)))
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
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        Folder &f = *it;
        if (!f.made || !f.handle.valid())
            continue;
        const int parent = folderIndex(QFile::encodeName(folderOf(QFile::decodeName(f.path))));
        if (parent >= 0 && folders.at(parent).handle.valid()) {
            const QByteArray name = f.path.mid(f.path.lastIndexOf('/') + 1);
            // Only the folder opened as the one made goes.
            const FolderHandle now =
                FolderHandle::openBelow(folders.at(parent).handle, name, false);
            if (now.valid() && now.id() == f.handle.id())
                folders.at(parent).handle.removeFolder(name);
        }
    }
}

bool FileReplace::Private::removeScratch()
{
    if (work.kind(scratchName()) == FolderHandle::Nothing)
        return true;
    const FolderHandle scratch = FolderHandle::openBelow(work, scratchName(), false);
    bool ok = scratch.valid();
    static const QRegularExpression numbered(QStringLiteral("\\A[0-9]{1,9}\\z"));
    if (ok) {
        for (const QByteArray &name : scratch.names()) {
            if (numbered.match(QString::fromLatin1(name)).hasMatch()
                && scratch.kind(name) == FolderHandle::PlainFile)
                ok = scratch.removeFile(name) && ok;
        }
    }
    QString why;
    if (ok && work.removeFolder(scratchName(), &why))
        return true;
    warn(QObject::tr("Failed to remove %1 (%2)")
             .arg(quotedText(absolute(QFile::decodeName(scratchName()))), why));
    return false;
}

bool FileReplace::Private::rollBackUnplaced()
{
    bool ok = true;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        if (!handle(e.folder).valid())
            continue;
        ok = removeLogged(e.folder, freshName(i)) && ok;
        ok = removeLogged(e.folder, oldName(i)) && ok;
    }
    removeMadeFolders();
    return removeScratch() && ok;
}

bool FileReplace::Private::rollBackPlaced()
{
    bool ok = true;
    for (int i = entries.size() - 1; i >= 0; --i) {
        const Entry &e = entries.at(i);
        const FolderHandle &h = handle(e.folder);
        if (!h.valid())
            continue;
        const bool freshThere = h.kind(freshName(i)) != FolderHandle::Nothing;
        const bool oldThere = e.old && h.kind(oldName(i)) != FolderHandle::Nothing;
        const bool targetThere = h.kind(e.name) != FolderHandle::Nothing;
        if (freshThere) {
            // Not moved in: the file from before is at its place, or already aside.
            if (oldThere && !targetThere)
                ok = move(e.folder, oldName(i), e.folder, e.name, true, nullptr) && ok;
            else if (oldThere)
                ok = removeLogged(e.folder, oldName(i)) && ok;  // an unused reservation
            ok = removeLogged(e.folder, freshName(i)) && ok;
        } else if (e.old) {
            // Moved in: the file from before comes back over it (unless that was done).
            if (oldThere)
                ok = move(e.folder, oldName(i), e.folder, e.name, true, nullptr) && ok;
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
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        if (handle(e.folder).kind(freshName(i)) != FolderHandle::Nothing)
            ok = move(e.folder, freshName(i), e.folder, e.name, true, nullptr) && ok;
    }
    // The files from before go only once every new file is in.
    if (!ok)
        return false;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        if (e.old && handle(e.folder).valid())
            ok = removeLogged(e.folder, oldName(i)) && ok;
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
                       "was changed and the journal is left in place")
               .arg(quotedText(path), why);
}

} // namespace

FileReplace::Outcome FileReplace::Private::recoverLocked()
{
    if (!present(journalPath()))
        return NothingToDo;
    const QString path = journalPath();
    QString error;
    if (!readJournal(&error) || !openFolders(true, &error)
        || !(error = fileFault()).isEmpty()) {
        refuseJournal(path, error.left(2 * kQuotedChars));
        return Failed;
    }
    const bool finishing = phase == Staged;
    bool done;
    if (finishing)
        done = finish();
    else if (phase == RollingBack)
        done = rollBackPlaced();
    else
        done = rollBackUnplaced();
    if (!done || !QFile::remove(path)) {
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
    std::stable_sort(folders.begin(), folders.end(), [](const Folder &a, const Folder &b) {
        return a.path.count('/') + !a.path.isEmpty() < b.path.count('/') + !b.path.isEmpty();
    });
    for (Entry &e : entries)
        e.folder = folderIndex(e.folderPath);
    // Every place is checked before anything is made.
    for (const Entry &e : qAsConst(entries)) {
        const QString destination = shownIn(e.folder, e.name);
        const QString why =
            obstacle(absolute(QFile::decodeName(joined(folders.at(e.folder).path, e.name))));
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
    for (Entry &e : entries)
        e.old = handle(e.folder).kind(e.name) != FolderHandle::Nothing;
    if (!writeJournal(Prepared, &error)) {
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
    for (Folder &f : folders) {
        if (!f.made)
            continue;
        const int parent = folderIndex(QFile::encodeName(folderOf(QFile::decodeName(f.path))));
        const QByteArray name = f.path.mid(f.path.lastIndexOf('/') + 1);
        const FolderHandle &above = folders.at(parent).handle;
        if (!above.valid() || !above.makeFolder(name, &error)
            || !(f.handle = FolderHandle::openBelow(above, name, false, &error)).valid()) {
            warn(QObject::tr("Failed to create folder %1 (%2)")
                     .arg(quotedText(shown(f.path)), error));
            return takeBack();
        }
        f.id = f.handle.id();
        f.idKnown = true;
        madeAny = true;
    }
    if (madeAny && !writeJournal(Prepared, &error)) {
        warn(writeFailure().arg(quotedText(journalPath()), error));
        return takeBack();
    }
    // Each new file next to its place, and the name for the file from before reserved there.
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        const FolderHandle &h = handle(e.folder);
        const QString destination = quotedText(shownIn(e.folder, e.name));
        const int fd = h.createFile(freshName(i), &error);
        if (fd < 0) {
            warn(writeFailure().arg(destination, error));
            return takeBack();
        }
        ::fchmod(fd, 0644);
        QFile file;
        bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
                       && copyInto(e.source, file, &error);
        file.close();
        if (!written) {
            warn(writeFailure().arg(destination, error));
            return takeBack();
        }
        if (e.old) {
            const int reserved = h.createFile(oldName(i), &error);
            if (reserved < 0) {
                warn(writeFailure().arg(destination, error));
                return takeBack();
            }
            ::close(reserved);
        }
    }
    // Every new file is complete: from here on a replace cut short is finished.
    if (!writeJournal(Staged, &error)) {
        warn(writeFailure().arg(quotedText(journalPath()), error));
        return takeBack();
    }
    return true;
}

bool FileReplace::Private::moveIn()
{
    // The files from before aside and the new ones in, one place after the other. A failed
    // move takes everything back.
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        QString error;
        if ((!e.old || move(e.folder, e.name, e.folder, oldName(i), false, &error))
            && move(e.folder, freshName(i), e.folder, e.name, false, &error))
            continue;
        warn(writeFailure().arg(quotedText(shownIn(e.folder, e.name)), error));
        QString journalError;
        if (!writeJournal(RollingBack, &journalError))
            warn(writeFailure().arg(quotedText(journalPath()), journalError));
        if (!rollBackPlaced()) {
            keep = true;
            warn(QObject::tr("The device profile load could not be taken back whole; the rest "
                             "is done at the next start"));
        }
        return false;
    }
    // All in: the files from before go.
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).old)
            removeLogged(entries.at(i).folder, oldName(i));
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
    d->removeScratch();
    if (!d->keep)
        QFile::remove(d->journalPath());
    d->lock.reset();
}

QString FileReplace::journalName()
{
    return kOwnPrefix + QStringLiteral("load.journal");
}

QString FileReplace::lockName()
{
    return kOwnPrefix + QStringLiteral("load.lock");
}

bool FileReplace::begin(QString *why)
{
    if (!d->openWork(why) || !d->takeLock(why))
        return false;
    if (d->recoverLocked() == Failed) {
        *why = QObject::tr("an earlier load cut short could not be finished or taken back; its "
                           "journal %1 is kept until that succeeds")
                   .arg(quotedText(d->journalPath()));
        return false;
    }
    // The journal names the scratch folder (by the token) before it is made; it goes when the
    // replace ends, after everything it names.
    d->token = randomToken();
    d->folders.clear();
    d->entries.clear();
    d->keep = false;
    QString error;
    if (!d->writeJournal(Reading, &error)) {
        *why = error;
        QFile::remove(d->journalPath());
        return false;
    }
    d->began = true;
    if (!d->work.makeFolder(d->scratchName(), &error)) {
        *why = QObject::tr("%1 cannot be made (%2)").arg(quotedText(scratchPath()), error);
        return false;
    }
    return true;
}

QString FileReplace::scratchPath() const
{
    return d->absolute(QFile::decodeName(d->scratchName()));
}

void FileReplace::add(const QString &name, const QString &source)
{
    const QString relative = joined(d->base, name);
    Private::Entry e;
    e.folderPath = QFile::encodeName(folderOf(relative));
    e.name = QFile::encodeName(relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1));
    e.source = source;
    // The folder of the file, and those above it up to one that stands (made by the replace).
    for (QString f = folderOf(relative); d->folderIndex(QFile::encodeName(f)) < 0;) {
        Private::Folder folder;
        folder.path = QFile::encodeName(f);
        const QFileInfo info(d->absolute(f));
        folder.made = !info.exists() && !info.isSymLink();
        d->folders.push_back(std::move(folder));
        if (!d->folders.back().made || f.isEmpty())
            break;
        f = folderOf(f);
    }
    d->entries.append(e);
}

bool FileReplace::commit()
{
    return d->stage() && d->moveIn();
}

void FileReplace::setGate(const Gate &gate)
{
    d->gate = gate;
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
    return p.recoverLocked();
}
