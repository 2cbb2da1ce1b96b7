/*
 * Checks how DravinTableRecord is built from a tree item, filled from a received message,
 * composed, copied, compacted and expanded. Slots ending in _data supply rows that the slot of the
 * same base name fetches column by column, and the helpers at the top build inputs or turn a
 * record's state into comparable values. Two things are shared between tests: the spacecraft
 * description loaded once at the start, and the USER environment variable, which tests that change
 * it set back to "operator". Records are local to each test, so apart from the initial load the
 * tests do not depend on their order.
 */
#include "model/dravintablerecord.h"
#include "common/recordfixtures.h"

#include <QtTest>

#include <cstring>

using recordfixtures::Spacecraft;

namespace {

// Copies message.length bytes out of the record's block, so the length in the head must not exceed
// what the block holds. With no block the result is a null array, which compares equal to an empty
// one.
QByteArray blockOf(const DravinTableRecord &record)
{
    if (!record.message.data)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(record.message.data), record.message.length);
}

// A received message as the hub hands it over: head, no block, the bytes beside it.
void setReceived(DravinTableRecord &record, quint16 src, quint16 dst, quint16 id,
                 const QByteArray &bytes)
{
    record.message.msgId = id;
    record.message.source = src;
    record.message.destination = dst;
    record.message.length = quint16(bytes.size());
    // The pointer is overwritten without freeing anything, so the record passed in must not own a
    // block yet; the callers use freshly built records.
    record.message.data = nullptr;
    record.dataBytes = bytes;
}

using ValueMap = QMap<quint32, QVariant>;

// A description of UINT 8 fields, one per entry of `numbers`: kept under keys 0, 1, ... in that
// order, each carrying the given number and the default value 100 + its number.
QSharedPointer<DravinPacketRecord> numberedPacket(const QList<quint32> &numbers)
{
    QSharedPointer<DravinPacketRecord> packet(new DravinPacketRecord);
    for (int i = 0; i < numbers.size(); ++i) {
        DravinFieldRecord field;
        field.FldType = DravinFieldRecord::UINT;
        field.FldLen = 8;
        // Offsets advance by the field length so the fields lie back to back: the third entry
        // starts at 16.
        field.FldOffset = quint32(8 * i);
        packet->insertField(field);
        // The stored field is looked up by its position and changed after insertion, so key and
        // number can differ. For numbers {7, 3, 1}, key 0 holds number 7 with default 107.
        packet->fields.value(quint32(i))->number = numbers.at(i);
        packet->fields.value(quint32(i))->value = QVariant(100u + numbers.at(i));
    }
    return packet;
}

// Returns a null name both when there is no tree item and when the item has no packet, so an empty
// name in the test tables means the message was not resolved.
QString packetName(const DravinTableRecord &record)
{
    return record.treeItem && record.treeItem->packet ? record.treeItem->packet->PacName
                                                      : QString();
}

} // namespace

// Qt Test runs the private slots on one object, with initTestCase first, which is why the loaded
// spacecraft can be a member and serve the whole run.
class TestDravinTableRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyRecord();
    void recordFromCommandItem();
    void recordFromDatainItem();
    void receivedTelemetry();
    void fill_data();
    void fill();
    void userNameFromEnvironment();
    void copyOwnsItsBlock();
    void copyTakesBlockFromDataBytes_data();
    void copyTakesBlockFromDataBytes();
    void copyWithoutPacketKeepsOwn();
    void copyFieldValuesMerges();
    void deleteWithoutBlockKeepsHead();
    void userNameFollowsEnvironment();
    void initFieldValuesByNumber_data();
    void initFieldValuesByNumber();
    void copyAddsMissingDefaults_data();
    void copyAddsMissingDefaults();
    void copySharesValuesUntilEdited_data();
    void copySharesValuesUntilEdited();
    void compactOnlyCleanReceipts_data();
    void compactOnlyCleanReceipts();

private:
    // Tests take raw TreeItem pointers from this object's tree and records keep them, so it has to
    // stay loaded as long as those records are in use.
    Spacecraft m_craft;
};

void TestDravinTableRecord::initTestCase()
{
    // Must be set before records are built, because later tests expect createdBy to be "operator"
    // whatever account runs them. If the load below fails, Qt Test skips the remaining tests.
    qputenv("USER", "operator");
    QVERIFY(m_craft.load());
}

