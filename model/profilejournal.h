#pragma once

// The journal of a device-profile load while it puts files in place, so that a load killed
// half-way is finished or taken back at the next start and leaves no files of its own behind.
//
// The journal lives in the folder the load works in (the target folder, or the nearest one
// above it that exists), next to the load's lock; every path in it is relative to that folder.
// It names the load's scratch folder, the folders the load made, and for every file put in
// place the new file written next to its place and the name the file from before is moved to.
// Its phase says how far the load got:
// - Reading: the archive is read into the scratch folder; nothing is changed elsewhere.
// - Prepared: the new files are being written next to their places; nothing is replaced yet.
// - Staged: every new file is complete; the files are being moved in. A load found here is
//   finished: the new files go in and the files from before go.
// - RollingBack: a move failed and the load is being taken back. A load found here, or before
//   Staged, is taken back: the files from before are put back and the new ones removed.
// The journal is written through QSaveFile at each phase and removed last.
//
// A journal is acted on only when it names nothing but what a load can have made: targets the
// load may write (below the target folder, on its list of allowed names), new files and names
// for the files from before made with the load's prefix and token right beside their targets,
// the scratch folder directly in the working folder, folders on the way to a target, and no
// path through a symbolic link. Any other journal is refused whole and left as it is; the load
// checks its own journal the same way before it writes it.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

class QLockFile;

class ProfileLoadJournal
{
public:
    enum Phase { Reading, Prepared, Staged, RollingBack };

    struct Entry {
        QString target;  // where the file goes
        QString fresh;   // the new file, next to it, until it is moved in
        QString old;     // where the file from before waits; empty when there was none
    };

    // What a recovery did.
    enum Outcome { NothingToDo, RolledBack, Finished, Failed };

    // Renames `from` to `to`, replacing what stands at `to`; the reason in `error` on failure.
    using Move = std::function<bool(const QString &from, const QString &to, QString *error)>;

    // The journal of a load of files named by `allowed` (whole names below `targetDir`, the
    // working directory when empty) into `targetDir`.
    ProfileLoadJournal(const QString &targetDir, const QList<QRegularExpression> &allowed);

    // The names a device profile holds: the map and the device description files.
    static QList<QRegularExpression> profileFiles();

    // The names of the journal and of the load's lock in their folder.
    static QString fileName();
    static QString lockName();

    // Whether a file or a link (even one to nothing) stands at `path`.
    static bool present(const QString &path);
    // Renames `from` to `to`, replacing what stands at `to` (a link itself, not what it points
    // to); the system's reason in `error` on failure.
    static bool rename(const QString &from, const QString &to, QString *error);

    QString folder() const { return m_folder; }
    // The absolute path of `relative` (a path of the journal).
    QString absolute(const QString &relative) const;
    // The path of `path` relative to the folder, as the journal keeps it.
    QString relative(const QString &path) const;

    // Whether the way to `path` (a path of the journal), or with `itself` the path too, passes
    // through a symbolic link, as far as it exists.
    bool throughLink(const QString &path, bool itself) const;

    // Takes the load's lock in the journal's folder into `lock`. A lock left by a process that
    // is gone, or one naming this very process (a program restarted with the same process id,
    // as the main process of a container is), is taken over. False when another load holds it,
    // with a line for the user in `why` that names the holder and how to remove the lock.
    bool takeLock(QLockFile &lock, QString *why) const;

    // Names the load's scratch folder after `token` (letters and digits).
    void startScratch(const QString &token);
    // Adds the file that goes to `target` (the `index`-th of the load), named beside it with
    // the load's token; `replaces` when a file stands there now.
    void addEntry(const QString &target, int index, bool replaces);

    // Adds a folder the load makes (the outer ones first).
    void addFolder(const QString &folder);
    const QList<Entry> &entries() const { return m_entries; }
    // The absolute path of the scratch folder.
    QString scratchPath() const { return absolute(m_scratch); }

    // Moves the file from before of entry `index` aside (when there is one) and its new file
    // in, with `move`; the reason in `error` on failure.
    bool moveIn(int index, const Move &move, QString *error) const;
    // Once every new file is in: removes the files from before, each failure in one line.
    void removeOldFiles() const;

    // Keeps the journal for the next start (a rollback of the load was cut short).
    void keepForNextStart() { m_keep = true; }
    bool kept() const { return m_keep; }

    // Writes the journal with `phase` once it names nothing its recovery would refuse; the
    // reason in `error` on failure.
    bool write(Phase phase, QString *error);
    // Whether a journal stands in the folder.
    bool exists() const;
    // Removes the journal; true when none is left.
    bool remove();

    // Takes back a load that replaced nothing yet (Reading, Prepared): the new files, the names
    // reserved for the files from before, the folders made (those left empty) and the scratch
    // folder go. True when all went.
    bool rollBackUnplaced();
    // Takes back a load that may have moved files (Staged, RollingBack), with `move`: each place
    // is told from what stands there, so that a rollback cut short can be run again.
    bool rollBackPlaced(const Move &move);
    // Finishes a Staged load: the new files still beside their places go in, the files from
    // before and the scratch folder go. True when all went.
    bool finish(const Move &move);

    // At start: when the working folder of a load into `targetDir` holds the journal of a load
    // that did not end, finishes or takes it back as its phase says, removes its leftovers and
    // the journal, and says which in one line. While another process holds the lock, one line
    // names it and nothing is done.
    static Outcome recover(const QString &targetDir, const QList<QRegularExpression> &allowed);
    // The same for a caller that holds the lock already. A journal that cannot be read or
    // names anything a load cannot have made is left as it is, named in one line.
    Outcome recoverLocked();

private:
    bool m_read(QString *error);
    // Why the journal may not be acted on, or empty when it names only what a load makes.
    QString m_fault() const;
    bool m_mayHold(const QString &target) const;
    bool m_removeScratch();
    void m_removeMadeFolders();

    QString m_scratch;
    QStringList m_folders;  // outermost first
    QList<Entry> m_entries;
    Phase m_phase = Reading;
    bool m_keep = false;
    QString m_folder;
    // The target folder relative to m_folder; empty when they are one.
    QString m_base;
    QList<QRegularExpression> m_allowed;
    QString m_token;
};
