// The profile-load journal: its text as a load writes it and the judgement whether a load can
// have written it; as the start and the next load meet it, a journal that names what no load
// makes, or that is no plain file, is refused whole and changes nothing; a lock held elsewhere is
// named, one left by a process of this very id or left without a name is taken over; a recovery
// that fails keeps its journal (and the files from before), and no load starts over it until the
// recovery succeeds. A load writes each step to the disk before the step that relies on it, in a
// scratch folder of its own.
#include "common/qtmessages.h"
#include "common/tarpeers.h"
#include "common/testsupport.h"
#include "model/filereplace.h"
#include "model/profilejournal.h"
#include "model/tarserial.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <iostream>
#include <string>

#include <sys/stat.h>

using testsupport::entriesBelow;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// What a profile may hold, as the profile load asks for it.
QList<QRegularExpression> profileFiles()
{
    return {QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/maps/map\\.xml"))),
            QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("resources/devices/[^/]+\\.xml")))};
}

// The start's recovery of the working folder `folder`.
void recover(const QString &folder)
{
    CTarSerializer::recoverInterruptedLoad(folder);
}

bool load(const QString &archive, const QString &target)
{
    QString a = archive;
    QString t = target;
    return CTarSerializer().FromTar(a, t, profileFiles());
}

const QString kJournal = QStringLiteral(".profile-load.journal");
const QString kLock = QStringLiteral(".profile-load.lock");

// The child process: holds the load's lock in `folder` until its standard input closes.
int holdLockChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLockFile lock(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/') + kLock);
    if (!lock.tryLock(0))
        return 2;
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// The token of the journals written here, and the names a load of it makes.
const QString kFresh0 = QStringLiteral(".profile-tok12345-0");
const QString kOld0 = QStringLiteral(".profile-old-tok12345-0");
const QString kScratch = QStringLiteral(".profile-tok12345");

// A journal of a load taken back while it wrote its new files: B.xml was to be added.
const QByteArray kPreparedJournal =
    R"({"version":2,"phase":"prepared","token":"tok12345",)"
    R"("folders":[{"path":"resources/devices",ID(resources/devices)}],)"
    R"("files":[{"folder":0,"name":"B.xml","old":false}]})";

// `journal` with each ID(path) replaced by the identity of the folder at `path` below `work`
// as it stands now.
QByteArray withIds(QByteArray journal, const QString &work)
{
    const QRegularExpression id(QStringLiteral("ID\\(([^)]*)\\)"));
    for (;;) {
        const QRegularExpressionMatch m = id.match(QString::fromUtf8(journal));
        if (!m.hasMatch())
            return journal;
        struct stat st;
        const QByteArray path = QFile::encodeName(work + QLatin1Char('/') + m.captured(1));
        const QByteArray text = ::stat(path.constData(), &st) == 0
                                    ? QStringLiteral(R"("device":"%1","inode":"%2")")
                                          .arg(quint64(st.st_dev))
                                          .arg(quint64(st.st_ino))
                                          .toUtf8()
                                    : QByteArray(R"("device":"0","inode":"0")");
        journal.replace(m.captured(0).toUtf8(), text);
    }
}

} // namespace

class TestProfileJournal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void judgement_data();
    void judgement();
    void textBothWays();
    void journalNamingOtherFilesIsRefused_data();
    void journalNamingOtherFilesIsRefused();
    void aLoadFollowsTheOperatorsLinks_data();
    void aLoadFollowsTheOperatorsLinks();
    void heldLock_data();
    void heldLock();
    void anUnreadableLockIsNotRead_data();
    void anUnreadableLockIsNotRead();
    void aFailedRecoveryIsKeptUntilItSucceeds();
    void aStagedRecoveryThatCannotMoveKeepsTheFilesFromBefore();
    void aJournalThatIsNoPlainFileIsRefused_data();
    void aJournalThatIsNoPlainFileIsRefused();
    void aLockLeftWithoutAName_data();
    void aLockLeftWithoutAName();
    void leftoversOfTheLoadsOwnStepsGo();
    void theScratchFolderIsTheLoadsOwn();
    void theWriteAheadOrder_data();
    void theWriteAheadOrder();

private:
    // The working folder of the profile (the target of every load here) and a folder beside
    // it that no load may touch.
    QString work(const QString &name = QString()) const
    {
        return m_dir->filePath(QStringLiteral("work/") + name);
    }
    QString outside(const QString &name = QString()) const
    {
        return m_dir->filePath(QStringLiteral("outside/") + name);
    }
    // An archive of a map and the device B.xml.
    bool makeProfile(const QString &archive);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProfileJournal::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/caseXXXXXX"));
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(work("resources/config.xml"), "operator config"));
    QVERIFY(writeFile(work("resources/maps/map.xml"), "old map"));
    QVERIFY(writeFile(work("resources/devices/A.xml"), "old A"));
    QVERIFY(QDir().mkpath(work("resources/extra")));
    QVERIFY(writeFile(outside("victim.xml"), "outside file"));
    QVERIFY(writeFile(outside(".profile-x"), "outside load file"));
    QVERIFY(writeFile(outside(".profile-tok12345-0"), "outside new file"));
    QVERIFY(QDir().mkpath(outside("empty")));
}

