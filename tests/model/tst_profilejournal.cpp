// The profile-load journal as the start and the next load meet it: a journal that names what no
// load makes is refused whole and changes nothing; a lock held elsewhere is named, one left by a
// process of this very id is taken over; a recovery that fails keeps its journal, and no load
// starts over it until the recovery succeeds.
#include "common/qtmessages.h"
#include "common/tarpeers.h"
#include "common/testsupport.h"
#include "model/tarserial.h"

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
    void journalNamingOtherFilesIsRefused_data();
    void journalNamingOtherFilesIsRefused();
    void aLoadFollowsTheOperatorsLinks_data();
    void aLoadFollowsTheOperatorsLinks();
    void heldLock_data();
    void heldLock();
    void anUnreadableLockIsNotRead_data();
    void anUnreadableLockIsNotRead();
    void aFailedRecoveryIsKeptUntilItSucceeds();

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

    QTest::newRow("not an object") << QByteArray("[]") << QStringList() << QStringList()
                                   << QStringLiteral("it is not a JSON object");
    QTest::newRow("a journal of the older form")
        << QByteArray(R"({"phase":"rolling back","scratch":".profile-k","folders":[],"files":)"
                      R"([["resources/devices/A.xml","resources/devices/.profile-k-0",""]]})")
        << QStringList{QStringLiteral("resources/devices/.profile-k-0=new A")} << QStringList()
        << QStringLiteral("a journal of a form this version does not read");
    QTest::newRow("a key named twice")
        << QByteArray(R"({"version":2,"phase":"rolling back","token":"tok12345",)" + devices
                      + R"("files":[{"folder":0,"name":"A.xml"}],)"
                        R"("files":[{"folder":0,"name":"B.xml"}]})")
        << QStringList() << QStringList() << QStringLiteral("an object names a key twice");
    QTest::newRow("rolling back an operator file")
        << QByteArray(R"({"version":2,"phase":"rolling back","token":"tok12345",)"
                      R"("folders":[{"path":"resources",ID(resources)}],)"
                      R"("files":[{"folder":0,"name":"config.xml"}]})")
        << QStringList() << QStringList()
        << QStringLiteral("resources/config.xml is not a file the load may write");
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
    QTest::newRow("a line feed in a folder")
        << QByteArray(R"({"version":2,"phase":"reading","token":"tok12345",)"
                      R"("folders":[{"path":"resources/devices\nx","made":true}]})")
        << QStringList() << QStringList() << QStringLiteral("holds a control character");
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
    QTest::newRow("a folder named without its identity")
        << QByteArray(R"({"version":2,"phase":"staged","token":"tok12345",)"
                      R"("folders":[{"path":"resources/devices"}],)"
                      R"("files":[{"folder":0,"name":"A.xml","old":true}]})")
        << QStringList() << QStringList()
        << QStringLiteral("resources/devices is not a folder the load makes");
    QTest::newRow("an empty outside folder through a link")
        << QByteArray(R"({"version":2,"phase":"reading","token":"tok12345","folders":)"
                      R"([{"path":"lnk","made":true},{"path":"lnk/empty","made":true}]})")
        << QStringList() << QStringList{QStringLiteral("lnk=")}
        << QStringLiteral("lnk is not a folder the load makes");
    QTest::newRow("an empty operator folder")
        << QByteArray(R"({"version":2,"phase":"reading","token":"tok12345","folders":)"
                      R"([{"path":"resources",ID(resources)},)"
                      R"({"path":"resources/extra","made":true}]})")
        << QStringList() << QStringList()
        << QStringLiteral("resources/extra is not a folder the load makes");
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
    QVERIFY2(said.contains(QDir::cleanPath(work(kJournal))) && said.contains(why),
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