void TestDravinTableRecord::emptyRecord()
{
    DravinTableRecord rec;
    QCOMPARE(rec.recId, 0u);
    // The enum value is cast because direction is an int and QCOMPARE needs both sides to have the
    // same type; the status checks do the same.
    QCOMPARE(rec.direction, int(DravinTableRecord::DIR_UNDEFINED));
    QCOMPARE(rec.status, int(DravinTableRecord::CREATED));
    QVERIFY(!rec.packet);
    QVERIFY(!rec.treeItem);
    QVERIFY(!rec.created.isValid());
    QVERIFY(!rec.message.data);
    QCOMPARE(rec.message.length, quint16(0));
    QVERIFY(rec.timeValid);
    QVERIFY(rec.directionValid);
    QVERIFY(!rec.isAbsTime);
    QCOMPARE(rec.stamp, quint64(0));
    // Looks the names up by number through the meta-object, which pins both the numeric values and
    // the registration of the enums with Qt.
    QCOMPARE(QMetaEnum::fromType<DravinTableRecord::PacketStatus>().valueToKey(8), "MAPERR");
    QCOMPARE(QMetaEnum::fromType<DravinTableRecord::PacketDirection>().valueToKey(1), "DIR_OUT");

    // A null item changes nothing.
    rec.fromDravinTreeItem(nullptr);
    QVERIFY(!rec.created.isValid());
    QVERIFY(rec.fieldValues.isEmpty());
}

void TestDravinTableRecord::recordFromCommandItem()
{
    TreeItem *item = m_craft.tree->findDevMsg(0x1A, 0x2B);
    QVERIFY(item);
    DravinTableRecord rec(item);
    QCOMPARE(rec.direction, int(DravinTableRecord::DIR_OUT));
    // A command leaves the station, so the sender is the station address 0x05 and the device 0x1A
    // that was searched for becomes the receiver.
    QCOMPARE(rec.sender, 0x05u);
    QCOMPARE(rec.receiver, 0x1Au);
    QCOMPARE(rec.status, int(DravinTableRecord::CREATED));
    QCOMPARE(rec.recId, 0u);
    QCOMPARE(rec.treeItem, item);
    QCOMPARE(rec.packet.data(), item->packet.data());
    QCOMPARE(rec.header.PacName, QStringLiteral("SetMode"));
    QCOMPARE(rec.header.DataLen, 3u);
    // The record's header carries the packet's name and length but not its fields; the full
    // description stays reachable through rec.packet.
    QVERIFY(rec.header.fields.isEmpty());
    QVERIFY(rec.created.isValid());
    QCOMPARE(rec.created.timeSpec(), Qt::UTC);
    QCOMPARE(rec.createdBy, QStringLiteral("operator"));
    // A record built from an item starts with the default values of the packet's fields: 3 for the
    // first and 0x1234 for the second.
    QCOMPARE(rec.fieldValues, (QMap<quint32, QVariant>{{0, QVariant(3u)}, {1, QVariant(0x1234u)}}));

    // Composing must pack the edited value, not the default. 7 takes one byte and 0x1234 takes two
    // with the high byte first, giving 07 12 34, which is also the described length of 3.
    rec.fieldValues[0] = QVariant(7u);
    QVERIFY(rec.composeDravinMessage());
    QCOMPARE(rec.dataBytes, QByteArray::fromHex("071234"));
    QCOMPARE(rec.message.msgId, quint16(0x2B));
    QCOMPARE(rec.message.source, quint16(0x05));
    QCOMPARE(rec.message.destination, quint16(0x1A));
    QCOMPARE(rec.message.length, quint16(3));
    // Packed bytes and message block are separate storage and have to agree after a successful
    // compose.
    QCOMPARE(blockOf(rec), rec.dataBytes);
}

void TestDravinTableRecord::recordFromDatainItem()
{
    TreeItem *item = m_craft.tree->findDevMsg(0x1A, 0x10);
    QVERIFY(item);
    DravinTableRecord in(item);
    QCOMPARE(in.direction, int(DravinTableRecord::DIR_IN));

    // Direction and creation time that were set beforehand survive the binding, so DIR_OUT stays
    // although the same item gives DIR_IN to a new record. The record id does not survive: 9 goes
    // back to 0.
    DravinTableRecord preset;
    preset.direction = DravinTableRecord::DIR_OUT;
    const QDateTime stamp(QDate(2024, 3, 5), QTime(1, 2, 3), Qt::UTC);
    preset.created = stamp;
    preset.recId = 9;
    preset.fromDravinTreeItem(item);
    QCOMPARE(preset.direction, int(DravinTableRecord::DIR_OUT));
    QCOMPARE(preset.created, stamp);
    QCOMPARE(preset.recId, 0u);
}

