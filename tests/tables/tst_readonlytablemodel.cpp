// The read-only model of the history and the repeat list: appending, trimming to the depth,
// lookups and removal.

#include "tables/readonlytablemodel.h"
#include "common/tablefixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tablefixtures;

namespace {

// Drives a ReadOnlyTableModel without a tree or a view, using empty records, since the rules
// tested here depend only on row counts and record ids. Ids start at 1 and go up by one per stored
// record, so the ids left in the table tell which rows were trimmed or removed. Signal spies count
// the announcements and row changes; they are created after the setup steps whose signals must not
// be counted.
QSharedPointer<DravinTableRecord> blank()
{
    return QSharedPointer<DravinTableRecord>(new DravinTableRecord);
}

// Goes through insertPacket() once per record, so the trimming to the depth can act at each step
// and not just at the end.
void insert(DravinTableModel &model, int count)
{
    for (int i = 0; i < count; ++i)
        model.insertPacket(blank());
}

} // namespace

class TestReadOnlyTableModel : public QObject
{
    Q_OBJECT
private slots:
    void depth_data();
    void depth();
    void loweredDepthTrimsAtNextInsertion();
    void recordByIdFollowsTrimming();
    void removeRowsOutsideTable_data();
    void removeRowsOutsideTable();
    void popPacket();
    void listFromSelection();
    void clearKeepsNumbering();
    void appendPacketShares();
    void selectionAnnouncesRecord();
    void notEditable();
};

void TestReadOnlyTableModel::depth_data()
{
    QTest::addColumn<uint>("depth");
    QTest::addColumn<int>("inserts");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("trims");
    // A depth of 0 sets no limit.
    QTest::newRow("unlimited") << 0u << 50 << 50 << 0;
    QTest::newRow("depth 3, four rows") << 3u << 4 << 4 << 0;
    // The first four insertions find at most 3 rows and trim nothing; the fifth finds 4, drops one
    // and appends, which leaves 4 again.
    QTest::newRow("depth 3, five rows") << 3u << 5 << 4 << 1;
    QTest::newRow("depth 1, ten rows") << 1u << 10 << 2 << 8;
}

// A full table holds depth + 1 rows: the trim runs before the append.
void TestReadOnlyTableModel::depth()
{
    QFETCH(uint, depth);
    QFETCH(int, inserts);
    QFETCH(int, rows);
    QFETCH(int, trims);
    ReadOnlyTableModel model(nullptr);
    QSignalSpy depthChanged(&model, &DravinTableModel::signalMaxDepthChanged);
    model.setMaxDepth(depth);
    QCOMPARE(depthChanged.count(), 1);
    QCOMPARE(model.maxDepth(), depth);
    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);

    insert(model, inserts);

    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(about.count(), trims);
    const QList<quint32> ids = rowIds(model);
    QCOMPARE(ids.last(), quint32(inserts));
    // The oldest rows go first: five insertions that leave 4 rows keep the ids 2 to 5, and 5 - 4 +
    // 1 = 2.
    QCOMPARE(ids.first(), quint32(inserts - rows + 1));
}

void TestReadOnlyTableModel::loweredDepthTrimsAtNextInsertion()
{
    ReadOnlyTableModel model(nullptr);
    insert(model, 100);
    model.setMaxDepth(10);
    // Lowering the depth removes nothing by itself; the rows stay until the next insertion.
    QCOMPARE(model.rowCount(), 100);

    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    insert(model, 1);
    // The insertion first cuts 100 rows to 10, which removes the ids 1 to 90, then appends id 101.
    // The first id left is 91, and the 90 rows are announced once.
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(about.count(), 1);
    QCOMPARE(removed.count(), 1);  // the excess goes in one block
    QCOMPARE(rowIds(model).first(), 91u);
}

void TestReadOnlyTableModel::recordByIdFollowsTrimming()
{
    ReadOnlyTableModel model(nullptr);
    model.setMaxDepth(3);
    insert(model, 4);
    // A value no lookup here gives, so the checks show that recordById() writes the row.
    int row = 7;
    QCOMPARE(model.recordById(2, row)->recId, 2u);
    QCOMPARE(row, 1);

    insert(model, 1);
    // The fifth record pushed out id 1. A failed lookup gives null and sets the row to -1, while
    // id 2 has moved up from row 1 to row 0.
    QVERIFY(!model.recordById(1, row));
    QCOMPARE(row, -1);
    QCOMPARE(model.recordById(2, row)->recId, 2u);
    QCOMPARE(row, 0);
    QVERIFY(!model.recordById(99));
}

void TestReadOnlyTableModel::removeRowsOutsideTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("removed");
    QTest::newRow("past the end") << 5 << 3 << false;
    QTest::newRow("count 0") << 2 << 0 << false;
    QTest::newRow("negative row") << -1 << 2 << false;
    // Rows 4 and 5 are the last of six, so the range ends exactly at the table's end.
    QTest::newRow("last rows") << 4 << 2 << true;
}

