// The main window's log files, in the program started in-process on the sample satellite: the
// history exported as CSV, reception logs replayed into the History dock (stamps, UTC times,
// the message log resting only while they pass, the current log refused), reception logs
// re-submitted to a telemetry service stand-in, and the File menu and log tool bar entries
// that ask for the file. Local time is three hours ahead of UTC here, so that a time read or
// written as local time shows.

#include "common/fileanswers.h"
#include "common/httprecorder.h"
#include "common/readerpipe.h"
#include "model/passlinewriter.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "app/mainwindow.h"
#include "log/dravinlog.h"
#include "model/dravinmessage.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravintablemodel.h"
#include "transport/ax25_connector.h"
#include "startupfixture.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

const bool kZoneSet = testsupport::setTimeZone("XST-3");

// The telemetry "Housekeeping" (14 data bytes) of the PCU (0x10) to the ground (0x01).
constexpr quint16 kPcu = 0x10;
constexpr quint16 kHousekeeping = 0x0181;

const QByteArray kFend("\xC0", 1);

// One AX.25 address field: six call-sign positions (blank-padded) shifted left, the SSID byte.
QByteArray address(const QByteArray &callSign, char ssid)
{
    QByteArray a;
    for (int i = 0; i < 6; ++i)
        a += char(uchar(i < callSign.size() ? callSign.at(i) : ' ') << 1);
    a += ssid;
    return a;
}

// A Housekeeping message whose data start with `first` and count up from there.
QByteArray housekeeping(uchar first)
{
    QByteArray data;
    for (int i = 0; i < 14; ++i)
        data += char(uchar(first + i));
    dravin_message msg;
    msg.msgId = kHousekeeping;
    msg.source = kPcu;
    msg.destination = 0x01;
    msg.length = 14;
    return dravin::toWire(msg, data);
}

// A frame as the link receives it: port byte, destination, source `callSign`, control, PID,
// then the messages.
QByteArray frameFrom(const QByteArray &callSign, const QByteArray &messages)
{
    return QByteArray(1, '\0') + address("GROUND", '\x60') + address(callSign, '\x63')
           + QByteArray::fromHex("03F0") + messages;
}

// A KISS log's two records of one frame; an empty time gives the frame record alone.
QByteArray kissRecords(const QByteArray &time, const QByteArray &frame)
{
    QByteArray escaped;
    for (char c : frame.mid(1)) {
        if (c == '\xC0')
            escaped += "\xDB\xDC";
        else if (c == '\xDB')
            escaped += "\xDB\xDD";
        else
            escaped += c;
    }
    QByteArray out;
    if (!time.isEmpty())
        out += kFend + '\x09' + time + " UTC" + kFend;
    return out + kFend + QByteArray(1, '\0') + escaped + kFend;
}

QByteArray csvLine(const QByteArray &time, const QByteArray &frame)
{
    return time + '|' + frame.mid(1).toHex().toUpper() + '\n';
}

// A row of the history as "stamp|time in UTC|data".
QString rowText(DravinTableRecord *r)
{
    return QStringLiteral("%1|%2|%3")
        .arg(r->stamp)
        .arg(r->created.toUTC().toString(Qt::ISODateWithMs),
             QString::fromLatin1(r->dataBytes.toHex()));
}

QStringList historyRows(MainWindow *w)
{
    QStringList out;
    DravinTableModel *history = w->historyModel().data();
    for (quint32 i = 0; i < history->getRecordCount(); ++i)
        out << rowText(history->itemAtRow(i));
    return out;
}

QString rowOf(int stamp, const char *time, uchar first)
{
    return QStringLiteral("%1|%2|%3")
        .arg(stamp)
        .arg(QLatin1String(time), QString::fromLatin1(housekeeping(first).mid(8).toHex()));
}

