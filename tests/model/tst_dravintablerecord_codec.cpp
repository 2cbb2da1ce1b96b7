/*
 * Runs a table record's values through packing into message bytes and back, comparing both
 * directions with literal hex. The helpers describe a packet from short field specs, bind a record
 * to it and then either set values for composing or plant a received message for decoding. Rows in
 * the data slots choose schemes, field layouts and expected results, while the plain slots cover
 * files, failures, offsets and field lookup. Binding comes first in a test because it resets the
 * record's values to defaults, so values set before it would not be the ones packed.
 */
#include "model/dravintablerecord.h"
#include "common/qtmessages.h"
#include "common/readerpipe.h"
#include "common/testsupport.h"

#include <QtTest>

#include <cstring>

using testsupport::writeFile;

namespace {

// "TYPE LEN [BE|LE]" -> a field; offsets follow each other in field-number order.
QSharedPointer<DravinPacketRecord> makePacket(const QStringList &specs, int scheme, int dataLen)
{
    // The first word of a spec must be one of these keys. An unknown word is not reported: the
    // lookup in the loop then yields the enum's zero value.
    static const QMap<QString, DravinFieldRecord::FieldType> kTypes = {
        {"INT", DravinFieldRecord::INT},       {"UINT", DravinFieldRecord::UINT},
        {"FLOAT", DravinFieldRecord::FLOAT},   {"DOUBLE", DravinFieldRecord::DOUBLE},
        {"STRING", DravinFieldRecord::STRING}, {"DATA", DravinFieldRecord::DATA},
        {"BIT", DravinFieldRecord::BIT},       {"TIME_T", DravinFieldRecord::TIME_T},
        {"FILE", DravinFieldRecord::FILE}};
    QSharedPointer<DravinPacketRecord> packet(new DravinPacketRecord);
    packet->PacId = 0x21;
    packet->PacName = QStringLiteral("Probe");
    packet->SchemeVersion = quint32(scheme);
    packet->DataLen = quint32(dataLen);
    // Offsets and lengths are in bits, so "UINT 12" followed by "UINT 4" gives offsets 0 and 12.
    quint32 offset = 0;
    for (const QString &spec : specs) {
        const QStringList parts = spec.split(QLatin1Char(' '));
        DravinFieldRecord field;
        field.FldType = kTypes.value(parts.at(0));
        field.FldLen = parts.at(1).toUInt();
        // value(2) gives an empty string when a spec has only two parts, so "UINT 3" becomes LE
        // without an index check.
        field.FldByteOrder = parts.value(2) == QLatin1String("BE") ? DravinFieldRecord::BE
                                                                   : DravinFieldRecord::LE;
        field.FldOffset = offset;
        // A length of 0 does not move the offset. In {"UINT 8", "FILE 0", "UINT 8"} the fields get
        // offsets 0, 8 and 8, as the described layout has no room for content of open length.
        offset += field.FldLen;
        packet->insertField(field);
    }
    return packet;
}

// A record bound to `packet` with the given values under field numbers 0, 1, ...
void bind(DravinTableRecord &record, const QSharedPointer<DravinPacketRecord> &packet)
{
    record.packet = packet;
    record.header.copyHeader(packet);
    // These addresses are the reverse of those receive() puts in the message head, so a test can
    // tell whether decoding replaced them with the message's own.
    record.sender = 0x5;
    record.receiver = 0x1A;
    // Gives the described fields their default values. It runs after the packet is set, and
    // setValues() then overwrites the entries a test cares about.
    record.initFieldValues();
}

// The list index becomes the field number, so this suits packets numbered from 0. An existing
// entry is replaced, and entries past the end of the list keep what they had.
void setValues(DravinTableRecord &record, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        record.fieldValues.insert(quint32(i), values.at(i));
}

// A record holding a received message of `bytes` for `packet`, its values at their defaults.
void receive(DravinTableRecord &record, const QSharedPointer<DravinPacketRecord> &packet,
             const QByteArray &bytes, quint16 length)
{
    // Binding first supplies the value map whose keys tell decoding which fields to read. The head
    // and the bytes are then written as if they had arrived from the other side.
    bind(record, packet);
    record.message.msgId = quint16(packet->PacId);
    record.message.source = 0x1A;
    record.message.destination = 0x5;
    // The length is passed apart from the bytes so that a row can announce 2 bytes while only 1 is
    // present.
    record.message.length = length;
    record.dataBytes = bytes;
}

// Copies the message's data block out as bytes, trusting message.length for its size. Without a
// block the result is empty, which keeps the null pointer away from the constructor.
QByteArray blockOf(const DravinTableRecord &record)
{
    if (!record.message.data)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(record.message.data), record.message.length);
}