bool TestProfileJournal::makeProfile(const QString &archive)
{
    const QString source = m_dir->filePath(QStringLiteral("src"));
    if (!writeFile(source + QStringLiteral("/resources/maps/map.xml"), "new map")
        || !writeFile(source + QStringLiteral("/resources/devices/B.xml"), "new B"))
        return false;
    const QString home = QDir::currentPath();
    QDir::setCurrent(source);
    QString a = archive;
    QList<QString> members{QStringLiteral("resources/maps/map.xml"),
                           QStringLiteral("resources/devices/B.xml")};
    const bool made = CTarSerializer().ToTar(a, members);
    QDir::setCurrent(home);
    return made;
}

void TestProfileJournal::judgement_data()
{
    QTest::addColumn<QByteArray>("journal");
    // The target folder below the working folder ("" for the working folder itself).
    QTest::addColumn<QString>("base");
    // What the refusal says; empty for a journal accepted.
    QTest::addColumn<QString>("why");
    const QByteArray head = R"({"version":2,"phase":"staged","token":"tok12345",)";
    const QByteArray devices =
        R"("folders":[{"path":"resources/devices","device":"2049","inode":"77"}],)";
    auto file = [](const QByteArray &name) {
        return R"("files":[{"folder":0,"name":")" + name + R"(","old":true}]})";
    };

    QTest::newRow("a load of one device file") << head + devices + file("A.xml") << QString()
                                               << QString();
    QTest::newRow("a load into a folder it made, below the target folder")
        << QByteArray(R"({"version":2,"phase":"prepared","token":"tok12345","folders":[)"
                      R"({"path":"p","device":"1","inode":"2"},)"
                      R"({"path":"p/resources","made":true,"device":"1","inode":"3"},)"
                      R"({"path":"p/resources/maps","made":true}],)"
                      R"("files":[{"folder":2,"name":"map.xml","old":false}]})")
        << QStringLiteral("p") << QString();
    QTest::newRow("a name in Cyrillic") << head + devices + file("Камера.xml") << QString()
                                        << QString();
    QTest::newRow("just begun: nothing named yet")
        << QByteArray(R"({"version":2,"phase":"reading","token":"a1b2c3d4"})") << QString()
        << QString();

    QTest::newRow("not JSON") << QByteArray("{\"version\":2,") << QString()
                              << QStringLiteral("unterminated object");
    QTest::newRow("not an object") << QByteArray("[]") << QString()
                                   << QStringLiteral("it is not a JSON object");
    QTest::newRow("a journal of the earlier form, without a version")
        << QByteArray(R"({"phase":"rolling back","scratch":".profile-k","folders":[],"files":)"
                      R"([["resources/devices/A.xml","resources/devices/.profile-k-0",""]]})")
        << QString() << QStringLiteral("a journal of an earlier form");
    QTest::newRow("a journal of a later form")
        << QByteArray(R"({"version":3,"phase":"reading","token":"tok12345"})") << QString()
        << QStringLiteral("a journal of a form this version does not read");
    QTest::newRow("a key named twice")
        << QByteArray(R"({"version":2,"phase":"rolling back","token":"tok12345",)" + devices
                      + R"("files":[{"folder":0,"name":"A.xml"}],)"
                        R"("files":[{"folder":0,"name":"B.xml"}]})")
        << QString() << QStringLiteral("an object names a key twice");
    QTest::newRow("an unknown phase")
        << QByteArray(R"({"version":2,"phase":"done","token":"tok12345"})") << QString()
        << QStringLiteral("unknown phase");
    QTest::newRow("a token no load makes")
        << QByteArray(R"({"version":2,"phase":"reading","token":"../x1234"})") << QString()
        << QStringLiteral("../x1234 is not a token of a load");
    QTest::newRow("rolling back an operator file")
        << QByteArray(R"({"version":2,"phase":"rolling back","token":"tok12345",)"
                      R"("folders":[{"path":"resources","device":"1","inode":"2"}],)"
                      R"("files":[{"folder":0,"name":"config.xml"}]})")
        << QString() << QStringLiteral("resources/config.xml is not a file the load may write");
    QTest::newRow("a file outside the target folder")
        << head + devices + file("A.xml") << QStringLiteral("p")
        << QStringLiteral("resources/devices/A.xml is not a file the load may write");
    QTest::newRow("a line feed in a folder")
        << QByteArray(R"({"version":2,"phase":"reading","token":"tok12345",)"
                      R"("folders":[{"path":"resources/devices\nx","made":true}]})")
        << QString() << QStringLiteral("holds a control character");
    QTest::newRow("a C1 control character in a name")
        << head + devices + file(R"(A\u0085.xml)") << QString()
        << QStringLiteral("holds a control character");
    QTest::newRow("DEL in a name") << head + devices + file(R"(A\u007f.xml)") << QString()
                                   << QStringLiteral("holds a control character");
    QTest::newRow("a name in Cyrillic holding a slash, quoted as it reads")
        << head + R"("folders":[{"path":"resources","device":"1","inode":"2"}],)"
               + file("devices/Кам.xml")
        << QString() << QStringLiteral("devices/Кам.xml is not a file name");
    QTest::newRow("a C1 control character in a Cyrillic name, quoted as it reads")
        << head + devices + file(R"(Кам\u009bера.xml)") << QString()
        << QStringLiteral("the name Кам\\");
    QTest::newRow("a name up the tree") << head + devices + file("..") << QString()
                                        << QStringLiteral("is not a file name");
    QTest::newRow("a file named twice")
        << QByteArray(head + devices + R"("files":[{"folder":0,"name":"A.xml"},)"
                                       R"({"folder":0,"name":"A.xml"}]})")
        << QString() << QStringLiteral("it names resources/devices/A.xml twice");
    QTest::newRow("a folder the journal does not list")
        << QByteArray(head + devices + R"("files":[{"folder":1,"name":"A.xml"}]})") << QString()
        << QStringLiteral("is not a file name");
    QTest::newRow("a folder named without its identity")
        << QByteArray(head + R"("folders":[{"path":"resources/devices"}],)" + file("A.xml"))
        << QString() << QStringLiteral("resources/devices is not a folder the load makes");
    QTest::newRow("a folder identity that is no number")
        << QByteArray(head + R"("folders":[{"path":"resources/devices","device":"-1",)"
                             R"("inode":"2"}],)" + file("A.xml"))
        << QString() << QStringLiteral("a malformed entry in folders");
    QTest::newRow("an empty operator folder")
        << QByteArray(R"({"version":2,"phase":"reading","token":"tok12345","folders":)"
                      R"([{"path":"resources","device":"1","inode":"2"},)"
                      R"({"path":"resources/extra","made":true}]})")
        << QString() << QStringLiteral("resources/extra is not a folder the load makes");
    QTest::newRow("a folder made below none listed")
        << QByteArray(R"({"version":2,"phase":"prepared","token":"tok12345","folders":[)"
                      R"({"path":"resources/devices","made":true}],)"
                      R"("files":[{"folder":0,"name":"A.xml"}]})")
        << QString() << QStringLiteral("resources/devices is not a folder the load makes");
    QTest::newRow("a folder of the load's own naming")
        << QByteArray(R"({"version":2,"phase":"staged","token":"tok12345","folders":[)"
                      R"({"path":".profile-tok12345","device":"1","inode":"2"}],)"
                      R"("files":[{"folder":0,"name":"0"}]})")
        << QString() << QStringLiteral("is not a file the load may write");
}

