// The columns of every message table: headers, cell texts and colours.

#include "tables/editabletablemodel.h"
#include "tables/readonlytablemodel.h"
#include "common/tablefixtures.h"

#include <QBrush>
#include <QtTest>

using namespace tablefixtures;

namespace {

// A one-row read-only table holding `rec` (shared), and the text of one of its cells.
struct OneRow {
    // The model gets a raw tree pointer, so the tree must outlive this object; here it belongs to
    // the test class and every OneRow is local to one test.
    explicit OneRow(TreeModel *tree) : model(tree) {}
    ReadOnlyTableModel model;
    // The row is fixed at 0, so a record has to be appended first: on an empty table the index is
    // invalid and the cell comes back as an invalid QVariant.
    QVariant cell(int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(0, column), role);
    }
};

} // namespace

// Each test builds its own model over the one loaded tree, so no rows or record ids carry over
// from one test to the next and the tests can run in any order.
class TestDravinTableModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void headers();
    // Qt Test pairs a _data slot with its test by name alone; renaming one without the other
    // leaves QFETCH without its columns.
    void directionAndStatus_data();
    void directionAndStatus();
    void sendTimes_data();
    void sendTimes();
    void recordColumns();
    void packetNameByType_data();
    void packetNameByType();
    void backgroundOnlyInEditableTable_data();
    void backgroundOnlyInEditableTable();
    void outsideTheTable();
    void sentCommandLeavesTheTable();

private:
    // Loaded once and then shared by the tests, which take only the tree pointer from it.
    Spacecraft m_craft;
};

void TestDravinTableModel::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so none of them runs on a tree
    // that did not load.
    QVERIFY(m_craft.load());
}