QString describe(const QVariant &v)
{
    // Byte arrays are shown in hex, since toString() would read binary content as text and make a
    // failure message unreadable. The type name is included because two values can print alike and
    // still differ in type.
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()),
                                        v.userType() == QMetaType::QByteArray
                                            ? QString::fromLatin1(v.toByteArray().toHex(' '))
                                            : v.toString());
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is not a test of its own: it
// fills the table for the slot of the same name, which then runs once a row and fetches the
// columns by name and exact type.
class TestDravinTableRecordCodec : public QObject
{
    Q_OBJECT
private slots:
    void composeAndDecode_data();
    void composeAndDecode();
    void fileFieldCompose();
    void fileFieldNotRead_data();
    void fileFieldNotRead();
    void composeFailures();
    void decodeFailures_data();
    void decodeFailures();
    void gapInOffsets();
    void valuesFindTheirFields_data();
    void valuesFindTheirFields();
    void expandAndCompress_data();
    void expandAndCompress();
    void swapBytes();
};

void TestDravinTableRecordCodec::composeAndDecode_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("dataLen");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariantList>("decoded");

    // Two defaults keep the rows short. Without decoded values the input values are expected back,
    // and a negative dataLen means the description's length equals the byte count. An expected
    // result of no values therefore can't be written here, as it would be taken for the input.
    auto row = [](const char *name, int scheme, QStringList fields, QVariantList values,
                  const char *hex, QVariantList decoded = {}, int dataLen = -1) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        QTest::newRow(name) << scheme << fields << values
                            << (dataLen < 0 ? bytes.size() : dataLen) << bytes
                            << (decoded.isEmpty() ? values : decoded);
    };
    using V = QVariant;
    using VL = QVariantList;

    row("uint16 LE", 0, {"UINT 16 LE"}, VL{V(0x1234u)}, "3412");
    row("uint16 BE", 0, {"UINT 16 BE"}, VL{V(0x1234u)}, "1234");
    row("uint24 BE", 0, {"UINT 24 BE"}, VL{V(0x123456u)}, "123456");
    row("uint32 BE", 0, {"UINT 32 BE"}, VL{V(0x12345678u)}, "12345678");
    row("uint40 LE", 0, {"UINT 40 LE"}, VL{V(qulonglong(0x123456789AULL))}, "9a78563412");
    // LE puts the low byte first and then the remaining high nibble: 0xABC gives bc, then a, and
    // the 4-bit 5 fills the byte to a5. The BE row below writes the digits in reading order, ab
    // c5.
    row("uint12+4 LE", 0, {"UINT 12 LE", "UINT 4 LE"}, VL{V(0xABCu), V(5u)}, "bca5");
    row("uint12+4 BE", 0, {"UINT 12 BE", "UINT 4 BE"}, VL{V(0xABCu), V(5u)}, "abc5");
    // Scheme 0 fills a byte from its most significant bit: 101 then 10001 is 10110001, b1. Scheme
    // 2 in the next row fills from the least significant bit: 5 + (0x11 << 3) = 0x8d.
    row("uint3+5", 0, {"UINT 3", "UINT 5"}, VL{V(5u), V(0x11u)}, "b1");
    row("uint3+5 scheme 2", 2, {"UINT 3", "UINT 5"}, VL{V(5u), V(0x11u)}, "8d");
    row("int16 LE", 0, {"INT 16 LE"}, VL{V(-2)}, "feff");
    row("int16 BE", 0, {"INT 16 BE"}, VL{V(-2)}, "fffe");
    row("int32 BE", 0, {"INT 32 BE"}, VL{V(0x12345678)}, "12345678");
    // A negative value is cut to the field's width in two's complement: -3 in 12 bits is 0xFFD,
    // sent as fd, then f. Decoding has to extend the sign from bit 11 to get -3 back, while the
    // positive row below must stay 8.
    row("int12 LE negative", 0, {"INT 12 LE", "UINT 4"}, VL{V(-3), V(0u)}, "fdf0");
    row("int12 LE positive", 0, {"INT 12 LE", "UINT 4"}, VL{V(8), V(0u)}, "0800");
    row("int4 + uint4", 0, {"INT 4", "UINT 4"}, VL{V(-3), V(0xAu)}, "da");
    row("int64 LE", 0, {"INT 64 LE"}, VL{V(qlonglong(-1))}, "ffffffffffffffff");
    row("int48 BE", 0, {"INT 48 BE"}, VL{V(qlonglong(-0x123456789AB))},
        "fedcba987655");
    row("uint64 BE", 0, {"UINT 64 BE"}, VL{V(qulonglong(0x0102030405060708ULL))},
        "0102030405060708");
    row("time_t", 0, {"TIME_T 32 LE"}, VL{V(1700000000)}, "00f15365");
    row("bit + uint7", 0, {"BIT 1", "UINT 7"}, VL{V(true), V(0x11u)}, "91");
    row("float BE", 0, {"FLOAT 32 BE"}, VL{V(1.5f)}, "3fc00000");
    row("float LE", 0, {"FLOAT 32 LE"}, VL{V(1.5f)}, "0000c03f");
    // Only the first two little-endian bytes of 1.5f (00 00 c0 3f) fit in 16 bits, so the value is
    // lost and 0 comes back.
    row("float 16 bits", 0, {"FLOAT 16 LE"}, VL{V(1.5f)}, "0000", VL{V(0.0f)});
    // The byte order of a DOUBLE has no effect: BE and LE give the same bytes, unlike FLOAT above.
    row("double BE stays LE", 0, {"DOUBLE 64 BE"}, VL{V(1.5)}, "000000000000f83f");
    row("double LE", 0, {"DOUBLE 64 LE"}, VL{V(1.5)}, "000000000000f83f");
    // A string of length 0 is sent whole with a closing zero byte, so the message has 4 bytes
    // where the description says 1. Decoding takes what is left of the message and returns it as a
    // byte array, the zero included.
    row("string of length 0 grows the message", 0, {"UINT 8", "STRING 0"},
        VL{V(7u), V(QStringLiteral("ab"))}, "07616200",
        VL{V(7u), V(QByteArray::fromHex("616200"))}, 1);
    // With a fixed length the text is filled up with zeros to 4 bytes. The padding is not stripped
    // on decoding, and the type changes from string to byte array.
    row("string 32", 0, {"STRING 32"}, VL{V(QStringLiteral("ab"))}, "61620000",
        VL{V(QByteArray::fromHex("61620000"))});
    row("data padded", 0, {"DATA 24"}, VL{V(QByteArray::fromHex("0102"))}, "010200",
        VL{V(QByteArray::fromHex("010200"))});
    row("data cut", 0, {"DATA 16"}, VL{V(QByteArray::fromHex("010203"))}, "0102",
        VL{V(QByteArray::fromHex("0102"))});
    row("two uint16 LE scheme 2", 2, {"UINT 16 LE", "UINT 16 LE"}, VL{V(0x1234u), V(0x5678u)},
        "34127856");
    row("two uint16 BE scheme 2", 2, {"UINT 16 BE", "UINT 16 BE"}, VL{V(0x1234u), V(0x5678u)},
        "12345678");
    row("int8 BE + uint8 scheme 2", 2, {"INT 8 BE", "UINT 8"}, VL{V(-3), V(9u)}, "fd09");
    row("float BE scheme 2", 2, {"FLOAT 32 BE"}, VL{V(1.5f)}, "3fc00000");

    // A final partial byte: its bits stand where the numbering puts the first offsets.
    row("trailing nibble scheme 0", 0, {"UINT 4"}, VL{V(5u)}, "50");
    // The three bits 101 stand at the top of the last byte, 10100000, and the unused low bits are
    // zero.
    row("trailing bits after a byte", 0, {"UINT 8", "UINT 3"}, VL{V(0xFFu), V(5u)}, "ffa0");
    row("trailing nibble scheme 2", 2, {"UINT 4"}, VL{V(5u)}, "05");
    // Scheme 2, fields crossing a byte boundary: value bit j at offset + j.
    row("scheme 2 nibble then uint12 LE", 2, {"UINT 4", "UINT 12 LE"}, VL{V(5u), V(0xABCu)},
        "c5ab");
    row("scheme 2 nibble then int12 LE", 2, {"UINT 4", "INT 12 LE"}, VL{V(5u), V(-3)}, "d5ff");
    // BE sends the value's leading eight bits ab first and the nibble c after them. Shifted up by
    // the 4 bits in front, that gives b5 ca, where LE above sends bc and then a.
    row("scheme 2 nibble then uint12 BE", 2, {"UINT 4", "UINT 12 BE"}, VL{V(5u), V(0xABCu)},
        "b5ca");
    row("scheme 2 uint12 LE then nibble", 2, {"UINT 12 LE", "UINT 4"}, VL{V(0xABCu), V(5u)},
        "bc5a");
    // From bit 0 upward: 1, then 6 << 1 = 12, then 0, then 3 << 5 = 96. The sum is 109, 0x6d.
    row("scheme 2 bits", 2, {"BIT 1", "UINT 3", "BIT 1", "UINT 3"},
        VL{V(true), V(6u), V(false), V(3u)}, "6d");
}