void TestDravinTableRecord::receivedTelemetry()
{
    DravinTableRecord rec;
    rec.direction = DravinTableRecord::DIR_IN;
    // Both telemetry fields are sent low byte first. 80 0c reads as 0x0C80, and fe ff reads as
    // 0xFFFE, which is -2 as a signed 16-bit value.
    setReceived(rec, 0x1A, 0x05, 0x10, QByteArray::fromHex("800cfeff"));
    // An empty result means success; failures return a text here unless the quiet argument is
    // true.
    QCOMPARE(rec.fillFromDravinMsg(m_craft.tree.get(), false), QString());
    QCOMPARE(rec.status, int(DravinTableRecord::RXOK));
    QCOMPARE(packetName(rec), QStringLiteral("Telemetry"));
    // The record shares the packet object of the tree item it was resolved to rather than holding
    // its own description.
    QCOMPARE(rec.packet.data(), rec.treeItem->packet.data());
    QCOMPARE(rec.fieldValues.value(0), QVariant(0x0C80u));
    QCOMPARE(rec.fieldValues.value(1), QVariant(-2));
    QCOMPARE(rec.sender, 0x1Au);
    QCOMPARE(rec.receiver, 0x05u);
    QCOMPARE(rec.header.PacName, QStringLiteral("Telemetry"));
    QCOMPARE(rec.header.PacType, DravinPacketRecord::DATAIN);
    QCOMPARE(rec.header.DataLen, 4u);
    QCOMPARE(rec.createdBy, QStringLiteral("operator"));
    QVERIFY(rec.created.isValid());
    // The record now owns a block that agrees with its data bytes.
    QCOMPARE(blockOf(rec), rec.dataBytes);
}

// Values in a row are streamed in the order the columns are added here, and fill() fetches them by
// column name and type, so a new column has to be added in all three places.
void TestDravinTableRecord::fill_data()
{
    QTest::addColumn<bool>("withTree");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("src");
    QTest::addColumn<int>("dst");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("packet");
    QTest::addColumn<int>("headerLen");

    const int U = DravinTableRecord::DIR_UNDEFINED, I = DravinTableRecord::DIR_IN,
              O = DravinTableRecord::DIR_OUT;
    const QByteArray four = QByteArray::fromHex("01020304");
    const QString none;
    QTest::newRow("telemetry to the station")
        << true << U << 0x1A << 0x05 << 0x10 << four << false << I
        << int(DravinTableRecord::RXOK) << none << "Telemetry" << 4;
    QTest::newRow("receiver 1 is the station")
        << true << U << 0x1A << 0x01 << 0x10 << four << false << I
        << int(DravinTableRecord::RXOK) << none << "Telemetry" << 4;
    // The id is found under the receiver 0x1A, so the undefined direction becomes DIR_OUT even
    // though the matched packet is Telemetry, which arrives as DIR_IN in the rows above.
    QTest::newRow("id described by receiver and sender")
        << true << U << 0x20 << 0x1A << 0x10 << four << false << O
        << int(DravinTableRecord::RXOK) << none << "Telemetry" << 4;
    // A direction that was already set is kept: the match is made through the receiver, which
    // would otherwise give DIR_OUT. Zero bytes also agree with the described length of Reset.
    QTest::newRow("incoming id known only to the receiver")
        << true << I << 0x20 << 0x1A << 0x01 << QByteArray() << false << I
        << int(DravinTableRecord::RXOK) << none << "Reset" << 0;
    QTest::newRow("empty message of an empty packet")
        << true << U << 0x05 << 0x1A << 0x01 << QByteArray() << false << O
        << int(DravinTableRecord::RXOK) << none << "Reset" << 0;
    // Without a description the header length falls back to the number of received bytes, here 4,
    // and the undefined direction ends as DIR_OUT.
    QTest::newRow("unknown id") << true << U << 0x1A << 0x05 << 0x77 << four << false << O
                                << int(DravinTableRecord::MAPERR) << "Undefined msgid" << none
                                << 4;
    // Quiet suppresses just the returned text; status, direction and header length are the same as
    // in the row before. The other quiet rows follow the same rule.
    QTest::newRow("unknown id, quiet") << true << U << 0x1A << 0x05 << 0x77 << four << true << O
                                       << int(DravinTableRecord::MAPERR) << none << none << 4;
    // A null tree is accepted and treated like an unknown id, and the preset DIR_IN is left alone.
    QTest::newRow("no tree") << false << I << 0x1A << 0x05 << 0x10 << four << false << I
                             << int(DravinTableRecord::MAPERR) << "Undefined msgid" << none << 4;
    // Two bytes arrive where four are described. The packet is still bound and the header reports
    // the described 4, while the message head keeps the received 2.
    QTest::newRow("length differs")
        << true << U << 0x1A << 0x05 << 0x10 << QByteArray::fromHex("0102") << false << I
        << int(DravinTableRecord::RXERR) << "Invalid packet length" << "Telemetry" << 4;
    QTest::newRow("length differs, quiet")
        << true << U << 0x1A << 0x05 << 0x10 << QByteArray::fromHex("0102") << true << I
        << int(DravinTableRecord::RXERR) << none << "Telemetry" << 4;
    // One byte matches the described length of 1, so the length check passes and the error comes
    // from decoding, which needs 16 bits where the message has 8. Id 48 in the text is 0x30 in
    // decimal.
    QTest::newRow("decoding fails at the described length")
        << true << U << 0x20 << 0x05 << 0x30 << QByteArray::fromHex("01") << false << I
        << int(DravinTableRecord::RXERR)
        << "Problem with xml: msg id=48, name: Broken.\n Received message is too long. "
           "Current: 16, Expected: 8"
        << "Broken" << 1;
    QTest::newRow("decoding fails, quiet")
        << true << U << 0x20 << 0x05 << 0x30 << QByteArray::fromHex("01") << true << I
        << int(DravinTableRecord::RXERR) << none << "Broken" << 1;
}

