// The device-profile archive: the header form checked byte by byte and by GNU tar, archives of
// GNU tar read back, and damaged or hostile archives (made with Python's tarfile) that must
// change nothing outside what a profile may hold. A load killed half-way (a child process of
// this program) is finished or taken back by the recovery at the next start.
#include "common/qtmessages.h"
#include "common/readerpipe.h"
#include "common/tarpeers.h"
#include "common/testsupport.h"
#include "model/tarserial.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using testsupport::entriesBelow;
using testsupport::filesBelow;
using testsupport::gnuTar;
using testsupport::pythonTar;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// What a profile may hold, as the profile load asks for it.
QList<QRegularExpression> profileMembers()
{
    return {QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/maps/map\\.xml"))),
            QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/devices/[^/]+\\.xml")))};
}

QList<QRegularExpression> anything()
{
    return {QRegularExpression(QStringLiteral(".*"))};
}

QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

bool fromTar(const QString &archive, const QString &target,
             const QList<QRegularExpression> &allowed, const QStringList &required = {})
{
    QString a = archive;
    QString t = target;
    return CTarSerializer().FromTar(a, t, allowed, required);
}

bool toTar(const QString &archive, const QStringList &files)
{
    QString a = archive;
    QList<QString> list = files;
    return CTarSerializer().ToTar(a, list);
}

void expectWarning(const QString &part)
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QRegularExpression::escape(part)));
}

// An unpacker whose `failAt`-th file move (counted from 1) fails, as a move can on a real disk
// after every check has passed.
class FailingMoves : public CTarSerializer
{
public:
    int failAt = 0;
    QStringList moves;  // "from -> to", every move asked for

protected:
    bool beforeMove(const QString &from, const QString &to, QString *error) override
    {
        moves << QFileInfo(from).fileName() + QStringLiteral(" -> ") + QFileInfo(to).fileName();
        if (moves.size() == failAt) {
            *error = QStringLiteral("refused by the test");
            return false;
        }
        return true;
    }
};

// A load that kills its own process at its `dieAt`-th file move (counted from 1; 0: never),
// as a kill from outside would.
class DyingMoves : public CTarSerializer
{
public:
    int dieAt = 0;

protected:
    bool beforeMove(const QString &, const QString &, QString *) override
    {
        if (++m_moves == dieAt)
            std::raise(SIGKILL);
        return true;
    }

private:
    int m_moves = 0;
};

// An unpacker that, just before its `swapAt`-th file move, runs `swap` (the folders replaced
// behind the load's back), and fails its `failAt`-th move.
class SwappingMoves : public FailingMoves
{
public:
    int swapAt = 0;
    std::function<void()> swap;

protected:
    bool beforeMove(const QString &from, const QString &to, QString *error) override
    {
        if (moves.size() + 1 == swapAt)
            swap();
        return FailingMoves::beforeMove(from, to, error);
    }
};

// What the child writes on standard output once the load has returned (and so has ended,
// journal and all), before it exits; a kill after that finds nothing left to recover.
constexpr char kLoadReturned[] = "load returned\n";

// The child process: loads the profile `archive` under `target`, dying at move `dieAt`.
int loadProfileChild(const char *archive, const char *target, int dieAt)
{
    DyingMoves tar;
    tar.dieAt = dieAt;
    QString a = QString::fromLocal8Bit(archive);
    QString t = QString::fromLocal8Bit(target);
    const bool loaded =
        tar.FromTar(a, t, profileMembers(), {QStringLiteral("resources/maps/map.xml")});
    std::fputs(kLoadReturned, stdout);
    std::fflush(stdout);
    return loaded ? 0 : 1;
}

// The profile of the kill test: a map and kProfileDevices device files. The files there
// before: the old map and devices 0 to 2/3 of that; the profile replaces the map and the
// devices from 1/3 on, and adds the rest.
constexpr int kProfileDevices = 300;

QString deviceName(int i)
{
    return QStringLiteral("resources/devices/D%1.xml").arg(i, 4, 10, QLatin1Char('0'));
}

// Names of the load's own leftovers among `entries` (entriesBelow form).
QStringList ownLeftovers(const QStringList &entries)
{
    QStringList out;
    for (const QString &e : entries) {
        const QString name = e.section(QLatin1Char('='), 0, 0);
        if (name.contains(QLatin1String(".profile-")) || name.startsWith(QLatin1String(".profile-")))
            out << name;
    }
    return out;
}

} // namespace

class TestTarSerializer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headersAndBlocks();
    void gnuTarReadsWhatIsWritten();
    void readsGnuTarArchives_data();
    void readsGnuTarArchives();
    void targetPrefix_data();
    void targetPrefix();
    void emptyArchiveAndEmptyFile();
    void writeFailuresLeaveNoArchive_data();
    void writeFailuresLeaveNoArchive();
    void aMemberReadFromACopy_data();
    void aMemberReadFromACopy();
    void damagedArchiveChangesNothing_data();
    void damagedArchiveChangesNothing();
    void hostileMembersAreSkipped_data();
    void hostileMembersAreSkipped();
    void skippedMemberNamesItsArchiveQuoted();
    void archiveOfAnotherKind_data();
    void archiveOfAnotherKind();
    void replacesALinkWithoutFollowingIt();
    void extendedHeaders_data();
    void extendedHeaders();
    void damagedExtendedHeaderChangesNothing_data();
    void damagedExtendedHeaderChangesNothing();
    void refusedArchiveLeavesNoNewFolder_data();
    void refusedArchiveLeavesNoNewFolder();
    void somethingInTheWayChangesNothing_data();
    void somethingInTheWayChangesNothing();
    void aFailedMoveTakesEverythingBack_data();
    void aFailedMoveTakesEverythingBack();
    void aFolderSwappedDuringALoadTakesNothingElsewhere();
    void aFullDiskIsNamed_data();
    void aFullDiskIsNamed();
    void aPlaceThatCannotBeWrittenIsNamedAlone();
    void aKilledLoadIsFinishedOrTakenBack();

private:
    QString m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestTarSerializer::initTestCase()
{
    m_home = QDir::currentPath();
}

// Some cases work inside their folder, with relative names as a profile has them.
void TestTarSerializer::cleanup()
{
    QDir::setCurrent(m_home);
}

