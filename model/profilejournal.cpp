/*
 * Writes a load's journal as compact JSON, reads it back and judges whether a load could have
 * written it. fromText resets the object, screens the text, fills folders and entries and ends in
 * fault, which checks the token, the names and the folder list against one another. Names are held
 * as encoded file-system bytes and decoded for JSON, patterns and messages. Entries refer to
 * folders by index, so the order of the folder list is part of the data. A refused text can leave
 * the object partly filled, so the returned reason has to be looked at before the object is used.
 */
#include "model/profilejournal.h"

#include "model/quotedtext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// The journal form this program writes.
constexpr int kJournalVersion = 2;

// These words are part of the journal's text: toText writes them and fromText compares against
// them, so changing one makes journals already written with it unreadable.
const char *phaseText(ProfileJournal::Phase phase)
{
    switch (phase) {
    case ProfileJournal::Reading:
        return "reading";
    case ProfileJournal::Prepared:
        return "prepared";
    case ProfileJournal::Staged:
        return "staged";
    case ProfileJournal::RollingBack:
        return "rolling back";
    }
    return "";
}

// An empty result stands for the working folder: "a/b" gives "a", and "a" gives "".
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The working folder adds no slash; a leading one would make plainRelative refuse the path.
QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

// A name for a diagnostic line: the text it stands for, quoted.
QString quotedName(const QByteArray &name)
{
    return quotedText(QFile::decodeName(name));
}

// A relative path in its plain form: no empty, "." or ".." component.
bool plainRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    // The split keeps empty parts, so "a//b" and "a/" are refused as well.
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

// Tests the start of the components, not of the path: "a/.profile-x/b" counts, "a/my.profile-x"
// does not.
bool hasOwnComponent(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.startsWith(ProfileJournal::ownPrefix());
    });
}

// A control character (C0, DEL, C1) anywhere in the text.
bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
}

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
    // A value that is no string reads as empty text, hence the isString test. A real empty string
    // passes, since it is the path of the working folder; fault refuses it as a file name.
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
    // One set of keys for each object open, an empty one for each array.
    std::vector<std::unique_ptr<QSet<QString>>> open;
    const char *c = json.constData();
    const char *const end = c + json.size();
    while (c < end) {
        const char ch = *c++;
        if (ch == '{') {
            open.push_back(std::make_unique<QSet<QString>>());
        } else if (ch == '[') {
            // The null marks an array, so that a string directly inside it is not taken for a key
            // of the object around it.
            open.push_back(nullptr);
        } else if (ch == '}' || ch == ']') {
            if (!open.empty())
                open.pop_back();
        } else if (ch == '"') {
            QByteArray raw;
            while (c < end && *c != '"') {
                // A backslash is taken together with the byte after it, so an escaped quote does
                // not end the string.
                if (*c == '\\' && c + 1 < end)
                    raw += *c++;
                raw += *c++;
            }
            ++c;  // the closing quote
            const char *next = c;
            while (next < end && (*next == ' ' || *next == '\t' || *next == '\n' || *next == '\r'))
                ++next;
            // A string is a key when a colon follows it and the innermost open bracket is an
            // object's; other strings are values and are passed over.
            if (next >= end || *next != ':' || open.empty() || !open.back())
                continue;
            // The key as the reader sees it, escapes and all.
            QString text = QString::fromUtf8(raw);
            if (raw.contains('\\')) {
                const QJsonDocument key = QJsonDocument::fromJson("[\"" + raw + "\"]");
                if (key.isArray())
                    text = key.array().at(0).toString();
            }
            // The sets are kept per object: {"a":1,"b":{"a":2}} passes, {"a":1,"a":2} does not.
            if (open.back()->contains(text))
                return true;
            open.back()->insert(text);
        }
    }
    return false;
}

// Both tests are needed: toULongLong alone lets spaces or a plus sign through, and the pattern
// alone lets through 20 digits that exceed 64 bits, such as 99999999999999999999.
bool decimal(const QJsonValue &value, quint64 *number)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,20}\\z"));
    const QString text = value.toString();
    bool ok = false;
    *number = text.toULongLong(&ok);
    return ok && digits.match(text).hasMatch();
}

} // namespace

QString ProfileJournal::phaseName(Phase phase)
{
    return QString::fromLatin1(phaseText(phase));
}

QString ProfileJournal::ownPrefix()
{
    return QStringLiteral(".profile-");
}

