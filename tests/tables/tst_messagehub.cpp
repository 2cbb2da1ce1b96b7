// The message hub: the insert and receive paths of the history model, received rows put aside
// and applied in blocks, server records, updates from the fields editor, row deletion and the
// connections the start-up makes by signature text.

#include "tables/editabletablemodel.h"
#include "tables/readonlytablemodel.h"
#include "common/tablefixtures.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using namespace tablefixtures;

namespace {

// Stand-in for the exchange interface: the signal and slot the link start-up connects to the
// history model by their signature texts.
class LinkEnd : public QObject
{
    Q_OBJECT
public:
    // Kept as shared pointers, so a test can check that the link gets the caller's own record and
    // not the table's copy.
    QList<QSharedPointer<DravinTableRecord>> sent;
signals:
    void dravin_RX_message(dravin_message msg, QByteArray data);
public slots:
    void can_send_from_que(QSharedPointer<DravinTableRecord> rec) { sent << rec; }
};

} // namespace

// Each test builds its own model, fills it through the slots or calls under test, and reads it
// back through spies and record access. In delayed mode received rows go to pendingRecords() first
// and enter the table as a block, at the tick or when a call needs them there. A test that wants
// to see rows waiting sets an interval far longer than it runs.
class TestMessageHub : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void receivedRowsTrimmedToDepth_data();
    void receivedRowsTrimmedToDepth();
    void rowsHandedOutInFull_data();
    void rowsHandedOutInFull();
    void blockTrimAnnouncesRowsAbout2Remove();
    void readsApplyRowsPutAside();
    void countsReadWithoutApplying_data();
    void countsReadWithoutApplying();
    void nothingAppliedInsideAChange();
    void receivedProblems_data();
    void receivedProblems();
    void fillingOffStillSendsAndAnnounces();
    void insertedRowIsTheTablesOwnCopy();
    void nullRecordsOnlyDiagnose();
    void commandFromEditorTurnedOutgoing();
    void serverRecords();
    void commandChangedOnlyFromOwner();
    void deleteExactlySelectedRows_data();
    void deleteExactlySelectedRows();
    void recordIdsStopAtLastId();
    void signatureConnectionsResolve();

private:
    Spacecraft m_craft;
};

void TestMessageHub::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestMessageHub::receivedRowsTrimmedToDepth_data()
{
    QTest::addColumn<bool>("blocks");
    QTest::newRow("row by row") << false;
    QTest::newRow("blocks per tick") << true;
}

// Depth 3, five received messages: the table keeps the last four, ids 2 to 5.
void TestMessageHub::receivedRowsTrimmedToDepth()
{
    QFETCH(bool, blocks);
    ReadOnlyTableModel model(m_craft.tree.get());
    model.setMaxDepth(3);
    if (blocks)
        model.setEnableDelayedDDS(true, 10);
    QSignalSpy incoming(&model, &DravinTableModel::signalIncomingMsg);
    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // Four messages fill the table to the depth plus one, where nothing is trimmed yet, so the spy
    // on trimming must still be empty before the fifth arrives.
    for (quint16 v = 1; v <= 4; ++v)
        model.slotNewFromDravin(telemetryHead(), telemetryData(v));
    QCOMPARE(about.count(), 0);
    model.slotNewFromDravin(telemetryHead(), telemetryData(5));

    QCOMPARE(incoming.count(), 5);
    for (const QList<QVariant> &args : qAsConst(incoming)) {
        const auto rec = args.at(0).value<QSharedPointer<DravinTableRecord>>();
        QCOMPARE(rec->recId, 0u);  // the announced record is not the stored one
        QCOMPARE(rec->status, int(DravinTableRecord::RXOK));
    }
    if (blocks) {
        QCOMPARE(inserted.count(), 0);  // put aside until the tick
        // All five wait here, including the one that will not survive: the first uses up id 1
        // without ever being shown.
        QCOMPARE(model.pendingRecords().size(), 5);
        // QTRY_COMPARE runs the event loop while it waits, which is what lets the tick happen; a
        // plain comparison would find the rows still aside. One insertion covers the whole block.
        QTRY_COMPARE(inserted.count(), 1);
        QCOMPARE(about.count(), 0);  // no row that a view showed was trimmed
    } else {
        QCOMPARE(inserted.count(), 5);
        QCOMPARE(about.count(), 1);  // the fifth insertion trimmed row 0
    }
    QCOMPARE(rowIds(model), (QList<quint32>{2, 3, 4, 5}));
    QCOMPARE(model.itemAtRow(3)->fieldValues.value(0).toUInt(), 5u);
    QCOMPARE(model.m_scrolled, false);
    QCOMPARE(model.m_repainted, false);
}

