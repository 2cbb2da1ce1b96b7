/*
 * Tests reading and saving of files through readRegularFile, openRegularFile, writeAll and
 * commitSaveFile. The read test builds one directory entry of each kind, then sends the entry
 * named by the current row through both read functions under a byte bound. The save tests write
 * through QSaveFile and read the result back with readRegularFile, so they rely on the reader
 * working. Each test starts in its own ScopedWorkDir and uses relative names from there on.
 */
#include "model/filewrite.h"
#include "model/regularfile.h"

#include "common/scopedworkdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets the enum travel inside a QVariant, which addColumn and QFETCH need for the "expected"
// column.
Q_DECLARE_METATYPE(RegularOpen)

// What stands at a path a reader is given: only a regular file within the reader's bound is
// read, and nothing holds the reader (a pipe nobody writes to, a device that never ends).
class TestRegularFile : public QObject
{
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void savedFileReplacesTheOldOne();
    void failedSaveKeepsTheOldOne();
};

// "setup" is the name of an entry that opening() creates; "missing" and the empty name have none.
void TestRegularFile::opening_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<RegularOpen>("expected");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("regular file") << "file" << qint64(16) << RegularOpen::Opened
                                  << QByteArray("0123456789abcdef");
    QTest::newRow("empty file") << "empty" << qint64(16) << RegularOpen::Opened << QByteArray();
    // The file holds 16 bytes: a bound of 16 above still opens it, 15 does not, so the bound is
    // inclusive.
    QTest::newRow("one byte over the bound") << "file" << qint64(15) << RegularOpen::TooLarge
                                             << QByteArray();
    QTest::newRow("unbounded") << "file" << kUnboundedFile << RegularOpen::Opened
                               << QByteArray("0123456789abcdef");
    QTest::newRow("link to a regular file") << "link" << qint64(16) << RegularOpen::Opened
                                            << QByteArray("0123456789abcdef");
    QTest::newRow("named pipe nobody writes to") << "fifo" << qint64(16)
                                                 << RegularOpen::NotRegular << QByteArray();
    QTest::newRow("folder") << "folder" << qint64(16) << RegularOpen::NotRegular << QByteArray();
    // With no bound on size, only the check of the file's type can turn this one away.
    QTest::newRow("link to a device that never ends") << "zero" << kUnboundedFile
                                                      << RegularOpen::NotRegular << QByteArray();
    // A file whose size the system gives as 0 and whose content goes on: read to the bound.
    QTest::newRow("endless file of size 0") << "proc" << qint64(16) << RegularOpen::TooLarge
                                            << QByteArray();
    QTest::newRow("missing") << "missing" << qint64(16) << RegularOpen::Missing << QByteArray();
    QTest::newRow("dangling link") << "dangling" << qint64(16) << RegularOpen::Missing
                                   << QByteArray();
    QTest::newRow("no name") << "" << qint64(16) << RegularOpen::Missing << QByteArray();
}

void TestRegularFile::opening()
{
    QFETCH(QString, setup);
    QFETCH(qint64, bound);
    QFETCH(RegularOpen, expected);
    QFETCH(QByteArray, content);

    testsupport::ScopedWorkDir dir;
    QVERIFY(dir.isValid());
    {
        // Both files close at the end of this block, which flushes the 16 bytes before a reader
        // looks at them.
        QFile f(QStringLiteral("file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("0123456789abcdef");
        QFile e(QStringLiteral("empty"));
        QVERIFY(e.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(QStringLiteral("file"), QStringLiteral("link")));
    QCOMPARE(::mkfifo("fifo", 0600), 0);
    QVERIFY(QDir().mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("zero")));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), QStringLiteral("proc")));
    QVERIFY(QFile::link(QStringLiteral("nowhere"), QStringLiteral("dangling")));

    QElapsedTimer timer;
    timer.start();
    // Starts non-empty so that rows expecting no content also show that old bytes are cleared when
    // reading fails.
    QByteArray bytes("stale");
    QString error;
    QCOMPARE(readRegularFile(setup, bound, &bytes, &error), expected);
    QCOMPARE(bytes, content);
    QCOMPARE(error.isEmpty(), expected == RegularOpen::Opened);

    QFile file;
    const RegularOpen opened = openRegularFile(file, setup, bound, &error);
    // The endless file is only found out when read.
    QCOMPARE(opened, setup == QLatin1String("proc") ? RegularOpen::Opened : expected);
    QCOMPARE(file.isOpen(), opened == RegularOpen::Opened);
    QVERIFY2(timer.elapsed() < 5000, "a reader was held");
}

void TestRegularFile::savedFileReplacesTheOldOne()
{
    testsupport::ScopedWorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    // The first pass creates a.txt, the second commits over an existing file.
    for (const char *text : {"old", "new"}) {
        QSaveFile file(QStringLiteral("sub/a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writeAll(file, QByteArray(text)));
        QString error;
        QVERIFY2(commitSaveFile(file, &error), qPrintable(error));
    }
    QByteArray bytes;
    QCOMPARE(readRegularFile(QStringLiteral("sub/a.txt"), 16, &bytes), RegularOpen::Opened);
    QCOMPARE(bytes, QByteArray("new"));
    // A temporary file left behind by either commit would appear here as an extra entry.
    QCOMPARE(QDir(QStringLiteral("sub")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.txt")});
}

void TestRegularFile::failedSaveKeepsTheOldOne()
{
    testsupport::ScopedWorkDir dir;
    QVERIFY(dir.isValid());
    {
        QFile old(QStringLiteral("a.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QSaveFile file(QStringLiteral("a.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes wait in the file's buffer; under a file-size limit the flush that commit()
    // starts writes only part of them, which commit() alone does not report.
    QVERIFY(writeAll(file, QByteArray(3000, 'n')));
    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // The default action of SIGXFSZ ends the process; when it is ignored, a write past the limit
    // fails with an error instead.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit drops, since an unprivileged process could not raise a lowered hard
    // limit again. Of the 3000 bytes, at most 1024 fit.
    small.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    // The result is kept and checked later: a failing QVERIFY returns at once and would leave the
    // limit and the ignored signal in force for the rest of the process.
    const bool committed = commitSaveFile(file, &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);

    QVERIFY(!committed);
    QVERIFY(!error.isEmpty());
    QByteArray bytes;
    QCOMPARE(readRegularFile(QStringLiteral("a.txt"), 16, &bytes), RegularOpen::Opened);
    QCOMPARE(bytes, QByteArray("old"));
    // The QSaveFile is still in scope here, so the partial temporary file must already be gone
    // after the failed commit, not just once the destructor runs.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
