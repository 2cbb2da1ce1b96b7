/*
 * Feeds one text to four conversions and compares each result with its own column, so a row shows
 * where C notation and plain decimal, unsigned and signed, part ways. Text that a conversion
 * rejects is expected to give 0, the same value as a real zero.
 */
#include "model/textnumbers.h"

#include <QtTest>

class TestTextNumbers : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
};

void TestTextNumbers::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("c");
    QTest::addColumn<quint32>("decimal");
    QTest::addColumn<qint32>("signedC");
    QTest::addColumn<qint32>("signedDecimal");

    QTest::newRow("decimal") << "26" << 26u << 26u << 26 << 26;
    QTest::newRow("white space around") << " \t26\n" << 26u << 26u << 26 << 26;
    QTest::newRow("hexadecimal") << "0x1A" << 26u << 0u << 26 << 0;
    QTest::newRow("hexadecimal, capital prefix") << "0X1a" << 26u << 0u << 26 << 0;
    // A leading zero means base 8 in C notation, so "010" is 1*8 + 0 = 8 there and 10 in decimal.
    QTest::newRow("octal in C, decimal otherwise") << "010" << 8u << 10u << 8 << 10;
    QTest::newRow("no octal digit") << "08" << 0u << 8u << 0 << 8;
    QTest::newRow("negative") << "-5" << 0u << 0u << -5 << -5;
    QTest::newRow("sign before the prefix") << "-0x10" << 0u << 0u << -16 << 0;
    // The signed result is 0, not the -1 that the same 32 bits would give.
    QTest::newRow("largest unsigned") << "0xFFFFFFFF" << 0xFFFFFFFFu << 0u << 0 << 0;
    QTest::newRow("beyond 32 bits") << "4294967296" << 0u << 0u << 0 << 0;
    QTest::newRow("least signed") << "-2147483648" << 0u << 0u << INT_MIN << INT_MIN;
    // 2147483648 is INT_MAX + 1: it fits quint32, but both signed conversions must reject it.
    QTest::newRow("beyond the signed range") << "2147483648" << 2147483648u << 2147483648u
                                             << 0 << 0;
    QTest::newRow("trailing junk") << "12abc" << 0u << 0u << 0 << 0;
    QTest::newRow("two numbers") << "1 2" << 0u << 0u << 0 << 0;
    QTest::newRow("empty") << "" << 0u << 0u << 0 << 0;
}

void TestTextNumbers::numbers()
{
    QFETCH(QString, text);
    QFETCH(quint32, c);
    QFETCH(quint32, decimal);
    QFETCH(qint32, signedC);
    QFETCH(qint32, signedDecimal);

    QCOMPARE(cNumber(text), c);
    QCOMPARE(decimalNumber(text), decimal);
    QCOMPARE(signedCNumber(text), signedC);
    QCOMPARE(signedDecimalNumber(text), signedDecimal);
}

QTEST_GUILESS_MAIN(TestTextNumbers)
#include "tst_textnumbers.moc"
