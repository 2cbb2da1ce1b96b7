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

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

    // A journal of the load working in `folder`.
    explicit ProfileLoadJournal(const QString &folder);

    // The names of the journal and of the load's lock in their folder.
    static QString fileName();
    static QString lockName();

    QString folder() const { return m_folder; }
    // The absolute path of `relative` (a path of the journal).
    QString absolute(const QString &relative) const;
    // The path of `path` relative to the folder, as the journal keeps it.
    QString relative(const QString &path) const;

    // Writes the journal with `phase`; the reason in `error` on failure.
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

    // At start: when the folder holds the journal of a load that did not end, finishes or takes
    // it back as its phase says, removes its leftovers and the journal, and says which in one
    // line. Does nothing while another process's load holds the lock.
    static Outcome recover(const QString &folder);
    // The same for a caller that holds the lock already.
    static Outcome recoverLocked(const QString &folder);

    QString scratch;
    QStringList folders;  // outermost first
    QList<Entry> entries;
    Phase phase = Reading;
    // A load whose own rollback was cut short keeps its journal for the next start.
    bool keep = false;

private:
    bool m_read(QString *error);
    bool m_removeScratch();
    void m_removeMadeFolders();

    QString m_folder;
};
