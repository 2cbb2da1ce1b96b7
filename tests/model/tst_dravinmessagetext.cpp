/*
 * Checks the text form of messages in both directions, and the log line of a table record. Most
 * tests are table driven: a _data slot fills rows, and the slot of the same name runs once per
 * row, fetching columns by name and type. Message lines are first parsed into a bare message, then
 * into a DravinTableRecord that is also looked up in the packet tree of m_craft, which
 * initTestCase loads before the other slots run. The time tests change the TZ variable of the
 * process, so they restore it when each row ends.
 */
#include "model/dravinmessagetext.h"
#include "model/dravintablerecord.h"
#include "common/recordfixtures.h"

#include <QtTest>

#include <cstdlib>

using recordfixtures::Spacecraft;

namespace {

// Copies the data block so it can be compared by value. A null pointer gives an empty array
// whatever length says, which matters for refused lines where length is already set but no block
// exists.
QByteArray blockOf(const tag_dravin_message &msg)
{
    return msg.data ? QByteArray(reinterpret_cast<const char *>(msg.data), msg.length)
                    : QByteArray();
}

// Sets TZ for the lifetime of the object.
class TimeZone
{
public:
    // The initializer reads the old zone before the body overwrites it; the destructor puts that
    // value back even when a failed check leaves the test early.
    explicit TimeZone(const QByteArray &zone) : m_saved(qgetenv("TZ")) { qputenv("TZ", zone); }
    ~TimeZone() { qputenv("TZ", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

class TestDravinMessageText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void toStr_data();
    void toStr();
    void fromStr_data();
    void fromStr();
    void fromStrWithoutByteArray();
    void recordFromLine_data();
    void recordFromLine();
    void recordLineTime_data();
    void recordLineTime();
    void logLine_data();
    void logLine();

private:
    // Shared by the tests that parse into a record. They pass its tree as a plain pointer, so it
    // has to stay loaded for the whole run.
    Spacecraft m_craft;
};

void TestDravinMessageText::initTestCase()
{
    // Qt Test skips the remaining test functions when this slot fails, so they need no check of
    // their own that the tree exists.
    QVERIFY(m_craft.load());
}

void TestDravinMessageText::toStr_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");

    QTest::newRow("with data") << 2 << QByteArray::fromHex("abcd")
                               << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd";
    // The length decides whether a data item is written at all: with 0 the two bytes in the array
    // are left out.
    QTest::newRow("length 0 writes no data") << 0 << QByteArray::fromHex("abcd")
                                             << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X0";
    // Once there is data, the array decides how much is printed. Length 1 with the bytes ab cd
    // still writes both, so DLEN and the number of digits can differ in the output.
    QTest::newRow("all bytes of the array") << 1 << QByteArray::fromHex("abcd")
                                            << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X1, data:abcd";
}

void TestDravinMessageText::toStr()
{
    QFETCH(int, length);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);

    tag_dravin_message msg;
    msg.source = 0x5;
    msg.destination = 0x1A;
    msg.msgId = 0x1F;
    msg.length = quint16(length);
    QCOMPARE(dravinToStr(&msg, &bytes), line);

    // A record prints through the same format, with its dataBytes taking the place of the separate
    // array.
    DravinTableRecord rec;
    rec.message = msg;
    rec.dataBytes = bytes;
    QCOMPARE(rec.toStr(), line);
}

void TestDravinMessageText::fromStr_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("src");
    QTest::addColumn<int>("dst");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dir");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("notes");