// The access name picks the branch of the read function in the test, so a new name here needs a
// branch there; otherwise it falls through to the announcement and tests that one twice.
void TestMessageHub::rowsHandedOutInFull_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("blocks");
    for (const char *access : {"itemAtRow", "recordPtrAtRow", "itemPacket", "recordById",
                               "recordById with row", "selection", "announcement"}) {
        QTest::addRow("%s, row by row", access) << QString::fromLatin1(access) << false;
        QTest::addRow("%s, blocks per tick", access) << QString::fromLatin1(access) << true;
    }
}

// The history keeps the rows of clean receipts compact; whatever way a row is read, the reader
// gets it whole: the values the announced record had, its data block, its status.
void TestMessageHub::rowsHandedOutInFull()
{
    QFETCH(QString, access);
    QFETCH(bool, blocks);

    ReadOnlyTableModel model(m_craft.tree.get());
    if (blocks)
        model.setEnableDelayedDDS(true, 1 << 30);
    QList<QSharedPointer<DravinTableRecord>> announced;
    connect(&model, &DravinTableModel::signalIncomingMsg,
            [&](const QSharedPointer<DravinTableRecord> &rec) { announced << rec; });
    // Message 2 carries the value 200 and then the bytes FE FF, which must come back as -2. The
    // negative value would expose a row filled in again with the wrong sign.
    for (quint16 v = 1; v <= 3; ++v) {
        QByteArray bytes = telemetryData(quint16(v * 100));
        bytes[2] = char(-v);
        bytes[3] = char(-1);
        model.slotNewFromDravin(telemetryHead(), bytes);
    }
    QCOMPARE(announced.size(), 3);
    if (blocks) {
        // Rows put aside are already compact: no values, no block, the bytes kept.
        QCOMPARE(model.pendingRecords().size(), 3);
        for (const auto &row : qAsConst(model.pendingRecords())) {
            QVERIFY(row->isCompact());
            QVERIFY(row->fieldValues.isEmpty());
            QVERIFY(!row->message.data);
            QCOMPARE(row->dataBytes.size(), 4);
        }
    }

    QItemSelectionModel selection(&model);
    QSignalSpy edit(&model, &DravinTableModel::signalNewCmdPacketEdit);
    // Reads row 1 in the way under test. It returns null when the row number, the number of
    // records or the number of announcements is not as expected, so one check of the pointer
    // covers those too. It runs twice, before and after the record is changed, which is why the
    // spy is cleared inside.
    auto read = [&]() -> DravinTableRecord * {
        if (access == QLatin1String("itemAtRow"))
            return model.itemAtRow(1);
        if (access == QLatin1String("recordPtrAtRow"))
            return model.recordPtrAtRow(1).data();
        if (access == QLatin1String("itemPacket"))
            return model.itemPacket(model.index(1, 0));
        if (access == QLatin1String("recordById"))
            return model.recordById(2).data();
        if (access == QLatin1String("recordById with row")) {
            int row = -1;
            DravinTableRecord *rec = model.recordById(2, row).data();
            return row == 1 ? rec : nullptr;
        }
        if (access == QLatin1String("selection")) {
            const QList<DravinTableRecord *> list =
                model.getListFromSelection({model.index(1, 0), model.index(1, 3)});
            return list.size() == 1 ? list.first() : nullptr;
        }
        edit.clear();
        model.slotNewCmdPacketEditFromSel(model.index(1, 0), QModelIndex());
        return edit.count() == 1
                   ? edit.at(0).at(0).value<QSharedPointer<DravinTableRecord>>().data()
                   : nullptr;
    };
    // These ways take a model index, and model.index(1, 0) is not valid while the view's side of
    // the model still has no rows.
    if (blocks && (access == QLatin1String("itemPacket") || access == QLatin1String("selection")
                   || access == QLatin1String("announcement")))
        model.applyPendingRows();  // these address the rows a view shows

    DravinTableRecord *row = read();
    QVERIFY(row);
    QVERIFY(!row->isCompact());
    QCOMPARE(row->recId, 2u);
    QCOMPARE(row->status, int(DravinTableRecord::RXOK));
    // The announced record was built when the message arrived, whereas the row was stored compact
    // and filled in again from its kept bytes. Comparing the two shows that nothing is lost on the
    // way.
    QCOMPARE(row->fieldValues, announced.at(1)->fieldValues);
    QCOMPARE(row->fieldValues.value(0), QVariant(200u));
    QCOMPARE(row->fieldValues.value(1), QVariant(-2));
    QCOMPARE(row->dataBytes, announced.at(1)->dataBytes);
    QVERIFY(row->message.data);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(row->message.data), row->message.length),
             row->dataBytes);
    QCOMPARE(row->header.DataLen, 4u);
    QCOMPARE(row->sender, quint32(kEps));

    // A row once read stays as its reader left it.
    row->fieldValues[0] = QVariant(7u);
    row->status = DravinTableRecord::RXERR;
    // The bytes still say 200, so filling the row in from them again would bring that value back.
    // Getting the same pointer with 7 and the changed status shows that it happens once.
    DravinTableRecord *again = read();
    QCOMPARE(again, row);
    QCOMPARE(again->fieldValues.value(0), QVariant(7u));
    QCOMPARE(again->status, int(DravinTableRecord::RXERR));
}