// The program on the sample satellite with the given overrides, headless, its error log in
// "err.log", its logs under "logs/h".
struct Program : SampleProgram {
    explicit Program(const QStringList &pairs = QStringList())
        : SampleProgram(QStringList{"ErrorLogFile", "err.log", "EnableStructuredLog", "1"} + pairs)
    {
    }
    QString errorLog() const
    {
        return QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    }
    // Whether a box of these operations was shown (headless: logged).
    bool boxShown() const
    {
        return errorLog().contains(QRegularExpression(
            QStringLiteral("WARNING: (Error|Warning|Requests sent\\.\\.\\.): ")));
    }
    int structuredLogFiles() const
    {
        int n = 0;
        for (QDirIterator it(QStringLiteral("logs/h"), {QStringLiteral("*.ssv")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++n;
        return n;
    }
};

QAction *fileMenuAction(MainWindow *w, const QString &text)
{
    for (QAction *menu : w->menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction *a : menu->menu()->actions()) {
            if (a->text() == text)
                return a;
        }
    }
    return nullptr;
}

// The station and one listed satellite, SAT1A with NORAD id 11111, posting to both services.
QStringList forwardingSettings(const HttpRecorder &http, quint16 tncPort)
{
    return {"Interface",          "KISSTCP",
            "KISSTCP_Port",       QString::number(tncPort),
            "SiDS_CallSign",      "GS1",
            "SiDS_latitude",      "55.7",
            "SiDS_longitude",     "37.6",
            "SiDS_SatCallSign0",  "SAT1A",
            "SiDS_NORAD_id0",     "11111",
            "SiDS_URL_main",      http.url("/main"),
            "SiDS_URL_reserve",   http.url("/reserve")};
}

QString query(const QString &timestamp, const QByteArray &frame)
{
    return QStringLiteral("noradID=11111&source=GS1&locator=longLat&longitude=37.6&latitude=55.7"
                          "&version=1.6.6&timestamp=%1&frame=%2")
        .arg(timestamp, QString::fromLatin1(frame.mid(1).toHex().toUpper()));
}

} // namespace

class TestMainWindowLogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void entriesAskForTheirFile_data();
    void entriesAskForTheirFile();

    void saveLog_data();
    void saveLog();
    void saveLogFailure();
    void saveLogNamesAFullDisk();
    void saveLogLeavesRowsAsKept();
    void saveLogAsWritesACsvFile_data();
    void saveLogAsWritesACsvFile();

    void openLog_data();
    void openLog();
    void loggingRestsDuringImportOnly_data();
    void loggingRestsDuringImportOnly();
    void openLogRefused_data();
    void openLogRefused();
    void logOfAnotherKind_data();
    void logOfAnotherKind();

    void submitLog_data();
    void submitLog();
    void submitLogWithoutAx25Link_data();
    void submitLogWithoutAx25Link();

private:
    HttpRecorder m_http;
    bool m_httpStarted = false;
};

void TestMainWindowLogs::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(kZoneSet);
    m_httpStarted = m_http.start();
}

void TestMainWindowLogs::entriesAskForTheirFile_data()
{
    QTest::addColumn<QString>("entry"); // a File menu entry, or "" for the log tool bar
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("acceptMode");

    QTest::newRow("Open log") << "Open log..." << "Open log" << int(QFileDialog::AcceptOpen);
    QTest::newRow("Save log as") << "Save log as..." << "Save log as"
                                 << int(QFileDialog::AcceptSave);
    QTest::newRow("Submit telemetry") << "Submit telemetry from log..."
                                      << "Submit telemetry from log"
                                      << int(QFileDialog::AcceptOpen);
    QTest::newRow("log tool bar's Save as") << "" << "Save log as"
                                            << int(QFileDialog::AcceptSave);
}

void TestMainWindowLogs::entriesAskForTheirFile()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    QFETCH(int, acceptMode);

    Program p;
    // The dialog is cancelled as soon as it shows: nothing is written, read or sent.
    QString shownCaption;
    int shownMode = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            shownCaption = dialog->windowTitle();
            shownMode = int(dialog->acceptMode());
            dialog->reject();
        }
    });
    closer.start(10);
    if (entry.isEmpty()) {
        emit p.s->log()->signalLogSaveAs();
    } else {
        QAction *action = fileMenuAction(p.w, entry);
        QVERIFY(action);
        action->trigger();
    }
    QCOMPARE(shownCaption, caption);
    QCOMPARE(shownMode, acceptMode);
    QCOMPARE(p.w->historyModel()->rowCount(), 0);
    QVERIFY2(!p.boxShown(), qPrintable(p.errorLog()));
}