void TestDravinTableModel::headers()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    // The order matters: entry i must be the title of column i, since the sections are read from 0
    // upwards and the two lists compared as wholes.
    const QStringList expected = {"Dir", "Status", "Created", "Receiver", "Sender",
                                  "Message", "Packet", "System", "Module", "Record Id",
                                  "Created By", "Data", "Time to send", "Notes", "Abs time to send"};
    QCOMPARE(model.columnCount(), 15);
    QStringList actual;
    for (int section = 0; section < model.columnCount(); ++section)
        actual << model.headerData(section, Qt::Horizontal).toString();
    QCOMPARE(actual, expected);
    // Sections run from 0 to 14, so 15 is the first one past the end. Vertical headers and other
    // roles must give an invalid variant too, not an empty text.
    QVERIFY(!model.headerData(15, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// Direction and status are given as plain numbers, so these rows pin which stored number gives
// which text; renumbering either would show up here.
void TestDravinTableModel::directionAndStatus_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("dirText");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("in, new") << 0 << 0 << "In" << "New";
    QTest::newRow("out, ready") << 1 << 1 << "Out" << "Ready";
    // Direction 2 is neither of the two usual values and still reads "Out": in these rows only 0
    // gives "In".
    QTest::newRow("undefined, sending") << 2 << 2 << "Out" << "Sending";
    QTest::newRow("sent") << 1 << 3 << "Out" << "Sent";
    QTest::newRow("error tx") << 1 << 4 << "Out" << "Error tx";
    QTest::newRow("received") << 0 << 5 << "In" << "Received";
    QTest::newRow("error rx") << 0 << 6 << "In" << "Error rx";
    QTest::newRow("error create") << 0 << 7 << "In" << "Error create";
    // Status 8 has no text of its own and reads the same as 42, which lies outside the range.
    QTest::newRow("map error") << 0 << 8 << "In" << "UNKNOWN";
    QTest::newRow("out of range") << 1 << 42 << "Out" << "UNKNOWN";
}

void TestDravinTableModel::directionAndStatus()
{
    QFETCH(int, direction);
    QFETCH(int, status);
    QFETCH(QString, dirText);
    QFETCH(QString, statusText);
    OneRow table(m_craft.tree.get());
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    rec->direction = direction;
    rec->status = status;
    table.model.appendPacket(rec);
    QCOMPARE(table.cell(DravinTableModel::COL_DIR).toString(), dirText);
    QCOMPARE(table.cell(DravinTableModel::COL_STATUS).toString(), statusText);
    // The edit role must give the text as well, not the status number.
    QCOMPARE(table.cell(DravinTableModel::COL_STATUS, Qt::EditRole).toString(), statusText);
}

// The two columns have different sources. "Time to send" comes from absTime for a calendar entry
// and otherwise from the shift; "Abs time to send" comes from sendTime in both cases.
void TestDravinTableModel::sendTimes_data()
{
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<double>("absTime");
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("sendTime");
    QTest::addColumn<QString>("timeToSend");
    QTest::addColumn<QString>("absTimeToSend");
    const double may1 = 1714557600.0;  // 2024-05-01 10:00:00 UTC
    // The shift of 3.0 is ignored for a calendar entry, and the fraction is dropped: may1 + 0.75
    // still reads 10:00:00.
    QTest::newRow("calendar time") << true << may1 + 0.75 << 3.0 << may1
                                   << "2024-05-01T10:00:00Z, UTC" << "2024-05-01T10:00:00Z, UTC";
    // absTime is set but must not show, as the entry is not a calendar one. A sendTime of 0 reads
    // as the epoch, not as an empty cell.
    QTest::newRow("shift 0, never validated") << false << may1 << 0.0 << 0.0 << "+0"
                                              << "1970-01-01T00:00:00Z, UTC";
    // The shift does not enter the absolute column: sendTime is may1 + 61 seconds, hence 10:01:01.
    QTest::newRow("shift 1.5") << false << 0.0 << 1.5 << may1 + 61 << "+1.5"
                               << "2024-05-01T10:01:01Z, UTC";
    // Shifts are shown with six significant digits, so 1234567 becomes 1.23457e+06.
    QTest::newRow("large shift") << false << 0.0 << 1234567.0 << 0.0 << "+1.23457e+06"
                                 << "1970-01-01T00:00:00Z, UTC";
    // The plus sign is put before the number whatever its sign, which gives "+-5".
    QTest::newRow("negative shift") << false << 0.0 << -5.0 << 0.0 << "+-5"
                                    << "1970-01-01T00:00:00Z, UTC";
    // No date can hold 1e300 seconds, so the date part is empty and only the suffix remains; the
    // other column is unaffected because it reads sendTime.
    QTest::newRow("calendar time beyond any date") << true << 1e300 << 0.0 << 0.0 << ", UTC"
                                                   << "1970-01-01T00:00:00Z, UTC";
}

void TestDravinTableModel::sendTimes()
{
    QFETCH(bool, calendar);
    QFETCH(double, absTime);
    QFETCH(double, shift);
    QFETCH(double, sendTime);
    QFETCH(QString, timeToSend);
    QFETCH(QString, absTimeToSend);
    OneRow table(m_craft.tree.get());
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    rec->isAbsTime = calendar;
    rec->absTime = absTime;
    rec->timeShift = shift;
    rec->sendTime = sendTime;
    table.model.appendPacket(rec);
    QCOMPARE(table.cell(DravinTableModel::COL_TIME_TO_SEND).toString(), timeToSend);
    QCOMPARE(table.cell(DravinTableModel::COL_ABS_TIME_TO_SEND).toString(), absTimeToSend);
}

void TestDravinTableModel::recordColumns()
{
    OneRow table(m_craft.tree.get());
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    // One address has three digits and the other has lower-case letters: the cells show upper-case
    // hex without padding, 0x1F3 and 0xAB.
    rec->sender = 0x1F3;
    rec->receiver = 0xab;
    rec->header.PacId = 0xF030;
    rec->header.PacName = QStringLiteral("Upload");
    // The 65 milliseconds check the zero padding, as the cell must end in .065 and not .65.
    rec->created = QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7, 65), Qt::UTC);
    rec->createdBy = QStringLiteral("operator");
    rec->notes = QStringLiteral("check <b>");
    // Must be set before the append, which gives the record its id. The value is above 2147483647,
    // so an id passed through a signed int would come out negative.
    table.model.m_nextId = 3000000000u;
    table.model.appendPacket(rec);

    QCOMPARE(table.cell(DravinTableModel::COL_CREATED).toString(), QStringLiteral("24-05-01 09:08:07.065"));
    QCOMPARE(table.cell(DravinTableModel::COL_RECEIVER).toString(), QStringLiteral("0xAB"));
    QCOMPARE(table.cell(DravinTableModel::COL_SENDER).toString(), QStringLiteral("0x1F3"));
    QCOMPARE(table.cell(DravinTableModel::COL_MESSAGE).toString(), QStringLiteral("0xF030"));
    QCOMPARE(table.cell(DravinTableModel::COL_PACKET).toString(), QStringLiteral("Upload"));
    QCOMPARE(table.cell(DravinTableModel::COL_SYSTEM).toString(), QStringLiteral("system"));
    QCOMPARE(table.cell(DravinTableModel::COL_MODULE).toString(), QStringLiteral("module name"));
    const QVariant id = table.cell(DravinTableModel::COL_RECORD_ID);
    // The type is checked apart from the value, since toUInt() would also accept an id stored as
    // text or as another number type.
    QCOMPARE(id.userType(), int(QMetaType::UInt));
    QCOMPARE(id.toUInt(), 3000000000u);
    QCOMPARE(table.cell(DravinTableModel::COL_CREATED_BY).toString(), QStringLiteral("operator"));
    QCOMPARE(table.cell(DravinTableModel::COL_DATA).toString(), QStringLiteral("data"));
    // Markup in the notes is returned as typed, neither escaped nor stripped.
    QCOMPARE(table.cell(DravinTableModel::COL_NOTES).toString(), QStringLiteral("check <b>"));

    // A record without a creation time shows none.
    rec->created = QDateTime();
    // The table shares rec, so the change made after appending shows at once. The cell must be
    // invalid, not an empty text.
    QVERIFY(!table.cell(DravinTableModel::COL_CREATED).isValid());
}

