// Lines gathered over a pass of the event loop: one commit a pass, cut into writes that keep
// whole lines when the process is killed (but for a line that crosses a page boundary, which
// a kill can cut at that boundary).

#include "model/logappend.h"
#include "model/passlinewriter.h"
#include "common/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// What a writer's commits received.
struct Commits {
    QList<QByteArray> batches;
    QList<int> pieces;
    QList<QThread *> threads;

    PassLineWriter::Commit sink()
    {
        return [this](const QByteArray &bytes, int count) {
            batches << QByteArray(bytes.constData(), bytes.size());
            pieces << count;
            threads << QThread::currentThread();
        };
    }
};

QByteArray numberedLines(int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    return bytes;
}

// The line of sequence number `seq` in the killed writer's file: its length varies with the
// number, so that a torn or misplaced line shows.
QByteArray killTestLine(qint64 seq)
{
    return QByteArray::number(seq) + ' ' + QByteArray(int(10 + (seq * 7919) % 290), 'x') + '\n';
}

// The child of killedWriterLeavesWholeLines: appends numbered lines to `path`, a random number of
// them a pass, through a pass writer, until it is killed.
int writeUntilKilled(int argc, char **argv, const char *path)
{
    QCoreApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 2;
    qint64 at = file.size();
    PassLineWriter writer(
        [&](const QByteArray &bytes, int) { appendWholeLines(file, bytes, &at); });
    qint64 seq = 0;
    QTimer pass;
    QObject::connect(&pass, &QTimer::timeout, [&] {
        const int lines = 1 + int(QRandomGenerator::global()->bounded(3000));
        for (int i = 0; i < lines; ++i)
            writer.append(killTestLine(seq++));
    });
    pass.start(0);
    return app.exec();
}

} // namespace

class TestPassLineWriter : public QObject
{
    Q_OBJECT
private slots:
    void onePassOneCommit_data();
    void onePassOneCommit();
    void otherThreadCommitsAtOnce();
    void destructionCommits();
    void largePassCommitsEarly();
    void writesCutToPages_data();
    void writesCutToPages();
    void oneWriteCallForAPassInAPage();
    void killedWriterLeavesWholeLines_data();
    void killedWriterLeavesWholeLines();
};

void TestPassLineWriter::onePassOneCommit_data()
{
    QTest::addColumn<bool>("exec");
    // A loop run by exec ends a pass before it would wait; one driven by processEvents at the
    // next turn of its timers.
    QTest::newRow("exec") << true;
    QTest::newRow("processEvents") << false;
}

void TestPassLineWriter::onePassOneCommit()
{
    QFETCH(bool, exec);
    Commits first;
    Commits second;
    QList<QByteArray> order;
    PassLineWriter a([&](const QByteArray &bytes, int count) {
        order << "a";
        first.sink()(bytes, count);
    });
    PassLineWriter b([&](const QByteArray &bytes, int count) {
        order << "b";
        second.sink()(bytes, count);
    });

    int seenInPass = -1;
    auto onePass = [&] {
        // b gets its first line before a: it commits first.
        b.append("b0\n");
        for (int i = 0; i < 100; ++i)
            a.append(numberedLines(i, 1));
        b.append("b1\nb2\n");
        seenInPass = first.batches.size() + second.batches.size();
    };
    if (exec) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            onePass();
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
    } else {
        onePass();
        QCoreApplication::processEvents();
    }

    QCOMPARE(seenInPass, 0);
    QCOMPARE(first.batches, QList<QByteArray>{numberedLines(0, 100)});
    QCOMPARE(first.pieces, QList<int>{100});
    QCOMPARE(second.batches, QList<QByteArray>{"b0\nb1\nb2\n"});
    QCOMPARE(second.pieces, QList<int>{2});
    QCOMPARE(order, (QList<QByteArray>{"b", "a"}));
    QVERIFY(!a.pending());

    // The next pass commits again; a pass without lines commits nothing.
    a.append("again\n");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(first.batches.size(), 2);
    QCOMPARE(first.batches.last(), QByteArray("again\n"));
    QCOMPARE(second.batches.size(), 1);
}