void TestReadOnlyTableModel::removeRowsOutsideTable()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, removed);
    ReadOnlyTableModel model(nullptr);
    insert(model, 6);
    QCOMPARE(model.removeRows(row, count), removed);
    // A refused call must leave all six rows in place, not remove the part that fits.
    QCOMPARE(model.rowCount(), removed ? 6 - count : 6);
}

void TestReadOnlyTableModel::popPacket()
{
    ReadOnlyTableModel model(nullptr);
    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);
    // On an empty table nothing is removed, so nothing may be announced either.
    model.popPacket();
    QCOMPARE(about.count(), 0);

    insert(model, 2);
    model.popPacket();
    QCOMPARE(about.count(), 1);
    QCOMPARE(rowIds(model), QList<quint32>{2});
}

void TestReadOnlyTableModel::listFromSelection()
{
    ReadOnlyTableModel model(nullptr);
    insert(model, 10);
    // The selection counts as the span from its lowest to its highest row, whatever the order or
    // column of the indexes: rows 7, 4 and 2 give rows 2 to 7, thus ids 3 to 8, including rows
    // that were not selected.
    const QList<DravinTableRecord *> records =
        model.getListFromSelection({model.index(7, 3), model.index(4, 0), model.index(2, 1)});
    QList<quint32> ids;
    for (const DravinTableRecord *rec : records)
        ids << rec->recId;
    QCOMPARE(ids, (QList<quint32>{3, 4, 5, 6, 7, 8}));
    // One invalid index empties the whole result, even beside a valid one.
    QVERIFY(model.getListFromSelection({model.index(2, 0), QModelIndex()}).isEmpty());
    QVERIFY(model.getListFromSelection({}).isEmpty());
}

void TestReadOnlyTableModel::clearKeepsNumbering()
{
    ReadOnlyTableModel model(nullptr);
    model.setMaxDepth(5);
    insert(model, 3);
    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);
    model.clearTable();
    QCOMPARE(model.rowCount(), 0);
    // Three rows leave with a single announcement, unlike trimming, which may announce at each
    // insertion.
    QCOMPARE(about.count(), 1);
    QCOMPARE(model.maxDepth(), 5u);
    insert(model, 1);
    QCOMPARE(rowIds(model), QList<quint32>{4});

    // The last row alone goes through clearTable.
    QVERIFY(model.removeRowAt(0));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.removeRowAt(0));
}

void TestReadOnlyTableModel::appendPacketShares()
{
    ReadOnlyTableModel model(nullptr);
    model.setMaxDepth(2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const auto rec = blank();
    QCOMPARE(model.appendPacket(rec), rec.data());
    QCOMPARE(rec->recId, 1u);
    // Compares the pointers: the model holds the caller's record itself, not a copy, so the id it
    // assigns shows in rec.
    QCOMPARE(model.recordPtrAtRow(0), rec);
    for (int i = 0; i < 4; ++i)
        model.appendPacket(blank());
    // With a depth of 2 the table settles at 3 rows, so five appended records leave the ids 3 to
    // 5.
    QCOMPARE(rowIds(model), (QList<quint32>{3, 4, 5}));
    QCOMPARE(inserted.count(), 5);
    QVERIFY(!model.appendPacket(QSharedPointer<DravinTableRecord>()));
    QCOMPARE(model.m_scrolled, true);  // appending is not an insertion the view follows
}

void TestReadOnlyTableModel::selectionAnnouncesRecord()
{
    ReadOnlyTableModel model(nullptr);
    insert(model, 3);
    QSignalSpy edit(&model, &DravinTableModel::signalNewCmdPacketEdit);
    model.slotNewCmdPacketEditFromSel(model.index(1, 4), QModelIndex());
    // Only the first argument, the new current index, counts; an invalid one announces nothing
    // although the previous index is valid.
    model.slotNewCmdPacketEditFromSel(QModelIndex(), model.index(1, 4));
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).value<QSharedPointer<DravinTableRecord>>()->recId, 2u);
    QCOMPARE(model.itemPacket(model.index(2, 0))->recId, 3u);
    QVERIFY(!model.itemPacket(QModelIndex()));
    // Row 3 is the first past the end; both lookups answer null there.
    QVERIFY(!model.itemAtRow(3));
    QVERIFY(!model.recordPtrAtRow(3));
}

void TestReadOnlyTableModel::notEditable()
{
    ReadOnlyTableModel model(nullptr);
    insert(model, 1);
    const QModelIndex cell = model.index(0, DravinTableModel::COL_NOTES);
    QCOMPARE(model.flags(cell), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QVERIFY(!model.setData(cell, QStringLiteral("x")));
    // An invalid variant leaves the background to the view.
    QVERIFY(!model.data(cell, Qt::BackgroundRole).isValid());
}

QTEST_GUILESS_MAIN(TestReadOnlyTableModel)
#include "tst_readonlytablemodel.moc"
