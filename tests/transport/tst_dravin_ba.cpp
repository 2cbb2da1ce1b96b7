/*
 * Pins down the wire format byte by byte and checks the functions that find and read frames in a
 * buffer. A frame here is the magic 5E BA, a 16-bit type, a zero reserved word, a 32-bit total, a
 * record and the trailer 11 BA, with numbers little-endian; the envelope thus takes 12 bytes and
 * the record starts at offset 10. The builders are first compared with literal hex, and their
 * frames, whole, cut or damaged, then serve as input for checkFront and ax25HeaderOf. The tests
 * share no state, so they can run in any order.
 */
#include "transport/dravin_ba.h"

#include <QDateTime>
#include <QtEndian>
#include <QtTest>

// Makes both types known to QMetaType, so that they can be columns of the checkFront table.
Q_DECLARE_METATYPE(dravin_ba::Reader)
Q_DECLARE_METATYPE(dravin_ba::Front)

namespace {

// Keeps the pointer as given, so the caller's array must outlive the message.
dravin_message message(uint16_t length, uint8_t *data)
{
    dravin_message m;
    m.msgId = 0x0102;
    m.source = 3;
    m.destination = 4;
    m.length = length;
    m.data = data;
    return m;
}

// A header whose source address is the call sign "Q3ZXV".
AX25Header sampleHeader()
{
    AX25Header h;
    const char call[] = "Q3ZXV";
    for (int i = 0; i < 5; ++i)
        h.source[i] = uint8_t(call[i] << 1);
    // A blank shifted left by one, 0x20 to 0x40, pads the five characters to the six an AX.25
    // address holds.
    h.source[5] = 0x40;
    h.sourceSsid = 0x61;
    h.pid = 0xF0;
    return h;
}

// QByteArray::fromHex skips characters that are not hex digits, so the expected bytes can be
// grouped by field with blanks.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestDravinBa : public QObject
{
    Q_OBJECT
private slots:
    void clientMessageBytes();
    void frameSizes_data();
    void frameSizes();
    void serverMessageLayout();
    void stateAndInfoFrames();
    void checkFront_data();
    void checkFront();
    void nextCandidate();
};

void TestDravinBa::clientMessageBytes()
{
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message m = message(2, data);
    // Total 0x1A is 26: 12 bytes of envelope, a 12-byte record (the number 7, then id, source,
    // destination and length) and 2 data bytes.
    QCOMPARE(DravinToByteArrayClient(&m, 7).toHex(' '),
             hex("5EBA 0010 0000 1A000000 07000000 0201 0300 0400 0200 AABB 11BA").toHex(' '));

    // A head that announces data without a pointer goes out with zeros.
    dravin_message noData = message(5, nullptr);
    QCOMPARE(DravinToByteArrayClient(&noData, 0x01020304).toHex(' '),
             hex("5EBA 0010 0000 1D000000 04030201 0201 0300 0400 0500 0000000000 11BA")
                 .toHex(' '));

    // Without a message there is no frame at all, not an empty one.
    QVERIFY(DravinToByteArrayClient(nullptr, 7).isEmpty());
    QVERIFY(DravinToByteArrayServer(nullptr, 1, 1, 1, 1, nullptr).isEmpty());
    QVERIFY(DravinToByteArray(nullptr, QByteArray("x"), CMD_APP_MESSAGE, nullptr).isEmpty());
}

void TestDravinBa::frameSizes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("size");

    static dravin_message empty = message(0, nullptr);
    static uint8_t data[3] = {1, 2, 3};
    static dravin_message three = message(3, data);
    static const AX25Header hdr = sampleHeader();

    // The sizes add up from the 12-byte envelope: an application record adds 12 (24), a server
    // record 40 (52), an AX.25 header 17 (69) and three data bytes 3 (72). The state record is 24
    // bytes, the server info 64 and the client info 44.
    QTest::newRow("client message, no data") << DravinToByteArrayClient(&empty, 1) << 24;
    QTest::newRow("server message, no data") << DravinToByteArrayServer(&empty, 1, 1, 0, 0, nullptr)
                                             << 52;
    QTest::newRow("server message, no data, AX.25 header")
        << DravinToByteArrayServer(&empty, 1, 1, 0, 0, &hdr) << 69;
    QTest::newRow("server message, 3 bytes, AX.25 header")
        << DravinToByteArrayServer(&three, 1, 1, 0, 0, &hdr) << 72;
    QTest::newRow("state") << StateToByteArrayServer(2, 0) << 36;
    QTest::newRow("server info") << InfoToByteArrayServer() << 76;
    QTest::newRow("client info") << InfoToByteArrayClient() << 56;
}

void TestDravinBa::frameSizes()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, size);
    QCOMPARE(frame.size(), size);
    // The total at offset 6 counts the whole frame, magic and trailer included.
    QCOMPARE(qFromLittleEndian<quint32>(frame.constData() + 6), quint32(size));
    QCOMPARE(frame.left(2), hex("5EBA"));
    QCOMPARE(frame.right(2), hex("11BA"));
}