    const QByteArray abcd = QByteArray::fromHex("abcd");
    const QString none;
    QTest::newRow("as written")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd" << true << 5 << 0x1A << 0x1F << 2
        << abcd << 9 << 0.0 << none;
    QTest::newRow("any order, lower case")
        << "dlen=0x2, msgid=0x1f, dst=0x1a, src=0x5, data:abcd" << true << 5 << 0x1A << 0x1F << 2
        << abcd << 9 << 0.0 << none;
    QTest::newRow("length 0") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X0" << true << 5 << 0x1A
                              << 0x1F << 0 << QByteArray() << 9 << 0.0 << none;
    // A refused line may still have filled the message: source, destination and id are set here
    // although the result is false. Callers have to look at the result, not at the fields.
    QTest::newRow("without length") << "SRC=0X5, DST=0X1A, MSGID=0X1F" << false << 5 << 0x1A
                                    << 0x1F << 0 << QByteArray() << 9 << 0.0 << none;
    // The prefix picks the base: 0X10 is hexadecimal 16, 010 is octal 8 and 10 is decimal. A
    // leading zero therefore changes the value.
    QTest::newRow("number forms") << "SRC=0X10, DST=010, MSGID=10, DLEN=0" << true << 16 << 8
                                  << 10 << 0 << QByteArray() << 9 << 0.0 << none;
    // Larger numbers are not refused but lose their upper bits: 0x12345 keeps 0x2345.
    QTest::newRow("cut to 16 bits") << "SRC=0X12345, DST=1, MSGID=2, DLEN=0" << true << 0x2345
                                    << 1 << 2 << 0 << QByteArray() << 9 << 0.0 << none;
    // An unreadable number gives 0 and fails the line, yet the items after it are still read.
    QTest::newRow("value not a number") << "SRC=x5, DST=1, MSGID=2, DLEN=0" << false << 0 << 1
                                        << 2 << 0 << QByteArray() << 9 << 0.0 << none;
    // The same line with a dir item is accepted, with source still 0. The result alone therefore
    // doesn't prove that all four numbers were readable.
    QTest::newRow("direction counts") << "SRC=x5, DST=1, MSGID=2, DLEN=0, dir:1" << true << 0
                                      << 1 << 2 << 0 << QByteArray() << 1 << 0.0 << none;
    QTest::newRow("direction not a digit") << "SRC=5, DST=1, MSGID=2, DLEN=0, dir:x" << true << 5
                                           << 1 << 2 << 0 << QByteArray() << 0 << 0.0 << none;
    QTest::newRow("time and notes with commas")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, time:5.5, notes:a, b" << true
        << 5 << 0x1A << 0x1F << 2 << abcd << 9 << 5.5 << "a, b";
    // Notes run to the end of the line. The dir, time and SRC inside them change nothing:
    // direction keeps its starting 9, time stays 3 and source stays 5.
    QTest::newRow("notes may hold the other items")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, time:3, notes:dir:0, time:9, SRC=7"
        << true << 5 << 0x1A << 0x1F << 2 << abcd << 9 << 3.0 << "dir:0, time:9, SRC=7";
    // The data search stops short of the notes, so length 2 finds no bytes. The line is refused,
    // and time comes back as 0 instead of 3.
    QTest::newRow("data only in the notes")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, time:3, notes:data:abcd" << false << 5
        << 0x1A << 0x1F << 2 << QByteArray() << 9 << 0.0 << none;
    // Notes are read only behind a time item. Without one the line still succeeds and the notes
    // come back empty.
    QTest::newRow("notes without time are not read")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, notes:a, b" << true << 5 << 0x1A
        << 0x1F << 2 << abcd << 9 << 0.0 << none;
    // TIME in capitals is not taken as a time item, so time stays 0 and the notes behind it are
    // lost as well. The data key in the next row works in either case.
    QTest::newRow("optional keys are lower case")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, TIME:5, notes:n" << true << 5
        << 0x1A << 0x1F << 2 << abcd << 9 << 0.0 << none;
    QTest::newRow("upper-case data key")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, DATA:ABCD" << true << 5 << 0x1A << 0x1F << 2
        << abcd << 9 << 0.0 << none;
    // Length 1 takes two digits, ab, and drops cd. The opposite case below is an error: length 3
    // needs six digits and only four are given.
    QTest::newRow("digits beyond the length are ignored")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X1, data:abcd" << true << 5 << 0x1A << 0x1F << 1
        << QByteArray::fromHex("ab") << 9 << 0.0 << none;
    QTest::newRow("too few digits") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X3, data:abcd"
                                    << false << 5 << 0x1A << 0x1F << 3 << QByteArray() << 9
                                    << 0.0 << none;
    // Digits end at the next comma, so only one of the two bytes is found. No partial data is
    // handed out: both the array and the block must be empty.
    QTest::newRow("digits cut by the next item")
        << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:ab, time:1" << false << 5 << 0x1A
        << 0x1F << 2 << QByteArray() << 9 << 0.0 << none;
    QTest::newRow("no data item") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2" << false << 5
                                  << 0x1A << 0x1F << 2 << QByteArray() << 9 << 0.0 << none;
}