void TestMainWindowLogs::saveLog_data()
{
    QTest::addColumn<bool>("twoRows");
    QTest::addColumn<QByteArray>("before"); // the file's content before the export
    QTest::addColumn<QByteArray>("expected");

    const QByteArray head = regular_log_str_head;
    QCOMPARE(head.size(), 119);
    const QByteArray rows = head + "24_03_05 14:07:09.123;0;I;5;1;  1F;2;;abcd\n"
                            + "24_03_05 23:59:58.000;7;O;1;10; 102;0;ERR;\n";
    QTest::newRow("empty history") << false << QByteArray() << QByteArray();
    QTest::newRow("empty history over an old file")
        << false << QByteArray("old content\n") << QByteArray();
    QTest::newRow("two rows") << true << QByteArray() << rows;
    QTest::newRow("two rows over a longer file") << true << QByteArray(1000, 'x') << rows;
}

void TestMainWindowLogs::saveLog()
{
    QFETCH(bool, twoRows);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, expected);

    Program p;
    if (twoRows) {
        auto in = QSharedPointer<DravinTableRecord>::create();
        in->created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::UTC);
        in->direction = DravinTableRecord::DIR_IN;
        in->status = DravinTableRecord::RXOK;
        in->message.source = 5;
        in->message.destination = 1;
        in->message.msgId = 0x1F;
        in->message.length = 2;
        in->dataBytes = QByteArray::fromHex("abcd");
        // Late in the UTC day: the next day in local time.
        auto out = QSharedPointer<DravinTableRecord>::create();
        out->created = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58), Qt::UTC);
        out->stamp = 7;
        out->direction = DravinTableRecord::DIR_OUT;
        out->status = DravinTableRecord::SENTERR;
        out->message.source = 1;
        out->message.destination = 0x10;
        out->message.msgId = 0x102;
        QVERIFY(p.w->historyModel()->insertPacket(in) != 0);
        QVERIFY(p.w->historyModel()->insertPacket(out) != 0);
    }
    if (!before.isEmpty())
        QVERIFY(testsupport::writeFile(QStringLiteral("export.csv"), before));

    QVERIFY(p.w->saveLogTo(QStringLiteral("export.csv")));
    QVERIFY(QFileInfo::exists(QStringLiteral("export.csv")));
    QCOMPARE(testsupport::readFile(QStringLiteral("export.csv")), expected);
}

// A received telemetry row is kept without its decoded values; exporting the History writes
// its line from what is kept and leaves it so (a History of 100 000 rows would otherwise grow
// by the values of each).
void TestMainWindowLogs::saveLogLeavesRowsAsKept()
{
    Program p;
    DravinTableModel *history = p.w->historyModel().data();
    dravin_message msg;
    msg.msgId = 0x181;
    msg.source = 0x10;
    msg.destination = 0x1;
    msg.length = 14;
    const QByteArray data = QByteArray::fromHex("1ce8ff06154060000057a55a0300");
    history->slotNewFromDravin(msg, data);
    QVERIFY(history->recordAsKept(0));
    QVERIFY(history->recordAsKept(0)->isCompact());

    QVERIFY(p.w->saveLogTo(QStringLiteral("export.csv")));
    QVERIFY(history->recordAsKept(0)->isCompact());
    const QByteArray written = testsupport::readFile(QStringLiteral("export.csv"));
    QVERIFY2(written.endsWith("; 181;14;;" + data.toHex() + "\n"), written.constData());

    // Reading the row for its values gives them back.
    QVERIFY(!history->itemAtRow(0)->fieldValues.isEmpty());
    QVERIFY(!history->recordAsKept(0)->isCompact());
}

void TestMainWindowLogs::saveLogAsWritesACsvFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    QTest::newRow("bare name") << "history" << "history.csv";
    QTest::newRow("with the suffix") << "history.csv" << "history.csv";
    QTest::newRow("upper-case suffix") << "history.CSV" << "history.CSV";
    QTest::newRow("a dot in the name") << "pass.2024" << "pass.2024.csv";
}

// "Save log as..." with a typed name writes the history as a ".csv" file.
void TestMainWindowLogs::saveLogAsWritesACsvFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    Program p;
    dravin_message msg;
    msg.msgId = 0x181;
    msg.source = 0x10;
    msg.destination = 0x1;
    p.w->historyModel()->slotNewFromDravin(msg, QByteArray());
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("saveXXXXXX")));
    QVERIFY(dir.isValid());
    {
        testsupport::FileAnswers answers(dir.filePath(typed));
        QAction *action = fileMenuAction(p.w, QStringLiteral("Save log as..."));
        QVERIFY(action);
        action->trigger();
        QCOMPARE(answers.questions.size(), 1);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    // The CSV head line, then the row.
    const QByteArray bytes = testsupport::readFile(dir.filePath(written));
    QVERIFY2(bytes.startsWith(regular_log_str_head), bytes.constData());
    QCOMPARE(bytes.count('\n'), 2);
}