void TestTarSerializer::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/caseXXXXXX"));
    QVERIFY(m_dir->isValid());
}

void TestTarSerializer::headersAndBlocks()
{
    const QByteArray small = pattern(64, 'a');
    const QByteArray large = pattern(1000, 'A');
    QVERIFY(writeFile(path("a.xml"), small));
    QVERIFY(writeFile(path("b.xml"), large));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000123);
    for (const char *name : {"a.xml", "b.xml"}) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral(
                                        "Device profile saved successfully to %1")
                                                   .arg(path("p.tar"))));
    QVERIFY(toTar(path("p.tar"), {path("a.xml"), path("b.xml")}));
    const QByteArray tar = readFile(path("p.tar"));
    QCOMPARE(tar.size(), 2560);  // header + 1 block, header + 2 blocks, nothing after

    struct Member {
        int offset;
        QString name;
        const char *size;
    } members[] = {{0, path("a.xml"), "00000000100"}, {1024, path("b.xml"), "00000001750"}};
    const QByteArray time = QByteArray::number(1700000123, 8).rightJustified(11, '0');
    for (const Member &m : members) {
        const QByteArray h = tar.mid(m.offset, 512);
        QCOMPARE(h.left(100), m.name.toUtf8().leftJustified(100, '\0'));
        QCOMPARE(h.mid(100, 8), QByteArray("0000644\0", 8));
        QCOMPARE(h.mid(108, 8), QByteArray("0601751\0", 8));
        QCOMPARE(h.mid(116, 8), QByteArray("0601001\0", 8));
        QCOMPARE(h.mid(124, 12), QByteArray(m.size) + '\0');
        QCOMPARE(h.mid(136, 12), time + '\0');
        QCOMPARE(h.at(156), '0');
        QCOMPARE(h.mid(257, 8), QByteArray("ustar  \0", 8));
        QCOMPARE(h.mid(265, 32), QByteArray("DUMMY0").leftJustified(32, '\0'));
        QCOMPARE(h.mid(297), QByteArray(512 - 297, '\0'));
        // Six octal digits, a zero byte and a space: the sum with the field as spaces.
        QCOMPARE(h.mid(154, 2), QByteArray("\0 ", 2));
        QByteArray blank = h;
        blank.replace(148, 8, QByteArray(8, ' '));
        int sum = 0;
        for (int i = 0; i < 500; ++i)
            sum += static_cast<signed char>(blank.at(i));
        QCOMPARE(h.mid(148, 6), QByteArray::number(sum, 8).rightJustified(6, '0'));
        QCOMPARE(h.mid(157, 100), QByteArray(100, '\0'));
    }
    QCOMPARE(tar.mid(512, 64), small);
    QCOMPARE(tar.mid(576, 448), QByteArray(448, '\0'));
    QCOMPARE(tar.mid(1536, 1000), large);
    QCOMPARE(tar.mid(2536), QByteArray(24, '\0'));
}

void TestTarSerializer::gnuTarReadsWhatIsWritten()
{
    // Relative names as a profile has them, an empty file, a file of exactly one block, and
    // a name of non-ASCII characters (whose bytes count negative in the checksum).
    const QMap<QString, QByteArray> files{
        {QStringLiteral("./resources/maps/map.xml"), pattern(64, 'm')},
        {QStringLiteral("./resources/devices/B.xml"), pattern(1000, 'b')},
        {QStringLiteral("./resources/devices/empty.xml"), QByteArray()},
        {QStringLiteral("./resources/devices/block.xml"), pattern(512, 'k')},
        {QStringLiteral("./resources/devices/Приёмник-ПРМ.xml"), pattern(700, 'r')},
    };
    QDir::setCurrent(m_dir->path());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(writeFile(it.key(), it.value()));
    QVERIFY(toTar(QStringLiteral("p.tar"), files.keys()));

    const testsupport::ToolRun list = gnuTar({QStringLiteral("-tvf"), QStringLiteral("p.tar")});
    QVERIFY2(list.ok(), list.err.constData());
    QVERIFY2(list.err.isEmpty(), list.err.constData());  // no checksum or format complaint
    const QStringList lines = QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), files.size());
    for (const QString &line : lines) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        QVERIFY2(parts.size() >= 6, qPrintable(line));
        const QString name = parts.last();
        QVERIFY2(files.contains(name), qPrintable(line));
        QCOMPARE(parts.at(0), QStringLiteral("-rw-r--r--"));
        QCOMPARE(parts.at(2).toInt(), files.value(name).size());
    }

    QVERIFY(QDir().mkdir(QStringLiteral("out")));
    const testsupport::ToolRun extract =
        gnuTar({QStringLiteral("-xf"), QStringLiteral("../p.tar")}, QStringLiteral("out"));
    QVERIFY2(extract.ok(), extract.err.constData());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(readFile(QStringLiteral("out/") + it.key()), it.value());
}

void TestTarSerializer::readsGnuTarArchives_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("prefix");
    // A device name too long for a header, which only the POSIX form carries whole (in an
    // extended header).
    QTest::addColumn<bool>("longName");
    QTest::newRow("gnu") << "gnu" << "" << false;
    QTest::newRow("gnu, ./ names") << "gnu" << "./" << false;
    QTest::newRow("ustar") << "ustar" << "" << false;
    // Extended headers in front of every member, with the times.
    QTest::newRow("posix") << "posix" << "" << false;
    QTest::newRow("posix, ./ names") << "posix" << "./" << false;
    QTest::newRow("posix, a long name") << "posix" << "" << true;
}

void TestTarSerializer::readsGnuTarArchives()
{
    QFETCH(QString, format);
    QFETCH(QString, prefix);
    QFETCH(bool, longName);
    QMap<QString, QByteArray> files{
        {QStringLiteral("resources/maps/map.xml"), pattern(1500, 'm')},
        {QStringLiteral("resources/devices/A.xml"), pattern(513, 'a')},
        {QStringLiteral("resources/devices/E.xml"), QByteArray()},
    };
    if (longName) {
        files.insert(QStringLiteral("resources/devices/") + QString(120, 'L')
                         + QStringLiteral(".xml"),
                     pattern(700, 'l'));
    }
    QStringList names;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QVERIFY(writeFile(path("src/") + it.key(), it.value()));
        names << prefix + it.key();
    }
    // GNU tar ends its archive with zero blocks, which end the reading normally.
    const testsupport::ToolRun made =
        gnuTar(QStringList{QStringLiteral("--format=") + format, QStringLiteral("-cf"),
                           path("p.tar")}
                   + names,
               path("src"));
    QVERIFY2(made.ok(), made.err.constData());

    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral(
                                        "Device profile loaded successfully (%1 files total)")
                                                   .arg(files.size())));
    QVERIFY(fromTar(path("p.tar"), path("dst"), profileMembers(), files.keys()));
    QCOMPARE(filesBelow(path("dst")), files);
}

