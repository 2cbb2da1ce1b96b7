/*
 * Checks how a packet record owns, numbers and walks its fields, and how its copy operations
 * differ. Inserting stores a copy under the next number; a full copy duplicates fields and limits,
 * while copyHeader takes only the descriptive values. nextField keeps its position inside the
 * packet, so the tests on passes depend on the exact order of calls. Each test builds its own
 * packets.
 */
#include "model/copy_map.h"
#include "model/dravinpacketrecord.h"

#include <QtTest>

namespace {

// Builds an eight-bit UINT field with the wanted number of limits, named from 0: two limits on a
// are a-lim0 and a-lim1. insertLimit gets a local object that dies at the end of each turn, so the
// field must hold its own copy.
DravinFieldRecord makeField(const QString &name, quint32 offset, int limits = 0)
{
    DravinFieldRecord f;
    f.FldName = name;
    f.FldOffset = offset;
    f.FldType = DravinFieldRecord::UINT;
    f.FldLen = 8;
    for (int i = 0; i < limits; ++i) {
        DravinLimitRecord l;
        l.LimDesc = QStringLiteral("%1-lim%2").arg(name).arg(i);
        f.insertLimit(l);
    }
    return f;
}

// Runs one pass to its end. Only the first call may restart: with true on every call the first
// field would come back forever. The returned pointers still belong to the packet.
QStringList passNames(DravinPacketRecord &p, bool restartFirst)
{
    QStringList names;
    bool restart = restartFirst;
    while (DravinFieldRecord *f = p.nextField(restart)) {
        names << f->FldName;
        restart = false;
    }
    return names;
}

} // namespace

class TestDravinPacketRecord : public QObject
{
    Q_OBJECT
private slots:
    void newRecord();
    void fieldsNumberedInInsertOrder();
    void copyIsDeep();
    void copyContinuesNumbering();
    void copyHeaderTakesHeaderOnly();
    void clearAllKeepsIdentity();
    void passOverEmptyPacket();
    void passRunsOverSnapshot();
    void passStartsOverAfterEnd();
    void clearAllEndsPass();
    void copyMapReplacesSameKeys();
    void diagnosticDump();
};

void TestDravinPacketRecord::newRecord()
{
    DravinPacketRecord p;
    QCOMPARE(p.number, 0u);
    QCOMPARE(p.stamp, quint64(0));
    QCOMPARE(p.PacType, DravinPacketRecord::COMMAND);
    QCOMPARE(p.PacId, 0u);
    QCOMPARE(p.DataLen, 0u);
    QCOMPARE(p.SchemeVersion, 0u);
    QCOMPARE(p.nextFieldNumber, 0u);
    QVERIFY(p.fields.isEmpty());
    // Enumerator names are compared as text, so renaming or renumbering them breaks this test even
    // if the code still builds.
    QCOMPARE(QMetaEnum::fromType<DravinPacketRecord::PacketType>().valueToKey(1), "DATAIN");
    QCOMPARE(QMetaEnum::fromType<DravinPacketRecord::PacketHazard>().valueToKey(3), "SERIOS");
}

void TestDravinPacketRecord::fieldsNumberedInInsertOrder()
{
    DravinPacketRecord p;
    DravinFieldRecord f = makeField(QStringLiteral("a"), 0);
    // A number set by the caller is ignored: the stored copy gets 0, the first free number, and
    // the 99 stays with the caller's object.
    f.number = 99;
    p.insertField(f);
    p.insertField(makeField(QStringLiteral("b"), 8));
    p.insertField(makeField(QStringLiteral("c"), 16));
    QCOMPARE(p.fields.keys(), QList<quint32>({0, 1, 2}));
    QCOMPARE(p.fields.value(0)->number, 0u);
    QCOMPARE(p.fields.value(2)->FldName, QStringLiteral("c"));
    QCOMPARE(p.nextFieldNumber, 3u);
    // The packet stores a copy; the caller's record stays its own.
    QCOMPARE(f.number, 99u);
    QVERIFY(p.fields.value(0) != &f);
}

