// The profile-load journal as the start and the next load meet it: a journal that names what no
// load makes is refused whole and changes nothing; a lock held elsewhere is named, one left by a
// process of this very id is taken over; a recovery that fails keeps its journal, and no load
// starts over it until the recovery succeeds.
#include "common/qtmessages.h"
#include "common/tarpeers.h"
#include "common/testsupport.h"
#include "model/tarserial.h"

#include <QDir>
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

// A journal of a load taken back while it wrote its new files: B.xml was to be added.
const QByteArray kPreparedJournal =
    R"({"phase":"prepared","scratch":".profile-k","folders":[],)"
    R"("files":[["resources/devices/B.xml","resources/devices/.profile-k-0",""]]})";

} // namespace

class TestProfileJournal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void journalNamingOtherFilesIsRefused_data();
    void journalNamingOtherFilesIsRefused();
    void aLoadThroughALinkIsRefused();
    void heldLock_data();
    void heldLock();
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
    QVERIFY(writeFile(outside(".profile-k-0"), "outside new file"));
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
    // Links made first: in the working folder, "lnk" to the outside folder; or the devices
    // folder itself replaced by a link to it.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("why");

    QTest::newRow("not an object") << QByteArray("[]") << QString()
                                   << QStringLiteral("it is not a JSON object");
    QTest::newRow("rolling back an operator file")
        << QByteArray(R"({"phase":"rolling back","files":)"
                      R"([["resources/config.xml",".profile-nofresh",""]]})")
        << QString() << QStringLiteral("resources/config.xml is not a file the load may write");
    QTest::newRow("staged: the journal moved over an operator file")
        << QByteArray(R"({"phase":"staged","scratch":".profile-k","files":)"
                      R"([["resources/config.xml",".profile-load.journal",""]]})")
        << QString() << QStringLiteral("resources/config.xml is not a file the load may write");
    QTest::newRow("staged: a new file from another folder")
        << QByteArray(R"({"phase":"staged","scratch":".profile-k","files":)"
                      R"([["resources/maps/map.xml",".profile-load.journal",""]]})")
        << QString()
        << QStringLiteral(".profile-load.journal is not a new file of the load beside "
                          "resources/maps/map.xml");
    QTest::newRow("staged: an outside file pulled in through a link")
        << QByteArray(R"({"phase":"staged","scratch":".profile-k","files":)"
                      R"([["resources/devices/NEW.xml","lnk/.profile-x",""]]})")
        << QStringLiteral("lnk")
        << QStringLiteral("lnk/.profile-x is not a new file of the load beside "
                          "resources/devices/NEW.xml");
    QTest::newRow("rolling back: an outside file behind a linked folder")
        << QByteArray(R"({"phase":"rolling back","scratch":".profile-k","files":)"
                      R"([["resources/devices/victim.xml","resources/devices/.profile-k-9",""]]})")
        << QStringLiteral("resources/devices")
        << QStringLiteral("the way to resources/devices/victim.xml passes through a symbolic "
                          "link");
    QTest::newRow("staged: an outside new file behind a linked folder")
        << QByteArray(R"({"phase":"staged","scratch":".profile-k","files":)"
                      R"([["resources/devices/NEW.xml","resources/devices/.profile-k-0",""]]})")
        << QStringLiteral("resources/devices")
        << QStringLiteral("the way to resources/devices/NEW.xml passes through a symbolic link");
    QTest::newRow("an empty outside folder through a link")
        << QByteArray(R"({"phase":"reading","scratch":".profile-k","folders":["lnk/empty"]})")
        << QStringLiteral("lnk") << QStringLiteral("lnk/empty is not a folder the load makes");
    QTest::newRow("an empty operator folder")
        << QByteArray(R"({"phase":"reading","scratch":".profile-k","folders":["resources/extra"]})")
        << QString() << QStringLiteral("resources/extra is not a folder the load makes");
}

// A journal that names anything a load cannot have made: nothing changes anywhere, the journal
// stays, and one critical line names it and says why.
void TestProfileJournal::journalNamingOtherFilesIsRefused()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, link);
    QFETCH(QString, why);
    if (!link.isEmpty()) {
        QDir(work(link)).removeRecursively();
        QVERIFY(QFile::link(outside(), work(link)));
    }
    QVERIFY(writeFile(work(kJournal), journal));
    const QStringList before = entriesBelow(m_dir->path());

    QtMessages capture;
    recover(work());
    QCOMPARE(entriesBelow(m_dir->path()), before);
    QCOMPARE(capture.size(), 1);
    const QString said = capture.texts(QtCriticalMsg).value(0);
    QVERIFY2(said.contains(QDir::cleanPath(work(kJournal))) && said.contains(why),
             qPrintable(capture.tagged().join(QLatin1Char('\n'))));
}

// A load never writes through a linked folder, so its journal is one its recovery accepts.
void TestProfileJournal::aLoadThroughALinkIsRefused()
{
    QVERIFY(makeProfile(m_dir->filePath(QStringLiteral("p.tar"))));
    QDir(work("resources/devices")).removeRecursively();
    QVERIFY(QFile::link(outside(), work("resources/devices")));
    const QStringList before = entriesBelow(m_dir->path());

    QtMessages capture;
    QVERIFY(!load(m_dir->filePath(QStringLiteral("p.tar")), work()));
    QCOMPARE(entriesBelow(m_dir->path()), before);
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("passes through a symbolic link")),
             1);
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
    QVERIFY(writeFile(work(kJournal), kPreparedJournal));
    QVERIFY(writeFile(work("resources/devices/.profile-k-0"), "new B"));
    QVERIFY(writeFile(work(".profile-k/0"), "new B"));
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

// A recovery that fails (a folder stands where the file from before goes back) keeps its
// journal; a load then refuses to start and leaves it; once the folder is gone, the next start
// puts the file back and leaves nothing of the load's own.
void TestProfileJournal::aFailedRecoveryIsKeptUntilItSucceeds()
{
    QVERIFY(QFile::remove(work("resources/devices/A.xml")));
    QVERIFY(writeFile(work("resources/devices/A.xml/in the way"), "operator"));
    QVERIFY(writeFile(work("resources/devices/.profile-old-k-0"), "old A"));
    QVERIFY(writeFile(work(".profile-k/0"), "new A"));
    QVERIFY(writeFile(
        work(kJournal),
        R"({"phase":"rolling back","scratch":".profile-k","folders":[],"files":)"
        R"([["resources/devices/A.xml","resources/devices/.profile-k-0",)"
        R"("resources/devices/.profile-old-k-0"]]})"));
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
