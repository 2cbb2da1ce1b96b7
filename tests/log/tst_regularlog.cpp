#include "log/dravinlog.h"
#include "logfixtures.h"
#include "common/fileanswers.h"
#include "common/namedpipe.h"
#include "common/qtmessages.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "model/passlinewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>

using namespace logfixtures;
using recordfixtures::Spacecraft;

namespace {

const QByteArray kHead = "Date and time[ms]; Stamp; Direction[In, Out, Undefined]; Source; "
                         "Destination; Message Id; Length; Status for Tx; Data;\n";

// The line without its time field; the time must be a "yy_MM_dd hh:mm:ss.zzz" UTC time of the
// last minute.
QByteArray withoutFreshTime(const QByteArray &line)
{
    const int cut = line.indexOf(';');
    const QDateTime time = QDateTime::fromString(
        "20" + QString::fromLatin1(line.left(cut)), QStringLiteral("yyyy_MM_dd hh:mm:ss.zzz"));
    if (!time.isValid())
        return "bad time: " + line;
    QDateTime utc = time;
    utc.setTimeSpec(Qt::UTC);
    if (qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())) > 60)
        return "stale time: " + line;
    return line.mid(cut + 1);
}

} // namespace

class TestRegularLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaultPaths();
    void givenDirectory();
    void headAndLines();
    void onePassOneWrite();
    void lineFields_data();
    void lineFields();
    void statusWords_data();
    void statusWords();
    void nothingWhileLoggingOff();
    void startedStopped();
    void serverRecordLine();
    void generatedNameNeverTruncated();
    void openFailureReportedOncePerEpisode();
    void fullDiskReportedOnce();
    void aShortWriteIsReportedWithItsCause();
    void aFileTakenAwayIsStartedAnew_data();
    void aFileTakenAwayIsStartedAnew();
    void whatStandsAtThePathKeepsItsContent_data();
    void whatStandsAtThePathKeepsItsContent();
    void freeNamesComeFromTheNameFirstChosen_data();
    void freeNamesComeFromTheNameFirstChosen();
    void noFreeNameLeftIsSaid();
    void aFailedRestartNeverEmptiesAFile();
    void onlyARegularFileIsWritten_data();
    void onlyARegularFileIsWritten();

private:
    Spacecraft m_craft;
};

void TestRegularLog::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestRegularLog::init()
{
    QDir(QStringLiteral("logs")).removeRecursively();
    QDir(QStringLiteral("given")).removeRecursively();
}

void TestRegularLog::defaultPaths()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    const QRegularExpression form(QStringLiteral(
        "^logs/history_log_(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)/HistoryLog_\\1\\.csv$"));
    QVERIFY2(form.match(log.regularLogPath).hasMatch(), qPrintable(log.regularLogPath));
    const QString dir = QFileInfo(log.regularLogPath).path();
    QVERIFY(QFileInfo(dir).isDir());
    // Nothing sent, no file.
    QCOMPARE(filesBelow(QStringLiteral("logs")), QStringList());
}

void TestRegularLog::givenDirectory()
{
    DravinLog log(m_craft.tree.get(), QStringLiteral("given/deeper"), false, true, 0);
    QVERIFY(QFileInfo(QStringLiteral("given/deeper")).isDir());
    QVERIFY(log.regularLogPath.startsWith(QStringLiteral("given/deeper/HistoryLog_")));
    QVERIFY(log.regularLogPath.endsWith(QStringLiteral(".csv")));
}