// A block that trims rows a view shows announces them once, with their number, so a view can
// clear a current row among them as row-by-row trimming would.
void TestMessageHub::blockTrimAnnouncesRowsAbout2Remove()
{
    // The first four rows go in before the delayed mode is turned on, so they are shown and fill
    // the table to its limit for depth 3. Three more would make seven, so rows 0 to 2 have to go,
    // in one removal and with one announcement.
    ReadOnlyTableModel model(m_craft.tree.get());
    model.setMaxDepth(3);
    for (quint16 v = 1; v <= 4; ++v)
        model.slotNewFromDravin(telemetryHead(), telemetryData(v));
    model.setEnableDelayedDDS(true, 1000);

    // The number is read inside the signal because it does not outlast the block: once the rows
    // are in, rowsAbout2Remove() is back at 0.
    QList<int> announced;
    connect(&model, &DravinTableModel::isAbout2Remove1st,
            [&] { announced << model.rowsAbout2Remove(); });
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (quint16 v = 5; v <= 7; ++v)
        model.slotNewFromDravin(telemetryHead(), telemetryData(v));
    model.applyPendingRows();

    QCOMPARE(announced, QList<int>{3});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(rowIds(model), (QList<quint32>{4, 5, 6, 7}));
    QCOMPARE(model.rowsAbout2Remove(), 0);
}

// Every read or change of the table sees the rows put aside first, in arrival order.
void TestMessageHub::readsApplyRowsPutAside()
{
    // One model goes through the whole sequence, so ids and counts build up from step to step, and
    // a step put in between shifts the numbers expected after it.
    ReadOnlyTableModel model(m_craft.tree.get());
    model.setEnableDelayedDDS(true, 60000);
    model.slotNewFromDravin(telemetryHead(), telemetryData(1));

    // A receiver of the announcement already finds the row.
    int seenRows = -1;
    const QMetaObject::Connection reader =
        connect(&model, &DravinTableModel::signalIncomingMsg,
                [&] { seenRows = int(model.getRecordCount()); });
    model.slotNewFromDravin(telemetryHead(), telemetryData(2));
    QCOMPARE(seenRows, 2);
    disconnect(reader);

    model.slotNewFromDravin(telemetryHead(), telemetryData(3));
    const auto cmd = setModeCommand(m_craft.tree.get());
    model.slotInsertFromQue(cmd);  // outgoing records get their id at once, after the received
    QCOMPARE(cmd->recId, 4u);
    QCOMPARE(rowIds(model), (QList<quint32>{1, 2, 3, 4}));

    model.slotNewFromDravin(telemetryHead(), telemetryData(4));
    QVERIFY(model.recordById(5));
    model.slotNewFromDravin(telemetryHead(), telemetryData(5));
    model.slotEnableHistory(false);  // rows received while filling was on are kept
    QCOMPARE(model.getRecordCount(), 6u);
    model.slotEnableHistory(true);

    model.slotNewFromDravin(telemetryHead(), telemetryData(6));
    // Six rows and the one aside make seven, well over the new depth, and they stay: a lowered
    // depth takes effect with the next insertion.
    model.setMaxDepth(2);  // applies the row first: it was received under the old depth
    QCOMPARE(model.getRecordCount(), 7u);

    model.slotNewFromDravin(telemetryHead(), telemetryData(7));
    model.clearTable();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.pendingRecords().isEmpty());
    QCOMPARE(model.m_nextId, 9u);  // the cleared row took its id

    model.slotNewFromDravin(telemetryHead(), telemetryData(8));
    model.setEnableDelayedDDS(false, 0);  // leaving the delayed mode applies what is aside
    QCOMPARE(model.pendingRecords().size(), 0);
    // Message 8 gets id 9 because the outgoing command took id 4 on the way.
    QCOMPARE(model.itemAtRow(0)->recId, 9u);
}