void TestDravinTableRecord::fill()
{
    QFETCH(bool, withTree);
    QFETCH(int, preset);
    QFETCH(int, src);
    QFETCH(int, dst);
    QFETCH(int, id);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, quiet);
    QFETCH(int, direction);
    QFETCH(int, status);
    QFETCH(QString, result);
    QFETCH(QString, packet);
    QFETCH(int, headerLen);

    DravinTableRecord rec;
    // The direction has to be set before the fill, because the fill works one out only when it
    // finds DIR_UNDEFINED.
    rec.direction = preset;
    setReceived(rec, quint16(src), quint16(dst), quint16(id), bytes);
    QCOMPARE(rec.fillFromDravinMsg(withTree ? m_craft.tree.get() : nullptr, quiet), result);
    QCOMPARE(rec.direction, direction);
    QCOMPARE(rec.status, status);
    QCOMPARE(packetName(rec), packet);
    // The packet pointer is null exactly in the rows that expect no packet name, so a failed
    // lookup must not leave a description behind.
    QCOMPARE(rec.packet.isNull(), packet.isEmpty());
    // Addresses are taken over from the message whatever the outcome, including unresolved and
    // badly sized messages.
    QCOMPARE(rec.sender, quint32(src));
    QCOMPARE(rec.receiver, quint32(dst));
    QCOMPARE(int(rec.header.DataLen), headerLen);
    // The head keeps the received length; the block holds exactly the received bytes.
    QCOMPARE(int(rec.message.length), bytes.size());
    QCOMPARE(blockOf(rec), bytes);
    QVERIFY(rec.created.isValid());
}

void TestDravinTableRecord::userNameFromEnvironment()
{
    TreeItem *item = m_craft.tree->findDevMsg(0x1A, 0x2B);
    qunsetenv("USER");
    DravinTableRecord unset(item);
    // The two escaped bytes are one accented letter in UTF-8. Reading the variable with a
    // single-byte encoding would give two characters and fail the comparison below.
    qputenv("USER", "\xc3\xa9quipe");
    DravinTableRecord utf8(item);
    // Restored before the checks, since a failing QVERIFY or QCOMPARE returns from the function at
    // once and would leave the changed name to later tests.
    qputenv("USER", "operator");
    QVERIFY(unset.createdBy.isNull());
    QCOMPARE(utf8.createdBy, QString::fromUtf8("\xc3\xa9quipe"));
}

void TestDravinTableRecord::copyOwnsItsBlock()
{
    DravinTableRecord source(m_craft.tree->findDevMsg(0x1A, 0x2B));
    QVERIFY(source.composeDravinMessage());
    source.recId = 12;
    source.status = DravinTableRecord::WAITSEND;
    source.notes = QStringLiteral("check");
    source.timeShift = 2.5;
    source.absTime = 1700000000;
    source.isAbsTime = true;
    source.sendTime = 1700000002;
    source.stamp = 77;
    // These two flags are switched away from their defaults because the copy is expected not to
    // take them over: it must have both true again.
    source.timeValid = false;
    source.directionValid = false;
    // An edited value, so that the copy can be told apart from one that merely starts with the
    // default 3 again.
    source.fieldValues[0] = QVariant(9u);

    DravinTableRecord copy(source);
    // Freeing the source before looking at the copy proves that the copy has its own block; a
    // shared pointer would now refer to released memory.
    source.freeData();
    QVERIFY(source.dataBytes.isEmpty());

    QCOMPARE(copy.dataBytes, QByteArray::fromHex("031234"));
    QCOMPARE(blockOf(copy), copy.dataBytes);
    QCOMPARE(copy.message.msgId, quint16(0x2B));
    QCOMPARE(copy.recId, 12u);
    QCOMPARE(copy.status, int(DravinTableRecord::WAITSEND));
    QCOMPARE(copy.direction, int(DravinTableRecord::DIR_OUT));
    QCOMPARE(copy.notes, QStringLiteral("check"));
    QCOMPARE(copy.timeShift, 2.5);
    QCOMPARE(copy.absTime, 1700000000.0);
    QVERIFY(copy.isAbsTime);
    QCOMPARE(copy.sendTime, 1700000002.0);
    QCOMPARE(copy.stamp, quint64(77));
    QVERIFY(copy.timeValid);
    QVERIFY(copy.directionValid);
    QCOMPARE(copy.created, source.created);
    QCOMPARE(copy.createdBy, source.createdBy);
    QCOMPARE(copy.packet.data(), source.packet.data());
    QCOMPARE(copy.treeItem, source.treeItem);
    QCOMPARE(copy.header.PacName, QStringLiteral("SetMode"));
    QCOMPARE(copy.fieldValues.value(0), QVariant(9u));
    QCOMPARE(copy.fieldValues.value(1), QVariant(0x1234u));

    // The blank copy takes the same message content but not the identity: its id is 0 where the
    // copied record has 12.
    DravinTableRecord blank;
    blank.blankCopyFromPacketTable(copy);
    QCOMPARE(blank.recId, 0u);
    QCOMPARE(blockOf(blank), copy.dataBytes);
}