void TestRegularLog::headAndLines()
{
    QCOMPARE(int(qstrlen(regular_log_str_head)), 119);
    QCOMPARE(QByteArray(regular_log_str_head), kHead);
    QCOMPARE(DravinLog::formRegularLogHead(), QString::fromLatin1(kHead));

    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    Record first = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    QVERIFY(first);
    log.slotAddDravinToRegularLog(first);
    endPass();

    QList<QByteArray> lines = linesOf(testsupport::readFile(log.regularLogPath));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0) + '\n', kHead);
    QCOMPARE(withoutFreshTime(lines.at(1)), QByteArray("0;O;5;1A;  2B;3;ERR;031234"));

    // Later records add their line only; the stamp is the record's own.
    Record second = sentRecord(m_craft.tree.get(), 0x1A, 0x2B, DravinTableRecord::SENTOK);
    second->stamp = 12345678901ull;
    log.slotAddDravinToRegularLog(second);
    endPass();
    lines = linesOf(testsupport::readFile(log.regularLogPath));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(withoutFreshTime(lines.at(2)), QByteArray("12345678901;O;5;1A;  2B;3;OK;031234"));
}

// The lines of a pass go to the file together, head first, when the pass ends.
void TestRegularLog::onePassOneWrite()
{
    if (testsupport::writeCallsOfThisThread() < 0)
        QSKIP("the system counts no write calls");
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    // The file is open; its head and line wait for the end of the pass.
    QVERIFY(QFile::exists(log.regularLogPath));
    QCOMPARE(QFileInfo(log.regularLogPath).size(), qint64(0));
    endPass();
    QCOMPARE(linesOf(testsupport::readFile(log.regularLogPath)).size(), 2);

    for (int i = 0; i < 10; ++i)
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    QCOMPARE(linesOf(testsupport::readFile(log.regularLogPath)).size(), 2);
    const qint64 before = testsupport::writeCallsOfThisThread();
    PassLineWriter::endPass();
    QCOMPARE(testsupport::writeCallsOfThisThread() - before, qint64(1));
    const QList<QByteArray> lines = linesOf(testsupport::readFile(log.regularLogPath));
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.at(0) + '\n', kHead);
    QCOMPARE(withoutFreshTime(lines.at(11)), QByteArray("0;O;5;1A;  2B;3;ERR;031234"));
}

void TestRegularLog::lineFields_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no data bytes") << 0 << QByteArray("0;O;5;1A;   1;0;ERR;");
    QTest::newRow("received") << 1 << QByteArray("0;I;1A;5;  10;4;RXOK;3412feff");
    QTest::newRow("length differs from bytes") << 2 << QByteArray("0;I;1A;5;  10;4;RXOK;");
    QTest::newRow("no description") << 3 << QByteArray("0;O;5;3A0;  77;2;ERR;0a0d");
}

void TestRegularLog::lineFields()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, expected);
    TreeModel *tree = m_craft.tree.get();
    Record record;
    switch (kind) {
    case 0:
        record = sentRecord(tree, 0x1A, 0x01);
        break;
    case 1:
        record = receivedRecord(tree, 0x1A, 0x05, 0x10, QByteArray::fromHex("3412feff"));
        break;
    case 2:
        record = receivedRecord(tree, 0x1A, 0x05, 0x10, QByteArray::fromHex("3412feff"));
        record->dataBytes.chop(2);
        break;
    case 3:
        // A command the map does not describe still leaves a trace, under its head's id.
        record = Record(new DravinTableRecord);
        record->direction = DravinTableRecord::DIR_OUT;
        record->message.msgId = 0x77;
        record->message.source = 0x05;
        record->message.destination = 0x3A0;
        record->message.length = 2;
        record->dataBytes = QByteArray::fromHex("0a0d");
        break;
    }
    QVERIFY(record);
    DravinLog log(tree, QString(), false, true, 0);
    log.slotAddDravinToRegularLog(record);
    endPass();
    const QList<QByteArray> lines = linesOf(testsupport::readFile(log.regularLogPath));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(withoutFreshTime(lines.at(1)), expected);
}

void TestRegularLog::statusWords_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("status");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("word");
    QTest::newRow("out sent") << 1 << 3 << 'O' << "OK";
    QTest::newRow("out waiting") << 1 << 1 << 'O' << "ERR";
    QTest::newRow("out failed") << 1 << 4 << 'O' << "ERR";
    QTest::newRow("in ok") << 0 << 5 << 'I' << "RXOK";
    QTest::newRow("in error") << 0 << 6 << 'I' << "RXERR";
    QTest::newRow("in not built") << 0 << 7 << 'I' << "RXERR";
    QTest::newRow("in unmapped") << 0 << 8 << 'I' << "";
    QTest::newRow("undefined") << 2 << 3 << 'U' << "";
    QTest::newRow("out of range") << 7 << 5 << 'U' << "";
}

