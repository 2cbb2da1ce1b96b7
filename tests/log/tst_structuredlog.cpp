/*
 * Runs DravinLog's structured log against real files and checks their text, names and number, and
 * the messages given on failure. A test hands records to slotAddDravinToStructuredLog(), which
 * holds their lines until the pass ends, and then reads the files back. In the expected files two
 * head lines, a title and the column names, come before the record lines, so a line count is two
 * plus the records written. The tests share one loaded spacecraft tree, while the log and its
 * records are made anew in each test.
 */
#include "log/dravinlog.h"
#include "logfixtures.h"
#include "common/namedpipe.h"
#include "common/qtmessages.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "model/passlinewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>

using namespace logfixtures;
using recordfixtures::Spacecraft;

namespace {

// The seven columns that stand before the packet's own fields. A packet with fields adds " name;"
// for each, so the tests append to this text and compare whole lines.
const QByteArray kColumns =
    "Time[ms]; Stamp; Direction[in, out, undefined]; Source; Destination; Length; Status for tx;";

// Taken from the regular log's path, so the tests find the structured files in the same directory
// without spelling out how it was chosen.
QString historyDirOf(const DravinLog &log)
{
    return QFileInfo(log.regularLogPath).absolutePath();
}

QByteArray msecs(const Record &record)
{
    return QByteArray::number(record->created.toMSecsSinceEpoch());
}

// Counts the entries the Linux kernel shows for this process's descriptors. The listing needs a
// descriptor of its own, so only the difference between two calls means anything. QDir::System is
// needed because descriptors for pipes and sockets appear as links to no existing file.
int openFiles()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

} // namespace

// Qt Test runs the private slots in the order of declaration, calling init() before each one and
// again before each row of a slot with a _data() partner.
class TestStructuredLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commandAndReplyShareTheirFile();
    void packetWithoutFields();
    void onlyWhileBothSwitchesAreOn();
    void deviceDirectoryName_data();
    void deviceDirectoryName();
    void hostileDeviceModelStaysInside();
    void valuesKeepTheirColumns();
    void unmakeableDirectoryDropsTheLine();
    void removedFileComesBackWithHead();
    void aCutLastLineStaysApart();
    void movedFileLosesNoLine();
    void boundedSetOfOpenFiles();
    void onePassOneWriteEachFile();
    void failuresReportedOncePerEpisode();
    void aShortWriteIsReportedWithItsCause();
    void aCutLineIsEndedOnceThereIsRoom();
    void onlyARegularFileIsWritten_data();
    void onlyARegularFileIsWritten();

private:
    // Loaded once and then shared. The logs take a bare pointer to its tree, and being locals of
    // the tests they are gone before it is.
    Spacecraft m_craft;
};

void TestStructuredLog::initTestCase()
{
    // A failure here keeps Qt Test from running the test functions, so they may use the tree
    // without checking it.
    QVERIFY(m_craft.load());
}

void TestStructuredLog::init()
{
    // The path is relative, so a test that changes the current directory has to change it back, or
    // the next cleaning would miss the files. Without the cleaning, lines appended by one test
    // would upset the counts of the next.
    QDir(QStringLiteral("logs")).removeRecursively();
}

