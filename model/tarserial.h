#pragma once

// Device-profile archives: a set of files packed as a tar archive (ustar headers in the GNU
// form, data padded to whole 512-byte blocks) and unpacked again under a directory. Progress
// and failures are reported through Qt's message functions.

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class CTarSerializer : public QObject
{
    Q_OBJECT
public:
    explicit CTarSerializer(QObject *parent = nullptr);

    // Writes the files of `files`, in list order, into the archive `archivePath`; each member
    // is named by its path as given. The archive replaces an existing file only when it is
    // complete: any file that cannot be opened or read, a name of 99 bytes or more, or a failed
    // write leaves no archive behind and returns false.
    bool ToTar(QString &archivePath, QList<QString> &files);

    // Unpacks the archive `archivePath` under `targetDir` (the working directory when empty).
    // Only regular-file members whose name, less a leading "./", matches one of `allowed`
    // (whole-name patterns) are unpacked; names beginning with "/" or holding a ".." component,
    // other names and other member types are skipped with a warning. The members are written
    // to temporary files first and moved into place only when the whole archive has been read
    // cleanly; a bad header or a member cut short by the end of the archive returns false and
    // changes no existing file; so does an archive that lacks a member named in `required`
    // (names less "./").
    bool FromTar(QString &archivePath, QString &targetDir,
                 const QList<QRegularExpression> &allowed,
                 const QStringList &required = QStringList());

    // Bytes in one archive block.
    static constexpr int BlockSize = 512;

private:
    // Fills `field` with '0' and writes the octal digits of `value` right-aligned, the last one
    // at `lastDigit`.
    static void MakeOctal(char *field, int lastDigit, quint64 value);
};