void TestDravinTableRecordCodec::composeAndDecode()
{
    QFETCH(int, scheme);
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, dataLen);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantList, decoded);

    const auto packet = makePacket(fields, scheme, dataLen);

    DravinTableRecord out;
    bind(out, packet);
    setValues(out, values);
    QVERIFY(out.composeDravinMessage());
    QCOMPARE(out.dataBytes.toHex(' '), bytes.toHex(' '));
    QCOMPARE(out.message.msgId, quint16(0x21));
    QCOMPARE(out.message.source, quint16(0x5));
    QCOMPARE(out.message.destination, quint16(0x1A));
    QCOMPARE(int(out.message.length), bytes.size());
    QCOMPARE(blockOf(out), bytes);

    // Decoding starts from the row's literal bytes in a fresh record, not from what composing
    // produced, so matching mistakes in the two directions can't cancel out.
    DravinTableRecord in;
    receive(in, packet, bytes, quint16(bytes.size()));
    QCOMPARE(in.decomposeDravinMessage(), QString());
    QCOMPARE(in.status, int(DravinTableRecord::RXOK));
    QCOMPARE(in.fieldValues.size(), decoded.size());
    for (int i = 0; i < decoded.size(); ++i) {
        const QVariant got = in.fieldValues.value(quint32(i));
        // The type is compared as well because QVariant's == can convert between numeric types: an
        // int 5 would pass for a uint 5.
        QVERIFY2(got.userType() == decoded.at(i).userType() && got == decoded.at(i),
                 qPrintable(QStringLiteral("field %1: %2, expected %3")
                                .arg(i)
                                .arg(describe(got), describe(decoded.at(i)))));
    }
}