void TestStructuredLog::commandAndReplyShareTheirFile()
{
    // Pins the length of the constant itself, so that an accidental edit to the expected text is
    // noticed separately from a change in the log.
    QCOMPARE(kColumns.size(), 91);
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    TreeModel *tree = m_craft.tree.get();
    Record first = sentRecord(tree, 0x1A, 0x2B);
    Record second = sentRecord(tree, 0x1A, 0x2B, DravinTableRecord::SENTOK);
    // Larger than 4294967295, so the stamp would come out wrong if it were cut to 32 bits on its
    // way to the file.
    second->stamp = 12345678901ull;
    // The device 0x1A is the destination of the two commands but the source of this reply. Filing
    // by the device at the far end is what brings both directions into one file. The payload 07
    // abcd reads as mode 7 and limit 43981.
    Record reply = receivedRecord(tree, 0x1A, 0x05, 0x2B, QByteArray::fromHex("07abcd"));
    QCOMPARE(reply->status, int(DravinTableRecord::RXOK));
    for (const Record &r : {first, second, reply})
        log.slotAddDravinToStructuredLog(r);
    endPass();

    const QString path = historyDirOf(log) + "/EPS_0x1A/History_log_msgID_0x2B.ssv";
    QCOMPARE(log.structuredLogPath(*first), path);
    QCOMPARE(filesBelow(historyDirOf(log)), QStringList{"EPS_0x1A/History_log_msgID_0x2B.ssv"});
    // Five lines: the title, the column names and three records in the order they were handed
    // over.
    const QList<QByteArray> lines = linesOf(testsupport::readFile(path));
    QCOMPARE(lines.size(), 5);
    QVERIFY2(QRegularExpression(
                 "^Dravin message_id 0x2B log started at \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                 .match(QString::fromLatin1(lines.at(0)))
                 .hasMatch(),
             lines.at(0));
    QCOMPARE(lines.at(1), kColumns + " mode; limit;");
    // After the time and the stamp come O for outgoing, source 0x5, destination 0x1A, length 3 and
    // the status, then the two field values 3 and 4660. The reply below has I, with source and
    // destination changed round.
    QCOMPARE(lines.at(2), msecs(first) + ";0;O;0x5;0x1A;3;ERR;3;4660;");
    QCOMPARE(lines.at(3), msecs(second) + ";12345678901;O;0x5;0x1A;3;OK;3;4660;");
    QCOMPARE(lines.at(4), msecs(reply) + ";0;I;0x1A;0x5;3;RXOK;7;43981;");

    // An existing file is appended to, without a new head, by a later run too.
    DravinLog later(tree, historyDirOf(log), true, true, 0);
    later.slotAddDravinToStructuredLog(first);
    endPass();
    QCOMPARE(linesOf(testsupport::readFile(path)).size(), 6);
}

void TestStructuredLog::packetWithoutFields()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record reset = sentRecord(m_craft.tree.get(), 0x1A, 0x01);
    // A record without a valid time is written with the current one.
    reset->created = QDateTime();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    log.slotAddDravinToStructuredLog(reset);
    // Read before endPass(), so the upper bound holds only if the current time is taken when the
    // record is handed over, not when the line is written out.
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    endPass();

    const QList<QByteArray> lines = linesOf(
        testsupport::readFile(historyDirOf(log) + "/EPS_0x1A/History_log_msgID_0x1.ssv"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), kColumns);
    const QList<QByteArray> fields = lines.at(2).split(';');
    // The first field is the clock time and cannot be known beforehand, so it is cut off here and
    // checked against the two readings below. The rest ends right after the status, as this packet
    // adds no columns.
    QCOMPARE(lines.at(2).mid(fields.at(0).size()), QByteArray(";0;O;0x5;0x1A;0;ERR;"));
    QVERIFY(fields.at(0).toLongLong() >= before && fields.at(0).toLongLong() <= after);
}

void TestStructuredLog::onlyWhileBothSwitchesAreOn()
{
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    {
        // The third constructor argument starts the log with one switch off. The checkbox slot
        // then turns that one on while loggingEnabled is cleared, so each switch is tried alone
        // before both are on for the records that cannot be filed.
        DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
        log.slotAddDravinToStructuredLog(record);
        log.slotOnCheckbox(Qt::Checked);
        log.loggingEnabled = false;
        log.slotAddDravinToStructuredLog(record);
        // No description matched: nothing to file it under.
        log.loggingEnabled = true;
        log.slotAddDravinToStructuredLog(
            receivedRecord(m_craft.tree.get(), 0x1A, 0x05, 0x77, QByteArray("x")));
        // An empty record pointer has to be ignored, not followed.
        log.slotAddDravinToStructuredLog(Record());
    }
    // Checked after the log has been destroyed, so lines still held at that point would have shown
    // up as well.
    QCOMPARE(filesBelow(QStringLiteral("logs")), QStringList());
}

