/*
 * Checks the AX.25 address header in both directions: AX25_interface::fill_ax25_header packs two
 * call signs and their SSIDs into an AX25Header, and AX25_connector::AX25_CallSignToStr turns an
 * address field back into text. The fill rows compare the whole header byte for byte, the decode
 * rows feed hand-made fields, and the last test hands a filled header to the decoder.
 */
#include "transport/ax25_connector.h"
#include "transport/ax25_interface.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {
QByteArray headerBytes(const AX25Header &hdr)
{
    // The struct is compared as raw memory, so padding or a member out of place fails the fill
    // rows, which expect exactly 17 bytes.
    return QByteArray(reinterpret_cast<const char *>(&hdr), static_cast<int>(sizeof hdr));
}
} // namespace

class TestAX25Header : public QObject
{
    Q_OBJECT
private slots:
    void fill_data();
    void fill();
    void decode_data();
    void decode();
    void decodeGivesBackTheCallSigns();
};

void TestAX25Header::fill_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<int>("sourceSsid");
    QTest::addColumn<int>("destinationSsid");
    QTest::addColumn<QByteArray>("expected");

    // Characters go out shifted left by one bit: 'Q' is 0x51 and becomes A2, a blank is 0x20 and
    // becomes 40. The destination comes first in the header, although the source is the first
    // column here.
    QTest::newRow("built-in call signs")
        << QByteArray("Q3ZXV") << QByteArray("Q3ZXV") << 0 << 1
        << QByteArray::fromHex("00 A266B4B0AC 40 62 A266B4B0AC 40 61 00 F0");
    QTest::newRow("seven characters use the first five")
        << QByteArray("Q3ZXVAB") << QByteArray("R4ABCDE") << 0 << 1
        << QByteArray::fromHex("00 A468828486 40 62 A266B4B0AC 40 61 00 F0");
    QTest::newRow("short call signs padded with blanks")
        << QByteArray("AB") << QByteArray("") << 0 << 1
        << QByteArray::fromHex("00 4040404040 40 62 8284404040 40 61 00 F0");
    // The source's 0x1F is cut to 15 and gives 0x60 | 15 << 1 | 1 = 7F; the destination's 0x35 is
    // cut to 5 and gives 0x60 | 5 << 1 = 6A.
    QTest::newRow("SSIDs keep their low four bits")
        << QByteArray("Q3ZXV") << QByteArray("Q3ZXV") << 0x1F << 0x35
        << QByteArray::fromHex("00 A266B4B0AC 40 6A A266B4B0AC 40 7F 00 F0");
}

void TestAX25Header::fill()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, destination);
    QFETCH(int, sourceSsid);
    QFETCH(int, destinationSsid);
    QFETCH(QByteArray, expected);

    AX25Header hdr;
    auto *raw = reinterpret_cast<uint8_t *>(&hdr);
    // A byte that fill_ax25_header leaves unwritten shows up as ee in the comparison.
    std::fill(raw, raw + sizeof hdr, uint8_t(0xEE));
    AX25_interface::fill_ax25_header(hdr, source, destination, static_cast<quint8>(sourceSsid),
                                     static_cast<quint8>(destinationSsid));
    QCOMPARE(headerBytes(hdr).toHex(' '), expected.toHex(' '));
}

void TestAX25Header::decode_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("five characters and a blank") << QByteArray::fromHex("A266B4B0AC40")
                                                 << QStringLiteral("Q3ZXV");
    QTest::newRow("stops at a zero byte") << QByteArray::fromHex("A2 00 66B4B0AC")
                                          << QStringLiteral("Q");
    // 41 shifted right is 0x20, a blank, but only an exact 40 or 00 ends the text.
    QTest::newRow("odd byte gives a blank and goes on") << QByteArray::fromHex("41 A2 40 0000 00")
                                                       << QStringLiteral(" Q");
    QTest::newRow("six characters, nothing further read") << QByteArray::fromHex("A2A2A2A2A2A2")
                                                         << QStringLiteral("QQQQQQ");
    QTest::newRow("blank first") << QByteArray::fromHex("40 A2A2A2A2A2") << QString();
}

void TestAX25Header::decode()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, expected);

    // Exactly six bytes on the heap: a read of the SSID byte would be out of bounds.
    std::vector<uint8_t> field(address.begin(), address.end());
    QCOMPARE(AX25_connector::AX25_CallSignToStr(field.data()), expected);
}

void TestAX25Header::decodeGivesBackTheCallSigns()
{
    AX25Header hdr;
    AX25_interface::fill_ax25_header(hdr, "GRND1X", "BRDCS", 0, 1);
    // The sixth place of a filled field holds a blank, where decoding stops, so the X of GRND1X is
    // lost.
    QCOMPARE(AX25_connector::AX25_CallSignToStr(hdr.destination), QStringLiteral("BRDCS"));
    QCOMPARE(AX25_connector::AX25_CallSignToStr(hdr.source), QStringLiteral("GRND1"));
}

QTEST_GUILESS_MAIN(TestAX25Header)
#include "tst_ax25header.moc"