void TestRegularLog::statusWords()
{
    QFETCH(int, direction);
    QFETCH(int, status);
    QFETCH(char, letter);
    QFETCH(QString, word);
    char got = 0;
    QCOMPARE(DravinLog::errorStatusFromRecord(direction, status, &got), word);
    QCOMPARE(got, letter);
}

void TestRegularLog::nothingWhileLoggingOff()
{
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    // As the reception-log import does it: straight on the flag.
    log.loggingEnabled = false;
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    log.slotAddDravinToStructuredLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    dcs_dravin_to_app_t dcd;
    dravin_message msg;
    msg.msgId = 0x10;
    log.slotAddDravinToRegularLogRaw(msg, QByteArray(), dcd);
    QCOMPARE(filesBelow(QStringLiteral("logs")), QStringList());
}

void TestRegularLog::startedStopped()
{
    DravinLog log(m_craft.tree.get(), QString(), false, false, 0);
    QVERIFY(!log.loggingEnabled);
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    QVERIFY(!QFile::exists(log.regularLogPath));

    log.slotStartStopLog();
    QVERIFY(log.loggingEnabled);
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(linesOf(testsupport::readFile(log.regularLogPath)).size(), 2);
}

void TestRegularLog::serverRecordLine()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    dravin_message msg;
    msg.msgId = 0x10;
    msg.source = 0x1A;
    msg.destination = 0x05;
    msg.length = 2;
    dcs_dravin_to_app_t dcd;
    dcd.dir = 0;
    dcd.status = DravinTableRecord::RXOK;
    dcd.serverTime =
        QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::UTC).toMSecsSinceEpoch();
    dcd.stampId = 12345678901ull;

    // A report about one of our own records (a tag) was logged when it was sent.
    dcd.tag = 9;
    log.slotAddDravinToRegularLogRaw(msg, QByteArray::fromHex("abcd"), dcd);
    QVERIFY(!QFile::exists(log.regularLogPath));

    dcd.tag = 0;
    log.slotAddDravinToRegularLogRaw(msg, QByteArray::fromHex("abcd"), dcd);
    endPass();
    QCOMPARE(testsupport::readFile(log.regularLogPath),
             kHead + "24_03_05 14:07:09.123;12345678901;I;1A;5;  10;2;RXOK;abcd\n");
}

void TestRegularLog::generatedNameNeverTruncated()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    const QString taken = log.regularLogPath;
    // Another start within the same second got there first.
    QVERIFY(testsupport::writeFile(taken, kHead + "earlier line\n"));
    QSignalSpy changed(&log, &DravinLog::current_regular_history_log_file_changed);

    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    QCOMPARE(testsupport::readFile(taken), kHead + "earlier line\n");
    QString expected = taken;
    expected.replace(QStringLiteral(".csv"), QStringLiteral("_2.csv"));
    QCOMPARE(log.regularLogPath, expected);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), expected);
    endPass();
    const QList<QByteArray> lines = linesOf(testsupport::readFile(expected));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0) + '\n', kHead);
}

void TestRegularLog::openFailureReportedOncePerEpisode()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    // A file in the place of the log's folder: the log cannot be opened.
    const QString folder = QFileInfo(log.regularLogPath).path();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(testsupport::writeFile(folder, "not a folder\n"));
    QtMessages capture;
    for (int i = 0; i < 3; ++i)
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     QStringLiteral("DravinLog: Can't open log file: ")),
             1);

    // Once the file can be made, the next line opens it, head first, and the loss is told.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkdir(folder));
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("3 line(s) could not be written")),
             1);
    const QList<QByteArray> lines = linesOf(testsupport::readFile(log.regularLogPath));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0) + '\n', kHead);
}

