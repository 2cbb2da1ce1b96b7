// The parallel structured-log writers. Also run under ThreadSanitizer: tests/log/run-tsan.sh.

#include "log/dravinlog.h"
#include "logfixtures.h"
#include "common/qtmessages.h"
#include "common/widgettestmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace logfixtures;

namespace {

// With the line count below this makes 12000 lines. Keep it at 26 or less, or padding() runs out
// of letters.
constexpr int kFiles = 8;
constexpr int kLinesPerFile = 1500;

// The id sets the files apart: records made from these packets share name and address and differ
// in nothing else that goes into the path.
QSharedPointer<DravinPacketRecord> sequencePacket(quint32 id)
{
    return makePacket(QStringLiteral("PAR"), id,
                      {{DravinFieldRecord::UINT, QStringLiteral("sequence")},
                       {DravinFieldRecord::STRING, QStringLiteral("padding")}});
}

// The letter tells the file and the length, 100 to 249, changes from line to line, so mixed or
// torn lines do not match. For file 2 and sequence 10 it is 100 + 84 % 150 = 184 times 'c'.
QByteArray padding(int file, int sequence)
{
    return QByteArray(100 + (file * 37 + sequence) % 150, char('a' + file));
}

} // namespace

class TestParallelLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everyLineOnceInOrder();
    void failuresAreDiagnosticsOnly();
};

void TestParallelLog::init()
{
    QDir(QStringLiteral("par")).removeRecursively();
}

void TestParallelLog::everyLineOnceInOrder()
{
    QList<QSharedPointer<DravinPacketRecord>> packets;
    for (int f = 0; f < kFiles; ++f)
        packets << sequencePacket(quint32(f + 1));

    QStringList paths;
    {
        // No tree is needed, as the records bring their own packet descriptions. The paths are
        // noted inside this block because the log is gone when the files are read.
        DravinLog log(nullptr, QStringLiteral("par"), true, true, 4);
        for (int f = 0; f < kFiles; ++f)
            paths << log.structuredLogPath(
                *packetRecord(packets.at(f), DravinTableRecord::DIR_IN, 0x30, 0x05));
        // Lines of all files interleaved, as fast as the GUI thread can hand them over.
        for (int s = 0; s < kLinesPerFile; ++s) {
            // Files form the inner loop, so neighbouring calls go to different files while each
            // file still gets its sequence in rising order.
            for (int f = 0; f < kFiles; ++f) {
                log.slotAddDravinToStructuredLog(
                    packetRecord(packets.at(f), DravinTableRecord::DIR_IN, 0x30, 0x05,
                                 {QVariant(uint(s)), QVariant(QString::fromLatin1(padding(f, s)))}));
            }
        }
        // Destroying the log waits for the writers still busy.
    }

    for (int f = 0; f < kFiles; ++f) {
        const QList<QByteArray> lines = linesOf(testsupport::readFile(paths.at(f)));
        // Two head lines come first. The exact count, together with the check of each position
        // below, rules out lost, doubled and swapped lines.
        QCOMPARE(lines.size(), kLinesPerFile + 2);
        QVERIFY(lines.at(0).startsWith("Dravin message_id 0x"));
        QVERIFY(lines.at(1).endsWith("; sequence; padding;"));
        for (int s = 0; s < kLinesPerFile; ++s) {
            const QByteArray expected = "1700000000123;0;I;0x30;0x5;0;RXOK;" + QByteArray::number(s)
                                        + ';' + padding(f, s) + ';';
            // Compared by hand so that a failure names the file and line and shows just the first
            // 80 bytes.
            if (lines.at(s + 2) != expected)
                QFAIL(qPrintable(QStringLiteral("file %1 line %2: %3")
                                     .arg(f)
                                     .arg(s)
                                     .arg(QString::fromLatin1(lines.at(s + 2).left(80)))));
        }
    }
}

void TestParallelLog::failuresAreDiagnosticsOnly()
{
    // Set up before the log and read after its end, so that messages from writers finishing late
    // are counted too.
    QtMessages capture;
    {
        DravinLog log(nullptr, QStringLiteral("par"), true, true, 2);
        Record blockedDir = packetRecord(sequencePacket(1), DravinTableRecord::DIR_IN, 0x30, 0x05);
        Record blockedFile = packetRecord(sequencePacket(2), DravinTableRecord::DIR_IN, 0x31, 0x05);
        // A plain file stands where the folder for address 0x30 belongs, so that folder cannot be
        // made.
        QVERIFY(testsupport::writeFile(QStringLiteral("par/PAR_0x30"), "in the way"));
        // Here the folder can be used, but a directory bears the log file's own name, so opening
        // it fails.
        QVERIFY(QDir().mkpath(log.structuredLogPath(*blockedFile)));
        // Fifty lines fail for each of the two, yet one message each is expected below.
        for (int i = 0; i < 50; ++i) {
            log.slotAddDravinToStructuredLog(blockedDir);
            log.slotAddDravinToStructuredLog(blockedFile);
        }
    }
    QCOMPARE(capture.countContaining(QtCriticalMsg, "DravinLog: Can't create log directory: "), 1);
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     "Dravin Messages log file creation failed: "),
             1);
    // Directories are not listed, so the blocking file is all that remains: no log file was made.
    QCOMPARE(filesBelow(QStringLiteral("par")), QStringList{"PAR_0x30"});
}

DRAVIN_WIDGET_TEST_MAIN(TestParallelLog)
#include "tst_parallellog.moc"