void TestMainWindowLogs::saveLogFailure()
{
    Program p;
    QTest::ignoreMessage(QtWarningMsg, "Failed to open file to save log: no/such/dir/export.csv");
    QVERIFY(!p.w->saveLogTo(QStringLiteral("no/such/dir/export.csv")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("no/such/dir")));
}

// A disk that fills up while the History is exported: the warning names the system's reason,
// and no part of the export is left.
void TestMainWindowLogs::saveLogNamesAFullDisk()
{
    Program p;
    auto in = QSharedPointer<DravinTableRecord>::create();
    in->direction = DravinTableRecord::DIR_IN;
    in->message.source = 5;
    in->message.destination = 1;
    in->message.msgId = 0x1F;
    QVERIFY(p.w->historyModel()->insertPacket(in) != 0);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Failed to save log: export.csv (%1)")
                                        .arg(qt_error_string(EFBIG))));
    {
        testsupport::FileSizeLimit limit(50);
        QVERIFY(limit.active());
        QVERIFY(!p.w->saveLogTo(QStringLiteral("export.csv")));
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("export.csv")));
}

void TestMainWindowLogs::openLog_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // rows as "stamp|UTC time|data"
    QTest::addColumn<QString>("reported");      // the Output's line after the time

    // Data holding both KISS specials.
    const QByteArray twoMessages = frameFrom("SAT1A", housekeeping(0xC0) + housekeeping(0xD5));
    const QByteArray oneMessage = frameFrom("SAT1A", housekeeping(0x01));

    QTest::newRow("KISS log, stray FENDs, two messages in one frame")
        << "rx.kss"
        << kFend + kFend + kissRecords("2024-03-05 23:07:09.123", twoMessages) + kFend + kFend
        << QStringList{rowOf(1, "2024-03-05T23:07:09.123Z", 0xC0),
                       rowOf(2, "2024-03-05T23:07:09.123Z", 0xD5)}
        << "Open log: 1 frame(s) with 2 message(s) read from rx.kss.";
    QTest::newRow("KISS log, a time record missing")
        << "rx.kss"
        << kissRecords(QByteArray(), oneMessage)
               + kissRecords("2024-03-05 14:07:09.123", twoMessages)
        << QStringList{rowOf(1, "1970-01-01T00:00:00.000Z", 0x01),
                       rowOf(2, "2024-03-05T14:07:09.123Z", 0xC0),
                       rowOf(3, "2024-03-05T14:07:09.123Z", 0xD5)}
        << "Open log: 2 frame(s) with 3 message(s) read from rx.kss.";
    QTest::newRow("KISS log, a frame record missing")
        << "rx.kss"
        << kFend + "\x09" "2024-03-05 01:00:00.000 UTC" + kFend
               + kissRecords("2024-03-05 14:07:09.123", oneMessage)
        << QStringList{rowOf(1, "2024-03-05T14:07:09.123Z", 0x01)}
        << "Open log: 1 frame(s) with 1 message(s) read from rx.kss.";
    QTest::newRow("SatNOGS log, two messages in one frame")
        << "rx.satnogs.csv"
        << csvLine("2024-03-05 23:07:09", twoMessages) + "no frame here\n"
        << QStringList{rowOf(1, "2024-03-05T23:07:09.000Z", 0xC0),
                       rowOf(2, "2024-03-05T23:07:09.000Z", 0xD5)}
        << "Open log: 1 frame(s) with 2 message(s) read from rx.satnogs.csv.";
    QTest::newRow("SatNOGS log, stamps count on across frames")
        << "rx.satnogs.csv"
        << csvLine("2024-03-05 14:07:09", oneMessage) + csvLine("2024-03-05 14:07:10", twoMessages)
        << QStringList{rowOf(1, "2024-03-05T14:07:09.000Z", 0x01),
                       rowOf(2, "2024-03-05T14:07:10.000Z", 0xC0),
                       rowOf(3, "2024-03-05T14:07:10.000Z", 0xD5)}
        << "Open log: 2 frame(s) with 3 message(s) read from rx.satnogs.csv.";
    QTest::newRow("other file name")
        << "rx.txt" << csvLine("2024-03-05 14:07:09", oneMessage) << QStringList()
        << "WARNING: Open log: rx.txt is no reception log (.kss or .satnogs.csv); nothing was "
           "read.";

    // Logs that hold no frame the program can read: said as a warning.
    const QString none = "WARNING: Open log: %1 holds no valid frame; nothing was read.";
    QTest::newRow("empty KISS log") << "rx.kss" << QByteArray() << QStringList()
                                    << none.arg("rx.kss");
    QTest::newRow("KISS log of a frame shorter than its header")
        << "rx.kss" << kissRecords("2024-03-05 14:07:09.123", oneMessage.left(10))
        << QStringList() << none.arg("rx.kss");
    QTest::newRow("SatNOGS log without a frame line")
        << "rx.satnogs.csv" << QByteArray("no frame here\n2024-03-05 14:07:09|XYZ\n")
        << QStringList() << none.arg("rx.satnogs.csv");
}