void TestDravinTableRecordCodec::fileFieldCompose()
{
    QVERIFY(writeFile(QStringLiteral("image.bin"), QByteArray::fromHex("a1b2c3")));
    // The described length of 2 counts the two UINT 8 fields only. The file's three bytes come on
    // top, so the message grows to 5.
    const auto packet = makePacket({"UINT 8", "FILE 0", "UINT 8"}, 0, 2);

    DravinTableRecord rec;
    bind(rec, packet);
    setValues(rec, {QVariant(1u), QVariant(QStringLiteral("image.bin")), QVariant(2u)});
    QVERIFY(rec.composeDravinMessage());
    QCOMPARE(rec.dataBytes, QByteArray::fromHex("01a1b2c302"));
    QCOMPARE(rec.message.length, quint16(5));
    QCOMPARE(blockOf(rec), rec.dataBytes);

    // A file that cannot be opened gives no bytes and a critical diagnostic.
    setValues(rec, {QVariant(1u), QVariant(QStringLiteral("missing.bin")), QVariant(2u)});
    // The expected text must be registered before composing and match exactly, with the quotes
    // QDebug puts around a QString. If the message does not arrive, QtTest fails the test.
    QTest::ignoreMessage(QtCriticalMsg,
                         "\"Can't open file missing.bin. No such file or directory.\"");
    QVERIFY(rec.composeDravinMessage());
    // The unreadable file simply drops out and its neighbours close up. The two bytes left still
    // meet the described length, so composing returns true.
    QCOMPARE(rec.dataBytes, QByteArray::fromHex("0102"));
    QCOMPARE(rec.message.length, quint16(2));
}