void TestTarSerializer::targetPrefix_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("folder") << "dst";
    QTest::newRow("folder ending in /") << "dst/";
}

void TestTarSerializer::targetPrefix()
{
    QFETCH(QString, target);
    QDir::setCurrent(m_dir->path());
    QVERIFY(writeFile(QStringLiteral("resources/devices/a.xml"), "device"));
    QVERIFY(writeFile(QStringLiteral("resources/maps/~map.xml"), "map"));
    QVERIFY(toTar(QStringLiteral("p.tar"), {QStringLiteral("./resources/devices/a.xml"),
                                            QStringLiteral("./resources/maps/~map.xml")}));
    QVERIFY(fromTar(QStringLiteral("p.tar"), target, anything()));
    QCOMPARE(filesBelow(QStringLiteral("dst")),
             (QMap<QString, QByteArray>{{QStringLiteral("resources/devices/a.xml"), "device"},
                                        {QStringLiteral("resources/maps/~map.xml"), "map"}}));
}

void TestTarSerializer::emptyArchiveAndEmptyFile()
{
    QVERIFY(writeFile(path("empty.tar"), QByteArray()));
    QTest::ignoreMessage(QtInfoMsg, "Device profile loaded successfully (0 files total)");
    QVERIFY(fromTar(path("empty.tar"), path("dst"), anything()));
    QVERIFY(!QFileInfo::exists(path("dst")));

    QDir::setCurrent(m_dir->path());
    QVERIFY(writeFile(QStringLiteral("e.xml"), QByteArray()));
    QVERIFY(toTar(QStringLiteral("p.tar"), {QStringLiteral("e.xml")}));
    QCOMPARE(QFileInfo(QStringLiteral("p.tar")).size(), 512);
    QTest::ignoreMessage(QtInfoMsg, "Device profile loaded successfully (1 files total)");
    QVERIFY(fromTar(QStringLiteral("p.tar"), QStringLiteral("dst"), anything()));
    QVERIFY(QFileInfo(QStringLiteral("dst/e.xml")).isFile());
    QCOMPARE(QFileInfo(QStringLiteral("dst/e.xml")).size(), 0);
}

void TestTarSerializer::writeFailuresLeaveNoArchive_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("kind");  // what stands at other.xml (putOtherKind), if anything
    const QString name99 = QStringLiteral("d/") + QString(93, 'n') + QStringLiteral(".xml");
    QTest::newRow("missing file") << "p.tar" << QStringList{"a.xml", "gone.xml"}
                                  << "Failed to open resource file gone.xml (" << "";
    QTest::newRow("99-byte name") << "p.tar" << QStringList{"a.xml", name99}
                                  << QStringLiteral("Resource file name %1 is too long").arg(name99)
                                  << "";
    QTest::newRow("archive folder missing") << "nowhere/p.tar" << QStringList{"a.xml"}
                                            << "Failed to create device profile nowhere/p.tar ("
                                            << "";
    // A device model from someone else's map names the file: it stays on its line, escaped.
    QTest::newRow("a model name that forges a line")
        << "p.tar"
        << QStringList{"a.xml", QStringLiteral("PCU-3\n05:00:00: ERROR: forged\u202E.xml")}
        << "Failed to open resource file PCU-3\\x0A05:00:00: ERROR: forged\\u202E.xml (" << "";
    for (const char *kind : {"named pipe", "folder", "link to /dev/zero"}) {
        QTest::addRow("%s", kind) << "p.tar" << QStringList{"a.xml", "other.xml"}
                                  << "Failed to open resource file other.xml (not a regular file)"
                                  << kind;
    }
}