void TestStructuredLog::deviceDirectoryName_data()
{
    QTest::addColumn<QString>("devModel");
    QTest::addColumn<QString>("directory");
    QTest::newRow("ordinary") << "PCU-3" << "PCU-3_0x1A";
    QTest::newRow("blank and dots") << "Cam v1.2 (spare)" << "Cam v1.2 (spare)_0x1A";
    // Each ".." and each slash becomes one underscore: "../../x" gives four of them and then x.
    // Single dots stay, as the "v1.2" row shows.
    QTest::newRow("parent path") << "../../x" << "____x_0x1A";
    QTest::newRow("backslash") << "a\\b" << "a_b_0x1A";
    QTest::newRow("absolute") << "/etc" << "_etc_0x1A";
    // The length 5 is given because the text holds a NUL, at which the conversion would otherwise
    // stop after "a", tab and "b".
    QTest::newRow("control and nul") << QString::fromLatin1("a\tb\0c", 5) << "a_b_c_0x1A";
}

void TestStructuredLog::deviceDirectoryName()
{
    QFETCH(QString, devModel);
    QFETCH(QString, directory);
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    // The record is only asked for its path and never logged, so this row checks the naming
    // without making the file.
    Record record = packetRecord(makePacket(devModel, 0x2B), DravinTableRecord::DIR_OUT, 5, 0x1A);
    QCOMPARE(log.structuredLogPath(*record),
             historyDirOf(log) + "/" + directory + "/History_log_msgID_0x2B.ssv");
}

void TestStructuredLog::hostileDeviceModelStaysInside()
{
    QVERIFY(QDir().mkpath(QStringLiteral("work/here")));
    QVERIFY(QDir::setCurrent(QStringLiteral("work/here")));
    {
        // The log lives in its own block and endPass() is not called: its destruction has to write
        // out the held lines. That happens before the current directory is changed back, so the
        // relative "hist" still means work/here/hist.
        DravinLog log(m_craft.tree.get(), QStringLiteral("hist"), true, true, 0);
        for (const QString &model : {QStringLiteral("../../x"), QStringLiteral("..")}) {
            log.slotAddDravinToStructuredLog(
                packetRecord(makePacket(model, 0x2B), DravinTableRecord::DIR_OUT, 5, 0x1A));
        }
    }
    QVERIFY(QDir::setCurrent(QStringLiteral("../..")));
    // Starting two levels above "hist" makes a climb through "../../" visible: an uncleaned
    // "../../x" would land in work/x_0x1A and appear in this list. The model ".." shrinks to one
    // underscore, which with "_0x1A" gives "__0x1A".
    QCOMPARE(filesBelow(QStringLiteral("work")),
             (QStringList{"here/hist/__0x1A/History_log_msgID_0x2B.ssv",
                          "here/hist/____x_0x1A/History_log_msgID_0x2B.ssv"}));
    QVERIFY(!QFileInfo::exists(QStringLiteral("x_0x1A")));
    QDir(QStringLiteral("work")).removeRecursively();
}