void TestDravinTableRecord::copyTakesBlockFromDataBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("headLength");

    // A received record before its fill: the head announces the bytes, no block.
    QTest::newRow("received, no block") << QByteArray::fromHex("0a0b0c") << 3;
    // A failed compose: more packed bytes than the head announces, no block.
    QTest::newRow("failed compose") << QByteArray::fromHex("0a0b0c") << 2;
    // Composed with an empty value map: the head keeps a length, there are no bytes.
    QTest::newRow("no bytes") << QByteArray() << 5;
}

void TestDravinTableRecord::copyTakesBlockFromDataBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, headLength);

    DravinTableRecord source;
    setReceived(source, 0x1A, 0x05, 0x10, bytes);
    // Overrides the length that setReceived derived from the bytes, so that head and bytes can
    // disagree as the row asks.
    source.message.length = quint16(headLength);

    DravinTableRecord copy(source);
    // The copy's length follows the bytes, not the source's head: an announced 2 with three bytes
    // becomes 3, and an announced 5 with no bytes becomes 0.
    QCOMPARE(int(copy.message.length), bytes.size());
    QCOMPARE(blockOf(copy), bytes);
    // An empty message must give a null pointer rather than an allocated block of size zero.
    QCOMPARE(copy.message.data == nullptr, bytes.isEmpty());
    QCOMPARE(copy.dataBytes, bytes);
    QCOMPARE(copy.message.msgId, quint16(0x10));
    QCOMPARE(copy.message.source, quint16(0x1A));
}

void TestDravinTableRecord::copyWithoutPacketKeepsOwn()
{
    TreeItem *item = m_craft.tree->findDevMsg(0x1A, 0x2B);
    DravinTableRecord bound(item);
    DravinTableRecord bare;
    bare.fieldValues.insert(1, QVariant(5u));
    // Copying from a record with neither packet nor tree item must not unbind the target. Values
    // are still merged: key 0 keeps its default 3, and key 1 changes from 0x1234 to 5.
    bound.copyFromPacketTable(bare);
    QCOMPARE(bound.treeItem, item);
    QCOMPARE(bound.packet.data(), item->packet.data());
    QCOMPARE(bound.fieldValues, (QMap<quint32, QVariant>{{0, QVariant(3u)}, {1, QVariant(5u)}}));
}

void TestDravinTableRecord::copyFieldValuesMerges()
{
    DravinTableRecord from, into;
    from.fieldValues = {{1, QVariant(10)}, {3, QVariant(30)}};
    into.fieldValues = {{1, QVariant(1)}, {2, QVariant(2)}};
    // Key 1 exists on both sides and takes the incoming 10, key 2 exists only in the target and
    // stays, and key 3 is added.
    into.copyFieldValues(from);
    QCOMPARE(into.fieldValues,
             (QMap<quint32, QVariant>{{1, QVariant(10)}, {2, QVariant(2)}, {3, QVariant(30)}}));
}