// Once rows wait, the count is capped at depth plus one: 2 and 3 make 5 without a limit but 4 with
// depth 3. Six rows over a lowered depth stay six while nothing waits, and come down to 4 with the
// first row that does. With two ids left, one of three waiting rows finds none, so 1 and 2 make 3.
void TestMessageHub::countsReadWithoutApplying_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<uint>("depth");
    QTest::addColumn<int>("before");        // rows in the table
    QTest::addColumn<int>("received");      // rows put aside
    QTest::addColumn<quint32>("idsLeft");   // 0: plenty
    QTest::addColumn<int>("count");         // rows once those put aside are in
    for (bool editable : {false, true}) {
        const char *kind = editable ? "editable" : "read-only";
        QTest::addRow("%s, unlimited", kind) << editable << 0u << 2 << 3 << 0u << 5;
        QTest::addRow("%s, trimmed to depth + 1", kind) << editable << 3u << 2 << 3 << 0u << 4;
        QTest::addRow("%s, over a lowered depth, nothing aside", kind)
            << editable << 3u << 6 << 0 << 0u << 6;
        QTest::addRow("%s, over a lowered depth, one aside", kind)
            << editable << 3u << 6 << 1 << 0u << 4;
        QTest::addRow("%s, ids run out", kind) << editable << 0u << 1 << 3 << 2u << 3;
    }
}

// The record count includes the rows put aside without applying them, and the views' side of
// the model (row count, indexes, cells) only reads: views learn of those rows from the block
// that applies them.
void TestMessageHub::countsReadWithoutApplying()
{
    QFETCH(bool, editable);
    QFETCH(uint, depth);
    QFETCH(int, before);
    QFETCH(int, received);
    QFETCH(quint32, idsLeft);
    QFETCH(int, count);

    TreeModel *tree = m_craft.tree.get();
    std::unique_ptr<DravinTableModel> model;
    if (editable)
        model.reset(new EditableTableModel(tree));
    else
        model.reset(new ReadOnlyTableModel(tree));
    for (int i = 0; i < before; ++i)
        model->slotNewFromDravin(telemetryHead(), telemetryData(quint16(i)));
    model->setMaxDepth(depth);
    // With two ids left this is one less than the last id, so the model can still give out two.
    // The rows already in the table keep their ids, counted from 1.
    if (idsLeft != 0)
        model->m_nextId = DravinTableModel::kLastRecordId - idsLeft + 1;
    model->setEnableDelayedDDS(true, 60000);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < received; ++i)
        model->slotNewFromDravin(telemetryHead(), telemetryData(quint16(100 + i)));

    // Through a const reference the checks can call const functions only. The view's functions
    // must answer as if nothing were waiting, so index() is not valid for the row after the last
    // one shown, even where the record count is higher.
    const DravinTableModel &reader = *model;
    QCOMPARE(reader.getRecordCount(), quint32(count));
    QCOMPARE(reader.rowCount(), before);
    QVERIFY(reader.index(before - 1, DravinTableModel::COL_RECORD_ID).isValid());
    QVERIFY(!reader.index(before, DravinTableModel::COL_RECORD_ID).isValid());
    QCOMPARE(reader.data(reader.index(0, DravinTableModel::COL_RECORD_ID)).toUInt(), 1u);
    QCOMPARE(inserted.count() + removed.count(), 0);
    QCOMPARE(model->pendingRecords().size(), received);

    // Registered right before applying, since it must precede the message it matches, and the test
    // fails when none comes. The third row is the one that gets no id.
    if (idsLeft != 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("record ids are used up"));
    model->applyPendingRows();
    QCOMPARE(model->rowCount(), count);
    QCOMPARE(model->getRecordCount(), quint32(count));
    QVERIFY(model->pendingRecords().isEmpty());
}

// Receivers of a change (a selection model, a view) read the table as it stands: nothing put
// aside is applied between the announcement of a change and its end.
void TestMessageHub::nothingAppliedInsideAChange()
{
    // Three rows are in the table and a fourth waits when row 0 is removed. The handlers note the
    // row count they find, so an early application would show as an extra event or as a count that
    // is too high.
    ReadOnlyTableModel model(m_craft.tree.get());
    for (quint16 v = 1; v <= 3; ++v)
        model.slotNewFromDravin(telemetryHead(), telemetryData(v));
    model.setEnableDelayedDDS(true, 60000);
    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    model.slotNewFromDravin(telemetryHead(), telemetryData(4));

    QStringList events;
    auto note = [&](const char *what) {
        // The text is captured by value because it is a parameter of the outer function and is
        // gone when the signal arrives, whereas events and model live as long as the test.
        return [&, what] { events << QStringLiteral("%1 %2").arg(what).arg(model.rowCount()); };
    };
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, note("removing"));
    connect(&model, &QAbstractItemModel::rowsRemoved, note("removed"));
    connect(&model, &QAbstractItemModel::rowsInserted, note("inserted"));
    QVERIFY(model.removeRows(0, 1));

    QCOMPARE(events, (QStringList{"removing 3", "removed 2"}));
    // While the removal was announced, the selection model moved its current index from row 0 to
    // the next row, which then became row 0. It looks at the row count to find that neighbour, so
    // the count has to hold still during the change.
    QCOMPARE(selection.currentIndex(), model.index(0, 0));
    QCOMPARE(model.pendingRecords().size(), 1);
    QCOMPARE(rowIds(model), (QList<quint32>{2, 3, 4}));
    QCOMPARE(events.last(), QStringLiteral("inserted 3"));
}

