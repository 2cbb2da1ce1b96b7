#pragma once

// Device-profile archives: a set of files packed as a tar archive (ustar headers in the GNU
// form, data padded to whole 512-byte blocks) and unpacked again under a directory. Progress
// and failures are reported through Qt's message functions.

#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class FileReplace;
class QIODevice;

class CTarSerializer : public QObject
{
    Q_OBJECT
public:
    explicit CTarSerializer(QObject *parent = nullptr);

    // Writes the files of `files`, in list order, into the archive `archivePath`; each member
    // is named by its path as given. A member named in `readFrom` takes its bytes and time from
    // the file given there instead (a copy made for the archive), keeping its name. The archive
    // replaces an existing file only when it is complete: any file that cannot be opened or
    // read, a name of 99 bytes or more, or a failed write leaves no archive behind and returns
    // false.
    bool ToTar(QString &archivePath, QList<QString> &files,
               const QMap<QString, QString> &readFrom = QMap<QString, QString>());

    // Unpacks the archive `archivePath` under `targetDir` (the working directory when empty).
    // Only regular-file members whose name, less a leading "./", matches one of `allowed`
    // (whole-name patterns) are unpacked; names beginning with "/" or holding a ".." component,
    // other names and other member types are skipped with a warning. pax extended headers
    // (per member and global) give a member its name and size; their other keys are passed
    // over. The members are read into a scratch folder first; nothing is created or changed
    // under `targetDir` until the whole archive has been read cleanly. A bad header or
    // extended header, a member cut short by the end of the archive or an archive that lacks a
    // member named in `required` (names less "./") then returns false. The members are put in
    // place all or none: every place is checked first (a folder standing where a file goes
    // refuses the archive), and should a move still fail, the files moved so far are taken
    // back, the files from before put back and the folders made for the archive removed.
    // While it works, the load keeps a lock and a journal in the target folder (or the nearest
    // existing folder above it); a load killed half-way is finished or taken back by
    // recoverInterruptedLoad, which a load also runs first. Another load under way in the same
    // folder refuses the archive.
    bool FromTar(QString &archivePath, QString &targetDir,
                 const QList<QRegularExpression> &allowed,
                 const QStringList &required = QStringList());

    // The names a device profile holds, relative to the working folder: the map and the
    // device description files.
    static QList<QRegularExpression> profileFiles();

    // Finishes or takes back a load of an archive under `targetDir` that was killed half-way,
    // as its journal says, and removes what it left; one line says which. Nothing to do: no
    // line. Run at start, before the files a profile replaces are read.
    static void recoverInterruptedLoad(const QString &targetDir);

    // Bytes in one archive block.
    static constexpr int BlockSize = 512;

protected:
    // Asked before each rename that puts a file in place, moves one aside or back (`from` and
    // `to` as messages name them); false stops the load there with the reason in `error`,
    // which then takes back what it did. Lets a test fail or cut short a load at any move.
    virtual bool beforeMove(const QString &from, const QString &to, QString *error);

private:
    // A member read from the archive into `stagedPath`, to be put at `destination`; `name` is
    // its name less a leading "./".
    struct StagedMember {
        QString name;
        QString stagedPath;
        QString destination;
    };

    // Reads the members of the open `archive` that `allowed` names into new files in the
    // scratch folder of `replace`, each to go to `prefix` and its name (FromTar); false, having
    // said why, when the archive is damaged or cut short.
    bool readMembers(QIODevice &archive, const QString &archivePath, const QString &prefix,
                     FileReplace &replace, const QList<QRegularExpression> &allowed,
                     QList<StagedMember> *staged);

    // Puts the staged members in place through `replace`, all or none (FromTar); the last
    // member of a name wins.
    bool placeMembers(const QList<StagedMember> &members, FileReplace &replace);

    // Fills `field` with '0' and writes the octal digits of `value` right-aligned, the last one
    // at `lastDigit`.
    static void MakeOctal(char *field, int lastDigit, quint64 value);
};