void TestStructuredLog::valuesKeepTheirColumns()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    // The names and values carry the characters that would break the layout: semicolons, line ends
    // and a control character. Five fields are declared but four values follow, so the last column
    // has no value.
    auto packet = makePacket(QStringLiteral("RADIO"), 0x40,
                             {{DravinFieldRecord::UINT, QStringLiteral("count")},
                              {DravinFieldRecord::STRING, QStringLiteral("call;\r\nsign")},
                              {DravinFieldRecord::DATA, QStringLiteral("frame")},
                              {DravinFieldRecord::DOUBLE, QStringLiteral("level")},
                              {DravinFieldRecord::INT, QStringLiteral("absent")}});
    Record record = packetRecord(
        packet, DravinTableRecord::DIR_IN, 0x20, 0x05,
        {QVariant(7u), QVariant(QStringLiteral("a;b\nc\x01")),
         QVariant(QByteArray::fromHex("0a0d3b")), QVariant(-1.5)});
    log.slotAddDravinToStructuredLog(record);
    endPass();

    const QList<QByteArray> lines = linesOf(
        testsupport::readFile(historyDirOf(log) + "/RADIO_0x20/History_log_msgID_0x40.ssv"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), kColumns + " count; call,  sign; frame; level; absent;");
    // In text a semicolon becomes a comma, and line ends and the control character become blanks.
    // The data bytes are written in hex, so the 3b among them, itself a semicolon, cannot split
    // the column. The missing fifth value leaves an empty column.
    QCOMPARE(lines.at(2), msecs(record) + ";0;I;0x20;0x5;0;RXOK;7;a,b c ;0x0a0d3b;-1.5;;");
    // Both lines have 7 + 5 = 12 separators, so the missing value does not shift or shorten the
    // row.
    QCOMPARE(lines.at(1).count(';'), lines.at(2).count(';'));
}

void TestStructuredLog::unmakeableDirectoryDropsTheLine()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    // A file where the device's directory should go.
    QVERIFY(testsupport::writeFile(historyDirOf(log) + "/EPS_0x1A", "in the way"));
    QtMessages capture;
    // Two passes fail for the same cause, yet a single message is expected below: the report
    // belongs to the run of failures, not to the pass.
    for (int i = 0; i < 2; ++i) {
        log.slotAddDravinToStructuredLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        endPass();
    }
    QCOMPARE(filesBelow(historyDirOf(log)), QStringList{"EPS_0x1A"});
    QCOMPARE(capture.countContaining(QtCriticalMsg, "DravinLog: Can't create log directory: "), 1);

    // Other devices go on being logged.
    log.slotAddDravinToStructuredLog(
        receivedRecord(m_craft.tree.get(), 0x20, 0x05, 0x10, QByteArray::fromHex("09")));
    endPass();
    QVERIFY(QFile::exists(historyDirOf(log) + "/CAM_0x20/History_log_msgID_0x10.ssv"));
}

void TestStructuredLog::removedFileComesBackWithHead()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    const QString path = log.structuredLogPath(*record);
    log.slotAddDravinToStructuredLog(record);
    endPass();
    QVERIFY(QFile::remove(path));
    // The removal has to be noticed in the very next pass. Lines written to a file without a name
    // would vanish unseen.
    log.slotAddDravinToStructuredLog(record);
    endPass();
    QList<QByteArray> lines = linesOf(testsupport::readFile(path));
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("Dravin message_id 0x2B log started at "));

    // The whole device directory, too.
    QVERIFY(QDir(QFileInfo(path).path()).removeRecursively());
    log.slotAddDravinToStructuredLog(record);
    // Two records in one pass after the directory is gone: the directory is made again and the
    // head is written once, giving 2 + 2 lines.
    log.slotAddDravinToStructuredLog(record);
    endPass();
    lines = linesOf(testsupport::readFile(path));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(1), kColumns + " mode; limit;");
}

// A run killed while it wrote a line left the file ending in part of it: a later run's lines
// start on a line of their own below it.
void TestStructuredLog::aCutLastLineStaysApart()
{
    TreeModel *tree = m_craft.tree.get();
    Record record = sentRecord(tree, 0x1A, 0x2B);
    QString path;
    QString dir;
    {
        DravinLog first(tree, QString(), true, true, 0);
        path = first.structuredLogPath(*record);
        dir = historyDirOf(first);
        first.slotAddDravinToStructuredLog(record);
        endPass();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // Twenty bytes without a line end, as a line broken off in the source column.
    QVERIFY(file.write("1700000000000;0;O;0x") == 20);
    file.close();

    DravinLog later(tree, dir, true, true, 0);
    later.slotAddDravinToStructuredLog(record);
    endPass();
    const QList<QByteArray> lines = linesOf(testsupport::readFile(path));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(3), QByteArray("1700000000000;0;O;0x"));
    // The same record was logged by both runs, so its whole line has to come out identical, with
    // nothing of the cut one in front.
    QCOMPARE(lines.at(4), lines.at(2));
}