// One case fails at finding the description, the other after it, where three bytes meet a
// description of four. Both must end in the same status.
void TestMessageHub::receivedProblems_data()
{
    QTest::addColumn<quint16>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("unknown message id") << quint16(0x77) << QByteArray(2, '\1');
    QTest::newRow("length differs from the description") << kTelemetry << QByteArray(3, '\1');
}

// A message that cannot be resolved is stored and announced all the same, as "Error create".
void TestMessageHub::receivedProblems()
{
    QFETCH(quint16, id);
    QFETCH(QByteArray, data);
    ReadOnlyTableModel model(m_craft.tree.get());
    QSignalSpy incoming(&model, &DravinTableModel::signalIncomingMsg);

    // The length in the header is taken from the data, so header and data agree and the trouble is
    // the one the case is about.
    model.slotNewFromDravin(head(id, kEps, kGround, quint16(data.size())), data);

    QCOMPARE(incoming.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    const DravinTableRecord *row = model.itemAtRow(0);
    QCOMPARE(row->status, int(DravinTableRecord::CREATEERR));
    QCOMPARE(row->dataBytes, data);
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_STATUS)).toString(),
             QStringLiteral("Error create"));
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_MESSAGE)).toString(),
             QStringLiteral("0x") + QString::number(id, 16).toUpper());
}

// The queue, the tree and the repeat list each lead to a send, giving three; the editor and the
// table would only store, so they add nothing to the count. Without a row there is no id either:
// the record keeps 0 and the counter stays at 1.
void TestMessageHub::fillingOffStillSendsAndAnnounces()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);
    QSignalSpy incoming(&model, &DravinTableModel::signalIncomingMsg);
    model.slotEnableHistory(false);
    QVERIFY(!model.isEnabledHistory());

    const auto cmd = setModeCommand(m_craft.tree.get());
    model.slotInsertFromQue(cmd);
    model.slotSentFromTree(cmd);
    model.slotInsertFromRepeatList(cmd);
    model.slotNewFromDravin(telemetryHead(), telemetryData(1));
    model.slotUpdateFromCmdEditor(cmd);
    model.slotInsertFromTable(cmd);

    QCOMPARE(sent.count(), 3);
    QCOMPARE(sent.at(0).at(0).value<QSharedPointer<DravinTableRecord>>(), cmd);
    QCOMPARE(cmd->recId, 0u);
    QCOMPARE(incoming.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.m_nextId, 1u);
}

// The row is the table's own copy; the caller's record carries the row's id.
void TestMessageHub::insertedRowIsTheTablesOwnCopy()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);
    const auto cmd = setModeCommand(m_craft.tree.get());

    // The same record goes in twice with a status change in between. Row 0 keeps the waiting
    // status it was copied with, row 1 has the later one, and the caller's id moves from 1 to 2.
    model.slotSentFromTree(cmd);
    QCOMPARE(cmd->recId, 1u);
    cmd->status = DravinTableRecord::SENTOK;  // what the link does after the announcement
    model.slotInsertFromQue(cmd);

    QCOMPARE(cmd->recId, 2u);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(rowIds(model), (QList<quint32>{1, 2}));
    QVERIFY(model.itemAtRow(0) != cmd.data());
    QCOMPARE(model.itemAtRow(0)->status, int(DravinTableRecord::WAITSEND));
    QCOMPARE(model.itemAtRow(0)->dataBytes, cmd->dataBytes);
    QCOMPARE(model.itemAtRow(1)->status, int(DravinTableRecord::SENTOK));

    // A record without a creation time gets one in the table, not in the caller's record.
    const QSharedPointer<DravinTableRecord> bare(new DravinTableRecord);
    model.slotInsertFromQue(bare);
    QVERIFY(!bare->created.isValid());
    QVERIFY(model.itemAtRow(2)->created.isValid());
    QCOMPARE(model.itemAtRow(2)->created.timeSpec(), Qt::UTC);

    // A record re-entered from a table is stamped now, stored and not announced.
    const auto old = setModeCommand(m_craft.tree.get());
    old->created = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    model.slotInsertFromTable(old);
    // Three sends: the two of the command and the one of the record without a time; the re-entered
    // record adds none. Its id is not written back, but its new creation time is.
    QCOMPARE(sent.count(), 3);
    QCOMPARE(old->recId, 0u);
    QVERIFY(old->created.secsTo(QDateTime::currentDateTimeUtc()) < 5);
    QCOMPARE(model.itemAtRow(3)->recId, 4u);
    QCOMPARE(model.itemAtRow(3)->created, old->created);
}