void TestPassLineWriter::otherThreadCommitsAtOnce()
{
    Commits commits;
    PassLineWriter writer(commits.sink());
    writer.append("home 1\n");
    std::unique_ptr<QThread> other(QThread::create([&] { writer.append("other\n"); }));
    other->start();
    QVERIFY(other->wait(10000));

    // The line waiting from this thread went first, in the same write.
    QCOMPARE(commits.batches, QList<QByteArray>{"home 1\nother\n"});
    QCOMPARE(commits.threads, QList<QThread *>{other.get()});
    QCoreApplication::processEvents();
    QCOMPARE(commits.batches.size(), 1);
}

void TestPassLineWriter::destructionCommits()
{
    Commits commits;
    {
        PassLineWriter gone(commits.sink());
        gone.append("last words\n");
    }
    QCOMPARE(commits.batches, QList<QByteArray>{"last words\n"});
    // The pass end forgot the writer.
    QCoreApplication::processEvents();
    QCOMPARE(commits.batches.size(), 1);
}

void TestPassLineWriter::largePassCommitsEarly()
{
    Commits commits;
    PassLineWriter writer(commits.sink());
    const QByteArray piece = QByteArray(999, 'p') + '\n';
    const int pieces = 3 * PassLineWriter::kMaxPassBytes / piece.size();
    for (int i = 0; i < pieces; ++i)
        writer.append(piece);
    QVERIFY(commits.batches.size() >= 2);
    PassLineWriter::endPass();
    QByteArray all;
    int counted = 0;
    for (int i = 0; i < commits.batches.size(); ++i) {
        QVERIFY(commits.batches.at(i).size() <= PassLineWriter::kMaxPassBytes + piece.size());
        all += commits.batches.at(i);
        counted += commits.pieces.at(i);
    }
    QCOMPARE(counted, pieces);
    QCOMPARE(all, piece.repeated(pieces));
}

void TestPassLineWriter::writesCutToPages_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("shortest");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("keep");
    QTest::addColumn<int>("maxWrites");

    QTest::newRow("fits in its page") << qint64(100) << 10 << 80 << 3000 << qint64(0) << 1;
    QTest::newRow("unknown offset") << qint64(-1) << 10 << 80 << 50000 << qint64(0) << 1;
    QTest::newRow("from a page start") << qint64(0) << 10 << 200 << 100000 << qint64(0) << 27;
    QTest::newRow("mid page") << qint64(4000) << 10 << 200 << 100000 << qint64(0) << 27;
    QTest::newRow("lines longer than pages")
        << qint64(1234) << 10 << 9000 << 200000 << qint64(0) << 0;
    QTest::newRow("head kept with the first line")
        << qint64(4090) << 20 << 100 << 20000 << qint64(300) << 7;
}

void TestPassLineWriter::writesCutToPages()
{
    QFETCH(qint64, at);
    QFETCH(int, shortest);
    QFETCH(int, longest);
    QFETCH(int, total);
    QFETCH(qint64, keep);
    QFETCH(int, maxWrites);

    QRandomGenerator random(quint32(at + shortest * 31 + longest));
    QByteArray data;
    while (data.size() < total)
        data += QByteArray(int(random.bounded(shortest, longest + 1)), 'x') + '\n';
    const char *bytes = data.constData();

    qint64 from = 0;
    qint64 offset = at;
    int writes = 0;
    while (from < data.size()) {
        const qint64 end = wholeLineWriteEnd(bytes, data.size(), from, offset, from == 0 ? keep : 0);
        QVERIFY(end > from && end <= data.size());
        QCOMPARE(bytes[end - 1], '\n');
        ++writes;
        if (at >= 0) {
            // No whole line stands before a page boundary the write crosses (past what is kept
            // together): only the start of the one line that crosses it.
            const qint64 kept = from == 0 ? keep : 0;
            for (qint64 boundary = (offset / kLogPageBytes + 1) * kLogPageBytes;
                 boundary < offset + (end - from); boundary += kLogPageBytes) {
                const qint64 before = boundary - offset;
                if (before <= kept)
                    continue;
                const void *feed = std::memchr(bytes + from + kept, '\n', size_t(before - kept));
                QVERIFY2(!feed, qPrintable(QStringLiteral("write %1 at %2: a line ends before %3")
                                               .arg(writes)
                                               .arg(offset)
                                               .arg(boundary)));
            }
            // Nothing kept together is cut.
            QVERIFY(end - from >= qMin<qint64>(kept, data.size()));
            offset += end - from;
        }
        from = end;
    }
    if (maxWrites > 0)
        QVERIFY2(writes <= maxWrites, qPrintable(QString::number(writes)));
}

