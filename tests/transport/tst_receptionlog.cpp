// Reading back the reception logs: the KISS log's records told apart by their command bytes,
// the CSV log's lines, and times always read as UTC.

#include "common/testsupport.h"
#include "transport/receptionlog.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Local time here is three hours ahead of UTC: a time read as local time shows.
const bool kZoneSet = testsupport::setTimeZone("XST-3");

const QByteArray kFend("\xC0", 1);

// Gives C0 09 text C0. Each record brings its own FEND at both ends, so two in a row have C0 C0
// between them.
QByteArray timeRecord(const QByteArray &text)
{
    return kFend + '\x09' + text + kFend;
}

QByteArray frameRecord(const QByteArray &escapedHex)
{
    // The command byte is built with an explicit count because a literal "\0" would be taken as an
    // empty string. The hex must already be escaped; A1A2 gives C0 00 A1 A2 C0.
    return kFend + QByteArray(1, '\0') + QByteArray::fromHex(escapedHex) + kFend;
}

QDateTime utc(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s, ms), Qt::UTC);
}

// Entries as "time|frame hex" texts, "-" for an invalid time.
QStringList texts(const QVector<ReceptionLogEntry> &entries)
{
    // Times are converted to UTC before printing. If 14:07:09 were read as local time, three hours
    // ahead, it would come out as 11:07:09 and the comparison would fail.
    QStringList out;
    for (const ReceptionLogEntry &e : entries)
        out << (e.time.isValid() ? e.time.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("-"))
                   + QLatin1Char('|') + QString::fromLatin1(e.frame.toHex().toUpper());
    return out;
}

// Must produce the same form as texts(), so frameHex is given in capitals and starts with the
// command byte 00. The time is printed without conversion and therefore has to be in UTC already.
QString entry(const QDateTime &time, const char *frameHex)
{
    return (time.isValid() ? time.toString(Qt::ISODateWithMs) : QStringLiteral("-"))
           + QLatin1Char('|') + QLatin1String(frameHex);
}

} // namespace

class TestReceptionLog : public QObject
{
    Q_OBJECT
private slots:
    void kindOf_data();
    void kindOf();
    void kiss_data();
    void kiss();
    void csv_data();
    void csv();
};

void TestReceptionLog::kindOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("kss") << "logs/2024-03-05T14-07-09.kss" << int(receptionlog::Kind::Kiss);
    QTest::newRow("csv") << "/a/b.satnogs.csv" << int(receptionlog::Kind::Csv);
    // The ending is matched with regard to case, and a bare .csv is not enough: it takes
    // .satnogs.csv.
    QTest::newRow("capitals") << "b.KSS" << int(receptionlog::Kind::Unknown);
    QTest::newRow("plain csv") << "b.csv" << int(receptionlog::Kind::Unknown);
}

void TestReceptionLog::kindOf()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(receptionlog::kindOf(path)), kind);
}