void TestDravinBa::serverMessageLayout()
{
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message m = message(2, data);
    const AX25Header hdr = sampleHeader();

    // The builder stamps the frame with the current time, so the test can only bracket it. The
    // eight bytes at offset 18 are then zeroed to make the rest comparable with fixed hex.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QByteArray frame = DravinToByteArrayServer(&m, 0x1122334455667788ULL, 1, 0, 9, &hdr);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const qint64 time = qFromLittleEndian<qint64>(frame.constData() + 18);
    QVERIFY(time >= before && time <= after);
    frame.replace(18, 8, QByteArray(8, '\0'));
    // Total 0x47 is 71: 12 envelope, 40 record, 2 data and 17 AX.25 header, which follows the
    // data. In the header 'Q' (0x51) shows as A2, and the fields sampleHeader does not set must be
    // zero.
    QCOMPARE(frame.toHex(' '),
             hex("5EBA 0020 0000 47000000"
                 "00000000 01000000 0000000000000000 8877665544332211 09000000"
                 "0201 0300 0400 0200 00000000"
                 "AABB"
                 "00 0000000000 00 00 A266B4B0AC 40 61 00 F0"
                 "11BA")
                 .toHex(' '));

    // The record reads back field by field.
    const dcs_dravin_to_app_t rec = dravin_ba::unpackServerRecord(
        reinterpret_cast<const uint8_t *>(frame.constData() + 10));
    QCOMPARE(rec.status, 1u);
    QCOMPARE(rec.stampId, 0x1122334455667788ULL);
    QCOMPARE(rec.tag, 9u);
    QCOMPARE(rec.msgId, uint16_t(0x0102));
    QCOMPARE(rec.length, uint16_t(2));
    // Packing the unpacked record must give the same 40 bytes, the zeroed time and the padding
    // after the length included.
    QCOMPARE(dravin_ba::packServerRecord(rec), frame.mid(10, 40));

    dravin_ba::FrameInfo info{CMD_SRV_MESSAGE, uint32_t(frame.size())};
    AX25Header back;
    // Of the 71 bytes, 12 + 40 + 2 are accounted for, which leaves exactly 17 for the header. The
    // plain frame below ends at 54 and leaves none, so the call must return false.
    QVERIFY(dravin_ba::ax25HeaderOf(frame.constData(), info, &back));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&back), 17),
             QByteArray(reinterpret_cast<const char *>(&hdr), 17));
    const QByteArray plain = DravinToByteArrayServer(&m, 1, 1, 0, 0, nullptr);
    info.total = uint32_t(plain.size());
    QVERIFY(!dravin_ba::ax25HeaderOf(plain.constData(), info, &back));
}

void TestDravinBa::stateAndInfoFrames()
{
    QCOMPARE(StateToByteArrayServer(7, 0x01020304).toHex(' '),
             hex("5EBA 0220 0000 24000000 00000000 07000000 00000000 04030201 0000000000000000"
                 "11BA")
                 .toHex(' '));

    // The name field is 32 bytes wide: 21 characters and 11 zeros. With the version before it and
    // 8 bytes behind it the record is 44 bytes long.
    QCOMPARE(InfoToByteArrayClient().toHex(' '),
             (hex("5EBA 0110 0000 38000000 65000000") + QByteArray("Dravin control center") +
              QByteArray(11, '\0') + hex("00 000000 00000000 11BA"))
                 .toHex(' '));
    // The simulator flag sits right behind the version and the name, at 4 + 32.
    QCOMPARE(dravin_ba::clientInfoRecord(true).at(36), '\x01');

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QByteArray info = InfoToByteArrayServer();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Compares only up to offset 26, where the server time begins; the time is checked against the
    // two clock readings further down.
    QCOMPARE(info.left(26).toHex(' '),
             hex("5EBA 0120 0000 4C000000 65000000 01000000 0000000000000000").toHex(' '));
    QCOMPARE(info.mid(34, 40), QByteArray("Dravin dedicated server") + QByteArray(17, '\0'));

    const dravin_ba::ServerInfo parsed =
        dravin_ba::unpackServerInfo(reinterpret_cast<const uint8_t *>(info.constData() + 10));
    QCOMPARE(parsed.version, 101u);
    QCOMPARE(parsed.name, QString("Dravin dedicated server"));
    QVERIFY(parsed.serverTime >= before && parsed.serverTime <= after);

    QCOMPARE(InfoToByteArray(hex("0102"), 0x1234), hex("5EBA 3412 0000 0E000000 0102 11BA"));
}