// Device 0 stands for a record built without a description from the tree, and packet type -1
// leaves the description's own type as it is.
void TestDravinTableModel::packetNameByType_data()
{
    QTest::addColumn<quint16>("device");
    QTest::addColumn<quint16>("id");
    QTest::addColumn<int>("packetType");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("command") << kEps << kSetMode << -1 << QVariant(QStringLiteral("SetMode"));
    // Telemetry names carry a leading "~", which command names do not.
    QTest::newRow("telemetry") << kEps << kTelemetry << -1 << QVariant(QStringLiteral("~Telemetry"));
    QTest::newRow("no description") << quint16(0) << quint16(0) << -1 << QVariant(QStringLiteral("Loose"));
    QTest::newRow("other packet type") << kEps << kSetMode << 5 << QVariant();
}

void TestDravinTableModel::packetNameByType()
{
    QFETCH(quint16, device);
    QFETCH(quint16, id);
    QFETCH(int, packetType);
    QFETCH(QVariant, expected);
    OneRow table(m_craft.tree.get());
    QSharedPointer<DravinTableRecord> rec;
    if (device) {
        rec.reset(new DravinTableRecord(m_craft.tree->findDevMsg(device, id)));
    } else {
        rec.reset(new DravinTableRecord);
        // Without a description the cell falls back to the name in the header.
        rec->header.PacName = QStringLiteral("Loose");
    }
    QSharedPointer<DravinPacketRecord> own;
    if (packetType >= 0) {
        // The type is changed on a copy that only this record points to, so other holders of the
        // description keep theirs. It needs a record with a description, so a row with device 0
        // must keep packet type -1.
        own.reset(new DravinPacketRecord(*rec->packet));
        own->PacType = DravinPacketRecord::PacketType(packetType);
        rec->packet = own;
    }
    table.model.appendPacket(rec);
    QCOMPARE(table.cell(DravinTableModel::COL_PACKET), expected);
}

void TestDravinTableModel::backgroundOnlyInEditableTable_data()
{
    QTest::addColumn<bool>("timeValid");
    QTest::addColumn<bool>("orderValid");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("expected");
    const QVariant red = QBrush(Qt::red);
    const QVariant yellow = QBrush(Qt::yellow);
    QTest::newRow("in order") << true << true << int(DravinTableRecord::RXOK) << QVariant();
    // The status alone would give yellow; red shows that a failed order check wins over an error
    // status.
    QTest::newRow("time out of order") << false << true << int(DravinTableRecord::RXERR) << red;
    QTest::newRow("ACK out of order") << true << false << int(DravinTableRecord::WAITSEND) << red;
    QTest::newRow("error rx") << true << true << int(DravinTableRecord::RXERR) << yellow;
    QTest::newRow("error create") << true << true << int(DravinTableRecord::CREATEERR) << yellow;
    QTest::newRow("map error") << true << true << int(DravinTableRecord::MAPERR) << yellow;
    // Not every error is coloured: a send error leaves the background unset.
    QTest::newRow("send error") << true << true << int(DravinTableRecord::SENTERR) << QVariant();
}