// A file moved away (a rotation) keeps the lines written until the move is noticed; the next
// ones start a new file with its head at the path. Every line stands in one of the two.
void TestStructuredLog::movedFileLosesNoLine()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    const QString path = log.structuredLogPath(*record);
    log.slotAddDravinToStructuredLog(record);
    endPass();
    QVERIFY(QFile::rename(path, path + ".old"));
    int written = 1;
    // The move need not be noticed at once, so passes are repeated until a file stands at the path
    // again. The loop stops at that pass, which is why the new file holds just one record line.
    QVERIFY(QTest::qWaitFor([&] {
        log.slotAddDravinToStructuredLog(record);
        ++written;
        endPass();
        return QFile::exists(path);
    }));
    const QList<QByteArray> moved = linesOf(testsupport::readFile(path + ".old"));
    const QList<QByteArray> fresh = linesOf(testsupport::readFile(path));
    QCOMPARE(fresh.size(), 3);
    QVERIFY(fresh.at(0).startsWith("Dravin message_id 0x2B log started at "));
    // Takes the two head lines off each file and adds up the rest. If the third pass in the loop
    // makes the new file, written is 4: three lines in the moved file (5 - 2) and one in the new
    // (3 - 2).
    QCOMPARE(moved.size() - 2 + fresh.size() - 2, written);
    QCOMPARE(moved.last(), fresh.last());
}

void TestStructuredLog::boundedSetOfOpenFiles()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    // Read after the log is made, so descriptors it already holds are not counted against the
    // limit.
    const int before = openFiles();
    QList<Record> records;
    // One pass touches 100 files, more than the 64 descriptors allowed below, so at least 36 of
    // them must have been closed again by the end.
    for (quint32 id = 1; id <= 100; ++id) {
        records << packetRecord(makePacket(QStringLiteral("BIG"), id), DravinTableRecord::DIR_OUT,
                                5, 0x1A);
        log.slotAddDravinToStructuredLog(records.last());
    }
    endPass();
    QCOMPARE(filesBelow(historyDirOf(log) + "/BIG_0x1A").size(), 100);
    QVERIFY2(openFiles() - before <= 64, qPrintable(QString::number(openFiles() - before)));
    // Files closed on the way take further lines without a second head.
    log.slotAddDravinToStructuredLog(records.first());
    log.slotAddDravinToStructuredLog(records.last());
    endPass();
    QCOMPARE(filesBelow(historyDirOf(log) + "/BIG_0x1A").size(), 100);
    for (int i : {0, 50, 99}) {
        const QList<QByteArray> lines =
            linesOf(testsupport::readFile(log.structuredLogPath(*records.at(i))));
        // The first and the last record were logged twice, giving 2 + 2 lines, the one at index 50
        // once, giving 2 + 1.
        QCOMPARE(lines.size(), i == 50 ? 3 : 4);
        QCOMPARE(lines.at(1), kColumns);
    }
}