void TestDravinTableRecordCodec::fileFieldNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << "named pipe" << "Not a regular file.";
    QTest::newRow("folder") << "folder" << "Not a regular file.";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << "Not a regular file.";
    // Two bytes of the 16-bit length are the other fields'.
    QTest::newRow("more than the message has room for")
        << "65534 bytes" << "Larger than 65533 bytes.";
}

// What is not a regular file, or does not fit the message, is reported and gives no bytes;
// nothing holds the compose.
void TestDravinTableRecordCodec::fileFieldNotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // One kind is an ordinary file that is one byte too large: 65535 - 2 leaves 65533. The other
    // kinds are made by putOtherKind().
    const bool large = kind == QLatin1String("65534 bytes");
    const QString name = large ? QStringLiteral("large.bin") : QStringLiteral("other.bin");
    // Declared at function level so that the pipe object, when there is one, outlives the compose
    // and can be asked afterwards.
    std::unique_ptr<ReaderPipe> pipe;
    if (large)
        QVERIFY(writeFile(name, QByteArray(65534, 'x')));
    else
        QVERIFY(putOtherKind(kind, name, &pipe));
    const auto packet = makePacket({"UINT 8", "FILE 0", "UINT 8"}, 0, 2);
    DravinTableRecord rec;
    bind(rec, packet);
    setValues(rec, {QVariant(1u), QVariant(name), QVariant(2u)});
    // Created right before composing, so that the comparison below is with the messages of that
    // call. The whole list is compared, which also rules out a second critical message.
    QtMessages messages;
    QVERIFY(rec.composeDravinMessage());
    // The pointer may be null for a kind that needs no pipe, and the check then passes.
    QVERIFY2(!pipe || !pipe->released(), "the compose was held in open()");
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList(QStringLiteral("\"Can't open file %1. %2\"").arg(name, reason)));
    QCOMPARE(rec.dataBytes, QByteArray::fromHex("0102"));
    QCOMPARE(rec.message.length, quint16(2));
}

void TestDravinTableRecordCodec::composeFailures()
{
    // The description claims 3 bytes while its two fields pack to 2, which sets up the length
    // failure further down.
    const auto packet = makePacket({"UINT 8", "UINT 8"}, 0, 3);
    DravinTableRecord rec;
    bind(rec, packet);
    // Leftover bytes show whether composing clears the buffer. With an empty map it does, whereas
    // the unknown-field case below keeps them.
    rec.dataBytes = QByteArray::fromHex("eeee");

    // An empty value map: no data, yet true, and the head keeps the description's length.
    rec.fieldValues.clear();
    QVERIFY(rec.composeDravinMessage());
    QVERIFY(rec.dataBytes.isEmpty());
    QVERIFY(!rec.message.data);
    QCOMPARE(rec.message.length, quint16(3));

    // Packed bytes shorter than the description: false, the bytes kept, no block.
    rec.initFieldValues();
    // The defaults pack to 2 bytes against a described 3. A caller must go by the return value,
    // since dataBytes is filled even though there is no message block.
    QVERIFY(!rec.composeDravinMessage());
    QCOMPARE(rec.dataBytes.size(), 2);
    QVERIFY(!rec.message.data);

    // A value without a field of its number.
    {
        const QtMessages capture;
        rec.dataBytes = QByteArray::fromHex("ee");
        // Keys 0 and 1 have fields and 7 has none. The old byte ee survives below, so the values
        // that could be packed did not reach dataBytes either.
        rec.fieldValues.insert(7, QVariant(1u));
        QVERIFY(!rec.composeDravinMessage());
        QCOMPARE(capture.tagged(), QStringList{"C: \"field not found in packet description!\""});
    }
    QCOMPARE(rec.dataBytes, QByteArray::fromHex("ee"));
    QVERIFY(!rec.message.data);
    QCOMPARE(rec.message.msgId, quint16(0x21));

    // Without a description every value is unknown.
    DravinTableRecord bare;
    bare.fieldValues.insert(0, QVariant(1u));
    QTest::ignoreMessage(QtCriticalMsg, "\"field not found in packet description!\"");
    QVERIFY(!bare.composeDravinMessage());
}