void TestTarSerializer::writeFailuresLeaveNoArchive()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);
    QFETCH(QString, kind);
    QDir::setCurrent(m_dir->path());
    QVERIFY(writeFile(QStringLiteral("a.xml"), pattern(2000, 'a')));
    std::unique_ptr<ReaderPipe> pipe;
    if (!kind.isEmpty())
        QVERIFY(putOtherKind(kind, QStringLiteral("other.xml"), &pipe));
    QVERIFY(writeFile(QString(QStringLiteral("d/") + QString(93, 'n') + QStringLiteral(".xml")),
                      "x"));
    // An archive from before stays as it was.
    QVERIFY(writeFile(QStringLiteral("p.tar"), "previous"));
    expectWarning(warning);
    QVERIFY(!toTar(archive, files));
    QVERIFY2(!pipe || !pipe->released(), "the save was held in open()");
    QCOMPARE(readFile(QStringLiteral("p.tar")), QByteArray("previous"));
    QCOMPARE(QDir().entryList({QStringLiteral("p.tar*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("p.tar")});
}

void TestTarSerializer::aMemberReadFromACopy_data()
{
    QTest::addColumn<bool>("namedFileExists");
    QTest::newRow("named file present") << true;
    QTest::newRow("named file absent") << false;
}

// A member given a copy to read from keeps its own name, with the copy's bytes and time; the
// file of that name is not read, and need not exist. The other members are read as named.
void TestTarSerializer::aMemberReadFromACopy()
{
    QFETCH(bool, namedFileExists);
    QDir::setCurrent(m_dir->path());
    const QString map = QStringLiteral("./resources/maps/map.xml");
    const QString device = QStringLiteral("./resources/devices/D.xml");
    if (namedFileExists)
        QVERIFY(writeFile(map, "the map on disk"));
    QVERIFY(writeFile(device, pattern(100, 'd')));
    const QByteArray copyBytes = pattern(700, 'c');
    QVERIFY(writeFile(QStringLiteral("scratch/copy.xml"), copyBytes));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1600000000);
    {
        QFile f(QStringLiteral("scratch/copy.xml"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QString archive = QStringLiteral("p.tar");
    QList<QString> members{map, device};
    QVERIFY(CTarSerializer().ToTar(archive, members,
                                   {{map, QStringLiteral("scratch/copy.xml")}}));
    const QByteArray tar = readFile(archive);
    QCOMPARE(tar.size(), 512 + 1024 + 512 + 512);
    QCOMPARE(tar.left(100), map.toUtf8().leftJustified(100, '\0'));
    QCOMPARE(tar.mid(124, 12), QByteArray("00000001274") + '\0');
    QCOMPARE(tar.mid(136, 12),
             QByteArray::number(1600000000, 8).rightJustified(11, '0') + '\0');
    QCOMPARE(tar.mid(512, 700), copyBytes);
    QCOMPARE(tar.mid(1536, 100), device.toUtf8().leftJustified(100, '\0'));
    QCOMPARE(tar.mid(2048, 100), pattern(100, 'd'));

    // GNU tar reads it back so, checksum included.
    const testsupport::ToolRun extract = gnuTar({QStringLiteral("-xOf"), archive, map});
    QVERIFY2(extract.ok(), extract.err.constData());
    QCOMPARE(extract.out, copyBytes);
    if (namedFileExists)
        QCOMPARE(readFile(map), QByteArray("the map on disk"));

    // A copy that cannot be read is named in the warning; no archive is made.
    QVERIFY(QFile::remove(archive));
    expectWarning(QStringLiteral("Failed to open resource file scratch/gone.xml ("));
    QVERIFY(!CTarSerializer().ToTar(archive, members, {{map, QStringLiteral("scratch/gone.xml")}}));
    QVERIFY(!QFileInfo::exists(archive));
}

void TestTarSerializer::damagedArchiveChangesNothing_data()
{
    // The archive: header at 0, the map (600 bytes) at 512, header at 1536, the device
    // (1000 bytes) at 2048, zero blocks from 3072.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("warning");
    QTest::newRow("cut inside the last member")
        << "cut(2748)" << "ends inside member resources/devices/B.xml";
    QTest::newRow("cut at a block boundary in the last member")
        << "cut(2560)" << "ends inside member resources/devices/B.xml";
    QTest::newRow("cut inside a header") << "cut(1600)" << "ends inside a header";
    QTest::newRow("bad checksum") << "patch(148, b'001234\\0 ')" << "damaged header at byte 0";
    QTest::newRow("size digit 8") << "patch(134, b'8'); fix(0)" << "damaged header at byte 0";
    QTest::newRow("binary size") << "patch(124, b'\\x80' + bytes(9) + b'\\x02\\x58'); fix(0)"
                                 << "damaged header at byte 0";
    QTest::newRow("not a header") << "patch(1536 + 257, b'xxxxx'); fix(1536)"
                                  << "damaged header at byte 1536";
}

void TestTarSerializer::damagedArchiveChangesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, warning);
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"),
        QStringLiteral("reg('resources/maps/map.xml', b'M' * 600)\n"
                       "reg('resources/devices/B.xml', b'B' * 1000)"),
        damage);
    QVERIFY2(made.ok(), made.err.constData());

    QVERIFY(writeFile(path("dst/resources/maps/map.xml"), "old map"));
    QVERIFY(writeFile(path("dst/resources/devices/B.xml"), "old device"));
    const QMap<QString, QByteArray> before = filesBelow(path("dst"));
    expectWarning(warning);
    QVERIFY(!fromTar(path("p.tar"), path("dst"), profileMembers()));
    QCOMPARE(filesBelow(path("dst")), before);  // no file changed, no temporary file left
}

void TestTarSerializer::hostileMembersAreSkipped_data()
{
    // Each archive also holds resources/devices/Good.xml, which is unpacked all the same; "@"
    // stands for the case's folder.
    QTest::addColumn<QString>("members");
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("../x") << "reg('../x')" << QStringList{"../x"};
    QTest::newRow("dot-dot inside")
        << "reg('resources/devices/../../config.xml')"
        << QStringList{"resources/devices/../../config.xml"};
    QTest::newRow("absolute") << "reg('@/abs/x.xml')" << QStringList{"@/abs/x.xml"};
    QTest::newRow("config.xml") << "reg('./resources/config.xml')"
                                << QStringList{"./resources/config.xml"};
    QTest::newRow("rack") << "reg('resources/racks/r.tir')"
                          << QStringList{"resources/racks/r.tir"};
    QTest::newRow("device in a sub-folder") << "reg('resources/devices/sub/d.xml')"
                                            << QStringList{"resources/devices/sub/d.xml"};
    QTest::newRow("symbolic link")
        << "link('resources/devices/L.xml', '/etc/passwd')"
        << QStringList{"resources/devices/L.xml"};
    QTest::newRow("hard link") << "hardlink('resources/devices/H.xml', 'resources/devices/Good.xml')"
                               << QStringList{"resources/devices/H.xml"};
    QTest::newRow("link to a folder, then a file through it")
        << "link('resources/devices/sub', '..'); reg('resources/devices/sub/x.xml')"
        << QStringList{"resources/devices/sub", "resources/devices/sub/x.xml"};
    QTest::newRow("folder") << "folder('resources/racks')" << QStringList{"resources/racks"};
    // A name longer than a header holds: its header keeps only the first 100 bytes, which
    // here end in ".xml" and would name another device file.
    QTest::newRow("long name")
        << "reg('resources/devices/' + 'a' * 78 + '.xml' + 'b' * 20 + '.xml')"
        << QStringList{QStringLiteral("resources/devices/") + QString(78, 'a') + ".xml"};
}

void TestTarSerializer::hostileMembersAreSkipped()
{
    QFETCH(QString, members);
    QFETCH(QStringList, skipped);
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), members.replace(QLatin1Char('@'), m_dir->path())
                           + QStringLiteral("\nreg('resources/devices/Good.xml', b'good')"));
    QVERIFY2(made.ok(), made.err.constData());

    for (const QString &name : qAsConst(skipped))
        expectWarning(QStringLiteral("Skipped member ") + QString(name).replace('@', m_dir->path()));
    QVERIFY(fromTar(path("p.tar"), path("dst"), profileMembers()));
    // Nothing else anywhere in the case folder: only the archive and the good member.
    QMap<QString, QByteArray> all = filesBelow(m_dir->path());
    all.remove(QStringLiteral("p.tar"));
    QCOMPARE(all, (QMap<QString, QByteArray>{
                      {QStringLiteral("dst/resources/devices/Good.xml"), "good"}}));
    QVERIFY(!QFileInfo::exists(path("dst/resources/racks")));
}

