// The device-profile archive: the header form checked byte by byte and by GNU tar, archives of
// GNU tar read back, and damaged or hostile archives (made with Python's tarfile) that must
// change nothing outside what a profile may hold.
#include "common/tarpeers.h"
#include "common/testsupport.h"
#include "model/tarserial.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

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
    void damagedArchiveChangesNothing_data();
    void damagedArchiveChangesNothing();
    void hostileMembersAreSkipped_data();
    void hostileMembersAreSkipped();
    void replacesALinkWithoutFollowingIt();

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
    QTest::newRow("gnu") << "gnu" << "";
    QTest::newRow("gnu, ./ names") << "gnu" << "./";
    QTest::newRow("ustar") << "ustar" << "";
}

void TestTarSerializer::readsGnuTarArchives()
{
    QFETCH(QString, format);
    QFETCH(QString, prefix);
    const QMap<QString, QByteArray> files{
        {QStringLiteral("resources/maps/map.xml"), pattern(1500, 'm')},
        {QStringLiteral("resources/devices/A.xml"), pattern(513, 'a')},
        {QStringLiteral("resources/devices/E.xml"), QByteArray()},
    };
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

    QTest::ignoreMessage(QtInfoMsg, "Device profile loaded successfully (3 files total)");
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
    const QString name99 = QStringLiteral("d/") + QString(93, 'n') + QStringLiteral(".xml");
    QTest::newRow("missing file") << "p.tar" << QStringList{"a.xml", "gone.xml"}
                                  << "Failed to open resource file gone.xml (";
    QTest::newRow("99-byte name") << "p.tar" << QStringList{"a.xml", name99}
                                  << QStringLiteral("Resource file name %1 is too long").arg(name99);
    QTest::newRow("archive folder missing") << "nowhere/p.tar" << QStringList{"a.xml"}
                                            << "Failed to create device profile nowhere/p.tar (";
}

void TestTarSerializer::writeFailuresLeaveNoArchive()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);
    QDir::setCurrent(m_dir->path());
    QVERIFY(writeFile(QStringLiteral("a.xml"), pattern(2000, 'a')));
    QVERIFY(writeFile(QString(QStringLiteral("d/") + QString(93, 'n') + QStringLiteral(".xml")),
                      "x"));
    // An archive from before stays as it was.
    QVERIFY(writeFile(QStringLiteral("p.tar"), "previous"));
    expectWarning(warning);
    QVERIFY(!toTar(archive, files));
    QCOMPARE(readFile(QStringLiteral("p.tar")), QByteArray("previous"));
    QCOMPARE(QDir().entryList({QStringLiteral("p.tar*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("p.tar")});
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

QTEST_GUILESS_MAIN(TestTarSerializer)
#include "tst_tarserial.moc"
