// Device-profile archives (tar), unpacked into a scratch folder; and the journal a load killed
// half-way leaves (an input that starts with "{"): read as text alone (what is taken reads back
// the same), and met by the recovery at start in a folder holding a map, a device file and a
// load's new file and scratch copy.

#include "fuzzsupport.h"
#include "model/profilejournal.h"
#include "model/tarserial.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// The journal with each ID(path) replaced by the identity of the folder at `path` below "out",
// as the load that wrote it saw it.
QByteArray withIds(QByteArray journal)
{
    static const QRegularExpression id(QStringLiteral("ID\\(([^)]{0,200})\\)"));
    for (int i = 0; i < 16; ++i) {
        const QRegularExpressionMatch m = id.match(QString::fromLatin1(journal));
        if (!m.hasMatch())
            break;
        struct stat st;
        const QByteArray path = "out/" + m.captured(1).toLatin1();
        const QByteArray text =
            ::stat(path.constData(), &st) == 0
                ? "\"device\":\"" + QByteArray::number(quint64(st.st_dev)) + "\",\"inode\":\""
                      + QByteArray::number(quint64(st.st_ino)) + '"'
                : QByteArray("\"device\":\"0\",\"inode\":\"0\"");
        journal.replace(m.captured(0).toLatin1(), text);
    }
    return journal;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDir(QStringLiteral("out")).removeRecursively();
    QDir().mkpath(QStringLiteral("out"));
    const QByteArray input = fuzz::bytes(data, size);
    if (input.startsWith('{')) {
        QDir().mkpath(QStringLiteral("out/resources/devices"));
        QDir().mkpath(QStringLiteral("out/resources/maps"));
        QDir().mkpath(QStringLiteral("out/.profile-tok12345"));
        if (!fuzz::writeFile(QStringLiteral("out/resources/maps/map.xml"), "old map")
            || !fuzz::writeFile(QStringLiteral("out/resources/devices/A.xml"), "old A")
            || !fuzz::writeFile(QStringLiteral("out/resources/devices/.profile-tok12345-0"), "new A")
            || !fuzz::writeFile(QStringLiteral("out/.profile-tok12345/0"), "new A")
            || !fuzz::writeFile(QStringLiteral("out/.profile-load.journal"), withIds(input)))
            std::abort();
        for (const QByteArray &text : {input, withIds(input)}) {
            ProfileJournal journal;
            if (!journal.fromText(text, QString(), CTarSerializer::profileFiles()).isEmpty())
                continue;
            const QByteArray written = journal.toText();
            ProfileJournal again;
            if (!again.fromText(written, QString(), CTarSerializer::profileFiles()).isEmpty()
                || again.toText() != written)
                std::abort();
        }
        CTarSerializer::recoverInterruptedLoad(QStringLiteral("out"));
        return 0;
    }
    QString archive = QStringLiteral("profile.tar");
    if (!fuzz::writeFile(archive, input))
        std::abort();
    QString target = QStringLiteral("out");
    CTarSerializer tar;
    tar.FromTar(archive, target, {QRegularExpression(QStringLiteral(".*"))},
                {QStringLiteral("map.xml")});
    return 0;
}