// The archive's name is outside input as well: a line feed in it does not end the line.
void TestTarSerializer::skippedMemberNamesItsArchiveQuoted()
{
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), QStringLiteral("reg('resources/racks/r.tir')\n"
                                      "reg('resources/devices/Good.xml', b'good')"));
    QVERIFY2(made.ok(), made.err.constData());
    const QString archive = path(QStringLiteral("p\n05:00:00: ERROR: forged.tar"));
    QVERIFY(QFile::rename(path("p.tar"), archive));
    expectWarning(QStringLiteral("Skipped member resources/racks/r.tir of device profile ")
                  + path(QStringLiteral("p\\x0A05:00:00: ERROR: forged.tar (")));
    QVERIFY(fromTar(archive, path("dst"), profileMembers()));
    QCOMPARE(readFile(path("dst/resources/devices/Good.xml")), QByteArray("good"));
}

void TestTarSerializer::archiveOfAnotherKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "named pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
}

// Only a regular file is read as a profile: nothing holds the load, nothing is unpacked.
void TestTarSerializer::archiveOfAnotherKind()
{
    QFETCH(QString, kind);
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putOtherKind(kind, path("p.tar"), &pipe));
    // Names only: reading what stands there would be held by the pipe.
    const auto names = [this] {
        QStringList all;
        QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::Hidden | QDir::System
                                           | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = names();
    expectWarning(QStringLiteral("Failed to open device profile %1 (not a regular file)")
                      .arg(path("p.tar")));
    QVERIFY(!fromTar(path("p.tar"), path("dst"), profileMembers()));
    QVERIFY2(!pipe || !pipe->released(), "the load was held in open()");
    QCOMPARE(names(), before);
}

void TestTarSerializer::replacesALinkWithoutFollowingIt()
{
    QVERIFY(writeFile(path("outside.txt"), "keep me"));
    QVERIFY(QDir().mkpath(path("dst/resources/devices")));
    QVERIFY(QFile::link(path("outside.txt"), path("dst/resources/devices/A.xml")));
    const testsupport::ToolRun made =
        pythonTar(path("p.tar"), QStringLiteral("reg('resources/devices/A.xml', b'new')"));
    QVERIFY2(made.ok(), made.err.constData());

    QVERIFY(fromTar(path("p.tar"), path("dst"), profileMembers()));
    QCOMPARE(readFile(path("outside.txt")), QByteArray("keep me"));
    const QFileInfo replaced(path("dst/resources/devices/A.xml"));
    QVERIFY(!replaced.isSymLink());
    QCOMPARE(readFile(replaced.filePath()), QByteArray("new"));
    QCOMPARE(int(replaced.permissions() & (QFile::ReadOther | QFile::WriteOther)),
             int(QFile::ReadOther));
}

void TestTarSerializer::extendedHeaders_data()
{
    // What the archive holds (Python, see pythonTar) and, for some, its damage; what it unpacks
    // into, as "name=content".
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("unpacked");
    const QString longName = QStringLiteral("resources/devices/") + QString(120, 'L') + ".xml";
    QTest::newRow("name from the member's header")
        << "xhdr(rec(b'path', b'" + longName + "'))\nreg('resources/devices/short.xml', b'long')"
        << "" << QStringList{longName + "=long"};
    // The member's own header says 0 bytes.
    QTest::newRow("size from the member's header")
        << "xhdr(rec(b'size', b'5'))\nreg('resources/devices/S.xml', b'hello')\n"
           "reg('resources/devices/T.xml', b'after')"
        << "patch(1024 + 124, b'00000000000\\0'); fix(1024)"
        << QStringList{"resources/devices/S.xml=hello", "resources/devices/T.xml=after"};
    QTest::newRow("times and other keys passed over")
        << "xhdr(rec(b'mtime', b'1700000000.5') + rec(b'atime', b'1') + rec(b'GNU.x', b'y')"
           " + rec(b'comment', b'a=b\\nc'))\nreg('resources/devices/T.xml', b't')"
        << "" << QStringList{"resources/devices/T.xml=t"};
    QTest::newRow("global header of other keys")
        << "ghdr(rec(b'comment', b'made here'))\nreg('resources/devices/A.xml', b'a')\n"
           "reg('resources/devices/B.xml', b'b')"
        << "" << QStringList{"resources/devices/A.xml=a", "resources/devices/B.xml=b"};
    // A global name serves every member after it, but one whose own extended header names
    // the key with no value, until a global header takes it back the same way.
    QTest::newRow("global name, kept and taken back")
        << "ghdr(rec(b'path', b'resources/devices/G.xml'))\n"
           "xhdr(rec(b'path', b''))\nreg('resources/devices/own.xml', b'own')\n"
           "reg('resources/devices/other.xml', b'global')\n"
           "ghdr(rec(b'path', b''))\nreg('resources/devices/third.xml', b'3')"
        << ""
        << QStringList{"resources/devices/G.xml=global", "resources/devices/own.xml=own",
                       "resources/devices/third.xml=3"};
    // The extended header's name counts for what may be unpacked, not the header's own.
    QTest::newRow("name outside a profile")
        << "xhdr(rec(b'path', b'resources/config.xml'))\nreg('resources/devices/X.xml', b'x')\n"
           "reg('resources/devices/Y.xml', b'y')"
        << "" << QStringList{"resources/devices/Y.xml=y"};
}