void TestDravinPacketRecord::copyIsDeep()
{
    // Created on the heap so that it can be deleted while the copy is still in use.
    auto *src = new DravinPacketRecord;
    src->number = 5;
    src->stamp = 0x1122334455ull;
    src->DevModel = QStringLiteral("PWR");
    src->PacType = DravinPacketRecord::DATAIN;
    src->PacId = 0x10;
    src->PacName = QStringLiteral("Status");
    src->PacDesc = QStringLiteral("desc");
    src->DataLen = 4;
    src->SchemeVersion = 2;
    src->insertField(makeField(QStringLiteral("a"), 0, 2));
    src->insertField(makeField(QStringLiteral("b"), 8, 1));

    DravinPacketRecord copy(*src);
    QCOMPARE(copy.number, 5u);
    QCOMPARE(copy.stamp, quint64(0x1122334455ull));
    QCOMPARE(copy.DevModel, QStringLiteral("PWR"));
    QCOMPARE(copy.PacType, DravinPacketRecord::DATAIN);
    QCOMPARE(copy.PacId, 0x10u);
    QCOMPARE(copy.PacName, QStringLiteral("Status"));
    QCOMPARE(copy.PacDesc, QStringLiteral("desc"));
    QCOMPARE(copy.DataLen, 4u);
    QCOMPARE(copy.SchemeVersion, 2u);
    QCOMPARE(copy.nextFieldNumber, 2u);
    QCOMPARE(copy.fields.size(), 2);
    QVERIFY(copy.fields.value(0) != src->fields.value(0));
    // The copy has to go down to the limits. Copying only the field pointers, or only the limit
    // pointers, would leave both packets deleting the same objects.
    QVERIFY(copy.fields.value(0)->limits.value(1) != src->fields.value(0)->limits.value(1));

    // Nothing is shared: the copy stays whole after its source is gone.
    delete src;
    // Limits are keyed from 1 and fields from 0, so key 2 holds the second limit, a-lim1.
    QCOMPARE(copy.fields.value(0)->limits.value(2)->LimDesc, QStringLiteral("a-lim1"));
    QCOMPARE(copy.fields.value(1)->FldName, QStringLiteral("b"));
}

void TestDravinPacketRecord::copyContinuesNumbering()
{
    DravinPacketRecord src;
    src.number = 7;
    src.insertField(makeField(QStringLiteral("a"), 0));
    src.insertField(makeField(QStringLiteral("b"), 8));
    DravinPacketRecord copy(src);
    copy.insertField(makeField(QStringLiteral("c"), 16));
    QCOMPARE(copy.number, 7u);
    QCOMPARE(copy.fields.keys(), QList<quint32>({0, 1, 2}));
    // The counter is copied along with the fields. Had it started again at 0, the new field would
    // take the key of a.
    QCOMPARE(copy.fields.value(2)->number, 2u);
    QCOMPARE(src.fields.size(), 2);
}

void TestDravinPacketRecord::copyHeaderTakesHeaderOnly()
{
    auto other = QSharedPointer<DravinPacketRecord>::create();
    other->number = 9;
    other->stamp = 3;
    other->DevModel = QStringLiteral("OBC");
    other->PacType = DravinPacketRecord::DATAIN;
    other->PacId = 0x42;
    other->PacName = QStringLiteral("Beacon");
    other->PacDesc = QStringLiteral("d");
    other->DataLen = 12;
    other->SchemeVersion = 2;
    other->insertField(makeField(QStringLiteral("x"), 0));

    DravinPacketRecord p;
    // These three differ from the values in other, so an unwanted overwrite would show.
    p.number = 1;
    p.stamp = 8;
    p.SchemeVersion = 1;
    p.copyHeader(other);
    QCOMPARE(p.DevModel, QStringLiteral("OBC"));
    QCOMPARE(p.PacType, DravinPacketRecord::DATAIN);
    QCOMPARE(p.PacId, 0x42u);
    QCOMPARE(p.PacName, QStringLiteral("Beacon"));
    QCOMPARE(p.PacDesc, QStringLiteral("d"));
    QCOMPARE(p.DataLen, 12u);
    QCOMPARE(p.number, 1u);
    QCOMPARE(p.stamp, quint64(8));
    QCOMPARE(p.SchemeVersion, 1u);
    QVERIFY(p.fields.isEmpty());
    QCOMPARE(p.nextFieldNumber, 0u);

    DravinPacketRecord q;
    q.copyHeader(*other);
    QCOMPARE(q.PacId, 0x42u);
    // A null pointer is accepted and changes nothing, so the id from the previous call remains.
    q.copyHeader(QSharedPointer<DravinPacketRecord>());
    QCOMPARE(q.PacId, 0x42u);
}

void TestDravinPacketRecord::clearAllKeepsIdentity()
{
    DravinPacketRecord p;
    p.number = 3;
    p.stamp = 4;
    p.DevModel = QStringLiteral("M");
    p.PacType = DravinPacketRecord::DATAIN;
    p.PacId = 5;
    p.PacName = QStringLiteral("n");
    p.PacDesc = QStringLiteral("d");
    p.DataLen = 6;
    p.SchemeVersion = 2;
    p.insertField(makeField(QStringLiteral("a"), 0, 1));
    // Clears the texts, the fields, the number and the type, which goes back to COMMAND. Id,
    // length, scheme version and stamp stay, so the record is not equal to a new one.
    p.clearAll();
    QCOMPARE(p.number, 0u);
    QCOMPARE(p.PacType, DravinPacketRecord::COMMAND);
    QVERIFY(p.DevModel.isEmpty() && p.PacName.isEmpty() && p.PacDesc.isEmpty());
    QVERIFY(p.fields.isEmpty());
    QCOMPARE(p.PacId, 5u);
    QCOMPARE(p.DataLen, 6u);
    QCOMPARE(p.SchemeVersion, 2u);
    QCOMPARE(p.stamp, quint64(4));
    // Field numbers are not reused after clearing: the next field inserted here would get number
    // 1, not 0.
    QCOMPARE(p.nextFieldNumber, 1u);
}