void TestPassLineWriter::oneWriteCallForAPassInAPage()
{
    if (testsupport::writeCallsOfThisThread() < 0)
        QSKIP("the system counts no write calls");
    QFile file(QStringLiteral("pass.log"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    qint64 at = 0;
    PassLineWriter writer(
        [&](const QByteArray &bytes, int) { QVERIFY(appendWholeLines(file, bytes, &at)); });


    // A first pass, so that what the first one does once (in a sanitizer's build too) is done.
    writer.append("first\n");
    PassLineWriter::endPass();

    // 40 lines of a pass, 400 bytes in all.
    for (int i = 0; i < 40; ++i)
        writer.append(QByteArray::number(100000 + i) + "...\n");
    const qint64 before = testsupport::writeCallsOfThisThread();
    PassLineWriter::endPass();
    QCOMPARE(testsupport::writeCallsOfThisThread() - before, qint64(1));
    QCOMPARE(file.size(), qint64(406));

    // A pass of 100 KiB: a write a page.
    QByteArray expected = testsupport::readFile(file.fileName());
    for (int i = 0; i < 1024; ++i) {
        const QByteArray line = QByteArray(99, char('a' + i % 26)) + '\n';
        writer.append(line);
        expected += line;
    }
    const qint64 bigBefore = testsupport::writeCallsOfThisThread();
    PassLineWriter::endPass();
    const qint64 calls = testsupport::writeCallsOfThisThread() - bigBefore;
    QVERIFY2(calls >= 25 && calls <= 27, qPrintable(QString::number(calls)));
    QCOMPARE(testsupport::readFile(file.fileName()), expected);
    QCOMPARE(at, qint64(expected.size()));
}

void TestPassLineWriter::killedWriterLeavesWholeLines_data()
{
    QTest::addColumn<int>("killAtBytes");
    QTest::newRow("early") << 300000;
    QTest::newRow("later") << 2000000;
    QTest::newRow("late") << 5000000;
}

void TestPassLineWriter::killedWriterLeavesWholeLines()
{
    QFETCH(int, killAtBytes);
    const QString path = QStringLiteral("killed.log");
    // A kill falls at a moment of its own each time: inside a write or between two.
    for (int kill = 0; kill < 4; ++kill) {
        QFile::remove(path);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--write-until-killed", path});
        QVERIFY(child.waitForStarted(10000));
        const qint64 at = killAtBytes + kill * 150001;
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(path).size() >= at || child.state() != QProcess::Running; },
            60000));
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QByteArray bytes = testsupport::readFile(path);
        QVERIFY(bytes.size() >= at);
        // Every line whole and in order, none left out. The system stops a write that a kill
        // falls into at a page boundary of the file, so the one line a write may carry across
        // a boundary can end the file cut at that boundary; a line that ends in its page never
        // can.
        qint64 seq = 0;
        for (int from = 0; from < bytes.size(); ++seq) {
            const QByteArray expected = killTestLine(seq);
            const QByteArray found = bytes.mid(from, expected.size());
            if (found != expected) {
                const bool cutAtBoundary = from + found.size() == bytes.size()
                    && bytes.size() % kLogPageBytes == 0 && expected.startsWith(found);
                QVERIFY2(cutAtBoundary, qPrintable(QStringLiteral("line %1 at byte %2 of %3")
                                                       .arg(seq)
                                                       .arg(from)
                                                       .arg(bytes.size())));
                qInfo("line %lld cut at byte %d, a page boundary", seq, bytes.size());
            }
            from += expected.size();
        }
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-until-killed") == 0)
        return writeUntilKilled(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestPassLineWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_passlinewriter.moc"