void TestReceptionLog::kiss_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const QByteArray t1 = timeRecord("2024-03-05 14:07:09.123 UTC");
    const QByteArray t2 = timeRecord("2024-03-05 23:59:59.999 UTC");
    const QByteArray f1 = frameRecord("A1A2");
    const QByteArray f2 = frameRecord("B1B2B3");

    // A time record belongs to the next frame record, and the frame keeps its command byte 00 in
    // the entry.
    QTest::newRow("as written") << t1 + f1 + t2 + f2
                                << QStringList{entry(utc(14, 7, 9, 123), "00A1A2"),
                                               entry(utc(23, 59, 59, 999), "00B1B2B3")};
    QTest::newRow("stray FENDs")
        << kFend + kFend + t1 + kFend + kFend + f1 + kFend + kFend + kFend
        << QStringList{entry(utc(14, 7, 9, 123), "00A1A2")};
    QTest::newRow("escapes undone")
        << t1 + frameRecord("01DBDC02DBDD03")
        << QStringList{entry(utc(14, 7, 9, 123), "0001C002DB03")};
    // A frame is never lost for want of a time; its entry just has an invalid one.
    QTest::newRow("frame without its time")
        << f1 + t2 + f2
        << QStringList{entry(QDateTime(), "00A1A2"), entry(utc(23, 59, 59, 999), "00B1B2B3")};
    // A second time replaces the one still waiting, so t1 leaves no trace.
    QTest::newRow("time without its frame")
        << t1 + t2 + f2 << QStringList{entry(utc(23, 59, 59, 999), "00B1B2B3")};
    // The first frame uses the time up, so the second has none instead of inheriting it.
    QTest::newRow("a time takes one frame only")
        << t1 + f1 + f2
        << QStringList{entry(utc(14, 7, 9, 123), "00A1A2"), entry(QDateTime(), "00B1B2B3")};
    QTest::newRow("ends after a time")
        << t1 + f1 + t2 << QStringList{entry(utc(14, 7, 9, 123), "00A1A2")};
    QTest::newRow("unreadable time")
        << timeRecord("2024-03-05 25:07:09.123 UTC") + f1 << QStringList{entry(QDateTime(), "00A1A2")};
    // The text must end in UTC. Without it the time is treated as unreadable, not guessed to be
    // local.
    QTest::newRow("time without UTC")
        << timeRecord("2024-03-05 14:07:09.123") + f1 << QStringList{entry(QDateTime(), "00A1A2")};
    // The skipped record stands between a time and its frame and must not use up the waiting time.
    QTest::newRow("other command bytes skipped")
        << t1 + kFend + "\x05zz" + kFend + f1 << QStringList{entry(utc(14, 7, 9, 123), "00A1A2")};
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void TestReceptionLog::kiss()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(texts(receptionlog::readKiss(bytes)), expected);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Reading through a device has to give the same entries as parsing the bytes directly.
    QCOMPARE(texts(receptionlog::read(buffer, receptionlog::Kind::Kiss)), expected);
}

void TestReceptionLog::csv_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    // The CSV log holds frames without a command byte. The reader puts 00 in front, so A1A2
    // becomes 00A1A2 and entries from both kinds of log look alike.
    QTest::newRow("two lines") << QByteArray("2024-03-05 14:07:09|A1A2\n"
                                             "2024-03-05 00:00:00|B1B2B3\n")
                               << QStringList{entry(utc(14, 7, 9), "00A1A2"),
                                              entry(utc(0, 0, 0), "00B1B2B3")};
    QTest::newRow("last line without line break")
        << QByteArray("2024-03-05 14:07:09|A1A2") << QStringList{entry(utc(14, 7, 9), "00A1A2")};
    QTest::newRow("CR LF and lower case")
        << QByteArray("2024-03-05 14:07:09|a1c0\r\n") << QStringList{entry(utc(14, 7, 9), "00A1C0")};
    // A line without a bar yields no entry, whereas one with a bad time still yields its frame
    // with an invalid time.
    QTest::newRow("line without bar skipped")
        << QByteArray("no frame here\n2024-03-05 14:07:09|A1\n")
        << QStringList{entry(utc(14, 7, 9), "00A1")};
    QTest::newRow("text after a second bar ignored")
        << QByteArray("2024-03-05 14:07:09|A1|FFFF\n") << QStringList{entry(utc(14, 7, 9), "00A1")};
    QTest::newRow("unreadable time")
        << QByteArray("05.03.2024 14:07:09|A1\n") << QStringList{entry(QDateTime(), "00A1")};
    // Each field needs its full number of digits, so 14:7:09 is not accepted as 14:07:09.
    QTest::newRow("time with a one-digit minute")
        << QByteArray("2024-03-05 14:7:09|A1\n") << QStringList{entry(QDateTime(), "00A1")};
    // 2023 is not a leap year. The date must be rejected, not rolled over to 1 March.
    QTest::newRow("impossible date")
        << QByteArray("2023-02-29 14:07:09|A1\n") << QStringList{entry(QDateTime(), "00A1")};
    QTest::newRow("leap day")
        << QByteArray("2024-02-29 00:00:01|A1\n")
        << QStringList{entry(QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1), Qt::UTC), "00A1")};
}

void TestReceptionLog::csv()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(texts(receptionlog::read(buffer, receptionlog::Kind::Csv)), expected);
}

QTEST_GUILESS_MAIN(TestReceptionLog)
#include "tst_receptionlog.moc"