void TestTarSerializer::extendedHeaders()
{
    QFETCH(QString, members);
    QFETCH(QString, damage);
    QFETCH(QStringList, unpacked);
    const testsupport::ToolRun made = pythonTar(path("p.tar"), members, damage);
    QVERIFY2(made.ok(), made.err.constData());

    if (members.contains(QLatin1String("config.xml")))
        expectWarning("Skipped member resources/config.xml");
    QVERIFY(fromTar(path("p.tar"), path("dst"), profileMembers()));
    QStringList expected;
    for (const QString &entry : qAsConst(unpacked)) {
        QStringList parts = entry.section('=', 0, 0).split('/');
        for (int i = 1; i < parts.size(); ++i) {
            const QString folder = parts.mid(0, i).join('/') + '/';
            if (!expected.contains(folder))
                expected << folder;
        }
        expected << entry;
    }
    expected.sort();
    QCOMPARE(entriesBelow(path("dst")), expected);
}

void TestTarSerializer::damagedExtendedHeaderChangesNothing_data()
{
    // The map (header at 0, data at 512), then the extended header at 1024, then a device.
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("warning");
    const QString at = QStringLiteral("damaged extended header at byte 1024 (");
    QTest::newRow("length not a number") << "xhdr(b'x4 path=a\\n')" << "" << at + "record at byte 0 has no length";
    QTest::newRow("no length") << "xhdr(b' path=a\\n')" << "" << at + "record at byte 0 has no length";
    QTest::newRow("length past the data")
        << "xhdr(rec(b'mtime', b'1') + b'99 path=a\\n')" << "" << at + "record at byte 11 does not fit";
    QTest::newRow("length of nothing") << "xhdr(b'0 path=a\\n')" << "" << at + "record at byte 0 does not fit its length";
    QTest::newRow("no line feed at the end")
        << "xhdr(b'10 path=ab')" << "" << at + "record at byte 0 does not end in a line feed";
    QTest::newRow("no key") << "xhdr(b'6 =ab\\n')" << "" << at + "record at byte 0 has no key";
    QTest::newRow("no equals sign")
        << "xhdr(b'9 pathab\\n')" << "" << at + "record at byte 0 has no key";
    QTest::newRow("size not a number") << "xhdr(rec(b'size', b'12x'))" << "" << at + "size at byte 0";
    QTest::newRow("negative size") << "xhdr(rec(b'size', b'-1'))" << "" << at + "size at byte 0";
    QTest::newRow("size of 19 digits") << "xhdr(rec(b'size', b'9' * 19))" << "" << at + "size at byte 0";
    QTest::newRow("zero byte in the name")
        << "xhdr(rec(b'path', b'resources/devices/a\\0b.xml'))" << ""
        << at + "path at byte 0 holds a zero byte";
    QTest::newRow("damaged global header")
        << "ghdr(b'5 a=b\\n')" << "" << at + "record at byte 0 does not end in a line feed";
    QTest::newRow("larger than a header may hold")
        << "xhdr(rec(b'path', b'x'))" << "patch(1024 + 124, b'00010000000\\0'); fix(1024)"
        << at + "2097152 bytes";
    QTest::newRow("cut inside the extended header")
        << "xhdr(rec(b'path', b'x' * 600))" << "cut(1536 + 100)"
        << "ends inside an extended header";
    QTest::newRow("extended header at the end") << "xhdr(rec(b'mtime', b'1'))" << "cut(2048)"
                                                << "ends after an extended header";
}

void TestTarSerializer::damagedExtendedHeaderChangesNothing()
{
    QFETCH(QString, header);
    QFETCH(QString, damage);
    QFETCH(QString, warning);
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"),
        QStringLiteral("reg('resources/maps/map.xml', b'new map')\n") + header
            + QStringLiteral("\nreg('resources/devices/B.xml', b'new device')"),
        damage);
    QVERIFY2(made.ok(), made.err.constData());

    QVERIFY(writeFile(path("dst/resources/maps/map.xml"), "old map"));
    const QStringList before = entriesBelow(m_dir->path());
    expectWarning(warning);
    QVERIFY(!fromTar(path("p.tar"), path("dst"), profileMembers()));
    QCOMPARE(entriesBelow(m_dir->path()), before);
}

void TestTarSerializer::refusedArchiveLeavesNoNewFolder_data()
{
    // Two members in folders of their own: a/b/c.xml (600 bytes: header at 0, data at 512),
    // d/e.xml (1000 bytes: header at 1536, data at 2048).
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("required");
    QTest::addColumn<QString>("warning");
    QTest::newRow("cut inside the last member")
        << "cut(2748)" << QStringList() << "ends inside member d/e.xml";
    QTest::newRow("damaged second header")
        << "patch(1536 + 148, b'001234\\0 ')" << QStringList() << "damaged header at byte 1536";
    QTest::newRow("a required member missing")
        << "" << QStringList{"map.xml"} << "holds no map.xml";
}

void TestTarSerializer::refusedArchiveLeavesNoNewFolder()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, required);
    QFETCH(QString, warning);
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), QStringLiteral("reg('a/b/c.xml', b'c' * 600)\nreg('d/e.xml', b'e' * 1000)"),
        damage);
    QVERIFY2(made.ok(), made.err.constData());

    // Into an existing folder, and into one that does not exist yet.
    QVERIFY(writeFile(path("dst/keep.txt"), "kept"));
    const QStringList before = entriesBelow(m_dir->path());
    for (const QString &target : {path("dst"), path("new/dst")}) {
        expectWarning(warning);
        QVERIFY(!fromTar(path("p.tar"), target, anything(), required));
        QCOMPARE(entriesBelow(m_dir->path()), before);
    }
}

void TestTarSerializer::somethingInTheWayChangesNothing_data()
{
    // The profile: the map, A.xml and B.xml (each there before), C.xml (new).
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("warning");
    QTest::newRow("a folder at a member's place")
        << "resources/devices/B.xml/inside"
        << "B.xml (a folder or other non-file stands in its place)";
    QTest::newRow("a file at a folder's place")
        << "resources/extra"
        << "resources/extra is not a folder";
}

