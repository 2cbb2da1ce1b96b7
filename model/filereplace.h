#pragma once

// Replacing a set of files under a folder as one transaction: all the new files in place, or
// none of them, even when the process is killed half-way.
//
// A replace works in the target folder (or the nearest one above it that exists: the working
// folder), where it keeps a lock and a journal. `begin` takes the lock, deals first with what
// an earlier replace killed half-way left, writes the journal and makes a scratch folder for
// the caller's copies of the new files. `commit` then checks every place, opens each folder a
// file goes to once (following the links that stand there now) and does all the rest relative
// to those open folders, so that a folder renamed or replaced by a link meanwhile cannot send
// a move or a removal elsewhere: it writes each new file beside its place, moves the files from
// before aside and the new ones in, and removes the files from before; a failure anywhere takes
// all back. The journal records the phase, the folders (with their identity on the file
// system) and the file names; the names of the replace's own files derive from a token in it.
// When the replace object goes, the scratch folder and the journal go and the lock is freed.
//
// At the next start, `recover` finishes a replace whose new files were all written, and takes
// back any other. A journal that names anything a replace cannot have made (a name outside the
// allowed ones, a name holding a control character, a folder that is not the one the replace
// worked in, a file of the replace's own naming that is not a plain file) is refused whole and
// left as it is, with one line that says why.

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>

class FileReplace
{
public:
    // What a recovery did.
    enum Outcome { NothingToDo, RolledBack, Finished, Failed };

    // Asked before each rename the replace makes (from, to: paths for messages); false stops
    // the replace there with the reason in `error`.
    using Gate = std::function<bool(const QString &from, const QString &to, QString *error)>;

    // A replace of files named by `allowed` (whole names below `targetDir`, the working
    // directory when empty) under `targetDir`.
    FileReplace(const QString &targetDir, const QList<QRegularExpression> &allowed);
    ~FileReplace();
    FileReplace(const FileReplace &) = delete;
    FileReplace &operator=(const FileReplace &) = delete;

    // The names of the journal and of the lock in the working folder.
    static QString journalName();
    static QString lockName();

    // Takes the lock, finishes or takes back an earlier replace cut short, and makes the
    // scratch folder. False, with a line for the user in `why`, when another replace holds the
    // lock, the earlier one cannot be dealt with, or the journal or folder cannot be made.
    bool begin(QString *why);
    // The folder the caller copies the new files into (begin).
    QString scratchPath() const;

    // Adds the file `name` (relative to the target folder) with the content of `source`.
    void add(const QString &name, const QString &source);
    // Puts every added file in place, all or none; each failure is named in a warning.
    bool commit();

    void setGate(const Gate &gate);

    // At start: finishes or takes back a replace under `targetDir` killed half-way, as its
    // journal says, and says which in one line. Another process holding the lock: one line
    // names it and nothing is done.
    static Outcome recover(const QString &targetDir, const QList<QRegularExpression> &allowed);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