// A journal's text is taken, or refused with the reason, by what it says alone.
void TestProfileJournal::judgement()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, base);
    QFETCH(QString, why);
    ProfileJournal read;
    const QString said = read.fromText(journal, base, profileFiles());
    if (why.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(why), qPrintable(said));
}

// What a load writes it reads back the same, names in any script included.
void TestProfileJournal::textBothWays()
{
    ProfileJournal written;
    written.phase = ProfileJournal::RollingBack;
    written.token = ProfileJournal::randomToken();
    written.folders.push_back({QByteArray("resources"), false, true, {2049, 12}});
    written.folders.push_back({QByteArray("resources/devices"), true, true, {2049, 99}});
    written.entries.append({1, QStringLiteral("Камера.xml").toUtf8(), false});
    written.entries.append({1, QByteArray("A.xml"), true});
    QVERIFY2(written.fault(QString(), profileFiles()).isEmpty(),
             qPrintable(written.fault(QString(), profileFiles())));
    const QByteArray text = written.toText();

    ProfileJournal read;
    QCOMPARE(read.fromText(text, QString(), profileFiles()), QString());
    QCOMPARE(read.toText(), text);
    QCOMPARE(read.phase, written.phase);
    QCOMPARE(read.token, written.token);
    QCOMPARE(int(read.folders.size()), 2);
    QVERIFY(read.folders.at(1).made && read.folders.at(1).id.inode == 99);
    QCOMPARE(read.entries.size(), 2);
    QCOMPARE(read.entries.at(0).name, QStringLiteral("Камера.xml").toUtf8());
    QVERIFY(read.entries.at(1).old);
}