QString ProfileJournal::randomToken()
{
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    // 36 is the number of characters in kDigits without its closing zero. The alphabet and the
    // length have to stay within tokenForm in fault, or a journal written with the token is
    // refused when read back.
    for (int i = 0; i < kTokenLength; ++i)
        token += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return token;
}

QByteArray ProfileJournal::scratchName() const
{
    return QFile::encodeName(ownPrefix() + token);
}

QByteArray ProfileJournal::freshName(int i) const
{
    // Token "abcd1234" and entry 3 give ".profile-abcd1234-3"; oldName gives
    // ".profile-old-abcd1234-3". The two cannot meet, because a token in the form fault accepts
    // has eight characters and no hyphen.
    return QFile::encodeName(QStringLiteral("%1%2-%3").arg(ownPrefix(), token).arg(i));
}

QByteArray ProfileJournal::oldName(int i) const
{
    return QFile::encodeName(QStringLiteral("%1old-%2-%3").arg(ownPrefix(), token).arg(i));
}

bool ProfileJournal::scratchFileName(const QByteArray &name)
{
    // Nine digits at most keep the number within an int. \z, unlike $, does not let a trailing
    // newline pass.
    static const QRegularExpression numbered(QStringLiteral("\\A[0-9]{1,9}\\z"));
    return numbered.match(QString::fromLatin1(name)).hasMatch();
}

// Compares the encoded bytes. The result is the index an Entry keeps in `folder`, or -1 for a path
// that is not listed.
int ProfileJournal::folderIndex(const QByteArray &path) const
{
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders.at(i).path == path)
            return int(i);
    }
    return -1;
}

QByteArray ProfileJournal::toText() const
{
    QJsonArray folderList;
    for (const Folder &f : folders) {
        QJsonObject o;
        o.insert(QStringLiteral("path"), QFile::decodeName(f.path));
        o.insert(QStringLiteral("made"), f.made);
        // Device and inode are written together or not at all; fromText takes either key as a
        // claim to both. They are decimal strings because a JSON number held as a double is exact
        // only up to 2^53.
        if (f.idKnown) {
            o.insert(QStringLiteral("device"), QString::number(f.id.device));
            o.insert(QStringLiteral("inode"), QString::number(f.id.inode));
        }
        folderList.append(o);
    }
    QJsonArray files;
    for (const Entry &e : entries) {
        files.append(QJsonObject{{QStringLiteral("folder"), e.folder},
                                 {QStringLiteral("name"), QFile::decodeName(e.name)},
                                 {QStringLiteral("old"), e.old}});
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), kJournalVersion);
    root.insert(QStringLiteral("phase"), phaseName(phase));
    root.insert(QStringLiteral("token"), token);
    root.insert(QStringLiteral("folders"), folderList);
    root.insert(QStringLiteral("files"), files);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QString ProfileJournal::fromText(const QByteArray &text, const QString &base,
                                 const QList<QRegularExpression> &allowed)
{
    *this = ProfileJournal();
    // The size is tested first, so that an oversized text is neither scanned nor parsed.
    if (text.size() > kMaxBytes)
        return QObject::tr("larger than %1 bytes").arg(kMaxBytes);
    if (hasRepeatedKey(text))
        return QObject::tr("an object names a key twice");
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    if (doc.isNull())
        return parse.errorString();
    if (!doc.isObject())
        return QObject::tr("it is not a JSON object");
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    // A version that is no number reads as 0 and counts as an earlier form; a later one, such as
    // 3, is caught by the next test.
    if (version.isUndefined() || version.toInt() < kJournalVersion) {
        return QObject::tr("a journal of an earlier form, which this version does not read");
    }
    if (version.toInt() != kJournalVersion) {
        return QObject::tr("a journal of a form this version does not read");
    }
    const QString phaseNamed = root.value(QStringLiteral("phase")).toString();
    bool known = false;
    for (Phase p : {Reading, Prepared, Staged, RollingBack}) {
        if (phaseNamed == phaseName(p)) {
            phase = p;
            known = true;
        }
    }
    if (!known)
        return QObject::tr("unknown phase %1").arg(quotedText(phaseNamed));
    const QString malformed = QObject::tr("a malformed entry in %1");
    token = root.value(QStringLiteral("token")).toString();
    QString error;
    // A missing or mistyped list reads as empty. An element that is no object reads as an empty
    // object, and encodedName then refuses its missing path.
    for (const QJsonValue &v : root.value(QStringLiteral("folders")).toArray()) {
        const QJsonObject o = v.toObject();
        Folder f;
        f.made = o.value(QStringLiteral("made")).toBool();
        const bool hasId =
            o.contains(QStringLiteral("device")) || o.contains(QStringLiteral("inode"));
        if (!encodedName(o.value(QStringLiteral("path")), &f.path, &error))
            return error;
        // One of the two keys without the other ends here, because decimal fails on the missing
        // value.
        if (hasId && (!decimal(o.value(QStringLiteral("device")), &f.id.device)
                      || !decimal(o.value(QStringLiteral("inode")), &f.id.inode)))
            return malformed.arg(QStringLiteral("folders"));
        f.idKnown = hasId;
        folders.push_back(std::move(f));
    }
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        Entry e;
        // A missing or mistyped index becomes -1, which fault refuses; the default of 0 would
        // quietly point at the first folder.
        e.folder = o.value(QStringLiteral("folder")).toInt(-1);
        e.old = o.value(QStringLiteral("old")).toBool();
        if (!encodedName(o.value(QStringLiteral("name")), &e.name, &error))
            return error;
        entries.append(e);
    }
    return fault(base, allowed);
}