void TestDravinTableModel::backgroundOnlyInEditableTable()
{
    QFETCH(bool, timeValid);
    QFETCH(bool, orderValid);
    QFETCH(int, status);
    QFETCH(QVariant, expected);
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    rec->status = status;

    EditableTableModel editable(m_craft.tree.get());
    editable.slotUpdateFromCmdEditor(rec);
    // The flags are set on the record fetched back from the table, after insertion, so the values
    // tested are those in place when the colour is asked for.
    const QSharedPointer<DravinTableRecord> stored = editable.recordPtrAtRow(0);
    stored->timeValid = timeValid;
    stored->directionValid = orderValid;
    QCOMPARE(editable.data(editable.index(0, 5), Qt::BackgroundRole), expected);

    OneRow readOnly(m_craft.tree.get());
    rec->timeValid = timeValid;
    rec->directionValid = orderValid;
    readOnly.model.appendPacket(rec);
    // The same flags and status give no colour here in any of the rows, even those that are red or
    // yellow above.
    QVERIFY(!readOnly.cell(5, Qt::BackgroundRole).isValid());
}

void TestDravinTableModel::outsideTheTable()
{
    OneRow table(m_craft.tree.get());
    table.model.appendPacket(QSharedPointer<DravinTableRecord>(new DravinTableRecord));
    QVERIFY(!table.model.index(1, 0).isValid());
    QVERIFY(!table.model.index(0, 15).isValid());
    QVERIFY(!table.model.data(QModelIndex()).isValid());
    QVERIFY(!table.cell(0, Qt::ToolTipRole).isValid());
    // The index is valid and only the record is null: getData must return an invalid variant
    // instead of reading through the pointer.
    QVERIFY(!table.model.getData(table.model.index(0, 0), Qt::DisplayRole,
                                 QSharedPointer<DravinTableRecord>())
                 .isValid());
    // The same index with its real record gives a text, so the null record was what made the call
    // above come back invalid. A new record reads "Out" by default.
    QCOMPARE(table.model.getData(table.model.index(0, 0), Qt::DisplayRole,
                                 table.model.recordPtrAtRow(0))
                 .toString(),
             QStringLiteral("Out"));
}

void TestDravinTableModel::sentCommandLeavesTheTable()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    for (int i = 0; i < 3; ++i)
        model.appendPacket(QSharedPointer<DravinTableRecord>(new DravinTableRecord));
    QModelIndex sent = model.index(1, 0);
    // The model is given the address of a local index, so that index has to live until
    // slotCommandSent() has used it.
    model.m_pSentIndex = &sent;

    model.slotCommandSent();
    QCOMPARE(model.getRecordCount(), 2u);
    // Ids are not renumbered when a row goes: of 1, 2 and 3 the middle one leaves, and row 1 now
    // holds id 3.
    QCOMPARE(model.itemAtRow(0)->recId, 1u);
    QCOMPARE(model.itemAtRow(1)->recId, 3u);
    // The pointer is cleared with the removal; if it stayed, the next call could take out the row
    // that moved up into the gap.
    QVERIFY(!model.m_pSentIndex);

    // Without a row named, nothing is removed.
    model.slotCommandSent();
    QModelIndex none;
    // The call before had a null pointer, this one has a pointer to an invalid index; both must
    // leave the two rows alone.
    model.m_pSentIndex = &none;
    model.slotCommandSent();
    QCOMPARE(model.getRecordCount(), 2u);
}

// A core application is enough, with no display: brushes are only compared as values and nothing
// is painted.
QTEST_GUILESS_MAIN(TestDravinTableModel)
#include "tst_dravintablemodel.moc"