void TestProfileJournal::journalNamingOtherFilesIsRefused_data()
{
    QTest::addColumn<QByteArray>("journal");
    // Made first: files ("path=content") below the working folder, then links
    // ("path=name": the path below the working folder replaced by a link to that name in the
    // outside folder).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("why");
    const QByteArray devices = R"("folders":[{"path":"resources/devices",ID(resources/devices)}],)";

    QTest::newRow("a journal of the older form")
        << QByteArray(R"({"phase":"rolling back","scratch":".profile-k","folders":[],"files":)"
                      R"([["resources/devices/A.xml","resources/devices/.profile-k-0",""]]})")
        << QStringList{QStringLiteral("resources/devices/.profile-k-0=new A")} << QStringList()
        << QStringLiteral("a journal of an earlier form, which this version does not read");
    QTest::newRow("a zero character cuts a name short of the operator's file")
        << QByteArray(R"({"version":2,"phase":"staged","token":"tok12345",)" + devices
                      + R"("files":[{"folder":0,"name":"notes\u0000.xml"}]})")
        << QStringList{QStringLiteral("resources/devices/notes=operator notes"),
                       QStringLiteral("resources/devices/") + kFresh0 + QStringLiteral("=new")}
        << QStringList() << QStringLiteral("holds a control character");
    QTest::newRow("two names alike up to a zero character")
        << QByteArray(R"({"version":2,"phase":"rolling back","token":"tok12345",)" + devices
                      + R"("files":[{"folder":0,"name":"a\u0000x.xml"},)"
                        R"({"folder":0,"name":"a\u0000y.xml"}]})")
        << QStringList{QStringLiteral("resources/devices/a=operator a")} << QStringList()
        << QStringLiteral("holds a control character");
    QTest::newRow("staged: the new file is a link to an outside file")
        << QByteArray(R"({"version":2,"phase":"staged","token":"tok12345",)" + devices
                      + R"("files":[{"folder":0,"name":"A.xml","old":true}]})")
        << QStringList()
        << QStringList{QStringLiteral("resources/devices/") + kFresh0
                       + QStringLiteral("=victim.xml")}
        << QStringLiteral("resources/devices/%1 is not a file of the load").arg(kFresh0);
    QTest::newRow("an operator folder named like a scratch folder")
        << QByteArray(R"({"version":2,"phase":"reading","token":"backup00"})")
        << QStringList{QStringLiteral(".profile-backup00/notes.txt=operator notes")}
        << QStringList() << QStringLiteral(".profile-backup00 is not a scratch folder of a load");
    QTest::newRow("a token no load makes")
        << QByteArray(R"({"version":2,"phase":"reading","token":"backup"})")
        << QStringList{QStringLiteral(".profile-backup/notes.txt=operator notes")}
        << QStringList() << QStringLiteral("backup is not a token of a load");
    QTest::newRow("rolling back: the folder swapped for a link since")
        << QByteArray(R"({"version":2,"phase":"rolling back","token":"tok12345",)" + devices
                      + R"("files":[{"folder":0,"name":"victim.xml"}]})")
        << QStringList() << QStringList{QStringLiteral("resources/devices=")}
        << QStringLiteral("resources/devices is no longer the folder the load worked in");
    QTest::newRow("an empty outside folder through a link")
        << QByteArray(R"({"version":2,"phase":"reading","token":"tok12345","folders":)"
                      R"([{"path":"lnk","made":true},{"path":"lnk/empty","made":true}]})")
        << QStringList() << QStringList{QStringLiteral("lnk=")}
        << QStringLiteral("lnk is not a folder the load makes");
    QTest::newRow("a link at the journal's name to a journal outside")
        << QByteArray("{}")
        << QStringList{QStringLiteral("../outside/journal.txt=")
                           + QLatin1String(R"({"version":2,"phase":"reading","token":"tok12345"})"),
                       kScratch + QStringLiteral("/0=new B")}
        << QStringList{kJournal + QStringLiteral("=journal.txt")}
        << QStringLiteral("it is a link");
}

// A journal that names anything a load cannot have made: nothing changes anywhere, the journal
// stays, and one critical line names it and says why.
void TestProfileJournal::journalNamingOtherFilesIsRefused()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QString, why);
    QVERIFY(writeFile(work(kJournal), withIds(journal, work())));
    for (const QString &file : files)
        QVERIFY(writeFile(work(file.section(QLatin1Char('='), 0, 0)),
                          file.section(QLatin1Char('='), 1).toUtf8()));
    for (const QString &link : links) {
        const QString at = work(link.section(QLatin1Char('='), 0, 0));
        QDir(at).removeRecursively();
        QFile::remove(at);
        QVERIFY(QFile::link(outside(link.section(QLatin1Char('='), 1)), at));
    }
    const QStringList before = entriesBelow(m_dir->path());

    QtMessages capture;
    recover(work());
    QCOMPARE(entriesBelow(m_dir->path()), before);
    QCOMPARE(capture.size(), 1);
    const QString said = capture.texts(QtCriticalMsg).value(0);
    QVERIFY2(said.contains(QDir::cleanPath(work(kJournal))) && said.contains(why)
                 && said.contains(QStringLiteral("check the files it names, then remove it")),
             qPrintable(capture.tagged().join(QLatin1Char('\n'))));
}

void TestProfileJournal::aLoadFollowsTheOperatorsLinks_data()
{
    QTest::addColumn<QString>("linked");
    QTest::newRow("resources") << QStringLiteral("resources");
    QTest::newRow("the devices folder") << QStringLiteral("resources/devices");
    QTest::newRow("the maps folder") << QStringLiteral("resources/maps");
}

// An installation whose resources are linked to a shared folder loads a profile into that
// folder, the links staying as they are, and leaves nothing of the load's own.
void TestProfileJournal::aLoadFollowsTheOperatorsLinks()
{
    QFETCH(QString, linked);
    QVERIFY(makeProfile(m_dir->filePath(QStringLiteral("p.tar"))));
    const QString shared = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(QDir().rename(work(linked), shared + QStringLiteral("/folder")));
    QVERIFY(QFile::link(shared + QStringLiteral("/folder"), work(linked)));

    QtMessages capture;
    QVERIFY2(load(m_dir->filePath(QStringLiteral("p.tar")), work()),
             qPrintable(capture.tagged().join(QLatin1Char('\n'))));
    QVERIFY(QFileInfo(work(linked)).isSymLink());
    QCOMPARE(readFile(work("resources/maps/map.xml")), QByteArray("new map"));
    QCOMPARE(readFile(work("resources/devices/B.xml")), QByteArray("new B"));
    QCOMPARE(readFile(work("resources/devices/A.xml")), QByteArray("old A"));
    const QStringList all = entriesBelow(m_dir->path());
    for (const QString &entry : all) {
        QVERIFY2(!entry.contains(QLatin1String(".profile-"))
                     || entry.startsWith(QLatin1String("outside/")),
                 qPrintable(entry));
    }
    // The new files are in the shared folder the link leads to.
    const QString inShared = linked == QLatin1String("resources")
                                 ? QStringLiteral("devices/B.xml=new B")
                                 : linked.endsWith(QLatin1String("maps"))
                                       ? QStringLiteral("map.xml=new map")
                                       : QStringLiteral("B.xml=new B");
    QVERIFY2(all.contains(QStringLiteral("shared/folder/") + inShared),
             qPrintable(all.join(QLatin1Char('\n'))));
}

