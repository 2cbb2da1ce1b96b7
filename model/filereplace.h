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
// all back. The journal (model/profilejournal.h) records the phase, the folders (with their
// identity on the file system) and the file names; the names of the replace's own files derive
// from a token in it. Everything is written ahead of the step that relies on it: each new file
// is on the disk, and named in its folder there, before the journal says so, the journal before
// the first move, and every folder a file went into or out of before the journal goes, so that
// a power cut leaves the files wholly as before or wholly new at the next start.
// When the replace object goes, the scratch folder goes and the lock is freed; the journal goes
// too, unless a failure could not be taken back whole: then it stays for the next start.
//
// At the next start, `recover` finishes a replace whose new files were all written, and takes
// back any other. A journal that names anything a replace cannot have made (a name outside the
// allowed ones, a name holding a control character, a folder that is not the one the replace
// worked in, a file of the replace's own naming that is not a plain file), or that is itself no
// plain file (a link, a pipe, a device), is refused whole and left as it is, with one line that
// says why and that it is for the operator to remove.
//
// A lock left by a process of this id, or one that names no holder and is older than a holder
// takes to write its name, is taken over. Once the lock is held, what a process stopped inside
// Qt's own steps left of the load's names goes: a journal's temporary, the guard of a lock's
// removal.

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>

class QFile;

class FileReplace
{
public:
    // What a recovery did.
    enum Outcome { NothingToDo, RolledBack, Finished, Failed };

    // Asked before each rename the replace makes (from, to: paths for messages); false stops
    // the replace there with the reason in `error`.
    using Gate = std::function<bool(const QString &from, const QString &to, QString *error)>;
    // Told each step that makes the replace's work last once done, in order: "sync <file>"
    // (a new file's content on the disk), "sync folder <folder>", "journal <phase>" (written
    // and on the disk), "move <from> <to>", "journal removed".
    using Trace = std::function<void(const QString &step)>;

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
    // The folder the caller copies the new files into (begin); only this replace's user may
    // enter it.
    QString scratchPath() const;
    // Makes the new file `name` in the scratch folder, through the folder made there (whatever
    // stands at the name is neither opened nor followed), and opens `file` on it for writing.
    bool createScratchFile(const QString &name, QFile &file, QString *error);

    // Adds the file `name` (relative to the target folder) with the content of `source`.
    void add(const QString &name, const QString &source);
    // Puts every added file in place, all or none; each failure is named in a warning.
    bool commit();

    void setGate(const Gate &gate);
    void setTrace(const Trace &trace);

    // At start: finishes or takes back a replace under `targetDir` killed half-way, as its
    // journal says, and says which in one line. Another process holding the lock: one line
    // names it and nothing is done.
    static Outcome recover(const QString &targetDir, const QList<QRegularExpression> &allowed);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
