#include "model/peertext.h"

#include <QtTest>

class TestPeerText : public QObject
{
    Q_OBJECT
private slots:
    void boundedText_data();
    void boundedText();
    void boundedPeerText_data();
    void boundedPeerText();
};

void TestPeerText::boundedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("quoted");    // characters of the text kept
    QTest::addColumn<QString>("suffix");

    const QString line = QString("0x01 ").repeated(2000);
    QTest::newRow("short") << "Name" << 200 << 4 << "";
    QTest::newRow("at the limit") << QString(200, 'a') << 200 << 200 << "";
    QTest::newRow("one beyond") << QString(201, 'a') << 200 << 200 << "... (201 bytes)";
    QTest::newRow("long file line") << line << 200 << 200 << "... (10000 bytes)";
    QTest::newRow("another limit") << line << 2000 << 2000 << "... (10000 bytes)";
    // Bytes as the text is written: two for each of these letters.
    QTest::newRow("two-byte letters") << QString(300, QChar(0x0436)) << 200 << 200
                                      << "... (600 bytes)";
    // A character beyond the basic plane is two UTF-16 units: kept whole or not at all.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    QTest::newRow("pair across the limit") << QString(199, 'a') + clef + "b" << 200 << 199
                                           << "... (204 bytes)";
    QTest::newRow("pair before the limit") << QString(198, 'a') + clef + "b" << 200 << 200
                                           << "... (203 bytes)";
}

void TestPeerText::boundedText()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, quoted);
    QFETCH(QString, suffix);

    QCOMPARE(::boundedText(text, limit), text.left(quoted) + suffix);
    if (!suffix.isEmpty())
        QCOMPARE(suffix, QString("... (%1 bytes)").arg(text.toUtf8().size()));
}

void TestPeerText::boundedPeerText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("quoted");    // characters of printablePeerText kept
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

void TestPeerText::boundedPeerText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, quoted);
    QFETCH(QString, suffix);

    const QString whole = printablePeerText(bytes);
    QCOMPARE(::boundedPeerText(bytes), whole.left(quoted) + suffix);
    QVERIFY(quoted <= kQuotedChars);
}

QTEST_APPLESS_MAIN(TestPeerText)
#include "tst_peertext.moc"