void TestTarSerializer::somethingInTheWayChangesNothing()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, warning);
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), QStringLiteral("reg('resources/maps/map.xml', b'new map')\n"
                                      "reg('resources/devices/A.xml', b'new A')\n"
                                      "reg('resources/devices/B.xml', b'new B')\n"
                                      "reg('resources/extra/C.xml', b'new C')"));
    QVERIFY2(made.ok(), made.err.constData());
    QVERIFY(writeFile(path("dst/resources/maps/map.xml"), "old map"));
    QVERIFY(writeFile(path("dst/resources/devices/A.xml"), "old A"));
    if (!obstacle.contains(QLatin1String("B.xml")))
        QVERIFY(writeFile(path("dst/resources/devices/B.xml"), "old B"));
    QVERIFY(writeFile(path("dst/") + obstacle, "in the way"));

    const QStringList before = entriesBelow(m_dir->path());
    expectWarning(warning);
    QVERIFY(!fromTar(path("p.tar"), path("dst"), anything()));
    QCOMPARE(entriesBelow(m_dir->path()), before);
}

void TestTarSerializer::aFailedMoveTakesEverythingBack_data()
{
    // The moves, in order: the map aside and the new one in, A.xml aside and in, C.xml (new,
    // in a new folder) in.
    QTest::addColumn<int>("failAt");
    QTest::newRow("the first file aside") << 1;
    QTest::newRow("the first file in") << 2;
    QTest::newRow("the second file aside") << 3;
    QTest::newRow("the second file in") << 4;
    QTest::newRow("the new file in") << 5;
}

void TestTarSerializer::aFailedMoveTakesEverythingBack()
{
    QFETCH(int, failAt);
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), QStringLiteral("reg('resources/maps/map.xml', b'new map')\n"
                                      "reg('resources/devices/A.xml', b'new A')\n"
                                      "reg('resources/extra/more/C.xml', b'new C')"));
    QVERIFY2(made.ok(), made.err.constData());
    QVERIFY(writeFile(path("dst/resources/maps/map.xml"), "old map"));
    QVERIFY(writeFile(path("dst/resources/devices/A.xml"), "old A"));
    const QStringList before = entriesBelow(m_dir->path());

    FailingMoves tar;
    tar.failAt = failAt;
    QString archive = path("p.tar");
    QString target = path("dst");
    expectWarning("(refused by the test)");
    QVERIFY(!tar.FromTar(archive, target, anything()));
    QVERIFY(tar.moves.size() >= failAt);
    QCOMPARE(entriesBelow(m_dir->path()), before);

    // Without the failure, the same archive unpacks whole and leaves nothing else behind.
    QVERIFY(fromTar(path("p.tar"), path("dst"), anything()));
    QCOMPARE(entriesBelow(path("dst")),
             (QStringList{"resources/", "resources/devices/", "resources/devices/A.xml=new A",
                          "resources/extra/", "resources/extra/more/",
                          "resources/extra/more/C.xml=new C", "resources/maps/",
                          "resources/maps/map.xml=new map"}));
}

// The devices folder is swapped for a link to an outside folder once the load has written its
// new files, and a later move fails: the load takes back its moves in the folder it opened,
// and neither puts nor removes anything in the outside folder, whose files have the same names.
void TestTarSerializer::aFolderSwappedDuringALoadTakesNothingElsewhere()
{
    // The moves: the map aside and in, C.xml (new) in, A.xml aside and in.
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), QStringLiteral("reg('resources/maps/map.xml', b'new map')\n"
                                      "reg('resources/devices/C.xml', b'new C')\n"
                                      "reg('resources/devices/A.xml', b'new A')"));
    QVERIFY2(made.ok(), made.err.constData());
    QVERIFY(writeFile(path("dst/resources/maps/map.xml"), "old map"));
    QVERIFY(writeFile(path("dst/resources/devices/A.xml"), "old A"));
    QVERIFY(writeFile(path("outside/A.xml"), "outside A"));
    QVERIFY(writeFile(path("outside/C.xml"), "outside C"));
    const QStringList devicesBefore = entriesBelow(path("dst/resources/devices"));
    const QStringList outsideBefore = entriesBelow(path("outside"));

    SwappingMoves tar;
    tar.swapAt = 3;
    tar.failAt = 5;
    tar.swap = [this]() {
        QDir().rename(path("dst/resources/devices"), path("dst/resources/held"));
        QFile::link(path("outside"), path("dst/resources/devices"));
    };
    QString archive = path("p.tar");
    QString target = path("dst");
    QtMessages capture;
    QVERIFY(!tar.FromTar(archive, target, profileMembers()));
    QVERIFY(QFileInfo(path("dst/resources/devices")).isSymLink());
    QCOMPARE(entriesBelow(path("outside")), outsideBefore);
    QCOMPARE(entriesBelow(path("dst/resources/held")), devicesBefore);
    QCOMPARE(readFile(path("dst/resources/maps/map.xml")), QByteArray("old map"));
    QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("(refused by the test)")), 1);
}

void TestTarSerializer::aFullDiskIsNamed_data()
{
    // A file-size limit stops a write part-way, as a disk that fills up does.
    QTest::addColumn<bool>("writing");
    QTest::newRow("writing an archive") << true;
    QTest::newRow("unpacking an archive") << false;
}

void TestTarSerializer::aFullDiskIsNamed()
{
    QFETCH(bool, writing);
    QDir::setCurrent(m_dir->path());
    QVERIFY(writeFile(QStringLiteral("a.xml"), pattern(3000, 'a')));
    if (!writing)
        QVERIFY(toTar(QStringLiteral("p.tar"), {QStringLiteral("a.xml")}));
    const QString reason = qt_error_string(EFBIG);
    const QString warning = writing ? QStringLiteral("Failed to write profile q.tar (%1)")
                                    : QStringLiteral("Failed to write resource file dst/a.xml (%1)");
    expectWarning(warning.arg(reason));
    {
        testsupport::FileSizeLimit limit(1000);
        if (writing)
            QVERIFY(!toTar(QStringLiteral("q.tar"), {QStringLiteral("a.xml")}));
        else
            QVERIFY(!fromTar(QStringLiteral("p.tar"), QStringLiteral("dst"), anything()));
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("q.tar")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("dst")));
}