void TestProfileJournal::heldLock_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("this process's id, left by a restarted program")
        << QStringLiteral("own") << true;
    QTest::newRow("a process on another host") << QStringLiteral("other host") << false;
    QTest::newRow("a live process here") << QStringLiteral("live") << false;
}

// A lock that names this very process is left over and taken; one held elsewhere stops both
// the recovery and a load, each with one line naming the holder and the lock to remove.
void TestProfileJournal::heldLock()
{
    QFETCH(QString, holder);
    QFETCH(bool, takenOver);
    QVERIFY(writeFile(work(kJournal), withIds(kPreparedJournal, work())));
    QVERIFY(writeFile(work("resources/devices/") + kFresh0, "new B"));
    QVERIFY(writeFile(work(kScratch + QStringLiteral("/0")), "new B"));
    QVERIFY(makeProfile(m_dir->filePath(QStringLiteral("p.tar"))));

    QProcess child;
    QString pid = QString::number(QCoreApplication::applicationPid());
    QString host = QSysInfo::machineHostName();
    if (holder == QLatin1String("live")) {
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold-lock"), work()});
        QVERIFY(QTest::qWaitFor([&] { return child.canReadLine(); }, 30000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("held"));
        pid = QString::number(child.processId());
    } else {
        // The lock as this process writes it, left behind as by a process killed.
        QByteArray bytes;
        {
            QLockFile made(work(kLock));
            QVERIFY(made.tryLock(0));
            bytes = readFile(work(kLock));
        }
        if (holder == QLatin1String("other host")) {
            host = QStringLiteral("far-away-host");
            QList<QByteArray> lines = bytes.split('\n');
            QVERIFY(lines.size() >= 3);
            lines[2] = host.toUtf8();
            bytes = lines.join('\n');
        }
        QVERIFY(writeFile(work(kLock), bytes));
    }
    const auto release = qScopeGuard([&] {
        if (child.state() != QProcess::NotRunning) {
            child.closeWriteChannel();
            child.waitForFinished(30000);
        }
    });
    const QStringList before = entriesBelow(work());

    QtMessages capture;
    recover(work());
    const bool rolledBack = capture.countContaining(
        QtWarningMsg, QStringLiteral("Profile load interrupted: rolled back")) == 1;
    const bool loaded = load(m_dir->filePath(QStringLiteral("p.tar")), work());
    const QString all = capture.tagged().join(QLatin1Char('\n'));
    if (takenOver) {
        QVERIFY2(rolledBack && loaded, qPrintable(all));
        QCOMPARE(readFile(work("resources/devices/B.xml")), QByteArray("new B"));
        QVERIFY(!QFileInfo::exists(work(kJournal)));
        QVERIFY(!QFileInfo::exists(work(kLock)));
        return;
    }
    QVERIFY(!rolledBack && !loaded);
    QCOMPARE(entriesBelow(work()), before);
    // One line for the recovery, one for the load: each names the process, its host and the
    // lock to remove.
    const QStringList said = capture.texts(QtWarningMsg);
    QCOMPARE(said.size(), 2);
    for (const QString &line : said) {
        QVERIFY2(line.contains(QStringLiteral("process %1 on host %2").arg(pid, host))
                     && line.contains(QDir::cleanPath(work(kLock)))
                     && line.contains(QStringLiteral("remove that file")),
                 qPrintable(all));
    }
    QCOMPARE(capture.size(), 2);
}

void TestProfileJournal::anUnreadableLockIsNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file of 1 GB") << QStringLiteral("huge");
    QTest::newRow("a pipe") << QStringLiteral("pipe");
}

// A lock that no holder wrote (far larger than a lock, or not a file at all) is not read: the
// start and a load each say at once, in one line, that it cannot be read and is to be removed.
void TestProfileJournal::anUnreadableLockIsNotRead()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("huge")) {
        QFile lock(work(kLock));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(lock.resize(qint64(1) << 30));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(work(kLock)).constData(), 0600), 0);
    }
    QVERIFY(makeProfile(m_dir->filePath(QStringLiteral("p.tar"))));

    QtMessages capture;
    QElapsedTimer took;
    took.start();
    recover(work());
    QVERIFY(!load(m_dir->filePath(QStringLiteral("p.tar")), work()));
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(capture.size(), 2);
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("the lock %1 cannot be read")
                                         .arg(QDir::cleanPath(work(kLock)))),
             2);
    QCOMPARE(readFile(work("resources/devices/A.xml")), QByteArray("old A"));
    QVERIFY(!QFileInfo::exists(work("resources/devices/B.xml")));
}

