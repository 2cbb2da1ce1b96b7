// The headless program killed with SIGKILL in the middle of a stream of 5 000 messages a
// second on the UDP link: whatever its logs hold afterwards is whole lines only. The error log
// (a line for every datagram) and the structured log (a line for every message) are cut where
// the kill fell, never inside a line but at a page boundary a line crosses; so is every other
// log file in the history directory (the regular log, which records sent commands, when there
// is one). Runs in a network
// namespace of its own when one can be made.
//
// The program started with its error log just short of the file-size limit (RLIMIT_FSIZE) and
// SIGXFSZ at its default action: a line that does not fit neither ends the program nor stays
// torn in the log.
#include "common/privatenetwork.h"
#include "model/logappend.h"
#include "programfixture.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString kHistoryDir = QStringLiteral("hist");
constexpr int kMessagesPerSecond = 5000;

// Every file below `dir` (the logs the program made), with its path relative to it.
QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The lines of a log; empty when the file is empty. A file that does not end with a line feed
// gives its torn tail to `torn`, unless the file ends on a page boundary: the system stops a
// write that a kill falls into at such a boundary, and so may cut the line that crosses it.
QStringList logLines(const QByteArray &bytes, QString *torn)
{
    QStringList lines = QString::fromUtf8(bytes).split('\n');
    const QString tail = lines.takeLast();
    if (!tail.isEmpty() && bytes.size() % kLogPageBytes != 0)
        *torn = tail;
    return lines;
}

// The bus voltage of a stream message, from its sequence number (nonzero, so a torn number
// does not read as another message's).
quint16 voltageOf(int seq)
{
    return quint16(1000 + seq % 60000);
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT
private slots:
    void killedMidStreamLeavesWholeLines();
    void aFileSizeLimitEndsNoRun_data();
    void aFileSizeLimitEndsNoRun();
};

void TestDurability::killedMidStreamLeavesWholeLines()
{
    const quint16 port = testsupport::freeUdpPort();
    ProgramRun run;
    QVERIFY2(startHeadlessOnUdp(run, port, kHistoryDir), qPrintable(run.output()));

    // The stream, paced to 5 000 messages a second, one message a datagram. The kill falls
    // once the structured log holds a few thousand lines, while datagrams are still arriving.
    QUdpSocket peer;
    const QString ssv = housekeepingLog(kHistoryDir);
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    bool killed = false;
    qint64 killedAt = 0;
    qint64 nextLook = 0;
    while (clock.elapsed() < 20000) {
        const qint64 due = clock.elapsed() * kMessagesPerSecond / 1000;
        while (sent < due) {
            const QByteArray wire = housekeepingWire(voltageOf(++sent));
            peer.writeDatagram(wire, QHostAddress::LocalHost, port);
        }
        if (!killed && clock.elapsed() >= nextLook) {
            nextLook = clock.elapsed() + 50;
            if (run.read(ssv).count('\n') > 2500) {
                QVERIFY(run.running());
                QVERIFY(run.kill());
                killed = true;
                killedAt = clock.elapsed();
            }
        }
        if (killed && clock.elapsed() > killedAt + 200)
            break;
        QTest::qWait(1);
    }
    QVERIFY2(killed, qPrintable(run.read(QStringLiteral("err.log")) + run.output()));

    // The error log: whole lines, the first one the start line, then a line for every
    // datagram among the others.
    QString torn;
    const QStringList errLines = logLines(testsupport::readFile(run.path("err.log")), &torn);
    QVERIFY2(torn.isEmpty(), qPrintable(torn));
    QVERIFY(!errLines.isEmpty());
    QVERIFY(errLines.first().startsWith(QStringLiteral("Application started at ")));
    static const QRegularExpression datagramLine(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: .*Received IPv4 datagram: \".+\"$"));
    int datagramLines = 0;
    for (const QString &line : errLines) {
        if (!line.contains(QStringLiteral("Received IPv4 datagram")))
            continue;
        QVERIFY2(datagramLine.match(line).hasMatch(), qPrintable(line));
        ++datagramLines;
    }
    QVERIFY(datagramLines > 600);

    // Below the history directory: the regular log and the one structured log of the unit.
    const QStringList files = filesBelow(run.path(kHistoryDir));
    QVERIFY2(files.contains(housekeepingLog(QString()).mid(1)),
             qPrintable(files.join(QLatin1Char(' '))));
    int checkedLines = 0;
    for (const QString &name : files) {
        const QByteArray bytes = testsupport::readFile(run.path(kHistoryDir + '/' + name));
        torn.clear();
        const QStringList lines = logLines(bytes, &torn);
        QVERIFY2(torn.isEmpty(), qPrintable(name + ": torn line " + torn));
        if (name.endsWith(QStringLiteral(".ssv"))) {
            // Two head lines, then one line a message: its own decoded values.
            QVERIFY2(lines.size() > 2500, qPrintable(name));
            static const QRegularExpression record(
                QStringLiteral(";I;0x10;0x1;14;RXOK;(\\d+);-250;21;3\\.5;87;true;false;true;"
                               "false;5;1440;3;0;$"));
            for (int i = 2; i < lines.size(); ++i) {
                const QRegularExpressionMatch m = record.match(lines.at(i));
                QVERIFY2(m.hasMatch(), qPrintable(name + ": " + lines.at(i)));
                QVERIFY(m.captured(1).toInt() >= 1000);
                ++checkedLines;
            }
        }
    }
    QVERIFY(checkedLines > 2000); // the kill came after 2 500 lines, head lines included
}