void TestRegularLog::fullDiskReportedOnce()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    QtMessages capture;
    {
        // No room for even the head, as on a full disk.
        testsupport::FileSizeLimit full(20);
        QVERIFY(full.active());
        for (int i = 0; i < 5; ++i) {
            log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
            endPass();
        }
    }
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     QStringLiteral("DravinLog: Can't write log file: ")),
             1);
    QCOMPARE(capture.countContaining(QtCriticalMsg, QStringLiteral("DravinLog:")), 1);
    QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("DravinLog:")), 0);
}

// A write that stops part-way (here at a file-size limit, as on a disk that fills up) is
// reported with the system's reason, and the part that went out is cut off again.
void TestRegularLog::aShortWriteIsReportedWithItsCause()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    QtMessages capture;
    {
        testsupport::FileSizeLimit limit(20);
        QVERIFY(limit.active());
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        endPass();
    }
    QCOMPARE(capture.countContaining(
                 QtCriticalMsg, QStringLiteral("DravinLog: Can't write log file: %1 (%2)")
                                    .arg(log.regularLogPath, qt_error_string(EFBIG))),
             1);
    QCOMPARE(QFileInfo(log.regularLogPath).size(), 0);
}

void TestRegularLog::aFileTakenAwayIsStartedAnew_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("removed") << "remove";
    QTest::newRow("moved away by a rotation") << "move";
    QTest::newRow("removed with its folder") << "remove folder";
}

// A log file removed or moved away while the log runs: the next lines go to a new file at the
// path that starts with the head line, said once; no line goes to the file taken away after it
// was noticed, and none is lost.
void TestRegularLog::aFileTakenAwayIsStartedAnew()
{
    QFETCH(QString, how);
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    const QString path = log.regularLogPath;
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(linesOf(testsupport::readFile(path)).size(), 2);

    QtMessages capture;
    const QString moved = path + QStringLiteral(".1");
    if (how == QLatin1String("move"))
        QVERIFY(QFile::rename(path, moved));
    else if (how == QLatin1String("remove"))
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(QDir(QFileInfo(path).path()).removeRecursively());

    // Passes until the new file is there (at once for a removed file; a move is noticed within
    // the path check's period), then three more.
    int written = 0;
    QVERIFY(QTest::qWaitFor([&] {
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        ++written;
        endPass();
        return QFile::exists(path);
    }));
    for (int pass = 0; pass < 3; ++pass) {
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        written += 2;
        endPass();
    }

    QCOMPARE(log.regularLogPath, path);
    const QList<QByteArray> fresh = linesOf(testsupport::readFile(path));
    QVERIFY(fresh.size() >= 7);
    QCOMPARE(fresh.at(0) + '\n', kHead);
    QCOMPARE(fresh.count(kHead.left(kHead.size() - 1)), 1);
    for (int i = 1; i < fresh.size(); ++i)
        QCOMPARE(withoutFreshTime(fresh.at(i)), QByteArray("0;O;5;1A;  2B;3;ERR;031234"));
    // Every line stands in one of the two files.
    const int inMoved = how == QLatin1String("move")
                            ? linesOf(testsupport::readFile(moved)).size() - 2
                            : 0;
    QCOMPARE(fresh.size() - 1 + inMoved, written);
    QCOMPARE(capture.countContaining(QtWarningMsg, path), 1);
    QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("DravinLog:")), 1);
    QCOMPARE(capture.countContaining(QtCriticalMsg, QStringLiteral("DravinLog:")), 0);
}

void TestRegularLog::whatStandsAtThePathKeepsItsContent_data()
{
    QTest::addColumn<bool>("chosen");     // the operator chose the file, or the name is generated
    QTest::addColumn<QString>("putThere");  // what comes to stand at the path after removal
    QTest::addColumn<bool>("freeName");   // the log goes on under a free name next to it
    QTest::newRow("chosen file, a file with lines") << true << "file" << true;
    QTest::newRow("chosen file, a link to another file") << true << "link" << true;
    QTest::newRow("chosen file, an empty file") << true << "empty" << false;
    QTest::newRow("generated name, a file with lines") << false << "file" << true;
}