void TestDravinMessageText::fromStr()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(int, src);
    QFETCH(int, dst);
    QFETCH(int, id);
    QFETCH(int, length);
    QFETCH(QByteArray, bytes);
    QFETCH(int, dir);
    QFETCH(double, time);
    QFETCH(QString, notes);

    tag_dravin_message msg;
    // The outputs start with values no row expects, which shows that data, notes and time are
    // overwritten even when the line is refused. Direction is different: 9 has to survive unless
    // the line has a dir item.
    QByteArray data("stale");
    QString notesRead = QStringLiteral("stale");
    double timeRead = -1;
    unsigned int dirRead = 9;
    QCOMPARE(dravinFromStr(notesRead, timeRead, dirRead, &msg, line, &data), ok);
    QCOMPARE(int(msg.source), src);
    QCOMPARE(int(msg.destination), dst);
    QCOMPARE(int(msg.msgId), id);
    QCOMPARE(int(msg.length), length);
    QCOMPARE(data, bytes);
    // The message carries its own block next to the byte array. On refused lines it must be null,
    // or blockOf would read length bytes from it.
    QCOMPARE(blockOf(msg), bytes);
    QCOMPARE(int(dirRead), dir);
    QCOMPARE(timeRead, time);
    QCOMPARE(notesRead, notes);
    // The block belongs to the caller and is released with free, not delete. Rows without data
    // pass null here, which free accepts.
    std::free(msg.data);
}

void TestDravinMessageText::fromStrWithoutByteArray()
{
    tag_dravin_message msg;
    // A null byte array is refused when the line has data to store, and accepted for length 0. A
    // null message is refused even then.
    QVERIFY(!dravinFromStr(&msg, QStringLiteral("SRC=5, DST=1, MSGID=2, DLEN=2, data:abcd"),
                           nullptr));
    QVERIFY(dravinFromStr(&msg, QStringLiteral("SRC=5, DST=1, MSGID=2, DLEN=0"), nullptr));
    QVERIFY(!dravinFromStr(nullptr, QStringLiteral("SRC=5, DST=1, MSGID=2, DLEN=0"), nullptr));
}

void TestDravinMessageText::recordFromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("packet");

    QTest::newRow("command") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd" << false
                             << true << int(DravinTableRecord::WAITSEND)
                             << int(DravinTableRecord::DIR_OUT) << "Echo";
    QTest::newRow("telemetry is ready to send too")
        << "SRC=0X1A, DST=0X5, MSGID=0X10, DLEN=0X4, data:01020304, dir:0" << false << true
        << int(DravinTableRecord::WAITSEND) << int(DravinTableRecord::DIR_IN) << "Telemetry";
    QTest::newRow("direction item") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, dir:1"
                                    << false << true << int(DravinTableRecord::WAITSEND)
                                    << int(DravinTableRecord::DIR_OUT) << "Echo";
    // This row and the next parse the same line. Quiet changes only the returned value: the record
    // is marked MAPERR both times, so with quiet set a caller must read status to notice the
    // unknown id.
    QTest::newRow("unknown id") << "SRC=0X5, DST=0X1A, MSGID=0X77, DLEN=0X0" << false << false
                                << int(DravinTableRecord::MAPERR)
                                << int(DravinTableRecord::DIR_OUT) << QString();
    QTest::newRow("unknown id, quiet") << "SRC=0X5, DST=0X1A, MSGID=0X77, DLEN=0X0" << true
                                       << true << int(DravinTableRecord::MAPERR)
                                       << int(DravinTableRecord::DIR_OUT) << QString();
    // The id is found, so the record is linked to its packet, but one byte doesn't fit it. Quiet
    // returns true and RXERR holds the finding.
    QTest::newRow("wrong length, quiet") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X1, data:ab"
                                         << true << true << int(DravinTableRecord::RXERR)
                                         << int(DravinTableRecord::DIR_OUT) << "Echo";
    // Quiet doesn't cover a line that can't be parsed: two bytes are announced and one is given.
    // The record stays CREATED, without direction or packet.
    QTest::newRow("refused line") << "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:ab" << true
                                  << false << int(DravinTableRecord::CREATED)
                                  << int(DravinTableRecord::DIR_UNDEFINED) << QString();
}