// A recovery that fails (a folder stands where the file from before goes back) keeps its
// journal; a load then refuses to start and leaves it; once the folder is gone, the next start
// puts the file back and leaves nothing of the load's own.
void TestProfileJournal::aFailedRecoveryIsKeptUntilItSucceeds()
{
    QVERIFY(QFile::remove(work("resources/devices/A.xml")));
    QVERIFY(writeFile(work("resources/devices/A.xml/in the way"), "operator"));
    QVERIFY(writeFile(work("resources/devices/") + kOld0, "old A"));
    QVERIFY(writeFile(work(kScratch + QStringLiteral("/0")), "new A"));
    QVERIFY(writeFile(
        work(kJournal),
        withIds(R"({"version":2,"phase":"rolling back","token":"tok12345",)"
                R"("folders":[{"path":"resources/devices",ID(resources/devices)}],)"
                R"("files":[{"folder":0,"name":"A.xml","old":true}]})",
                work())));
    QVERIFY(makeProfile(m_dir->filePath(QStringLiteral("p.tar"))));

    {
        QtMessages capture;
        recover(work());
        QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("is kept")), 1);
    }
    const QStringList kept = entriesBelow(work());
    QVERIFY(kept.contains(kJournal + QLatin1Char('=')
                          + QString::fromUtf8(readFile(work(kJournal)))));

    {
        QtMessages capture;
        QVERIFY(!load(m_dir->filePath(QStringLiteral("p.tar")), work()));
        QCOMPARE(capture.countContaining(QtWarningMsg,
                                         QStringLiteral("could not be finished or taken back")),
                 1);
    }
    QCOMPARE(entriesBelow(work()), kept);

    QVERIFY(QDir(work("resources/devices/A.xml")).removeRecursively());
    QtMessages capture;
    recover(work());
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("Profile load interrupted: rolled back")),
             1);
    QCOMPARE(entriesBelow(work()),
             QStringList({QStringLiteral("resources/"),
                          QStringLiteral("resources/config.xml=operator config"),
                          QStringLiteral("resources/devices/"),
                          QStringLiteral("resources/devices/A.xml=old A"),
                          QStringLiteral("resources/extra/"),
                          QStringLiteral("resources/maps/"),
                          QStringLiteral("resources/maps/map.xml=old map")}));
}

// A load killed once it had written every new file, then moved in the map but not yet A.xml:
// at the start a folder stands where A.xml goes. The recovery cannot finish, says so and keeps
// the journal and both files from before; once the folder is gone it finishes.
void TestProfileJournal::aStagedRecoveryThatCannotMoveKeepsTheFilesFromBefore()
{
    QVERIFY(writeFile(work("resources/maps/map.xml"), "new map"));
    QVERIFY(writeFile(work("resources/maps/") + kOld0, "old map"));
    QVERIFY(QFile::rename(work("resources/devices/A.xml"),
                          work("resources/devices/.profile-old-tok12345-1")));
    QVERIFY(writeFile(work("resources/devices/.profile-tok12345-1"), "new A"));
    QVERIFY(writeFile(work("resources/devices/A.xml/in the way"), "operator"));
    QVERIFY(writeFile(
        work(kJournal),
        withIds(R"({"version":2,"phase":"staged","token":"tok12345","folders":[)"
                R"({"path":"resources/maps",ID(resources/maps)},)"
                R"({"path":"resources/devices",ID(resources/devices)}],)"
                R"("files":[{"folder":0,"name":"map.xml","old":true},)"
                R"({"folder":1,"name":"A.xml","old":true}]})",
                work())));
    {
        QtMessages capture;
        recover(work());
        QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("could not be finished")),
                 1);
    }
    QVERIFY(QFileInfo::exists(work(kJournal)));
    QCOMPARE(readFile(work("resources/maps/") + kOld0), QByteArray("old map"));
    QCOMPARE(readFile(work("resources/devices/.profile-old-tok12345-1")), QByteArray("old A"));

    QVERIFY(QDir(work("resources/devices/A.xml")).removeRecursively());
    QtMessages capture;
    recover(work());
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("Profile load interrupted: finished")),
             1);
    QCOMPARE(entriesBelow(work()),
             QStringList({QStringLiteral("resources/"),
                          QStringLiteral("resources/config.xml=operator config"),
                          QStringLiteral("resources/devices/"),
                          QStringLiteral("resources/devices/A.xml=new A"),
                          QStringLiteral("resources/extra/"),
                          QStringLiteral("resources/maps/"),
                          QStringLiteral("resources/maps/map.xml=new map")}));
}

void TestProfileJournal::aJournalThatIsNoPlainFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a named pipe") << QStringLiteral("pipe")
                                  << QStringLiteral("not a regular file");
    QTest::newRow("a link to an endless device") << QStringLiteral("zero")
                                                 << QStringLiteral("it is a link");
    QTest::newRow("a folder") << QStringLiteral("folder")
                              << QStringLiteral("not a regular file");
}