void TestMainWindowLogs::openLog()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(QString, reported);

    Program p;
    QVERIFY(!p.w->historyDock()->m_useLocalTime);
    QVERIFY(testsupport::writeFile(fileName, content));
    // Every replayed record is announced like a received one.
    int announced = 0;
    QObject::connect(p.w->historyModel().data(), &DravinTableModel::signalIncomingMsg,
                     [&] { ++announced; });

    QCOMPARE(p.w->openLogFrom(fileName), expected.size());
    QCOMPARE(announced, expected.size());
    QCOMPARE(historyRows(p.w), expected);
    QVERIFY2(!p.boxShown(), qPrintable(p.errorLog()));

    // The Output (and the error log with it) says how many frames were read, or that none was.
    PassLineWriter::endPass();
    const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: %1$")
                                      .arg(QRegularExpression::escape(reported)),
                                  QRegularExpression::MultilineOption);
    QVERIFY2(line.match(p.errorLog()).hasMatch(), qPrintable(p.errorLog()));
    QCOMPARE(p.errorLog().count(QStringLiteral("Open log: ")), 1);
}

void TestMainWindowLogs::loggingRestsDuringImportOnly_data()
{
    QTest::addColumn<bool>("loggingBefore");
    QTest::newRow("logging on") << true;
    QTest::newRow("logging off") << false;
}

void TestMainWindowLogs::loggingRestsDuringImportOnly()
{
    QFETCH(bool, loggingBefore);

    Program p;
    DravinLog *log = p.s->log().data();
    if (!loggingBefore)
        log->slotStartStopLog();
    QCOMPARE(log->loggingEnabled, loggingBefore);
    QVERIFY(testsupport::writeFile(
        QStringLiteral("rx.satnogs.csv"),
        csvLine("2024-03-05 14:07:09", frameFrom("SAT1A", housekeeping(1) + housekeeping(2)))));
    QList<bool> loggingSeen;
    QObject::connect(p.w->historyModel().data(), &DravinTableModel::signalIncomingMsg,
                     [&] { loggingSeen << log->loggingEnabled; });

    // A refused import and one that cannot open its file leave the log alone.
    p.w->slot_current_regular_history_log_file_changed(QStringLiteral("rx.satnogs.csv"));
    QTest::ignoreMessage(QtWarningMsg, "Error: You are trying to open log file from current session!");
    QCOMPARE(p.w->openLogFrom(QStringLiteral("rx.satnogs.csv")), -1);
    QCOMPARE(log->loggingEnabled, loggingBefore);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error: Failed to open missing.kss\n"));
    QCOMPARE(p.w->openLogFrom(QStringLiteral("missing.kss")), -1);
    QCOMPARE(log->loggingEnabled, loggingBefore);

    // The replayed records pass while the log rests; it then goes on as it was, and none of
    // them reached a log.
    p.w->slot_current_regular_history_log_file_changed(QString());
    QCOMPARE(p.w->openLogFrom(QStringLiteral("rx.satnogs.csv")), 2);
    QCOMPARE(loggingSeen, (QList<bool>{false, false}));
    QCOMPARE(log->loggingEnabled, loggingBefore);
    PassLineWriter::endPass();
    QCOMPARE(p.structuredLogFiles(), 0);

    // A record received after the import is logged again (when logging was on).
    dravin_message msg;
    msg.msgId = kHousekeeping;
    msg.source = kPcu;
    msg.destination = 0x01;
    msg.length = 14;
    p.w->historyModel()->slotNewFromDravin(msg, housekeeping(3).mid(8));
    PassLineWriter::endPass();
    QCOMPARE(p.structuredLogFiles(), loggingBefore ? 1 : 0);
}