void TestDravinTableRecord::deleteWithoutBlockKeepsHead()
{
    DravinTableRecord rec;
    setReceived(rec, 0x1A, 0x05, 0x10, QByteArray::fromHex("0102"));
    // With no block to free, the head stays as received, including its length of 2, but the data
    // bytes are cleared all the same.
    rec.deleteDravinMessage();
    QCOMPARE(rec.message.length, quint16(2));
    QCOMPARE(rec.message.msgId, quint16(0x10));
    QVERIFY(rec.dataBytes.isEmpty());

    // With a block: freed, length 0; id and addresses stay.
    tag_dravin_message msg;
    msg.msgId = 0x44;
    msg.source = 1;
    msg.destination = 2;
    msg.length = 2;
    // The block lives on the stack, so the record must copy it. Had it kept this pointer, the
    // later delete would try to free memory that was never allocated.
    uint8_t bytes[2] = {0xAA, 0xBB};
    msg.data = bytes;
    rec.copyDravinMessage(msg);
    QVERIFY(rec.message.data && rec.message.data != bytes);
    QCOMPARE(blockOf(rec), QByteArray::fromHex("aabb"));
    rec.deleteDravinMessage();
    QVERIFY(!rec.message.data);
    QCOMPARE(rec.message.length, quint16(0));
    QCOMPARE(rec.message.msgId, quint16(0x44));

    // A message without data leaves no block and length 0.
    msg.data = nullptr;
    // The message still announces a length of 2, which must be replaced by 0, since a length
    // without a block would mislead code that reads the bytes.
    rec.copyDravinMessage(msg);
    QVERIFY(!rec.message.data);
    QCOMPARE(rec.message.length, quint16(0));
}

void TestDravinTableRecord::userNameFollowsEnvironment()
{
    // Every record takes USER as it is when the record is built or resolved.
    TreeItem *item = m_craft.tree->findDevMsg(0x1A, 0x2B);
    // The sequence covers a repeated name, a change, an unset variable (the null entry), a return
    // to an earlier name and one that extends the name before it, so a remembered user name that
    // goes stale would show up.
    const QList<QByteArray> values = {"alpha", "alpha", "bravo", QByteArray(), "alpha", "alpha2"};
    for (const QByteArray &value : values) {
        if (value.isNull())
            qunsetenv("USER");
        else
            qputenv("USER", value);
        DravinTableRecord bound(item);
        QCOMPARE(bound.createdBy, value.isNull() ? QString() : QString::fromUtf8(value));
        // Checked separately because a null and an empty QString compare equal, and an unset
        // variable must give a null name.
        QCOMPARE(bound.createdBy.isNull(), value.isNull());

        // The second way to obtain a user name: a fill whose lookup fails still has to record the
        // current one.
        DravinTableRecord unresolved;
        setReceived(unresolved, 0x33, 0x05, 0x77, QByteArray::fromHex("01"));
        unresolved.fillFromDravinMsg(m_craft.tree.get(), true);
        QCOMPARE(unresolved.status, int(DravinTableRecord::MAPERR));
        QCOMPARE(unresolved.createdBy, bound.createdBy);
    }
    qputenv("USER", "operator");
}

// Expected maps are keyed by field number, not by the position under which the packet keeps the
// field. For {7, 3, 1} the values land under 1, 3 and 7, each 100 more than its number.
void TestDravinTableRecord::initFieldValuesByNumber_data()
{
    QTest::addColumn<QList<quint32>>("numbers");
    QTest::addColumn<ValueMap>("expected");

    QTest::newRow("numbers as kept") << QList<quint32>{0, 1, 2}
                                     << ValueMap{{0, 100u}, {1, 101u}, {2, 102u}};
    QTest::newRow("numbers with gaps") << QList<quint32>{2, 5, 9}
                                       << ValueMap{{2, 102u}, {5, 105u}, {9, 109u}};
    QTest::newRow("numbers falling") << QList<quint32>{7, 3, 1}
                                     << ValueMap{{1, 101u}, {3, 103u}, {7, 107u}};
    QTest::newRow("number out of order") << QList<quint32>{0, 4, 2, 6}
                                         << ValueMap{{0, 100u}, {2, 102u}, {4, 104u}, {6, 106u}};
    QTest::newRow("no fields") << QList<quint32>{} << ValueMap{};
}

void TestDravinTableRecord::initFieldValuesByNumber()
{
    QFETCH(QList<quint32>, numbers);
    QFETCH(ValueMap, expected);

    DravinTableRecord rec;
    // A leftover value that belongs to no field. Initialising must replace the map, not add to it,
    // so key 42 has to be gone afterwards, even when the packet has no fields.
    rec.fieldValues.insert(42, QVariant(1u));
    rec.packet = numberedPacket(numbers);
    rec.initFieldValues();
    QCOMPARE(rec.fieldValues, expected);
    QCOMPARE(rec.fieldValues.keys(), expected.keys());
}