// What stands at the journal's name and is no plain file is not read: the start and a load
// each say at once, in one line, that the journal is refused and why, and go on.
void TestProfileJournal::aJournalThatIsNoPlainFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const QByteArray journal = QFile::encodeName(work(kJournal));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(journal.constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), work(kJournal)));
    else
        QVERIFY(QDir().mkpath(work(kJournal)));
    QVERIFY(makeProfile(m_dir->filePath(QStringLiteral("p.tar"))));
    // (Only what can be read: the pipe would hold the reading.)
    const QStringList before = entriesBelow(work("resources"));
    struct stat journalBefore;
    QCOMPARE(::lstat(journal.constData(), &journalBefore), 0);

    QtMessages capture;
    QElapsedTimer took;
    took.start();
    recover(work());
    QCOMPARE(capture.size(), 1);
    QVERIFY(!load(m_dir->filePath(QStringLiteral("p.tar")), work()));
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     QStringLiteral("its journal %1 is refused (%2)")
                                         .arg(QDir::cleanPath(work(kJournal)), why)),
             2);
    QCOMPARE(entriesBelow(work("resources")), before);
    struct stat journalAfter;
    QCOMPARE(::lstat(journal.constData(), &journalAfter), 0);
    QCOMPARE(journalAfter.st_ino, journalBefore.st_ino);
    QCOMPARE(journalAfter.st_mode, journalBefore.st_mode);
}

void TestProfileJournal::aLockLeftWithoutAName_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("made a minute ago") << 60 << true;
    QTest::newRow("made a moment ago") << 0 << false;
}

// A process stopped between making the lock and writing its name in it leaves an empty lock.
// Once it is older than a holder takes to write its name, the start takes it over and deals
// with the load left behind; a newer one may be another load's in the making: it is named,
// and nothing changes.
void TestProfileJournal::aLockLeftWithoutAName()
{
    QFETCH(int, age);
    QFETCH(bool, takenOver);
    QVERIFY(writeFile(work(kJournal), withIds(kPreparedJournal, work())));
    QVERIFY(writeFile(work("resources/devices/") + kFresh0, "new B"));
    QVERIFY(writeFile(work(kScratch + QStringLiteral("/0")), "new B"));
    QVERIFY(writeFile(work(kLock), QByteArray()));
    {
        QFile lock(work(kLock));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                 QFileDevice::FileModificationTime));
    }
    const QStringList before = entriesBelow(work());

    QtMessages capture;
    recover(work());
    if (takenOver) {
        QCOMPARE(capture.countContaining(QtWarningMsg,
                                         QStringLiteral("Profile load interrupted: rolled back")),
                 1);
        QCOMPARE(capture.size(), 1);
        QVERIFY(!QFileInfo::exists(work(kJournal)));
        QVERIFY(!QFileInfo::exists(work(kLock)));
        QVERIFY(!QFileInfo::exists(work("resources/devices/") + kFresh0));
        return;
    }
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("its lock %1 names no process yet")
                                         .arg(QDir::cleanPath(work(kLock)))),
             1);
    QCOMPARE(capture.size(), 1);
    QCOMPARE(entriesBelow(work()), before);
}

// What a process stopped inside Qt's own steps leaves of the load's files (the temporary of a
// journal being saved, the guard of a lock's removal) goes once the lock is held; nothing
// else goes, not even a name of the same pattern that is a folder or a link, or one a letter
// longer or shorter.
void TestProfileJournal::leftoversOfTheLoadsOwnStepsGo()
{
    QVERIFY(writeFile(work(kJournal), withIds(kPreparedJournal, work())));
    QVERIFY(writeFile(work(kJournal + QStringLiteral(".a1B2c3")), "{\"version\":2"));
    QVERIFY(writeFile(work(kLock + QStringLiteral(".rmlock")), "4242\nx\nhost\n"));
    {
        QFile rmlock(work(kLock + QStringLiteral(".rmlock")));
        QVERIFY(rmlock.open(QIODevice::ReadWrite));
        QVERIFY(rmlock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                   QFileDevice::FileModificationTime));
    }
    const QStringList kept{kJournal + QStringLiteral(".a1B2c"),
                           kJournal + QStringLiteral(".a1B2c3d"),
                           kJournal + QStringLiteral(".a1B-c3")};
    for (const QString &name : kept)
        QVERIFY(writeFile(work(name), "operator"));
    QVERIFY(QDir().mkpath(work(kJournal + QStringLiteral(".Folder"))));
    QVERIFY(QFile::link(outside("victim.xml"), work(kJournal + QStringLiteral(".LinkTo"))));

    QtMessages capture;
    recover(work());
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("Profile load interrupted: rolled back")),
             1);
    QStringList left = QDir(work()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = kept;
    expected << kJournal + QStringLiteral(".Folder") << kJournal + QStringLiteral(".LinkTo")
             << QStringLiteral("resources");
    expected.sort();
    QCOMPARE(left, expected);
    QCOMPARE(readFile(outside("victim.xml")), QByteArray("outside file"));
}