// The lines of a pass go to each file together when the pass ends: one write a file.
void TestStructuredLog::onePassOneWriteEachFile()
{
    if (testsupport::writeCallsOfThisThread() < 0)
        QSKIP("the system counts no write calls");
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record command = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    Record report = receivedRecord(m_craft.tree.get(), 0x20, 0x05, 0x10, QByteArray::fromHex("09"));
    const QString commands = log.structuredLogPath(*command);
    const QString reports = log.structuredLogPath(*report);
    log.slotAddDravinToStructuredLog(command);
    // While the pass is in hand nothing is written.
    QVERIFY(!QFile::exists(commands));
    endPass();
    QCOMPARE(linesOf(testsupport::readFile(commands)).size(), 3);

    for (int i = 0; i < 30; ++i) {
        log.slotAddDravinToStructuredLog(command);
        log.slotAddDravinToStructuredLog(report);
    }
    // Sixty records are waiting now, and neither file has changed: one still has its three lines,
    // the other does not exist.
    QCOMPARE(linesOf(testsupport::readFile(commands)).size(), 3);
    QVERIFY(!QFile::exists(reports));
    // The counter covers whatever this thread writes, so nothing but the end of the pass may stand
    // between the two readings.
    const qint64 before = testsupport::writeCallsOfThisThread();
    PassLineWriter::endPass();
    // One write for each of the two files. The reports file is new, so its head has to go out in
    // the same write as its thirty lines.
    QCOMPARE(testsupport::writeCallsOfThisThread() - before, qint64(2));
    const QList<QByteArray> lines = linesOf(testsupport::readFile(commands));
    QCOMPARE(lines.size(), 33);
    QCOMPARE(lines.at(1), kColumns + " mode; limit;");
    QCOMPARE(lines.at(32), msecs(command) + ";0;O;0x5;0x1A;3;ERR;3;4660;");
    QCOMPARE(linesOf(testsupport::readFile(reports)).size(), 32);
}

void TestStructuredLog::failuresReportedOncePerEpisode()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    const QString path = log.structuredLogPath(*record);

    QtMessages capture;
    {
        // No room for even the head, as on a full disk.
        testsupport::FileSizeLimit full(20);
        QVERIFY(full.active());
        for (int i = 0; i < 3; ++i)
            log.slotAddDravinToStructuredLog(record);
        endPass();
    }
    QCOMPARE(capture.countContaining(QtCriticalMsg, "DravinLog: Can't write log file: "), 1);

    // Space again: the file is made anew, head first, and the loss is told.
    QVERIFY(QFile::remove(path));
    log.slotAddDravinToStructuredLog(record);
    endPass();
    // The count is of lines, not passes: three records were lost in the one failed pass. They are
    // not written later, so the new file holds the head and one line.
    QCOMPARE(capture.countContaining(QtWarningMsg, "DravinLog: 3 line(s) could not be written"), 1);
    QCOMPARE(linesOf(testsupport::readFile(path)).size(), 3);

    // A new failure after a success is reported again.
    {
        // The file is already longer than 20 bytes, so nothing can be appended. Two passes fail
        // here and raise the total from 1 to 2, one message for the new run of failures.
        testsupport::FileSizeLimit full(20);
        QVERIFY(full.active());
        log.slotAddDravinToStructuredLog(record);
        endPass();
        log.slotAddDravinToStructuredLog(record);
        endPass();
    }
    QCOMPARE(capture.countContaining(QtCriticalMsg, "DravinLog: Can't write log file: "), 2);
}

// A write that stops part-way (here at a file-size limit, as on a disk that fills up) is
// reported with the system's reason, and the part that went out is cut off again.
void TestStructuredLog::aShortWriteIsReportedWithItsCause()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    const QString path = log.structuredLogPath(*record);
    QtMessages capture;
    {
        testsupport::FileSizeLimit limit(20);
        QVERIFY(limit.active());
        log.slotAddDravinToStructuredLog(record);
        endPass();
    }
    // EFBIG is the error the system gives for writing past the file-size limit. The text has to
    // come from the write that failed, not from a later call that changed errno.
    QCOMPARE(capture.countContaining(
                 QtCriticalMsg, QStringLiteral("DravinLog: Can't write log file: %1 (%2)")
                                    .arg(path, qt_error_string(EFBIG))),
             1);
    // Up to 20 bytes of the title fit under the limit. They are taken back, so the file is left
    // empty rather than starting with a broken head.
    QCOMPARE(QFileInfo(path).size(), 0);
}