void TestDravinMessageText::recordLineTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("isAbs");
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("abs");

    // 1971-01-01 00:00 local is 31536000 s after the epoch in UTC, 31500000 s ten hours east.
    QTest::newRow("shift") << QByteArray("UTC") << "5.5" << false << 5.5 << 0.0;
    QTest::newRow("calendar time") << QByteArray("UTC") << "1700000000" << true << 0.0
                                   << 1700000000.0;
    // Only positive times are stored in the record. For 0 and -3 both its time fields stay 0,
    // although the caller still gets the number that was read.
    QTest::newRow("zero sets nothing") << QByteArray("UTC") << "0" << false << 0.0 << 0.0;
    QTest::newRow("negative sets nothing") << QByteArray("UTC") << "-3" << false << 0.0 << 0.0;
    // In UTC 31510000 is below 31536000, so it counts as a shift. Ten hours east the limit is
    // 31500000, and the same number becomes an absolute time.
    QTest::newRow("just before the threshold, UTC")
        << QByteArray("UTC") << "31510000" << false << 31510000.0 << 0.0;
    // POSIX zone strings count westward, so UTC-10 lies ten hours east of Greenwich.
    QTest::newRow("same time, ten hours east")
        << QByteArray("UTC-10") << "31510000" << true << 0.0 << 31510000.0;
}

void TestDravinMessageText::recordFromLine()
{
    QFETCH(QString, line);
    QFETCH(bool, quiet);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(int, direction);
    QFETCH(QString, packet);

    DravinTableRecord rec;
    QString notes;
    double time = -1;
    QCOMPARE(rec.fromStr(notes, time, line, m_craft.tree.get(), quiet), ok);
    QCOMPARE(rec.status, status);
    QCOMPARE(rec.direction, direction);
    // Either pointer may be null when the id is unknown or the line was refused; both cases
    // compare as an empty name.
    QCOMPARE(rec.treeItem && rec.treeItem->packet ? rec.treeItem->packet->PacName : QString(),
             packet);
    if (ok) {
        QVERIFY(qAbs(rec.created.msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
        // The printed line has no direction item, so it is cut from the input first. A line
        // without one is returned whole by section.
        QCOMPARE(rec.toStr(), line.section(QStringLiteral(", dir:"), 0, 0));
    }
}

void TestDravinMessageText::recordLineTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, time);
    QFETCH(bool, isAbs);
    QFETCH(double, shift);
    QFETCH(double, abs);

    // Has to exist before fromStr runs, because the limit between shift and absolute time is taken
    // from the local zone.
    TimeZone tz(zone);
    DravinTableRecord rec;
    QString notes;
    double timeRead = 0;
    QVERIFY(rec.fromStr(notes, timeRead,
                        "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, time:" + time +
                            ", notes:check, twice",
                        m_craft.tree.get(), true));
    QCOMPARE(rec.isAbsTime, isAbs);
    QCOMPARE(rec.timeShift, shift);
    QCOMPARE(rec.absTime, abs);
    QCOMPARE(timeRead, time.toDouble());
    QCOMPARE(notes, QStringLiteral("check, twice"));
    QCOMPARE(rec.notes, QStringLiteral("check, twice"));

    // The shorter form reads the same line with time and no notes.
    DravinTableRecord shortForm;
    double shortTime = 0;
    QVERIFY(shortForm.fromStr(shortTime, "SRC=0X5, DST=0X1A, MSGID=0X1F, DLEN=0X2, data:abcd, time:" + time,
                              m_craft.tree.get()));
    QCOMPARE(shortForm.isAbsTime, isAbs);
}