void TestDravinTableRecord::copyAddsMissingDefaults_data()
{
    QTest::addColumn<QList<quint32>>("numbers");
    QTest::addColumn<ValueMap>("values");
    QTest::addColumn<ValueMap>("expected");

    const QList<quint32> three{0, 1, 2};
    QTest::newRow("every value") << three << ValueMap{{0, 1u}, {1, 2u}, {2, 3u}}
                                 << ValueMap{{0, 1u}, {1, 2u}, {2, 3u}};
    QTest::newRow("first missing") << three << ValueMap{{1, 2u}, {2, 3u}}
                                   << ValueMap{{0, 100u}, {1, 2u}, {2, 3u}};
    QTest::newRow("middle missing") << three << ValueMap{{0, 1u}, {2, 3u}}
                                    << ValueMap{{0, 1u}, {1, 101u}, {2, 3u}};
    QTest::newRow("last missing") << three << ValueMap{{0, 1u}, {1, 2u}}
                                  << ValueMap{{0, 1u}, {1, 2u}, {2, 102u}};
    QTest::newRow("no values") << three << ValueMap{}
                               << ValueMap{{0, 100u}, {1, 101u}, {2, 102u}};
    // Values 5 and 9 have no field in the packet and are kept, while the missing fields 0 and 2
    // get their defaults. A stored 0 also counts as present and is not replaced.
    QTest::newRow("values without fields") << three << ValueMap{{1, 2u}, {5, 6u}, {9, 0u}}
                                           << ValueMap{{0, 100u}, {1, 2u}, {2, 102u},
                                                       {5, 6u}, {9, 0u}};
    QTest::newRow("gaps in the numbers") << QList<quint32>{2, 5, 9} << ValueMap{{5, 1u}, {7, 2u}}
                                         << ValueMap{{2, 102u}, {5, 1u}, {7, 2u}, {9, 109u}};
    // Key 4 already has a value, and the missing numbers on both sides of it are filled although
    // the packet lists 4 before 2.
    QTest::newRow("number out of order") << QList<quint32>{0, 4, 2, 6} << ValueMap{{4, 1u}}
                                         << ValueMap{{0, 100u}, {2, 102u}, {4, 1u}, {6, 106u}};
    QTest::newRow("numbers falling") << QList<quint32>{7, 3, 1} << ValueMap{{3, 1u}}
                                     << ValueMap{{1, 101u}, {3, 1u}, {7, 107u}};
}

void TestDravinTableRecord::copyAddsMissingDefaults()
{
    QFETCH(QList<quint32>, numbers);
    QFETCH(ValueMap, values);
    QFETCH(ValueMap, expected);

    DravinTableRecord source;
    source.packet = numberedPacket(numbers);
    source.fieldValues = values;
    DravinTableRecord copy(source);
    QCOMPARE(copy.fieldValues, expected);
    // Defaults are added to the copy alone; the source must keep its gaps.
    QCOMPARE(source.fieldValues, values);
}

void TestDravinTableRecord::copySharesValuesUntilEdited_data()
{
    QTest::addColumn<bool>("editCopy");
    QTest::addColumn<int>("edit");

    // edit: 0 changes the value of key 1, 1 adds key 7, 2 removes key 0, 3 empties the map,
    // 4 changes the value through an iterator.
    const char *names[] = {"change", "insert", "remove", "clear", "iterator"};
    // Each edit runs once on the copy and once on the source, giving ten rows, because a change on
    // either side must stay invisible to the other.
    for (int edit = 0; edit < 5; ++edit) {
        QTest::addRow("copy: %s", names[edit]) << true << edit;
        QTest::addRow("source: %s", names[edit]) << false << edit;
    }
}

void TestDravinTableRecord::copySharesValuesUntilEdited()
{
    QFETCH(bool, editCopy);
    QFETCH(int, edit);

    const ValueMap values{{0, 1u}, {1, 2u}, {2, 3u}};
    DravinTableRecord source;
    // The packet's fields match the keys of the values, so copying has no defaults to add and the
    // copy starts with exactly the source's map.
    source.packet = numberedPacket({0, 1, 2});
    source.fieldValues = values;
    DravinTableRecord copy(source);
    QCOMPARE(copy.fieldValues, values);

    DravinTableRecord &edited = editCopy ? copy : source;
    // Bound to the record that is not edited, and const so that reading its map cannot detach it
    // from shared data.
    const DravinTableRecord &other = editCopy ? source : copy;
    ValueMap expected = values;
    switch (edit) {
    case 0:
        edited.fieldValues[1] = QVariant(20u);
        expected[1] = QVariant(20u);
        break;
    case 1:
        edited.fieldValues.insert(7, QVariant(70u));
        expected.insert(7, QVariant(70u));
        break;
    case 2:
        edited.fieldValues.remove(0);
        expected.remove(0);
        break;
    case 3:
        edited.fieldValues.clear();
        expected.clear();
        break;
    default:
        // The non-const begin() has to separate the map from its other holder before values are
        // written through the iterator. Here 1, 2 and 3 become 10, 20 and 30 on one side only.
        for (auto it = edited.fieldValues.begin(); it != edited.fieldValues.end(); ++it)
            it.value() = QVariant(it.value().toUInt() * 10);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            it.value() = QVariant(it.value().toUInt() * 10);
        break;
    }
    QCOMPARE(edited.fieldValues, expected);
    QCOMPARE(other.fieldValues, values);
}