// The scratch folder is the load's alone, whatever the umask, and a copy goes into it only as
// a new file: a link planted there under the copy's name is neither followed nor replaced.
void TestProfileJournal::theScratchFolderIsTheLoadsOwn()
{
    const mode_t umaskBefore = ::umask(0);
    const auto restore = qScopeGuard([&] { ::umask(umaskBefore); });
    FileReplace replace(work(), profileFiles());
    QString why;
    QVERIFY2(replace.begin(&why), qPrintable(why));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(replace.scratchPath()).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0700));

    QVERIFY(QFile::link(outside("victim.xml"), replace.scratchPath() + QStringLiteral("/0")));
    QFile file;
    QVERIFY(!replace.createScratchFile(QStringLiteral("0"), file, &why));
    QVERIFY(!file.isOpen());
    QCOMPARE(readFile(outside("victim.xml")), QByteArray("outside file"));

    QVERIFY(replace.createScratchFile(QStringLiteral("1"), file, &why));
    QCOMPARE(file.write("new B"), qint64(5));
    file.close();
    QCOMPARE(::lstat(QFile::encodeName(replace.scratchPath() + QStringLiteral("/1")).constData(),
                     &st),
             0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

void TestProfileJournal::theWriteAheadOrder_data()
{
    // The move the test fails (0: none): the moves are the map aside and in, A.xml aside and
    // in, B.xml in, C.xml (in a folder the load makes) in.
    QTest::addColumn<int>("failAt");
    QTest::newRow("a load") << 0;
    QTest::newRow("a load taken back at its fourth move") << 4;
}

// No power cut can be pulled here; what can be seen is the order in which a load makes its
// steps last: every new file's content and its name in its folder on the disk before the
// journal says staged, that journal on the disk before the first move, a switch to taking
// back before the first move back, and every folder a file went into or out of on the disk
// before the journal goes.
void TestProfileJournal::theWriteAheadOrder()
{
    QFETCH(int, failAt);
    const QStringList names{QStringLiteral("resources/maps/map.xml"),
                            QStringLiteral("resources/devices/A.xml"),
                            QStringLiteral("resources/devices/B.xml"),
                            QStringLiteral("resources/made/C.xml")};
    QStringList steps;
    int moves = 0;
    {
        FileReplace replace(work(), {QRegularExpression(QStringLiteral("\\Aresources/.*\\z"))});
        replace.setTrace([&](const QString &step) { steps << step; });
        replace.setGate([&](const QString &, const QString &, QString *why) {
            if (++moves != failAt)
                return true;
            *why = QStringLiteral("refused by the test");
            return false;
        });
        QString why;
        QVERIFY2(replace.begin(&why), qPrintable(why));
        for (int i = 0; i < names.size(); ++i) {
            QFile file;
            QVERIFY2(replace.createScratchFile(QString::number(i), file, &why), qPrintable(why));
            QVERIFY(file.write("new " + names.at(i).toUtf8()) > 0);
            file.close();
            replace.add(names.at(i), replace.scratchPath() + QLatin1Char('/') + QString::number(i));
        }
        QtMessages capture;
        QCOMPARE(replace.commit(), failAt == 0);
    }
    const QString all = steps.join(QLatin1Char('\n'));
    auto first = [&](const QString &start, int from = 0) {
        for (int i = from; i < steps.size(); ++i) {
            if (steps.at(i).startsWith(start))
                return i;
        }
        return -1;
    };
    auto last = [&](const QString &start) {
        for (int i = steps.size() - 1; i >= 0; --i) {
            if (steps.at(i).startsWith(start))
                return i;
        }
        return -1;
    };
    // Each folder's sync after `from` and before `to`.
    auto foldersSynced = [&](int from, int to) {
        for (const QString &folder : {QStringLiteral("resources/maps"),
                                      QStringLiteral("resources/devices"),
                                      QStringLiteral("resources/made")}) {
            bool synced = false;
            for (int i = from + 1; i < to; ++i) {
                synced = synced
                         || (steps.at(i).startsWith(QLatin1String("sync folder "))
                             && steps.at(i).endsWith(folder));
            }
            if (!synced)
                return false;
        }
        return true;
    };
    const int staged = steps.indexOf(QStringLiteral("journal staged"));
    const int firstMove = first(QStringLiteral("move "));
    const int lastMove = last(QStringLiteral("move "));
    const int removed = steps.indexOf(QStringLiteral("journal removed"));
    QVERIFY2(staged > 0 && firstMove > staged && removed > lastMove, qPrintable(all));
    // The new files' contents: "sync <file>", a folder's "sync folder <folder>".
    int newFiles = 0;
    int lastNewFile = -1;
    for (int i = 0; i < staged; ++i) {
        if (steps.at(i).startsWith(QLatin1String("sync "))
            && !steps.at(i).startsWith(QLatin1String("sync folder "))) {
            ++newFiles;
            lastNewFile = i;
        }
    }
    QVERIFY2(newFiles == names.size(), qPrintable(all));
    QVERIFY2(foldersSynced(lastNewFile, staged), qPrintable(all));
    QVERIFY2(foldersSynced(lastMove, removed), qPrintable(all));
    if (failAt > 0) {
        const int takingBack = steps.indexOf(QStringLiteral("journal rolling back"));
        QVERIFY2(takingBack > firstMove && first(QStringLiteral("move "), takingBack) > takingBack,
                 qPrintable(all));
        QCOMPARE(readFile(work("resources/maps/map.xml")), QByteArray("old map"));
    } else {
        QCOMPARE(readFile(work("resources/made/C.xml")), QByteArray("new resources/made/C.xml"));
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLockChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestProfileJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_profilejournal.moc"