void TestDravinPacketRecord::passOverEmptyPacket()
{
    DravinPacketRecord p;
    // With no fields, null is the answer to the first call too, so a loop over nextField needs no
    // check for an empty packet.
    QVERIFY(p.nextField(true) == nullptr);
    QVERIFY(p.nextField(false) == nullptr);
}

void TestDravinPacketRecord::passRunsOverSnapshot()
{
    DravinPacketRecord p;
    p.insertField(makeField(QStringLiteral("a"), 0));
    p.insertField(makeField(QStringLiteral("b"), 8));
    QCOMPARE(p.nextField(true)->FldName, QStringLiteral("a"));
    // A field inserted during the pass is not part of it.
    p.insertField(makeField(QStringLiteral("c"), 16));
    QCOMPARE(p.nextField(false)->FldName, QStringLiteral("b"));
    QVERIFY(p.nextField(false) == nullptr);
    // Restart in the middle of a pass replaces it.
    QCOMPARE(p.nextField(true)->FldName, QStringLiteral("a"));
    QCOMPARE(p.nextField(true)->FldName, QStringLiteral("a"));
    // A new pass takes a new snapshot, so c, left out of the pass that was running when it was
    // inserted, now appears.
    QCOMPARE(passNames(p, true), QStringList({"a", "b", "c"}));
}

void TestDravinPacketRecord::passStartsOverAfterEnd()
{
    DravinPacketRecord p;
    p.insertField(makeField(QStringLiteral("a"), 0));
    p.insertField(makeField(QStringLiteral("b"), 8));
    QCOMPARE(passNames(p, true), QStringList({"a", "b"}));
    // The pass ended with null: the next call starts again whatever restart says.
    QCOMPARE(passNames(p, false), QStringList({"a", "b"}));
}

void TestDravinPacketRecord::clearAllEndsPass()
{
    DravinPacketRecord p;
    p.insertField(makeField(QStringLiteral("a"), 0));
    p.insertField(makeField(QStringLiteral("b"), 8));
    // Leaves a pass open with b still to come, so that clearAll has something to cancel.
    QVERIFY(p.nextField(true));
    p.clearAll();
    // The deleted fields must not be handed out.
    QVERIFY(p.nextField(false) == nullptr);
    p.insertField(makeField(QStringLiteral("z"), 0));
    // No restart is needed: the null above ended the old pass, so this call begins a new one over
    // the current fields.
    QCOMPARE(passNames(p, false), QStringList({"z"}));
}

void TestDravinPacketRecord::copyMapReplacesSameKeys()
{
    QMap<quint32, DravinLimitRecord *> dst;
    auto *kept = new DravinLimitRecord;
    kept->LimDesc = QStringLiteral("kept");
    dst.insert(1, kept);
    auto *replaced = new DravinLimitRecord;
    replaced->LimDesc = QStringLiteral("old");
    dst.insert(2, replaced);

    QMap<quint32, DravinLimitRecord *> src;
    DravinLimitRecord a;
    a.LimDesc = QStringLiteral("new");
    // The source map holds the address of a local object, which is fine because copy_map clones
    // the value and this map never deletes it.
    src.insert(2, &a);
    copy_map(dst, src);
    QCOMPARE(dst.size(), 2);
    QCOMPARE(dst.value(1), kept);
    // If the pointer itself had been stored, qDeleteAll at the end would delete an object on the
    // stack. Key 1, which the source lacks, keeps its original object.
    QVERIFY(dst.value(2) != &a);
    QCOMPARE(dst.value(2)->LimDesc, QStringLiteral("new"));

    // An empty source leaves the target as it is; copying merges and does not clear.
    copy_map(dst, QMap<quint32, DravinLimitRecord *>());
    QCOMPARE(dst.size(), 2);
    qDeleteAll(dst);
}

void TestDravinPacketRecord::diagnosticDump()
{
    DravinPacketRecord p;
    p.PacType = DravinPacketRecord::DATAIN;
    p.DevModel = QStringLiteral("PWR");
    p.PacId = 0x20;
    p.PacName = QStringLiteral("Status");
    DravinFieldRecord f = makeField(QStringLiteral("volts"), 12, 1);
    f.FldType = DravinFieldRecord::DATA;
    p.insertField(f);
    // Type and id print as decimal numbers, so 0x20 becomes 32, while the field type prints as
    // text. The limit line shows nothing of its description, volts-lim0.
    QCOMPARE(p.toString(), QStringLiteral("Packet: 1 PWR 32 Status\n"
                                          "   Field: Hex data volts 12\n"
                                          "      limit: \n"));
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestDravinPacketRecord)
#include "tst_dravinpacketrecord.moc"