void TestMainWindowLogs::openLogRefused_data()
{
    QTest::addColumn<QString>("currentLog"); // what the message log reports as its file
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // the box's text (pattern), or empty

    const QString refused = "^Error: You are trying to open log file from current session!$";
    QTest::newRow("the current log") << "rx.kss" << "rx.kss" << -1 << refused;
    QTest::newRow("the current log by another path")
        << "rx.kss" << "sub/../rx.kss" << -1 << refused;
    QTest::newRow("the current log by its absolute path")
        << "rx.kss" << "$PWD/rx.kss" << -1 << refused;
    QTest::newRow("another log whose path holds the current one")
        << "rx.kss" << "old/rx.kss" << 1 << QString();
    QTest::newRow("no current log") << "" << "rx.kss" << 1 << QString();
    QTest::newRow("current log not written yet") << "logs/h/none.kss" << "rx.kss" << 1 << QString();
    QTest::newRow("missing file") << "rx.kss" << "missing.kss" << -1
                                  << "^Error: Failed to open missing.kss\n.+$";
    // A name is outside input: a line feed in it does not end the box's line in the log.
    QTest::newRow("missing file, a line feed in its name")
        << "rx.kss" << "missing\n05:00:00: ERROR: forged.kss" << -1
        << "^Error: Failed to open missing\\\\x0A05:00:00: ERROR: forged\\.kss\n.+$";
}

void TestMainWindowLogs::openLogRefused()
{
    QFETCH(QString, currentLog);
    QFETCH(QString, path);
    QFETCH(int, result);
    QFETCH(QString, message);

    Program p;
    const QByteArray log = kissRecords("2024-03-05 14:07:09.123", frameFrom("SAT1A", housekeeping(1)));
    QVERIFY(testsupport::writeFile(QStringLiteral("rx.kss"), log));
    QVERIFY(testsupport::writeFile(QStringLiteral("old/rx.kss"), log));
    QVERIFY(QDir().mkpath(QStringLiteral("sub")));
    path.replace(QStringLiteral("$PWD"), QDir::currentPath());
    p.w->slot_current_regular_history_log_file_changed(currentLog);

    if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    QCOMPARE(p.w->openLogFrom(path), result);
    QCOMPARE(int(p.w->historyModel()->getRecordCount()), qMax(result, 0));
}

void TestMainWindowLogs::logOfAnotherKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("submit");
    for (const char *kind : {"named pipe", "folder", "link to /dev/zero"}) {
        QTest::addRow("%s, open", kind) << kind << false;
        QTest::addRow("%s, submit", kind) << kind << true;
    }
}

// Only a regular file is read as a reception log: nothing holds the window, the box says why.
void TestMainWindowLogs::logOfAnotherKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, submit);
    QTcpServer tnc;
    QVERIFY(tnc.listen(QHostAddress::LocalHost, 0));
    Program p({"Interface", "KISSTCP", "KISSTCP_Port", QString::number(tnc.serverPort())});
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putOtherKind(kind, QStringLiteral("rx.kss"), &pipe));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("^Error: Failed to open rx\\.kss\nnot a regular file$"));
    const QString path = QStringLiteral("rx.kss");
    QCOMPARE(submit ? p.w->submitLogFrom(path) : p.w->openLogFrom(path), -1);
    QVERIFY2(!pipe || !pipe->released(), "the window was held in open()");
    QCOMPARE(p.w->historyModel()->getRecordCount(), 0u);
}