void TestDravinBa::checkFront_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<dravin_ba::Reader>("reader");
    QTest::addColumn<dravin_ba::Front>("front");
    QTest::addColumn<quint32>("total");

    using dravin_ba::Front;
    using dravin_ba::Reader;
    const QByteArray info = InfoToByteArrayServer();
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message m = message(2, data);
    const QByteArray srvMsg = DravinToByteArrayServer(&m, 1, 1, 0, 0, nullptr);
    const QByteArray appMsg = DravinToByteArrayClient(&m, 1);

    QTest::newRow("whole server info") << info << Reader::Application << Front::Complete << 76u;
    QTest::newRow("server info, more behind it")
        << info + hex("5EBA") << Reader::Application << Front::Complete << 76u;
    // The reader decides which types count: the same bytes are complete for an application and no
    // frame for the server.
    QTest::newRow("server info at the server") << info << Reader::Server << Front::NotAFrame << 0u;
    QTest::newRow("application message at the server")
        << appMsg << Reader::Server << Front::Complete << 26u;
    QTest::newRow("server message at the server")
        << srvMsg << Reader::Server << Front::Complete << 54u;
    // The total ends at offset 10, so nine bytes cannot tell it yet and it stays 0. From ten bytes
    // on, NeedMore comes with the announced total.
    QTest::newRow("nine bytes") << info.left(9) << Reader::Application << Front::NeedMore << 0u;
    QTest::newRow("head of a frame") << info.left(40) << Reader::Application << Front::NeedMore
                                     << 76u;
    // The cut at 30 falls before the data length at offset 44, so the length cannot be checked
    // against the total yet.
    QTest::newRow("message record not yet complete")
        << srvMsg.left(30) << Reader::Application << Front::NeedMore << 54u;

    QByteArray reserved = info;
    reserved[4] = 1;
    QTest::newRow("reserved word set") << reserved << Reader::Application << Front::NotAFrame
                                       << 0u;
    QTest::newRow("wrong magic") << info.mid(1) + 'x' << Reader::Application << Front::NotAFrame
                                 << 0u;
    // 0x23 is 35, one byte less than a state frame needs.
    QTest::newRow("total shorter than the state record")
        << hex("5EBA 0220 0000 23000000") + QByteArray(30, '\0') << Reader::Application
        << Front::NotAFrame << 0u;
    QTest::newRow("total shorter than the frame overhead")
        << hex("5EBA 0220 0000 00000000") << Reader::Application << Front::NotAFrame << 0u;
    // 0xFFFFFFF0 would be -16 if it were taken as a signed number; it must be refused, not waited
    // for.
    QTest::newRow("absurd total")
        << hex("5EBA 0020 0000 F0FFFFFF") << Reader::Application << Front::NotAFrame << 0u;
    // 0x00010044 is 65604: 12 envelope, 40 record, 65535 data bytes, the most a 16-bit length can
    // announce, and a 17-byte header.
    QTest::newRow("largest total")
        << hex("5EBA 0020 0000 44000100") << Reader::Application << Front::NeedMore << 65604u;
    QByteArray overlong = srvMsg;
    overlong[10 + 34] = 3; // announces 3 data bytes where the total holds 2
    QTest::newRow("data beyond the total") << overlong << Reader::Application << Front::NotAFrame
                                           << 0u;
    QByteArray appOverlong = appMsg;
    // The length is at offset 10 of the application record, against 34 in the server record. Three
    // data bytes would need a total of 27, and the frame has 26.
    appOverlong[10 + 10] = 3;
    QTest::newRow("application data beyond the total")
        << appOverlong << Reader::Server << Front::NotAFrame << 0u;
}

void TestDravinBa::checkFront()
{
    QFETCH(QByteArray, bytes);
    QFETCH(dravin_ba::Reader, reader);
    QFETCH(dravin_ba::Front, front);
    QFETCH(quint32, total);

    dravin_ba::FrameInfo info;
    QCOMPARE(dravin_ba::checkFront(bytes.constData(), bytes.size(), reader, &info), front);
    // The total is compared for refused frames too: it must stay 0 even where the bytes carry one.
    QCOMPARE(info.total, total);
}

void TestDravinBa::nextCandidate()
{
    const QByteArray buf = hex("5EBA 0110 5E00 5EBA 0220 FF5E");
    // The search starts behind the given offset, so the magic at 0 is passed over. The 5E at
    // offset 4 is no candidate because 00 follows it.
    QCOMPARE(dravin_ba::nextCandidate(buf, 0), 6);
    // No magic behind: the last byte may be the start of one.
    QCOMPARE(dravin_ba::nextCandidate(buf, 6), buf.size() - 1);
    // The last byte is 01, which cannot begin a magic, so the result is the size, 11, and nothing
    // needs to be kept.
    QCOMPARE(dravin_ba::nextCandidate(hex("5EBA 0110 0000 0000 0000 01"), 0), 11);
}

QTEST_GUILESS_MAIN(TestDravinBa)
#include "tst_dravin_ba.moc"
