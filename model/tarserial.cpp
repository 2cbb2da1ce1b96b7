#include "model/tarserial.h"

#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/filereplace.h"
#include "model/regularfile.h"
#include "model/tarpax.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlock = CTarSerializer::BlockSize;

// Header layout.
constexpr int kNameOffset = 0;
constexpr int kNameLength = 100;
constexpr int kModeOffset = 100;
constexpr int kUidOffset = 108;
constexpr int kGidOffset = 116;
constexpr int kSizeOffset = 124;
constexpr int kSizeLength = 12;
constexpr int kTimeOffset = 136;
constexpr int kChecksumOffset = 148;
constexpr int kChecksumLength = 8;
constexpr int kTypeOffset = 156;
constexpr int kMagicOffset = 257;
constexpr int kUnameOffset = 265;
constexpr int kPrefixOffset = 345;
constexpr int kPrefixLength = 155;

// A name must keep its terminating zero and still fit the reader of older versions, which
// looks at the first 99 bytes only.
constexpr int kMaxNameBytes = 98;
// Size and time have 11 octal digits.
constexpr quint64 kOctal11Limit = Q_UINT64_C(1) << 33;

void warn(const QString &text)
{
    qWarning().noquote() << text;
}

// Header sums with the checksum field taken as spaces: bytes as signed and as unsigned 8-bit
// values. The writer sums the first 500 bytes; a reader sums the whole block (the last 12 bytes
// are zero in a header this writer makes).
void headerSums(const char *header, int count, qint64 *signedSum, qint64 *unsignedSum)
{
    qint64 s = 0;
    qint64 u = 0;
    for (int i = 0; i < count; ++i) {
        const bool inChecksum = i >= kChecksumOffset && i < kChecksumOffset + kChecksumLength;
        const char c = inChecksum ? ' ' : header[i];
        s += static_cast<signed char>(c);
        u += static_cast<unsigned char>(c);
    }
    *signedSum = s;
    *unsignedSum = u;
}

// An octal number field as tar writes it: optional leading spaces, at least one digit '0' to
// '7', then only zero bytes or spaces to the end of the field. False for anything else.
bool readOctal(const char *field, int length, quint64 *value)
{
    int i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    quint64 v = 0;
    int digits = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i, ++digits)
        v = v * 8 + quint64(field[i] - '0');
    if (digits == 0)
        return false;
    for (; i < length; ++i) {
        if (field[i] != '\0' && field[i] != ' ')
            return false;
    }
    *value = v;
    return true;
}

QString fieldText(const char *field, int length)
{
    return QFile::decodeName(QByteArray(field, int(qstrnlen(field, uint(length)))));
}