// Works on the members alone, so it can also judge a journal that was not read by fromText. It
// goes through the entries first, because the judgement of the folders needs to know which of them
// files go to.
QString ProfileJournal::fault(const QString &base, const QList<QRegularExpression> &allowed) const
{
    // The token becomes part of file names, so its form is settled before anything else; a slash
    // in it would lead into another folder.
    static const QRegularExpression tokenForm(
        QStringLiteral("\\A[a-z0-9]{%1}\\z").arg(kTokenLength));
    if (!tokenForm.match(token).hasMatch())
        return QObject::tr("%1 is not a token of a load").arg(quotedText(token));
    const QString control = QObject::tr("the name %1 holds a control character");
    // encodedName has made this test for a journal that was read; it is repeated for one filled in
    // by other code.
    for (const Folder &f : folders) {
        if (hasControl(QFile::decodeName(f.path)))
            return control.arg(quotedName(f.path));
    }
    for (const Entry &e : entries) {
        if (hasControl(QFile::decodeName(e.name)))
            return control.arg(quotedName(e.name));
    }

    // `named` holds the full paths seen so far, to find duplicates; `entryFolders` holds the
    // folders that files go to, for the folder checks below.
    QSet<QByteArray> named;
    QSet<QByteArray> entryFolders;
    for (const Entry &e : entries) {
        const QString name = QFile::decodeName(e.name);
        // The index is tested before folders.at uses it, which would throw on one out of range.
        // The name has to be a single component, so that the file lies directly in its folder.
        if (e.folder < 0 || e.folder >= int(folders.size()) || name.isEmpty()
            || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
            || name == QLatin1String(".."))
            return QObject::tr("%1 is not a file name").arg(quotedName(e.name));
        const QByteArray full = joined(folders.at(size_t(e.folder)).path, e.name);
        const QString target = QFile::decodeName(full);
        QString below = target;
        bool mayHold = plainRelative(target) && !hasOwnComponent(target);
        // With base "cfg", the target "cfg/a.tir" is matched as "a.tir", while "cfgx/a.tir" fails
        // for want of the slash. With an empty base the whole target is matched.
        if (mayHold && !base.isEmpty()) {
            mayHold = target.startsWith(base + QLatin1Char('/'));
            below = target.mid(base.size() + 1);
        }
        // A pattern matches anywhere in the text unless it is anchored, so the caller's patterns
        // have to be anchored to stand for whole names. An empty list allows no file.
        mayHold = mayHold && std::any_of(allowed.cbegin(), allowed.cend(),
                                         [&below](const QRegularExpression &re) {
                                             return re.match(below).hasMatch();
                                         });
        if (!mayHold)
            return QObject::tr("%1 is not a file the load may write").arg(quotedText(target));
        if (named.contains(full))
            return QObject::tr("it names %1 twice").arg(quotedText(target));
        named.insert(full);
        entryFolders.insert(folders.at(size_t(e.folder)).path);
    }

    // Filled in list order, which is how the rule that an outer folder comes first is enforced.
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
        // For a file in "a/b" the list "", "a", "a/b" with the last two made is accepted; "a/b"
        // ahead of "a" is refused, since its parent is not listed yet. The slash in `below` keeps
        // "a" from counting as on the way to "ab/c".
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
            // No identity is asked of a folder to be made: the journal may have been written
            // before the folder existed.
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