// The log's file is removed while the log runs and something else comes to stand at its path
// before the next line: the log never empties it. A file with content (or a link to one) keeps
// it, and the log goes on under a free name next to it, head first, said once; an empty file
// is written on.
void TestRegularLog::whatStandsAtThePathKeepsItsContent()
{
    QFETCH(bool, chosen);
    QFETCH(QString, putThere);
    QFETCH(bool, freeName);
    QDir(QStringLiteral("chosen")).removeRecursively();
    QVERIFY(QDir().mkdir(QStringLiteral("chosen")));
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    if (chosen) {
        testsupport::FileAnswers answers(QDir::current().filePath(QStringLiteral("chosen/ops.csv")));
        log.logFileDialog();
        QCOMPARE(answers.questions.size(), 1);
    }
    const QString path = log.regularLogPath;
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(linesOf(testsupport::readFile(path)).size(), 2);

    QVERIFY(QFile::remove(path));
    const QByteArray theirs = "a line of someone else's\n";
    const QString other = QDir::current().filePath(QStringLiteral("chosen/other.txt"));
    if (putThere == QLatin1String("file")) {
        QVERIFY(testsupport::writeFile(path, theirs));
    } else if (putThere == QLatin1String("link")) {
        QVERIFY(testsupport::writeFile(other, theirs));
        QVERIFY(QFile::link(other, path));
    } else {
        QVERIFY(testsupport::writeFile(path, QByteArray()));
    }

    QtMessages capture;
    QSignalSpy changed(&log, &DravinLog::current_regular_history_log_file_changed);
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();

    if (putThere == QLatin1String("file"))
        QCOMPARE(testsupport::readFile(path), theirs);
    if (putThere == QLatin1String("link")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(testsupport::readFile(other), theirs);
    }
    QString expected = path;
    if (freeName)
        expected.replace(QStringLiteral(".csv"), QStringLiteral("_2.csv"));
    QCOMPARE(log.regularLogPath, expected);
    QCOMPARE(changed.count(), freeName ? 1 : 0);
    const QList<QByteArray> lines = linesOf(testsupport::readFile(expected));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0) + '\n', kHead);
    for (int i = 1; i < lines.size(); ++i)
        QCOMPARE(withoutFreshTime(lines.at(i)), QByteArray("0;O;5;1A;  2B;3;ERR;031234"));
    // "removed or moved away", and the free name taken when there is one.
    QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("DravinLog:")),
             freeName ? 2 : 1);
    QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("the regular log goes to ")
                                                       + expected),
             freeName ? 1 : 0);
    QCOMPARE(capture.countContaining(QtCriticalMsg, QStringLiteral("DravinLog:")), 0);
}

void TestRegularLog::freeNamesComeFromTheNameFirstChosen_data()
{
    QTest::addColumn<bool>("chosen"); // the operator chose the file, or the name is generated
    QTest::addColumn<int>("takenUpTo"); // other files hold the free names "_2" to this one
    QTest::newRow("generated name") << false << 1;
    QTest::newRow("chosen file") << true << 1;
    // The third round takes "_1000", the last free name there is.
    QTest::newRow("generated name, only the last three names free") << false << 997;
}