void TestDravinTableRecordCodec::decodeFailures_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("extraKey");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariant>("first");

    // A marker that none of the rows' bytes decode to: finding it in field 0 afterwards proves
    // that the field was not written.
    const QVariant untouched(0xEEu);
    // The second field ends at bit 8 + 16 = 24 of a 16-bit message. Field 0 was decoded before the
    // error, so a failed decode can leave some values already replaced.
    QTest::newRow("field past the message")
        << QStringList{"UINT 8", "UINT 16"} << QByteArray::fromHex("0102") << 2 << -1
        << int(DravinTableRecord::RXERR)
        << QStringLiteral("Problem with xml: msg id=16, name: Probe.\n Received message is too "
                          "long. Current: 24, Expected: 16")
        << QVariant(1u);
    // With one byte missing against the head, not even field 0 is read, although its own byte is
    // there.
    QTest::newRow("bytes fewer than the head announces")
        << QStringList{"UINT 8", "UINT 8"} << QByteArray::fromHex("01") << 2 << -1
        << int(DravinTableRecord::RXERR)
        << QStringLiteral("Problem with xml: msg id=16, name: Probe.\n Received message is too "
                          "long. Current: 8, Expected: 0")
        << untouched;
    // Key 5 comes after key 0 in the map, so field 0 is decoded before the lookup fails. Status is
    // CREATEERR here, against RXERR for the length problems.
    QTest::newRow("value without a field")
        << QStringList{"UINT 8"} << QByteArray::fromHex("01") << 1 << 5
        << int(DravinTableRecord::CREATEERR)
        << QStringLiteral("field not found in packet description!") << QVariant(1u);
    // An empty error text does not mean success: for a message of length 0 only the status reports
    // the failure.
    QTest::newRow("empty message")
        << QStringList{"UINT 8"} << QByteArray() << 0 << -1 << int(DravinTableRecord::CREATEERR)
        << QString() << untouched;
}

void TestDravinTableRecordCodec::decodeFailures()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(int, extraKey);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QVariant, first);

    const auto packet = makePacket(fields, 0, length);
    // Changed before receive(), which copies the number into the header and the message head. The
    // expected texts name id 16.
    packet->PacId = 16;
    DravinTableRecord rec;
    receive(rec, packet, bytes, quint16(length));
    for (auto it = rec.fieldValues.begin(); it != rec.fieldValues.end(); ++it)
        it.value() = QVariant(0xEEu);
    // Added after the marker loop, under a key the packet has no field for. A row with -1 leaves
    // the map as it is.
    if (extraKey >= 0)
        rec.fieldValues.insert(quint32(extraKey), QVariant());

    QCOMPARE(rec.decomposeDravinMessage(), error);
    QCOMPARE(rec.status, status);
    QCOMPARE(rec.fieldValues.value(0), first);
    QCOMPARE(rec.header.PacId, 16u);
    QCOMPARE(rec.header.DataLen, quint32(length));
    // The addresses are taken from the message even when decoding fails: bind() had set them the
    // other way round, to 0x5 and 0x1A.
    QCOMPARE(rec.sender, 0x1Au);
    QCOMPARE(rec.receiver, 0x5u);
}

void TestDravinTableRecordCodec::gapInOffsets()
{
    // Composing packs back to back; decoding reads each field at its offset.
    const auto packet = makePacket({"UINT 8", "UINT 8"}, 0, 2);
    // Field 1 now starts in the middle of field 0. From the bytes 12 34, the eight bits from bit 4
    // on are 0x23, which is what decoding must return, while composing still appends 34 as a byte
    // of its own.
    packet->fields.value(1)->FldOffset = 4;
    DravinTableRecord rec;
    bind(rec, packet);
    setValues(rec, {QVariant(0x12u), QVariant(0x34u)});
    QVERIFY(rec.composeDravinMessage());
    QCOMPARE(rec.dataBytes, QByteArray::fromHex("1234"));

    DravinTableRecord in;
    receive(in, packet, rec.dataBytes, 2);
    QCOMPARE(in.decomposeDravinMessage(), QString());
    QCOMPARE(in.fieldValues.value(0), QVariant(0x12u));
    QCOMPARE(in.fieldValues.value(1), QVariant(0x23u));
}