// A run killed while it wrote a line left it cut, and the disk is full when the next run
// starts: the line end goes out with the first lines written once there is room again, so that
// they do not glue onto the cut line.
void TestStructuredLog::aCutLineIsEndedOnceThereIsRoom()
{
    TreeModel *tree = m_craft.tree.get();
    Record record = sentRecord(tree, 0x1A, 0x2B);
    QString path;
    QString dir;
    {
        DravinLog first(tree, QString(), true, true, 0);
        path = first.structuredLogPath(*record);
        dir = historyDirOf(first);
        first.slotAddDravinToStructuredLog(record);
        endPass();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("1700000000000;0;O;0x") == 20);
    file.close();
    const qint64 size = QFileInfo(path).size();

    DravinLog later(tree, dir, true, true, 0);
    QtMessages capture;
    {
        // The limit equals the present size, so not even the missing line end fits.
        testsupport::FileSizeLimit full{rlim_t(size)};
        QVERIFY(full.active());
        later.slotAddDravinToStructuredLog(record);
        endPass();
    }
    QCOMPARE(QFileInfo(path).size(), size);
    // The same log object goes on, so it has to remember over the failed pass that the file still
    // ends in a cut line.
    later.slotAddDravinToStructuredLog(record);
    endPass();
    const QList<QByteArray> lines = linesOf(testsupport::readFile(path));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(3), QByteArray("1700000000000;0;O;0x"));
    QCOMPARE(lines.at(4), lines.at(2));
    QCOMPARE(capture.countContaining(QtCriticalMsg, "DravinLog: Can't write log file: "), 1);
    // One line was lost: the record of the pass without room. The line cut by the earlier run is
    // not counted.
    QCOMPARE(capture.countContaining(QtWarningMsg, "DravinLog: 1 line(s) could not be written"), 1);
}

void TestStructuredLog::onlyARegularFileIsWritten_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a pipe nobody reads") << "pipe";
    QTest::newRow("a pipe being read") << "read pipe";
    QTest::newRow("a link to /dev/null") << "null";
}

// Something that is not a regular file at a structured log's path is never written (a pipe
// nobody reads would hold the log in open() for good, a device would keep no line): the lines
// are lost, said once, until a file can be made there.
void TestStructuredLog::onlyARegularFileIsWritten()
{
    QFETCH(QString, what);
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    const QString path = log.structuredLogPath(*record);
    // The directory is made by hand because the pipe or link has to be at the path before the log
    // first goes there.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    std::unique_ptr<NamedPipe> pipe;
    if (what == QLatin1String("null")) {
        // The path is then a symbolic link, so the check has to judge what the link leads to, not
        // the link itself.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else {
        pipe.reset(new NamedPipe(path, what == QLatin1String("read pipe")));
        QVERIFY(pipe->made());
    }

    QtMessages capture;
    for (int pass = 0; pass < 2; ++pass) {
        log.slotAddDravinToStructuredLog(record);
        endPass();
    }
    if (pipe) {
        QVERIFY(!pipe->released());
        QCOMPARE(pipe->received(), QByteArray());
    }
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     QStringLiteral("DravinLog: Can't open log file: %1 (not a "
                                                    "regular file)")
                                         .arg(path)),
             1);
    // No other message may accompany the one report, such as a second failure from trying to write
    // anyway.
    QCOMPARE(capture.size(), 1);

    // Removes the name at the path; for the link that leaves /dev/null itself alone. The next pass
    // can then make an ordinary file with its head, and tells of the two lines lost before.
    QVERIFY(QFile::remove(path));
    log.slotAddDravinToStructuredLog(record);
    endPass();
    const QList<QByteArray> lines = linesOf(testsupport::readFile(path));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), kColumns + " mode; limit;");
    QCOMPARE(capture.countContaining(QtWarningMsg, "DravinLog: 2 line(s) could not be written"), 1);
}

// Stands after the class because it needs the complete type. The moc output is included below it
// since a class with Q_OBJECT defined in a source file has its meta-object code compiled there.
DRAVIN_WIDGET_TEST_MAIN(TestStructuredLog)
#include "tst_structuredlog.moc"