// Each time the log's file is taken away and a file with lines comes to stand at its path, the
// log goes on under the next free name formed from the name first chosen ("name_2.csv",
// "name_3.csv", ...), never from the free name in use ("name_2_2.csv" grows with every round
// until no name is short enough).
void TestRegularLog::freeNamesComeFromTheNameFirstChosen()
{
    QFETCH(bool, chosen);
    QFETCH(int, takenUpTo);
    QDir(QStringLiteral("chosen")).removeRecursively();
    QVERIFY(QDir().mkdir(QStringLiteral("chosen")));
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    if (chosen) {
        testsupport::FileAnswers answers(QDir::current().filePath(QStringLiteral("chosen/ops.csv")));
        log.logFileDialog();
        QCOMPARE(answers.questions.size(), 1);
    }
    const QString first = log.regularLogPath;
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    const QString base = first.left(first.size() - 4);
    for (int n = 2; n <= takenUpTo; ++n)
        QVERIFY(testsupport::writeFile(base + QStringLiteral("_%1.csv").arg(n), "x\n"));

    QtMessages capture;
    for (int round = 2; round <= 4; ++round) {
        const QString taken = log.regularLogPath;
        const QByteArray theirs = "someone else's line " + QByteArray::number(round) + '\n';
        QVERIFY(QFile::remove(taken));
        QVERIFY(testsupport::writeFile(taken, theirs));
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        endPass();
        QString expected = first;
        expected.replace(QStringLiteral(".csv"), QStringLiteral("_%1.csv").arg(round + takenUpTo - 1));
        QCOMPARE(log.regularLogPath, expected);
        QCOMPARE(testsupport::readFile(taken), theirs);
        const QList<QByteArray> lines = linesOf(testsupport::readFile(expected));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0) + '\n', kHead);
    }
    QCOMPARE(capture.countContaining(QtCriticalMsg, QStringLiteral("DravinLog:")), 0);
}

// Every name next to a generated one that is taken is taken too: the one diagnostic says so,
// and the lines are counted lost.
void TestRegularLog::noFreeNameLeftIsSaid()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    const QString path = log.regularLogPath;
    QVERIFY(testsupport::writeFile(path, kHead + "earlier line\n"));
    const QString base = path.left(path.size() - 4);
    for (int n = 2; n <= 1000; ++n)
        QVERIFY(testsupport::writeFile(base + QStringLiteral("_%1.csv").arg(n), "x\n"));

    QtMessages capture;
    for (int i = 0; i < 2; ++i)
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(log.regularLogPath, path);
    QCOMPARE(testsupport::readFile(path), kHead + "earlier line\n");
    QCOMPARE(capture.countContaining(QtCriticalMsg, QStringLiteral("DravinLog:")), 1);
    QCOMPARE(capture.countContaining(
                 QtCriticalMsg, QStringLiteral("DravinLog: Can't open log file: %1 (it holds lines "
                                               "already; no free name is left from %2 to %3)")
                                    .arg(path, base + QStringLiteral("_2.csv"),
                                         base + QStringLiteral("_1000.csv"))),
             1);

    // A name comes free: the log goes on there and tells what was lost.
    QVERIFY(QFile::remove(base + QStringLiteral("_7.csv")));
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(log.regularLogPath, base + QStringLiteral("_7.csv"));
    QCOMPARE(linesOf(testsupport::readFile(log.regularLogPath)).size(), 2);
    QCOMPARE(
        capture.countContaining(QtWarningMsg, QStringLiteral("2 line(s) could not be written")), 1);
}

// The file the operator chose is emptied when the log first starts on it, never again: not
// after the log's file was taken away and starting anew failed once (its folder was gone, a
// file in its place), when someone else's file has come to stand at the path.
void TestRegularLog::aFailedRestartNeverEmptiesAFile()
{
    QDir(QStringLiteral("chosen")).removeRecursively();
    QVERIFY(QDir().mkdir(QStringLiteral("chosen")));
    const QString path = QDir::current().filePath(QStringLiteral("chosen/ops.csv"));
    QVERIFY(testsupport::writeFile(path, "an earlier run's line\n"));
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    {
        testsupport::FileAnswers answers(path);
        log.logFileDialog();
    }
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    // Started anew.
    QCOMPARE(linesOf(testsupport::readFile(path)).size(), 2);

    QtMessages capture;
    QVERIFY(QDir(QStringLiteral("chosen")).removeRecursively());
    QVERIFY(testsupport::writeFile(QStringLiteral("chosen"), "not a folder\n"));
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     QStringLiteral("DravinLog: Can't open log file: ")),
             1);

    QVERIFY(QFile::remove(QStringLiteral("chosen")));
    QVERIFY(QDir().mkdir(QStringLiteral("chosen")));
    const QByteArray theirs = "a line of someone else's\n";
    QVERIFY(testsupport::writeFile(path, theirs));
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(testsupport::readFile(path), theirs);
    const QString freeName = QDir::current().filePath(QStringLiteral("chosen/ops_2.csv"));
    QCOMPARE(log.regularLogPath, freeName);
    const QList<QByteArray> lines = linesOf(testsupport::readFile(freeName));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0) + '\n', kHead);
}