void TestDurability::aFileSizeLimitEndsNoRun_data()
{
    QTest::addColumn<bool>("startLineFits");
    QTest::newRow("9 bytes short") << false;
    QTest::newRow("room for the start line and 9 bytes") << true;
}

void TestDurability::aFileSizeLimitEndsNoRun()
{
    QFETCH(bool, startLineFits);
    constexpr qint64 kLimit = 100000;
    // The start line of a run today (the date's text has the same length all day).
    const QByteArray startLine = "Application started at "
                                 + QDateTime::currentDateTimeUtc().toString(Qt::TextDate).toUtf8()
                                 + '\n';
    const qint64 room = 9 + (startLineFits ? startLine.size() : 0);

    // Whole lines of earlier runs, up to `room` bytes short of the limit.
    QByteArray before;
    const QByteArray earlier = "00:00:00: an earlier run's line\n";
    while (before.size() + 2 * earlier.size() <= kLimit - room)
        before += earlier;
    before += QByteArray(int(kLimit - room - before.size() - 1), 'x') + '\n';
    QCOMPARE(before.size(), kLimit - room);

    const quint16 port = testsupport::freeUdpPort();
    ProgramRun run;
    QVERIFY(testsupport::writeFile(run.path(QStringLiteral("err.log")), before));
    run.setFileSizeLimit(kLimit);
    QVERIFY(run.start({"DisableGUI", "1", "ErrorLogFile", "err.log", "Interface", "UDP",
                       "UdpHostName", "127.0.0.1", "UdpPortName", QString::number(port),
                       "EnableStructuredLog", "1", "HistoryLog", kHistoryDir}));
    const auto ended = [&] {
        return QStringLiteral("ended (%1 %2): %3")
            .arg(run.crashed() ? QStringLiteral("signal") : QStringLiteral("exit code"))
            .arg(run.exitCode())
            .arg(run.output());
    };

    // The start gets as far as the link, and what the link receives is logged where there is
    // room (a new structured log); its lines for the error log do not fit either.
    QVERIFY(QTest::qWaitFor([&] { return !run.running() || udpPortBound(port); }, 20000));
    QVERIFY2(run.running(), qPrintable(ended()));
    QUdpSocket peer;
    const QString ssv = housekeepingLog(kHistoryDir);
    QVERIFY(QTest::qWaitFor(
        [&] {
            peer.writeDatagram(housekeepingWire(1234), QHostAddress::LocalHost, port);
            return !run.running() || run.read(ssv).contains(housekeepingLineEnd(1234));
        },
        20000));
    QVERIFY2(run.running(), qPrintable(ended()));

    // The error log: the earlier lines and, where it fit, the start line; nothing torn.
    const QByteArray after = testsupport::readFile(run.path(QStringLiteral("err.log")));
    QVERIFY2(after.startsWith(before), after.right(100).constData());
    const QByteArray added = after.mid(before.size());
    if (startLineFits) {
        QVERIFY2(added.startsWith("Application started at "), added.constData());
        QCOMPARE(added.size(), startLine.size());
        QVERIFY(added.endsWith('\n'));
    } else {
        QCOMPARE(added, QByteArray());
    }
    run.stop();
}

int main(int argc, char **argv)
{
    testsupport::enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestDurability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_durability.moc"