void TestDravinTableRecordCodec::expandAndCompress_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QByteArray>("before");   // bit buffer, one character per bit
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("order");
    QTest::addColumn<QByteArray>("after");

    // The full byte a5 gives 10100101, and the 2 remaining bits come from the low end of 03, so 11
    // follows. The existing bit 1 stays in front.
    QTest::newRow("in order") << 0 << QByteArray("1") << QByteArray::fromHex("a503") << 10 << 0
                              << QByteArray("11010010111");
    // Reversing changes the order of the byte groups and not of the bits inside them: the partial
    // 11 comes first, then 10100101.
    QTest::newRow("reversed") << 0 << QByteArray() << QByteArray::fromHex("a503") << 10 << 1
                              << QByteArray("1110100101");
    QTest::newRow("partial byte past the end reads 0")
        << 0 << QByteArray() << QByteArray::fromHex("ff") << 12 << 0 << QByteArray("111111110000");
    // Sixteen bits need two full bytes and only one is there, so the buffer is left unchanged. The
    // row above differs in that only its partial byte is missing, and that reads as zeros.
    QTest::newRow("count beyond the bytes") << 0 << QByteArray("1") << QByteArray::fromHex("ff")
                                            << 16 << 0 << QByteArray("1");
    // Eight bits of the buffer form a finished group and 101 is still open. The new bits 11 go
    // between them, so that the later field lands in the higher bits once the group is packed.
    QTest::newRow("scheme 2 in front of the open group")
        << 2 << QByteArray("00000000101") << QByteArray::fromHex("03") << 2 << 0
        << QByteArray("0000000011101");
    QTest::newRow("scheme 2 reversed") << 2 << QByteArray("01") << QByteArray::fromHex("a503")
                                       << 10 << 1 << QByteArray("111010010101");
}

void TestDravinTableRecordCodec::expandAndCompress()
{
    QFETCH(int, scheme);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(int, order);
    QFETCH(QByteArray, after);

    // Turns the characters '0' and '1' into bytes of value 0 and 1, the form of the bit buffer.
    // The text is taken by value, so the fetched columns stay as they are.
    auto toBits = [](QByteArray text) {
        for (char &c : text)
            c = char(c - '0');
        return text;
    };
    DravinTableRecord rec;
    // Expanding depends on the packet's scheme, so the record needs a packet here, though no
    // fields. Packing is static and gets no scheme.
    rec.packet.reset(new DravinPacketRecord);
    rec.packet->SchemeVersion = quint32(scheme);
    QByteArray bits = toBits(before);
    rec.expandBit2ByteData(&bits, &bytes, count, order);
    QCOMPARE(bits, toBits(after));

    // Packing the bits back: full groups first bit most significant, the rest at the low end.
    QByteArray packed("x");
    DravinTableRecord::compressByte2BitData(&packed, &bits, bits.size(), false);
    QByteArray expected("x");
    // mid() returns a shorter group at the end, and reading it in base 2 puts its last bit lowest:
    // "11010010111" gives d2 and then 07.
    for (int i = 0; i < after.size(); i += 8) {
        const QByteArray group = after.mid(i, 8);
        expected.append(char(group.toUInt(nullptr, 2)));
    }
    QCOMPARE(packed.toHex(), expected.toHex());
}

void TestDravinTableRecordCodec::swapBytes()
{
    // An odd number of bytes leaves the middle one in place.
    QByteArray bytes = QByteArray::fromHex("010203");
    QCOMPARE(DravinTableRecord::swapBytesInQByteArray(&bytes), QByteArray::fromHex("030201"));
    QByteArray empty;
    QVERIFY(DravinTableRecord::swapBytesInQByteArray(&empty).isEmpty());
}

