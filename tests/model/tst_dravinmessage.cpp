/*
 * Checks the byte layout of messages and the splitting of a payload into them. A head is eight
 * bytes, four little-endian 16-bit values in the order id, source, destination, length, with that
 * many data bytes behind it. Packing and unpacking are compared with literal hex. Cutting is
 * checked by lengths over a table of payloads, then by pointers into one buffer.
 */
#include "model/dravinmessage.h"

#include <QtTest>

class TestDravinMessage : public QObject
{
    Q_OBJECT
private slots:
    void headPacking();
    void cutPayload_data();
    void cutPayload();
    void cutLeavesDataInPayload();
};

void TestDravinMessage::headPacking()
{
    dravin_message m;
    m.msgId = 0x0102;
    m.source = 3;
    m.destination = 4;
    m.length = 2;
    // Id 0x0102 goes out low byte first, as 02 01. This overload takes the data from the byte
    // array; the one-argument form further down reads it through m.data.
    QCOMPARE(dravin::toWire(m, QByteArray::fromHex("AABB")),
             QByteArray::fromHex("02010300040002 00AABB"));

    uint8_t bytes[2] = {0xAA, 0xBB};
    m.data = bytes;
    QCOMPARE(dravin::toWire(m), QByteArray::fromHex("0201030004000200AABB"));

    dravin_message empty;
    empty.msgId = 0xF030;
    QCOMPARE(dravin::toWire(empty), QByteArray::fromHex("30F0000000000000"));

    // The temporary array lives until the end of this statement, so its pointer is valid during
    // the call but not after it.
    const dravin_message back = dravin::unpackHead(reinterpret_cast<const uint8_t *>(
        QByteArray::fromHex("3412785601000200").constData()));
    QCOMPARE(back.msgId, uint16_t(0x1234));
    QCOMPARE(back.source, uint16_t(0x5678));
    QCOMPARE(back.destination, uint16_t(1));
    QCOMPARE(back.length, uint16_t(2));
    QVERIFY(back.data == nullptr);
}

void TestDravinMessage::cutPayload_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<int>>("lengths");

    const QByteArray head12 = QByteArray::fromHex("010002000300 0C00");
    QTest::newRow("one message, exact 20 bytes") << head12 + QByteArray(12, 'x') << QList<int>{12};
    // A message is returned whole or not at all: 8 + 12 = 20 bytes are needed and 19 are there.
    QTest::newRow("one byte short of 20") << head12 + QByteArray(11, 'x') << QList<int>{};
    QTest::newRow("complete message plus 5 stray bytes")
        << head12 + QByteArray(12, 'x') + QByteArray(5, 'y') << QList<int>{12};
    QTest::newRow("head alone for length 0") << QByteArray::fromHex("0100020003000000")
                                             << QList<int>{0};
    QTest::newRow("two messages back to back")
        << QByteArray::fromHex("01000200030001 00AA") + QByteArray::fromHex("0200020003000200BBCC")
        << QList<int>{1, 2};
    QTest::newRow("second message cut short")
        << QByteArray::fromHex("0100020003000100AA") + QByteArray::fromHex("0200020003000500BB")
        << QList<int>{1};
    QTest::newRow("fewer than 8 bytes") << QByteArray::fromHex("01000200030001") << QList<int>{};
    QTest::newRow("empty payload") << QByteArray() << QList<int>{};
}

void TestDravinMessage::cutPayload()
{
    QFETCH(QByteArray, payload);
    QFETCH(QList<int>, lengths);

    // A heap copy of exactly the payload size lets the address sanitizer catch any over-read.
    std::vector<uint8_t> exact(payload.begin(), payload.end());
    const auto msgs = dravin::cutPayload(exact.empty() ? nullptr : exact.data(), exact.size());
    QCOMPARE(int(msgs.size()), lengths.size());
    for (int i = 0; i < lengths.size(); ++i)
        QCOMPARE(int(msgs[std::size_t(i)].length), lengths[i]);
}

void TestDravinMessage::cutLeavesDataInPayload()
{
    const QByteArray payload = QByteArray::fromHex("0100020003000200AABB0500060007000100CC");
    const auto *base = reinterpret_cast<const uint8_t *>(payload.constData());
    const auto msgs = dravin::cutPayload(base, std::size_t(payload.size()));
    QCOMPARE(int(msgs.size()), 2);
    QCOMPARE(msgs[0].msgId, uint16_t(1));
    QCOMPARE(msgs[0].source, uint16_t(2));
    QCOMPARE(msgs[0].destination, uint16_t(3));
    QVERIFY(msgs[0].data == base + 8);
    QCOMPARE(msgs[1].msgId, uint16_t(5));
    // The first message takes 8 + 2 = 10 bytes and the second head fills offsets 10 to 17, so its
    // data starts at 18. Both pointers refer to payload, which must outlive msgs.
    QVERIFY(msgs[1].data == base + 18);
    QCOMPARE(int(msgs[1].data[0]), 0xCC);
}

QTEST_GUILESS_MAIN(TestDravinMessage)
#include "tst_dravinmessage.moc"