// ignoreMessage() has to come before the call that logs, and a text that never comes fails the
// test, so each pair checks one slot. The texts must match to the letter, including the way QDebug
// prints a null shared pointer. slotCommandChanged() logs a warning where the other slots log a
// critical message.
void TestMessageHub::nullRecordsOnlyDiagnose()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);
    const QSharedPointer<DravinTableRecord> none;

    QTest::ignoreMessage(QtCriticalMsg, "DravinTableModel::slotInsertFromQue, rec = QSharedPointer(QObject(0x0))");
    model.slotInsertFromQue(none);
    QTest::ignoreMessage(QtCriticalMsg, "DravinTableModel::slotSentFromTree, rec = QSharedPointer(QObject(0x0))");
    model.slotSentFromTree(none);
    QTest::ignoreMessage(QtCriticalMsg, "DravinTableModel::slotInsertFromTable, rec = QSharedPointer(QObject(0x0))");
    model.slotInsertFromTable(none);
    QTest::ignoreMessage(QtCriticalMsg,
                         "DravinTableModel::slotUpdateFromCmdEditor, rec = QSharedPointer(QObject(0x0))");
    model.slotUpdateFromCmdEditor(none);
    QTest::ignoreMessage(QtWarningMsg, "DravinTableModel::slotCommandChanged, rec = QSharedPointer(QObject(0x0))");
    model.slotCommandChanged(none, nullptr);

    QCOMPARE(sent.count(), 0);
    QCOMPARE(model.rowCount(), 0);
}

void TestMessageHub::commandFromEditorTurnedOutgoing()
{
    EditableTableModel model(m_craft.tree.get());
    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);

    // A command read back with direction in (from a table file, say).
    const auto cmd = setModeCommand(m_craft.tree.get());
    // Direction, record addresses and block addresses are all turned round, so that the command
    // looks consistently like one that came in; the slot has to restore the three together.
    cmd->direction = DravinTableRecord::DIR_IN;
    std::swap(cmd->sender, cmd->receiver);
    std::swap(cmd->message.source, cmd->message.destination);
    model.slotUpdateFromCmdEditor(cmd);

    // Received telemetry stays as it is.
    QSharedPointer<DravinTableRecord> tm(new DravinTableRecord(m_craft.tree->findDevMsg(kEps, kTelemetry)));
    // The slot goes by the kind of message and not by the direction alone: both records are marked
    // as incoming, yet just the command is turned.
    model.slotUpdateFromCmdEditor(tm);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(cmd->recId, 0u);  // not written back
    const DravinTableRecord *out = model.itemAtRow(0);
    QCOMPARE(out->direction, int(DravinTableRecord::DIR_OUT));
    QCOMPARE(out->sender, quint32(kGround));
    QCOMPARE(out->receiver, quint32(kEps));
    QCOMPARE(out->message.source, kGround);
    QCOMPARE(out->message.destination, kEps);
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_DIR)).toString(), QStringLiteral("Out"));
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_RECEIVER)).toString(), QStringLiteral("0x1A"));
    const DravinTableRecord *in = model.itemAtRow(1);
    QCOMPARE(in->direction, int(DravinTableRecord::DIR_IN));
    QCOMPARE(in->sender, quint32(kGround));
    QCOMPARE(in->receiver, quint32(kEps));
}