void TestRegularLog::onlyARegularFileIsWritten_data()
{
    QTest::addColumn<bool>("chosen");  // the operator chose the path, or the name is generated
    QTest::addColumn<bool>("running"); // put there while the log ran (its file removed)
    QTest::addColumn<QString>("what");
    QTest::newRow("a pipe nobody reads") << false << false << "pipe";
    QTest::newRow("a pipe being read") << false << false << "read pipe";
    QTest::newRow("a link to /dev/null") << false << false << "null";
    QTest::newRow("a folder") << false << false << "folder";
    QTest::newRow("chosen: a pipe nobody reads") << true << false << "pipe";
    QTest::newRow("chosen: a link to /dev/null") << true << false << "null";
    QTest::newRow("while running: a pipe nobody reads") << false << true << "pipe";
    QTest::newRow("while running: a link to /dev/null") << true << true << "null";
}

// Something that is not a regular file at the log's path is never written (a pipe nobody reads
// would hold the log in open() for good, a device would keep no line): the log goes on under a
// free name, said once, and loses no line.
void TestRegularLog::onlyARegularFileIsWritten()
{
    QFETCH(bool, chosen);
    QFETCH(bool, running);
    QFETCH(QString, what);
    QDir(QStringLiteral("chosen")).removeRecursively();
    QVERIFY(QDir().mkdir(QStringLiteral("chosen")));
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    if (chosen) {
        testsupport::FileAnswers answers(QDir::current().filePath(QStringLiteral("chosen/ops.csv")));
        log.logFileDialog();
    }
    const QString path = log.regularLogPath;
    if (running) {
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        endPass();
        QVERIFY(QFile::remove(path));
    }

    std::unique_ptr<NamedPipe> pipe;
    if (what.endsWith(QLatin1String("pipe"))) {
        pipe.reset(new NamedPipe(path, what == QLatin1String("read pipe")));
        QVERIFY(pipe->made());
    } else if (what == QLatin1String("null")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else {
        QVERIFY(QDir().mkdir(path));
    }

    QtMessages capture;
    QSignalSpy changed(&log, &DravinLog::current_regular_history_log_file_changed);
    for (int pass = 0; pass < 2; ++pass) {
        log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
        endPass();
    }
    if (pipe) {
        QVERIFY(!pipe->released());
        QCOMPARE(pipe->received(), QByteArray());
    }
    QString expected = path;
    expected.replace(QStringLiteral(".csv"), QStringLiteral("_2.csv"));
    QCOMPARE(log.regularLogPath, expected);
    QCOMPARE(changed.count(), 1);
    const QList<QByteArray> lines = linesOf(testsupport::readFile(expected));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0) + '\n', kHead);
    QCOMPARE(capture.countContaining(QtWarningMsg,
                                     QStringLiteral("DravinLog: %1 is not a regular file; the "
                                                    "regular log goes to %2")
                                         .arg(path, expected)),
             1);
    QCOMPARE(capture.countContaining(QtWarningMsg, QStringLiteral("DravinLog:")), running ? 2 : 1);
    QCOMPARE(capture.countContaining(QtCriticalMsg, QStringLiteral("DravinLog:")), 0);
    QCOMPARE(capture.size(), running ? 2 : 1);
}

DRAVIN_WIDGET_TEST_MAIN(TestRegularLog)
#include "tst_regularlog.moc"
