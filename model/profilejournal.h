#pragma once

// What the journal of a profile load (model/filereplace.h) holds, its text both ways, and the
// judgement whether a load can have written it. Nothing here looks at the file system: the
// folders a journal names are checked against what stands there by the replace that acts on
// them.
//
// A journal names the folders the load works in (relative to the working folder, outermost
// first; a folder that stood before with its identity on the file system, a folder the load
// makes once it is made), the files it puts in place (a folder by its place in that list and a
// name) and a token from which the names of the load's own files derive.

#include "model/folderhandle.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <vector>

class ProfileJournal
{
public:
    // reading: the scratch folder is being filled; prepared: the new files are being written
    // beside their places; staged: every new file is complete and on the disk; rolling back: a
    // move failed and all is taken back.
    enum Phase { Reading, Prepared, Staged, RollingBack };

    struct Folder {
        QByteArray path;  // "" for the working folder
        bool made = false;
        bool idKnown = false;
        FolderHandle::Id id;
    };
    struct Entry {
        int folder = -1;
        QByteArray name;   // the file's name in its folder
        bool old = false;  // a file stood at its place before
    };

    Phase phase = Reading;
    QString token;
    std::vector<Folder> folders;
    QList<Entry> entries;

    // The prefix of every file and folder a load makes for itself.
    static QString ownPrefix();
    // The phase as the journal's text names it.
    static QString phaseName(Phase phase);
    // A journal larger than this is not one a load wrote.
    static constexpr qint64 kMaxBytes = 64 << 20;
    static constexpr int kTokenLength = 8;

    // A new token.
    static QString randomToken();
    // The names the load of this token makes: the scratch folder in the working folder, and
    // beside the place of entry `i` its new file and the name of the file from before.
    QByteArray scratchName() const;
    QByteArray freshName(int i) const;
    QByteArray oldName(int i) const;
    // The numbered copies in the scratch folder.
    static bool scratchFileName(const QByteArray &name);

    int folderIndex(const QByteArray &path) const;

    // The journal's text.
    QByteArray toText() const;
    // Takes the journal from `text`, as a load of files matching `allowed` (whole names below
    // `base`, relative to the working folder; "" for the working folder) writes it; empty when
    // accepted, else why not, in words that quote the journal's names.
    QString fromText(const QByteArray &text, const QString &base,
                     const QList<QRegularExpression> &allowed);
    // Why this journal cannot be one such a load wrote; empty when it can.
    QString fault(const QString &base, const QList<QRegularExpression> &allowed) const;
};