// dir chooses the direction, 1 for out and 0 for in, and the outcome follows from it: for a sent
// record, status 1 becomes SENTOK and 0 becomes SENTERR.
void TestMessageHub::serverRecords()
{
    ReadOnlyTableModel model(m_craft.tree.get());

    dcs_dravin_to_app_t sentReport;
    sentReport.dir = 1;
    sentReport.status = 1;
    sentReport.serverTime = 1714557600123;  // 2024-05-01 10:00:00.123 UTC
    sentReport.stampId = 77;
    sentReport.msgId = kSchedule;
    sentReport.source = kGround;
    sentReport.destination = kObc;
    sentReport.length = 4;
    const auto schedule = model.DCS2TableRecord(sentReport, QByteArray(4, '\2'));
    QCOMPARE(schedule->direction, int(DravinTableRecord::DIR_OUT));
    QCOMPARE(schedule->status, int(DravinTableRecord::SENTOK));
    QCOMPARE(schedule->header.PacName, QStringLiteral("Schedule"));
    QCOMPARE(schedule->created, QDateTime::fromMSecsSinceEpoch(1714557600123, Qt::UTC));
    QCOMPARE(schedule->stamp, quint64(77));
    // The stamp belongs to the record alone. The packet in the tree describes this message for
    // later records as well, so 77 must not be written there.
    QCOMPARE(m_craft.tree->findDevMsg(kObc, kSchedule)->packet->stamp, quint64(0));
    QCOMPARE(model.rowCount(), 0);  // built, not inserted
    model.appendPacket(schedule);
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_STATUS)).toString(), QStringLiteral("Sent"));
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_PACKET)).toString(), QStringLiteral("Schedule"));
    QCOMPARE(model.data(model.index(0, DravinTableModel::COL_CREATED)).toString(),
             QStringLiteral("24-05-01 10:00:00.123"));

    sentReport.status = 0;
    QCOMPARE(model.DCS2TableRecord(sentReport, QByteArray(4, '\2'))->status,
             int(DravinTableRecord::SENTERR));

    dcs_dravin_to_app_t received;
    received.dir = 0;
    received.msgId = kTelemetry;
    received.source = kEps;
    received.destination = kGround;
    received.length = 4;
    const auto tm = model.DCS2TableRecord(received, telemetryData(9));
    QCOMPARE(tm->direction, int(DravinTableRecord::DIR_IN));
    QCOMPARE(tm->status, int(DravinTableRecord::RXOK));
    QCOMPARE(tm->fieldValues.value(0).toUInt(), 9u);

    received.msgId = 0x77;  // not in the map
    // An unknown id gives RXERR here, whereas the same case on the receive path in
    // receivedProblems() gives CREATEERR.
    QCOMPARE(model.DCS2TableRecord(received, telemetryData(9))->status, int(DravinTableRecord::RXERR));
}

// The owner is told by its address, while the object names serve the log texts. The variable
// stored points to the row's own record, so the checks on it see directly what the slot changed or
// left alone.
void TestMessageHub::commandChangedOnlyFromOwner()
{
    EditableTableModel model(m_craft.tree.get());
    QObject owner;
    owner.setObjectName(QStringLiteral("Queue.2"));
    QObject other;
    other.setObjectName(QStringLiteral("Queue.3"));
    const auto cmd = setModeCommand(m_craft.tree.get());
    model.slotUpdateFromCmdEditor(cmd);
    const QSharedPointer<DravinTableRecord> stored = model.recordPtrAtRow(0);

    QSharedPointer<DravinTableRecord> edited(new DravinTableRecord(*stored));
    edited->fieldValues[0] = 7u;
    // Builds the data bytes from the changed values; without it the later checks on dataBytes and
    // on the block would compare bytes that never differed.
    QVERIFY(edited->composeDravinMessage());
    edited->notes = QStringLiteral("edited");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.m_pParent = &owner;
    QTest::ignoreMessage(QtWarningMsg,
                         "DravinTableModel::slotCommandChanged, incorrect update signal received from "
                         "Queue.3 while parent is Queue.2");
    model.slotCommandChanged(edited, &other);
    QTest::ignoreMessage(QtWarningMsg,
                         "DravinTableModel::slotCommandChanged, incorrect update signal received from nullptr");
    model.slotCommandChanged(edited, nullptr);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored->fieldValues.value(0).toUInt(), 3u);

    QTest::ignoreMessage(QtWarningMsg, "DravinTableModel::slotCommandChanged, update signal received from Queue.2");
    model.slotCommandChanged(edited, &owner);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, 14));
    QCOMPARE(stored->fieldValues.value(0).toUInt(), 7u);
    QCOMPARE(stored->dataBytes, edited->dataBytes);
    // The block that goes to the link follows the data bytes; notes and status stay.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(stored->message.data), stored->message.length),
             edited->dataBytes);
    QCOMPARE(stored->notes, QString());

    // Without an owner every sender is accepted, silently.
    model.m_pParent = nullptr;
    edited->fieldValues[0] = 9u;
    model.slotCommandChanged(edited, &other);
    QCOMPARE(stored->fieldValues.value(0).toUInt(), 9u);
}