void TestDravinMessageText::logLine_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("stamp");
    QTest::addColumn<QString>("line");

    const QByteArray abcd = QByteArray::fromHex("abcd");
    // The columns are creation time, stamp, direction letter, source, destination, id, length,
    // error text and data. The id is hexadecimal, padded with blanks to four places: 0x1F prints
    // as two blanks and 1F.
    QTest::newRow("received") << int(DravinTableRecord::DIR_IN) << int(DravinTableRecord::RXOK)
                              << 0x1F << 2 << abcd << quint64(0)
                              << "24_03_05 14:07:09.123;0;I;5;1;  1F;2;;abcd\n";
    QTest::newRow("send failed") << int(DravinTableRecord::DIR_OUT)
                                 << int(DravinTableRecord::SENTERR) << 0x1F << 2 << abcd
                                 << quint64(0) << "24_03_05 14:07:09.123;0;O;5;1;  1F;2;ERR;abcd\n";
    QTest::newRow("sent") << int(DravinTableRecord::DIR_OUT) << int(DravinTableRecord::SENTOK)
                          << 0x1F << 2 << abcd << quint64(0)
                          << "24_03_05 14:07:09.123;0;O;5;1;  1F;2;;abcd\n";
    // The error text depends on direction as well as status. An incoming record shows RXERR for
    // WAITSEND, while an outgoing one shows ERR for SENTERR and nothing for SENTOK.
    QTest::newRow("incoming not RXOK") << int(DravinTableRecord::DIR_IN)
                                       << int(DravinTableRecord::WAITSEND) << 0x1F << 2 << abcd
                                       << quint64(0)
                                       << "24_03_05 14:07:09.123;0;I;5;1;  1F;2;RXERR;abcd\n";
    QTest::newRow("undefined direction") << int(DravinTableRecord::DIR_UNDEFINED)
                                         << int(DravinTableRecord::CREATED) << 0x1F << 2 << abcd
                                         << quint64(0)
                                         << "24_03_05 14:07:09.123;0;U;5;1;  1F;2;;abcd\n";
    // Length 3 with two bytes present prints no data at all rather than a part of it, and the
    // error column stays empty.
    QTest::newRow("bytes shorter than the head")
        << int(DravinTableRecord::DIR_IN) << int(DravinTableRecord::RXOK) << 0x1F << 3 << abcd
        << quint64(0) << "24_03_05 14:07:09.123;0;I;5;1;  1F;3;;\n";
    QTest::newRow("four-digit id, record stamp")
        << int(DravinTableRecord::DIR_IN) << int(DravinTableRecord::RXOK) << 0x1234 << 0
        << QByteArray() << quint64(123456789012ULL)
        << "24_03_05 14:07:09.123;123456789012;I;5;1;1234;0;;\n";
}

void TestDravinMessageText::logLine()
{
    QFETCH(int, direction);
    QFETCH(int, status);
    QFETCH(int, id);
    QFETCH(int, length);
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, stamp);
    QFETCH(QString, line);

    DravinTableRecord rec;
    // A fixed UTC time with milliseconds gives every row the same first column, with a two-digit
    // year.
    rec.created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::UTC);
    rec.direction = direction;
    rec.status = status;
    rec.message.source = 0x5;
    rec.message.destination = 0x1;
    rec.message.msgId = quint16(id);
    rec.message.length = quint16(length);
    rec.dataBytes = bytes;
    rec.stamp = stamp;
    // The description's stamp is shared by every record of the packet; the line prints the
    // record's own.
    rec.packet.reset(new DravinPacketRecord);
    rec.packet->stamp = 999;
    QCOMPARE(rec.toLogStr(), line);
}

QTEST_GUILESS_MAIN(TestDravinMessageText)
#include "tst_dravinmessagetext.moc"