void TestDravinTableRecordCodec::valuesFindTheirFields_data()
{
    QTest::addColumn<QList<quint32>>("numbers");  // field numbers, in offset order
    QTest::addColumn<QList<quint32>>("keys");     // keys of the value map
    QTest::addColumn<bool>("found");

    // The field for a key must be matched by number. With fields 0 and 2, key 1 has to fail and
    // not take the neighbouring field, and the rows after it do the same beyond either end.
    QTest::newRow("every field") << QList<quint32>{0, 1, 2} << QList<quint32>{0, 1, 2} << true;
    QTest::newRow("some fields") << QList<quint32>{0, 1, 2} << QList<quint32>{0, 2} << true;
    QTest::newRow("sparse numbers") << QList<quint32>{2, 5, 9} << QList<quint32>{2, 9} << true;
    QTest::newRow("key in a gap") << QList<quint32>{0, 2} << QList<quint32>{0, 1, 2} << false;
    QTest::newRow("key after the last") << QList<quint32>{0, 1} << QList<quint32>{0, 1, 5}
                                        << false;
    QTest::newRow("key before the first") << QList<quint32>{1, 2} << QList<quint32>{0, 1, 2}
                                          << false;
}

void TestDravinTableRecordCodec::valuesFindTheirFields()
{
    QFETCH(QList<quint32>, numbers);
    QFETCH(QList<quint32>, keys);
    QFETCH(bool, found);

    // UINT 8 fields one after the other, kept under the given numbers.
    QStringList specs;
    for (int i = 0; i < numbers.size(); ++i)
        specs << QStringLiteral("UINT 8");
    // The described length is the number of keys and not of fields, because composing packs one
    // byte a key and fails when it gets fewer bytes than described.
    const auto packet = makePacket(specs, 0, keys.size());
    const QList<DravinFieldRecord *> fields = packet->fields.values();
    // The map holds plain pointers, so clearing it does not delete the fields. They are put back
    // under their new numbers in the loop below.
    packet->fields.clear();
    for (int i = 0; i < numbers.size(); ++i) {
        // The number is held twice, in the field and as its key in the map, and both have to
        // change together.
        fields.at(i)->number = numbers.at(i);
        packet->fields.insert(numbers.at(i), fields.at(i));
    }

    // Composing packs the values of the keys one after the other.
    DravinTableRecord out;
    bind(out, packet);
    // Drops the defaults made for the fields so that just the row's keys are left.
    out.fieldValues.clear();
    QByteArray packed;
    // The keys are listed in ascending order, so the expected bytes follow the map's order: keys 2
    // and 9 give 12 19.
    for (quint32 key : keys) {
        out.fieldValues.insert(key, QVariant(0x10u + key));
        packed.append(char(0x10 + key));
    }
    if (!found)
        QTest::ignoreMessage(QtCriticalMsg, "\"field not found in packet description!\"");
    QCOMPARE(out.composeDravinMessage(), found);
    if (found)
        QCOMPARE(out.dataBytes, packed);

    // Decoding reads each key's field at its offset.
    const QByteArray bytes = QByteArray::fromHex("a1b2c3");
    DravinTableRecord in;
    // Here the message covers every field, also those without a key, since decoding goes by
    // offsets and not by the order of the keys.
    receive(in, packet, bytes.left(numbers.size()), quint16(numbers.size()));
    in.fieldValues.clear();
    for (quint32 key : keys)
        in.fieldValues.insert(key, QVariant());
    QCOMPARE(in.decomposeDravinMessage(),
             found ? QString() : QStringLiteral("field not found in packet description!"));
    QCOMPARE(in.status, int(found ? DravinTableRecord::RXOK : DravinTableRecord::CREATEERR));
    if (found) {
        for (quint32 key : keys) {
            // Each field is one byte long, so its position in the list is also its byte index: key
            // 9 in {2, 5, 9} reads byte 2, c3, even though key 5 is left out.
            const int at = numbers.indexOf(key);
            QCOMPARE(in.fieldValues.value(key), QVariant(uint(uchar(bytes.at(at)))));
        }
    }
}

// Provides main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDravinTableRecordCodec)
#include "tst_dravintablerecord_codec.moc"