// Ids are row numbers plus one. Deleting rows 0 and 2 takes ids 1 and 3 and leaves 2 and 4; if row
// 0 went first and the other number were not adjusted, row 2 would by then be id 4. The last
// column is 1 where row 0 is among the deleted, however many rows go with it.
void TestMessageHub::deleteExactlySelectedRows_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<quint32>>("remaining");
    QTest::addColumn<int>("about2Remove");
    QTest::newRow("rows 0 and 2 of 4") << QList<int>{0, 2} << QList<quint32>{2, 4} << 1;
    QTest::newRow("rows 2 and 0, backwards") << QList<int>{2, 0} << QList<quint32>{2, 4} << 1;
    QTest::newRow("rows 1 and 3") << QList<int>{3, 1} << QList<quint32>{1, 3} << 0;
    QTest::newRow("adjacent rows 1 and 2") << QList<int>{1, 2} << QList<quint32>{1, 4} << 0;
    QTest::newRow("every row") << QList<int>{0, 1, 2, 3} << QList<quint32>{} << 1;
    // A selection can hold several cells of one row, so a repeated row number must not cost a
    // neighbouring row.
    QTest::newRow("every row, every cell twice") << QList<int>{3, 2, 1, 0, 0, 1, 2, 3}
                                                 << QList<quint32>{} << 1;
    QTest::newRow("nothing") << QList<int>{} << QList<quint32>{1, 2, 3, 4} << 0;
}

void TestMessageHub::deleteExactlySelectedRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<quint32>, remaining);
    QFETCH(int, about2Remove);
    EditableTableModel model(m_craft.tree.get());
    for (int i = 0; i < 4; ++i)
        model.slotUpdateFromCmdEditor(setModeCommand(m_craft.tree.get()));
    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);

    QModelIndexList selection;
    for (int row : qAsConst(selected))
        selection << model.index(row, 0);
    model.slotDeleteFromBtn(selection);

    QCOMPARE(rowIds(model), remaining);
    QCOMPARE(about.count(), about2Remove);
}

// Ids are u32 on the wire: the model never wraps to 0 or repeats one.
void TestMessageHub::recordIdsStopAtLastId()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    // Set straight to the last id, as using up the ids before it would take far too long. The
    // first command still gets it; the second finds none.
    model.m_nextId = DravinTableModel::kLastRecordId;
    const auto cmd = setModeCommand(m_craft.tree.get());
    model.slotInsertFromQue(cmd);
    QCOMPARE(cmd->recId, DravinTableModel::kLastRecordId);

    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);
    const auto next = setModeCommand(m_craft.tree.get());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("record ids are used up"));
    model.slotInsertFromQue(next);
    QCOMPARE(next->recId, 0u);
    QCOMPARE(sent.count(), 1);  // still sent, as with filling off
    model.slotNewFromDravin(telemetryHead(), telemetryData(1));  // reported once only
    QCOMPARE(rowIds(model), QList<quint32>{DravinTableModel::kLastRecordId});
    QCOMPARE(model.m_nextId, DravinTableModel::kLastRecordId + 1);

    // A second model makes its own report, so the message is held back per model and not for the
    // whole program.
    EditableTableModel queue(m_craft.tree.get());
    queue.m_nextId = DravinTableModel::kLastRecordId + 1;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("record ids are used up"));
    queue.slotUpdateFromCmdEditor(next);
    QCOMPARE(queue.rowCount(), 0);
}

// The link start-up connects the hub by these exact signature texts.
void TestMessageHub::signatureConnectionsResolve()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    LinkEnd link;
    // SIGNAL and SLOT are matched as text at run time, so a renamed slot or a differently written
    // argument type still compiles and merely makes connect() fail with a warning. QVERIFY on the
    // result turns that into a test failure.
    QVERIFY(QObject::connect(&link, SIGNAL(dravin_RX_message(dravin_message,QByteArray)), &model,
                             SLOT(slotNewFromDravin(dravin_message,QByteArray))));
    QVERIFY(QObject::connect(&model, SIGNAL(signalSendFromHistory(QSharedPointer<DravinTableRecord>)),
                             &link, SLOT(can_send_from_que(QSharedPointer<DravinTableRecord>))));

    // Sender and receiver live in one thread, so the connection is direct and the row is there
    // when the emit returns.
    emit link.dravin_RX_message(telemetryHead(), telemetryData(3));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.itemAtRow(0)->fieldValues.value(0).toUInt(), 3u);
    const auto cmd = setModeCommand(m_craft.tree.get());
    model.slotInsertFromQue(cmd);
    QCOMPARE(link.sent.size(), 1);
    QCOMPARE(link.sent.at(0), cmd);
}

// The application object is a QCoreApplication, so no window system is needed; its event loop is
// enough for the delayed tick.
QTEST_GUILESS_MAIN(TestMessageHub)
#include "tst_messagehub.moc"