void TestMainWindowLogs::submitLog_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("posts"); // "path query", per service
    QTest::addColumn<QString>("message");

    const QByteArray listed = frameFrom("SAT1A", housekeeping(0xC0));
    const QByteArray other = frameFrom("OTHER", housekeeping(0x01));
    const QString forwardedOne =
        "Requests sent...: 1 frame(s) forwarded. Check for success through web interface!";
    const QString noneForwarded =
        "Warning: No frame was forwarded: the log holds no frame of a listed satellite, or "
        "telemetry forwarding is not configured.";
    const QString oneWithoutTime = "\n1 frame(s) without a valid time were not submitted.";
    const QString kssQuery = query("2024-03-05T23:07:09.123Z", listed);
    const QString csvQuery = query("2024-03-05T23:07:09.000Z", listed);

    QTest::newRow("KISS log")
        << "rx.kss"
        << kissRecords("2024-03-05 23:07:09.123", listed)
               + kissRecords("2024-03-05 23:07:10.000", other)
               + kissRecords(QByteArray(), listed)
        << QStringList{"/main " + kssQuery, "/reserve " + kssQuery}
        << forwardedOne + oneWithoutTime;
    QTest::newRow("SatNOGS log")
        << "rx.satnogs.csv"
        << csvLine("2024-03-05 23:07:09", listed) + csvLine("2024-03-05 23:07:10", other)
        << QStringList{"/main " + csvQuery, "/reserve " + csvQuery} << forwardedOne;
    QTest::newRow("no listed satellite")
        << "rx.satnogs.csv" << csvLine("2024-03-05 23:07:10", other) << QStringList()
        << noneForwarded;
    QTest::newRow("listed frames without a valid time")
        << "rx.kss"
        << kissRecords("2024-03-05 25:07:09.123", listed) + kissRecords(QByteArray(), listed)
        << QStringList() << noneForwarded + "\n2 frame(s) without a valid time were not submitted.";
    // A file of neither kind is said as the import says it, its name quoted.
    QTest::newRow("other file name, a line feed in it")
        << "rx\n05:00:00: ERROR: forged.txt" << csvLine("2024-03-05 23:07:09", listed)
        << QStringList()
        << "Submit telemetry from log: rx\\x0A05:00:00: ERROR: forged.txt is no reception log "
           "(.kss or .satnogs.csv); nothing was read.";
}

void TestMainWindowLogs::submitLog()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, posts);
    QFETCH(QString, message);
    if (!m_httpStarted)
        QSKIP(qPrintable(m_http.error()));

    QTcpServer tnc;
    QVERIFY(tnc.listen(QHostAddress::LocalHost, 0));
    Program p(forwardingSettings(m_http, tnc.serverPort()));
    QVERIFY(testsupport::writeFile(fileName, content));
    DravinLog *log = p.s->log().data();

    const int before = m_http.requests().size();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    QCOMPARE(p.w->submitLogFrom(fileName), posts.size() / 2);
    // Submission leaves the history and the message log alone.
    QCOMPARE(p.w->historyModel()->rowCount(), 0);
    QVERIFY(log->loggingEnabled);

    QVERIFY(m_http.waitFor(before + posts.size()));
    QStringList got;
    for (int i = before; i < before + posts.size(); ++i) {
        const HttpRecorder::Request &r = m_http.requests().at(i);
        QCOMPARE(r.body, r.target.section('?', 1).toUtf8());
        got << r.target.section('?', 0, 0) + ' ' + r.target.section('?', 1);
    }
    // The two services are posted at once; they may answer in either order.
    got.sort();
    posts.sort();
    QCOMPARE(got, posts);

    // Nothing else was posted: a marker posted now is the only request after them.
    auto *connector = qobject_cast<AX25_connector *>(p.s->connector());
    QVERIFY(connector);
    QVERIFY(connector->SiDS_submit(QByteArray("\x01", 1), QDateTime::currentDateTimeUtc(),
                                   m_http.url("/marker"), "0"));
    QVERIFY(m_http.waitFor(before + posts.size() + 1));
    QTest::qWait(200);
    QCOMPARE(m_http.requests().size(), before + posts.size() + 1);
    QVERIFY(m_http.requests().last().target.startsWith("/marker?"));
}

void TestMainWindowLogs::submitLogWithoutAx25Link_data()
{
    QTest::addColumn<QString>("interface");
    QTest::newRow("no link") << "";
    QTest::newRow("UDP link") << "UDP";
}

void TestMainWindowLogs::submitLogWithoutAx25Link()
{
    QFETCH(QString, interface);

    Program p({"Interface", interface});
    QCOMPARE(bool(p.s->connector()), !interface.isEmpty());
    // The file is not even opened: a missing one is not reported.
    QTest::ignoreMessage(QtWarningMsg,
                         "Warning: Submitting telemetry needs an AGWPE or KISS link; the program "
                         "runs without one.");
    QCOMPARE(p.w->submitLogFrom(QStringLiteral("missing.kss")), -1);
    QVERIFY(!p.errorLog().contains(QStringLiteral("Failed to open")));
}

DRAVIN_WIDGET_TEST_MAIN(TestMainWindowLogs)
#include "tst_mainwindow_logs.moc"
