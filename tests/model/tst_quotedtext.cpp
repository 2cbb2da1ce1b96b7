#include "model/quotedtext.h"

#include <QtTest>

#include <limits>

class TestQuotedText : public QObject
{
    Q_OBJECT
private slots:
    void quotedString_data();
    void quotedString();
    void quotedBytes_data();
    void quotedBytes();
    void shortenedString_data();
    void shortenedString();
};

void TestQuotedText::quotedString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");

    const QString line = QString("0x01 ").repeated(2000);
    QTest::newRow("short") << "Name" << 200 << "Name";
    QTest::newRow("at the limit") << QString(200, 'a') << 200 << QString(200, 'a');
    QTest::newRow("one beyond") << QString(201, 'a') << 200 << QString(200, 'a') + "... (201 bytes)";
    QTest::newRow("long file line") << line << 200 << line.left(200) + "... (10000 bytes)";
    QTest::newRow("another limit") << line << 2000 << line.left(2000) + "... (10000 bytes)";
    // Bytes as the text is written: two for each of these letters, which are kept as they are.
    QTest::newRow("two-byte letters") << QString(300, QChar(0x0436)) << 200
                                      << QString(200, QChar(0x0436)) + "... (600 bytes)";
    // A character beyond the basic plane is two UTF-16 units: kept whole or not at all.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    QTest::newRow("pair across the limit") << QString(199, 'a') + clef + "b" << 200
                                           << QString(199, 'a') + "... (204 bytes)";
    QTest::newRow("pair before the limit") << QString(198, 'a') + clef + "b" << 200
                                           << QString(198, 'a') + clef + "... (203 bytes)";
    // A name read from a file cannot end the diagnostic's line and forge the next one, nor
    // drive the terminal that shows standard error.
    QTest::newRow("line feed") << "x\n00:00:00: ERROR: forged line" << 200
                               << "x\\x0A00:00:00: ERROR: forged line";
    QTest::newRow("carriage return and escape sequence") << "a\r\x1B[2Jb" << 200
                                                         << "a\\x0D\\x1B[2Jb";
    QTest::newRow("delete and C1") << QString("a") + QChar(0x7F) + QChar(0x85) << 200
                                   << "a\\x7F\\x85";
    QTest::newRow("line and paragraph separators") << QString("a") + QChar(0x2028) + QChar(0x2029)
                                                   << 200 << "a\\u2028\\u2029";
    QTest::newRow("direction override") << QString("txt") + QChar(0x202E) + "fdp.exe" << 200
                                        << "txt\\u202Efdp.exe";
    QTest::newRow("isolates") << QString("a") + QChar(0x2066) + QChar(0x2067) + QChar(0x2068)
                                     + QChar(0x2069) + "b"
                              << 200 << "a\\u2066\\u2067\\u2068\\u2069b";
    QTest::newRow("directional marks") << QString("a") + QChar(0x200E) + QChar(0x200F)
                                              + QChar(0x061C) + "b"
                                       << 200 << "a\\u200E\\u200F\\u061Cb";
    QTest::newRow("backslash") << "C:\\x0A" << 200 << "C:\\\\x0A";
    // The limit counts what is written: an escape is kept whole or not at all.
    QTest::newRow("no cut inside an escape") << QString(198, 'a') + "\n" << 200
                                             << QString(198, 'a') + "... (199 bytes)";
    QTest::newRow("no cut inside a wide escape") << QString(195, 'a') + QChar(0x2028) << 200
                                                 << QString(195, 'a') + "... (198 bytes)";
}

void TestQuotedText::quotedString()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);

    QCOMPARE(quotedText(text, limit), expected);
}

void TestQuotedText::quotedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("quoted");    // characters of the whole quote kept
    QTest::addColumn<QString>("suffix");

    // The default limit, 200 characters.
    QTest::newRow("short") << QByteArray("server") << 6 << "";
    QTest::newRow("escapes within the limit") << QByteArray(50, '\x01') << 200 << "";
    QTest::newRow("plain beyond") << QByteArray(70000, 'q') << 200 << "... (70000 bytes)";
    // 1 + 49 escapes of four characters make 197; the fiftieth would end past 200.
    QTest::newRow("no cut inside an escape")
        << QByteArray("a") + QByteArray(60, '\x1F') << 197 << "... (61 bytes)";
    QTest::newRow("escapes end at the limit") << QByteArray(51, '\x80') << 200 << "... (51 bytes)";
    QTest::newRow("no cut inside a backslash")
        << QByteArray(199, 'x') + "\\\\" << 199 << "... (201 bytes)";
    // The text ends at the first zero byte: the bytes after it are not counted.
    QTest::newRow("zero byte ends the text")
        << QByteArray(300, 'z') + QByteArray(1, '\0') + "tail" << 200 << "... (300 bytes)";
    QTest::newRow("short before a zero byte")
        << QByteArray("ab") + QByteArray(1, '\0') + QByteArray(500, 'c') << 2 << "";
}

void TestQuotedText::quotedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, quoted);
    QFETCH(QString, suffix);

    const QString whole = quotedText(bytes, std::numeric_limits<int>::max());
    QCOMPARE(quotedText(bytes), whole.left(quoted) + suffix);
    QVERIFY(quoted <= kQuotedChars);
}

// The program's own lines are cut like a quote but keep every character as it is.
void TestQuotedText::shortenedString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    QTest::newRow("short, line breaks and tabs kept") << "a\n\tb\\c" << "a\n\tb\\c";
    QTest::newRow("at the limit, control characters count one")
        << QString(16, 'a') + "\x1B[2J" << QString(16, 'a') + "\x1B[2J";
    QTest::newRow("one beyond") << QString(21, '\n') << QString(20, '\n') + "... (21 bytes)";
    QTest::newRow("two-byte letters") << QString(30, QChar(0x0436))
                                      << QString(20, QChar(0x0436)) + "... (60 bytes)";
    QTest::newRow("pair across the limit")
        << QString(19, 'a') + clef + "b" << QString(19, 'a') + "... (24 bytes)";
    QTest::newRow("pair before the limit")
        << QString(18, 'a') + clef + "b" << QString(18, 'a') + clef + "... (23 bytes)";
}

void TestQuotedText::shortenedString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(shortenedText(text, 20), expected);
}

QTEST_APPLESS_MAIN(TestQuotedText)
#include "tst_quotedtext.moc"