void TestDravinTableRecord::compactOnlyCleanReceipts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("src");
    QTest::addColumn<int>("dst");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("change");  // 0 none, 1 a value added, 2 a value removed
    QTest::addColumn<bool>("compacts");

    const QByteArray four = QByteArray::fromHex("800cfeff");
    QTest::newRow("clean receipt") << 0x10 << 0x1A << 0x05 << four << 0 << true;
    QTest::newRow("length differs") << 0x10 << 0x1A << 0x05 << four.left(3) << 0 << false;
    // The length is as described but decoding fails, so the bytes alone could not reproduce the
    // record's state.
    QTest::newRow("field past the message") << 0x30 << 0x20 << 0x05
                                            << QByteArray::fromHex("01") << 0 << false;
    QTest::newRow("unknown message") << 0x77 << 0x1A << 0x05 << four << 0 << false;
    QTest::newRow("empty message") << 0x01 << 0x05 << 0x1A << QByteArray() << 0 << false;
    // The next two rows start from a clean receipt and change the value map afterwards; decoding
    // the bytes again would lose that change, so compacting has to refuse.
    QTest::newRow("value added") << 0x10 << 0x1A << 0x05 << four << 1 << false;
    QTest::newRow("value removed") << 0x10 << 0x1A << 0x05 << four << 2 << false;
}

// Only a record whose values are exactly its decoded bytes gives them back; expanding gives the
// same record again, and a copy of a compact record is whole.
void TestDravinTableRecord::compactOnlyCleanReceipts()
{
    QFETCH(int, id);
    QFETCH(int, src);
    QFETCH(int, dst);
    QFETCH(QByteArray, bytes);
    QFETCH(int, change);
    QFETCH(bool, compacts);

    DravinTableRecord rec;
    rec.direction = DravinTableRecord::DIR_IN;
    setReceived(rec, quint16(src), quint16(dst), quint16(id), bytes);
    rec.fillFromDravinMsg(m_craft.tree.get(), true);
    if (change == 1)
        rec.fieldValues.insert(9, QVariant(1u));
    if (change == 2)
        rec.fieldValues.remove(1);
    // Values, block and status are saved before compacting, as they are the reference for the
    // refused case, the copy and the expanded record.
    const QMap<quint32, QVariant> values = rec.fieldValues;
    const QByteArray block = blockOf(rec);
    const int status = rec.status;

    QCOMPARE(rec.compactDecoded(), compacts);
    QCOMPARE(rec.isCompact(), compacts);
    // A refusal must leave the record whole, with neither values nor block given up.
    if (!compacts) {
        QCOMPARE(rec.fieldValues, values);
        QCOMPARE(blockOf(rec), block);
        return;
    }
    // Compacting drops what can be decoded again, the values and the block, and keeps the data
    // bytes and the length in the head to decode from.
    QVERIFY(rec.fieldValues.isEmpty());
    QVERIFY(!rec.message.data);
    QCOMPARE(rec.message.length, quint16(bytes.size()));
    QCOMPARE(rec.dataBytes, bytes);

    // A copy of the compact record is whole; the record itself stays compact.
    DravinTableRecord copy(rec);
    QVERIFY(!copy.isCompact());
    QCOMPARE(copy.fieldValues, values);
    QCOMPARE(blockOf(copy), block);
    QCOMPARE(copy.status, status);
    QVERIFY(rec.isCompact());

    // Expanding decodes the values and the block again; what was set meanwhile stays.
    rec.status = DravinTableRecord::SENTERR;
    rec.sender = 0x44;
    rec.expandDecoded();
    QVERIFY(!rec.isCompact());
    QCOMPARE(rec.fieldValues, values);
    QCOMPARE(blockOf(rec), block);
    QCOMPARE(rec.status, int(DravinTableRecord::SENTERR));
    QCOMPARE(rec.sender, 0x44u);
    QCOMPARE(rec.header.DataLen, quint32(bytes.size()));
    QCOMPARE(rec.header.PacId, quint32(id));

    // Expanding a whole record changes nothing.
    rec.fieldValues[0] = QVariant(5u);
    rec.expandDecoded();
    QCOMPARE(rec.fieldValues.value(0), QVariant(5u));
}

// Supplies a main function with a core application and no GUI, so the test runs without a display.
// The moc output is included after it because the Q_OBJECT class is declared in a source file, not
// in a header.
QTEST_GUILESS_MAIN(TestDravinTableRecord)
#include "tst_dravintablerecord.moc"