// Reads up to `length` bytes, as many as the device gives; the count read, or -1 on error.
qint64 readFully(QIODevice &device, char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 n = device.read(data + done, length - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Why a member is not unpacked, or empty when it may be.
QString refusal(const QString &name, char type, const QList<QRegularExpression> &allowed)
{
    if (name.startsWith(QLatin1Char('/')))
        return QObject::tr("absolute path");
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QObject::tr("path leaves the target directory");
    if (type != '0' && type != '\0')
        return QObject::tr("not a regular file");
    for (const QRegularExpression &re : allowed) {
        if (re.match(name).hasMatch())
            return QString();
    }
    return QObject::tr("not part of a device profile");
}

// The extended headers a reader keeps in memory are small: names and times.
constexpr quint64 kMaxExtendedHeaderBytes = 1 << 20;

} // namespace

CTarSerializer::CTarSerializer(QObject *parent) : QObject(parent)
{
}

QList<QRegularExpression> CTarSerializer::profileFiles()
{
    return {QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/maps/map\\.xml"))),
            QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/devices/[^/]+\\.xml")))};
}

void CTarSerializer::recoverInterruptedLoad(const QString &targetDir)
{
    FileReplace::recover(targetDir, profileFiles());
}

bool CTarSerializer::beforeMove(const QString &, const QString &, QString *)
{
    return true;
}

void CTarSerializer::MakeOctal(char *field, int lastDigit, quint64 value)
{
    for (int i = 0; i <= lastDigit; ++i)
        field[i] = '0';
    for (int i = lastDigit; i >= 0 && value != 0; --i) {
        field[i] = char('0' + (value & 7));
        value >>= 3;
    }
}

bool CTarSerializer::ToTar(QString &archivePath, QList<QString> &files,
                           const QMap<QString, QString> &readFrom)
{
    QSaveFile archive(archivePath);
    if (!archive.open(QIODevice::WriteOnly)) {
        warn(QObject::tr("Failed to create device profile %1 (%2)")
                 .arg(quotedText(archivePath), archive.errorString()));
        return false;
    }
    auto fail = [&archive](const QString &text) {
        archive.cancelWriting();
        warn(text);
        return false;
    };

    for (const QString &path : qAsConst(files)) {
        const QByteArray name = QFile::encodeName(path);
        if (name.size() > kMaxNameBytes) {
            return fail(QObject::tr("Resource file name %1 is too long for a device profile "
                                    "(%2 bytes, at most %3)")
                            .arg(quotedText(path))
                            .arg(name.size())
                            .arg(kMaxNameBytes));
        }
        const QString source = readFrom.value(path, path);
        // A regular file only: a named pipe or a device would hold the save or never end.
        QFile file;
        QString why;
        const RegularOpen opened =
            openRegularFile(file, source, qint64(kOctal11Limit - 1), &why);
        if (opened == RegularOpen::TooLarge) {
            return fail(QObject::tr("Resource file %1 is too large for a device profile")
                            .arg(quotedText(source)));
        }
        if (opened != RegularOpen::Opened) {
            return fail(QObject::tr("Failed to open resource file %1 (%2)")
                            .arg(quotedText(source), why));
        }
        const quint64 size = quint64(file.size());
        const quint32 mtime =
            quint32(QFileInfo(source).lastModified().toSecsSinceEpoch());

        char header[kBlock];
        std::memset(header, 0, sizeof header);
        std::memcpy(header + kNameOffset, name.constData(), size_t(name.size()));
        std::memcpy(header + kModeOffset, "0000644", 8);
        std::memcpy(header + kUidOffset, "0601751", 8);
        std::memcpy(header + kGidOffset, "0601001", 8);
        MakeOctal(header + kSizeOffset, 10, size);
        MakeOctal(header + kTimeOffset, 10, mtime);
        header[kTypeOffset] = '0';
        std::memcpy(header + kMagicOffset, "ustar  ", 8);
        std::memcpy(header + kUnameOffset, "DUMMY0", 6);
        qint64 signedSum = 0;
        qint64 unsignedSum = 0;
        headerSums(header, 500, &signedSum, &unsignedSum);
        // Readers accept either sum; the signed one is negative only for long names of many
        // non-ASCII bytes, and a negative number has no octal field.
        MakeOctal(header + kChecksumOffset, 5,
                  quint64(signedSum >= 0 ? signedSum : unsignedSum));
        header[kChecksumOffset + 6] = '\0';
        header[kChecksumOffset + 7] = ' ';

        auto writeBlock = [&](const char *block) { return writeAll(archive, block, kBlock); };
        const QString writeFailure = QObject::tr("Failed to write profile %1 (%2)");
        if (!writeBlock(header))
            return fail(writeFailure.arg(quotedText(path), writeFailureReason(archive)));

        // Exactly the size in the header: a file that shrank since is an error, one that grew
        // is cut at that size.
        for (quint64 remaining = size; remaining > 0;) {
            char block[kBlock];
            std::memset(block, 0, sizeof block);
            const qint64 want = qint64(qMin<quint64>(kBlock, remaining));
            if (readFully(file, block, want) != want) {
                return fail(QObject::tr("Failed to read resource file %1 (%2)")
                                .arg(quotedText(source), file.error() != QFileDevice::NoError
                                               ? file.errorString()
                                               : QObject::tr("the file ended early")));
            }
            if (!writeBlock(block))
                return fail(writeFailure.arg(quotedText(path), writeFailureReason(archive)));
            remaining -= quint64(want);
        }
    }

    QString why;
    if (!commitSaveFile(archive, &why)) {
        warn(QObject::tr("Failed to write profile %1 (%2)").arg(quotedText(archivePath), why));
        return false;
    }
    qInfo().noquote() << QObject::tr("Device profile saved successfully to %1")
                             .arg(quotedText(archivePath));
    return true;
}

bool CTarSerializer::FromTar(QString &archivePath, QString &targetDir,
                             const QList<QRegularExpression> &allowed,
                             const QStringList &required)
{
    QString prefix = targetDir;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');

    // A regular file only: a named pipe or a device would hold the load or never end. Its
    // members are bounded as they are read.
    QFile archive;
    {
        QString why;
        if (openRegularFile(archive, archivePath, kUnboundedFile, &why) != RegularOpen::Opened) {
            warn(QObject::tr("Failed to open device profile %1 (%2)")
                     .arg(quotedText(archivePath), why));
            return false;
        }
    }

    // One load at a time in a folder; what an earlier one killed half-way left is dealt with
    // first, and a load does not start while that fails. The members are read into the
    // replace's scratch folder, and put in place only once the whole archive has been read
    // cleanly: a refused archive leaves nothing behind, not even a folder.
    FileReplace replace(targetDir, allowed);
    replace.setGate([this](const QString &from, const QString &to, QString *why) {
        return beforeMove(from, to, why);
    });
    const QString unpackFailure = QObject::tr("Failed to unpack device profile %1 (%2)");
    {
        QString why;
        if (!replace.begin(&why)) {
            warn(unpackFailure.arg(quotedText(archivePath), why));
            return false;
        }
    }
    QList<StagedMember> staged;
    const bool read = readMembers(archive, archivePath, prefix, replace, allowed, &staged);
    archive.close();
    if (!read)
        return false;

    for (const QString &name : required) {
        const bool found = std::any_of(staged.cbegin(), staged.cend(),
                                       [&name](const StagedMember &m) { return m.name == name; });
        if (!found) {
            warn(QObject::tr("Device profile %1 holds no %2")
                     .arg(quotedText(archivePath), quotedText(name)));
            return false;
        }
    }

    if (!placeMembers(staged, replace))
        return false;
    qInfo().noquote()
        << QObject::tr("Device profile loaded successfully (%1 files total)").arg(staged.size());
    return true;
}

namespace {

// Reads the extended header of `size` bytes at the archive's position (the header block at
// `headerOffset` read already) into `values`; false, having said why, when it is too large,
// cut short or malformed.
bool readExtendedHeader(QIODevice &archive, quint64 size, const QString &archivePath,
                        qint64 headerOffset, TarPaxValues *values)
{
    const QString damaged =
        QObject::tr("Device profile %1 holds a damaged extended header at byte %2 (%3)");
    if (size > kMaxExtendedHeaderBytes) {
        warn(damaged.arg(quotedText(archivePath))
                 .arg(headerOffset)
                 .arg(QObject::tr("%1 bytes, more than a header may hold").arg(size)));
        return false;
    }
    const qint64 padded = qint64((size + kBlock - 1) / kBlock * kBlock);
    QByteArray data(int(padded), '\0');
    if (readFully(archive, data.data(), padded) != padded) {
        warn(QObject::tr("Device profile %1 ends inside an extended header")
                 .arg(quotedText(archivePath)));
        return false;
    }
    data.truncate(int(size));
    QString why;
    if (!readTarPaxRecords(data, values, &why)) {
        warn(damaged.arg(quotedText(archivePath)).arg(headerOffset).arg(why));
        return false;
    }
    return true;
}

// Passes over `blocks` blocks; false when the archive ends first.
bool skipBlocks(QIODevice &archive, quint64 blocks)
{
    for (quint64 b = 0; b < blocks; ++b) {
        char block[kBlock];
        if (readFully(archive, block, kBlock) != kBlock)
            return false;
    }
    return true;
}

// Copies the data of the member `memberName`, `size` bytes at the archive's position with the
// padding passed over, into the new file `name` of the replace's scratch folder (for
// `destination`); false, having said why, when the archive ends first or the file cannot be
// made or written.
bool copyMember(QIODevice &archive, const QString &archivePath, const QString &memberName,
                quint64 size, FileReplace &replace, const QString &name,
                const QString &destination)
{
    QFile file;
    const QString writeFailure = QObject::tr("Failed to write resource file %1 (%2)");
    QString why;
    if (!replace.createScratchFile(name, file, &why)) {
        warn(QObject::tr("Failed to create resource file %1 (%2)")
                 .arg(quotedText(destination), why));
        return false;
    }
    for (quint64 remaining = size; remaining > 0;) {
        char block[kBlock];
        if (readFully(archive, block, kBlock) != kBlock) {
            warn(QObject::tr("Device profile %1 ends inside member %2")
                     .arg(quotedText(archivePath), quotedText(memberName)));
            return false;
        }
        const qint64 part = qint64(qMin<quint64>(kBlock, remaining));
        if (!writeAll(file, block, part)) {
            warn(writeFailure.arg(quotedText(destination), writeFailureReason(file)));
            return false;
        }
        remaining -= quint64(part);
    }
    if (!flushAll(file)) {
        warn(writeFailure.arg(quotedText(destination), writeFailureReason(file)));
        return false;
    }
    return true;
}

} // namespace

bool CTarSerializer::readMembers(QIODevice &archive, const QString &archivePath,
                                 const QString &prefix, FileReplace &replace,
                                 const QList<QRegularExpression> &allowed,
                                 QList<StagedMember> *staged)
{
    const QString cutShort = QObject::tr("Device profile %1 ends inside member %2");
    // pax extended headers: the values for every later member ('g') and for the next one
    // ('x').
    TarPaxValues global;
    TarPaxValues next;
    bool extendedPending = false;
    // A GNU long-name header gives the next member a name its own header does not hold: that
    // member is skipped.
    bool nextNameElsewhere = false;

    for (;;) {
        char header[kBlock];
        const qint64 got = readFully(archive, header, kBlock);
        if (got == 0)
            break;
        if (got != kBlock) {
            warn(QObject::tr("Device profile %1 ends inside a header")
                     .arg(quotedText(archivePath)));
            return false;
        }
        if (std::all_of(header, header + kBlock, [](char c) { return c == '\0'; }))
            break;  // end-of-archive blocks

        quint64 storedSum = 0;
        quint64 size = 0;
        qint64 signedSum = 0;
        qint64 unsignedSum = 0;
        headerSums(header, kBlock, &signedSum, &unsignedSum);
        const qint64 headerOffset = archive.pos() - kBlock;
        const bool magic = std::memcmp(header + kMagicOffset, "ustar", 5) == 0;
        if (!magic || !readOctal(header + kChecksumOffset, kChecksumLength, &storedSum)
            || (qint64(storedSum) != signedSum && qint64(storedSum) != unsignedSum)
            || !readOctal(header + kSizeOffset, kSizeLength, &size)) {
            warn(QObject::tr("Device profile %1 holds a damaged header at byte %2")
                     .arg(quotedText(archivePath))
                     .arg(headerOffset));
            return false;
        }
        const char type = header[kTypeOffset];

        if (type == 'x' || type == 'g') {
            TarPaxValues values;
            if (!readExtendedHeader(archive, size, archivePath, headerOffset, &values))
                return false;
            if (type == 'g') {
                // A key named with no value takes back the global value.
                global.update(values);
                if (global.path && global.path->isEmpty())
                    global.path.reset();
                if (global.size && *global.size < 0)
                    global.size.reset();
            } else {
                next.update(values);
                extendedPending = true;
            }
            continue;
        }

        QString name = fieldText(header + kNameOffset, kNameLength);
        // The POSIX form keeps the front part of a long name in a prefix field.
        const bool posix = std::memcmp(header + kMagicOffset, "ustar\0", 6) == 0;
        const QString namePrefix = posix ? fieldText(header + kPrefixOffset, kPrefixLength)
                                         : QString();
        if (!namePrefix.isEmpty())
            name = namePrefix + QLatin1Char('/') + name;
        // An extended header's values stand in for the header's own; one named with no value
        // leaves the header's own.
        TarPaxValues values = global;
        values.update(next);
        next = TarPaxValues();
        extendedPending = false;
        if (values.path && !values.path->isEmpty())
            name = *values.path;
        if (values.size && *values.size >= 0)
            size = quint64(*values.size);

        const QString memberName = name;
        while (name.startsWith(QStringLiteral("./")))
            name.remove(0, 2);

        QString reason = refusal(name, type, allowed);
        if (reason.isEmpty() && nextNameElsewhere)
            reason = QObject::tr("its full name is in a preceding header");
        nextNameElsewhere = type == 'L';

        const quint64 blocks = (size + kBlock - 1) / kBlock;
        if (!reason.isEmpty()) {
            if (type != 'L') {
                warn(QObject::tr("Skipped member %1 of device profile %2 (%3)")
                         .arg(quotedText(memberName), quotedText(archivePath), reason));
            }
            if (!skipBlocks(archive, blocks)) {
                warn(cutShort.arg(quotedText(archivePath), quotedText(memberName)));
                return false;
            }
            continue;
        }

        StagedMember member;
        member.name = name;
        member.destination = prefix + name;
        const QString copyName = QString::number(staged->size());
        member.stagedPath = replace.scratchPath() + QLatin1Char('/') + copyName;
        if (!copyMember(archive, archivePath, memberName, size, replace, copyName,
                        member.destination))
            return false;
        staged->append(member);
    }
    if (extendedPending || nextNameElsewhere) {
        warn(QObject::tr("Device profile %1 ends after an extended header")
                 .arg(quotedText(archivePath)));
        return false;
    }
    return true;
}