// A place the system refuses to write in (a folder that is a link into /proc, where not even
// root makes files): the load is refused with the reason, changes nothing, and says nothing
// else (no remark about removing a file that was never made).
void TestTarSerializer::aPlaceThatCannotBeWrittenIsNamedAlone()
{
    if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
        QSKIP("no /proc");
    const testsupport::ToolRun made = pythonTar(
        path("p.tar"), QStringLiteral("reg('resources/maps/map.xml', b'new map')\n"
                                      "reg('resources/devices/A.xml', b'new A')"));
    QVERIFY2(made.ok(), made.err.constData());
    QVERIFY(writeFile(path("dst/resources/maps/map.xml"), "old map"));
    QVERIFY(QFile::link(QStringLiteral("/proc"), path("dst/resources/devices")));
    const QStringList before = entriesBelow(m_dir->path());

    QtMessages capture;
    QVERIFY(!fromTar(path("p.tar"), path("dst"), profileMembers()));
    QCOMPARE(entriesBelow(m_dir->path()), before);
    const QStringList said = capture.texts();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith(QStringLiteral("Failed to write resource file %1 (")
                                         .arg(path("dst/resources/devices/A.xml"))),
             qPrintable(said.first()));
}

// A child process loads a profile of many members and is killed at moments spread over the
// load: while it reads and writes the new files next to their places (timed from outside),
// and at moves from the first to the last (by itself). The recovery then leaves the files
// wholly the old or wholly the new profile, nothing of the load's own, and one line that says
// which; a load that was not killed leaves the new profile and no line.
void TestTarSerializer::aKilledLoadIsFinishedOrTakenBack()
{
    // The profile, packed from a folder of its own.
    const QString source = path("src");
    QVERIFY(writeFile(source + QStringLiteral("/resources/maps/map.xml"), "new map"));
    QList<QString> members{QStringLiteral("resources/maps/map.xml")};
    for (int i = kProfileDevices / 3; i < kProfileDevices; ++i) {
        QVERIFY(writeFile(source + QLatin1Char('/') + deviceName(i),
                          "new " + deviceName(i).toUtf8()));
        members << deviceName(i);
    }
    QDir::setCurrent(source);
    QVERIFY(toTar(path("p.tar"), members));
    QDir::setCurrent(m_home);

    const QString target = path("dst");
    auto putOldFiles = [&]() {
        QDir(target).removeRecursively();
        bool ok = writeFile(target + QStringLiteral("/resources/maps/map.xml"), "old map");
        for (int i = 0; i < kProfileDevices * 2 / 3; ++i)
            ok = ok && writeFile(target + QLatin1Char('/') + deviceName(i),
                                 "old " + deviceName(i).toUtf8());
        return ok;
    };
    QVERIFY(putOldFiles());
    const QStringList oldFiles = entriesBelow(target);
    QVERIFY(fromTar(path("p.tar"), target, profileMembers()));
    const QStringList newFiles = entriesBelow(target);
    QCOMPARE(newFiles.size(), oldFiles.size() + kProfileDevices / 3);

    const QString journal = target + QStringLiteral("/.profile-load.journal");
    // Two moves a file that replaces one (aside, in), one a file that is new.
    const int replaced = kProfileDevices * 2 / 3 - kProfileDevices / 3;
    const int moves = 2 + 2 * replaced + (kProfileDevices - kProfileDevices * 2 / 3);
    // Kills from outside, at these times after the load's journal appears (ms); kills by the
    // child itself, at these moves (the first, the middle, the last move of a file aside, of a
    // file in).
    const QList<int> delays{0, 3, 10, 20, 40, 70};
    const QList<int> dieAt{1, 2, moves / 2, moves / 2 + 1, moves - 1, moves};
    int rolledBack = 0;
    int finished = 0;
    for (int run = 0; run < delays.size() + dieAt.size(); ++run) {
        const bool fromOutside = run < delays.size();
        QVERIFY(putOldFiles());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--load-profile"), path("p.tar"), target,
                     QString::number(fromOutside ? 0 : dieAt.at(run - delays.size()))});
        QVERIFY(child.waitForStarted(10000));
        if (fromOutside) {
            QVERIFY(QTest::qWaitFor(
                [&] { return QFileInfo::exists(journal) || child.state() != QProcess::Running; },
                60000));
            QElapsedTimer since;
            since.start();
            while (since.elapsed() < delays.at(run) && child.state() == QProcess::Running)
                child.waitForFinished(1);
            child.kill();
        }
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        // A kill from outside can land after the load has returned, while the child is on its
        // way out: what the child said and the journal it left tell "during" from "after", the
        // exit status does not.
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        const bool returned = child.readAllStandardOutput() == kLoadReturned;
        const bool journalLeft = QFileInfo::exists(journal);
        QVERIFY(killed || (returned && child.exitCode() == 0));
        QVERIFY2(!(returned && journalLeft), "the load returned and left its journal");
        if (!fromOutside)
            QVERIFY2(killed && !returned && journalLeft,
                     qPrintable(QStringLiteral("the child lived past move %1")
                                    .arg(dieAt.at(run - delays.size()))));

        QtMessages capture;
        CTarSerializer::recoverInterruptedLoad(target);
        const QStringList after = entriesBelow(target);
        QCOMPARE(ownLeftovers(after), QStringList());
        QCOMPARE(ownLeftovers(entriesBelow(m_dir->path())), QStringList());
        const int rolledBackLines = capture.countContaining(
            QtWarningMsg, QStringLiteral("Profile load interrupted: rolled back"));
        const int finishedLines =
            capture.countContaining(QtWarningMsg, QStringLiteral("Profile load interrupted: finished"));
        QCOMPARE(capture.size(), rolledBackLines + finishedLines);
        // A journal left behind is a load killed during its work: one line says what became
        // of it. No journal: killed before it was written, or after the load had ended.
        QCOMPARE(rolledBackLines + finishedLines, journalLeft ? 1 : 0);
        if (after == oldFiles) {
            QVERIFY(!returned);
            QCOMPARE(finishedLines, 0);
            rolledBack += rolledBackLines;
        } else {
            QVERIFY2(after == newFiles, qPrintable(QStringLiteral("run %1: %2 entries")
                                                       .arg(run)
                                                       .arg(after.size())));
            QCOMPARE(rolledBackLines, 0);
            finished += finishedLines;
        }
        if (!fromOutside)
            QCOMPARE(finishedLines, 1);
    }
    QVERIFY(finished >= dieAt.size());
    QVERIFY(rolledBack >= 1);
}

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--load-profile") == 0)
        return loadProfileChild(argv[2], argv[3], std::atoi(argv[4]));
    QCoreApplication app(argc, argv);
    TestTarSerializer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tarserial.moc"
