// The editable model of the command queue and schedule: rows keyed by record id, editing, row
// moves, iteration and the send-time validation.

#include "tables/editabletablemodel.h"
#include "common/tablefixtures.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace tablefixtures;

// Each test builds its own model over the shared tree, fills it through the command editor's slot
// and checks rows by record id. Ids start at 1 in a new model and follow insertion order, so the
// literal ids below are the positions in the row description.
class TestEditableTableModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void invalidate_data();
    void invalidate();
    void removeRowsClosesTheGap();
    void depthTrimsTheOldest();
    void swapRows();
    void nextPacketPasses();
    void editing();
    void selectionAnnouncesRecord();

private:
    // Rows from a description such as "R5 C-100 A": R<shift> a command with a relative shift,
    // C<offset> a command with the calendar time now + offset, A an expected acknowledgement
    // (a received telemetry record).
    void fill(EditableTableModel &model, const QString &rows, double now);
    // Ids in row order from top to bottom, which is what shows a removal or swap that the row
    // count alone would not.
    QList<quint32> rowIds(EditableTableModel &model);

    // Loaded once and shared; the models get a bare pointer to its tree, so it has to outlive
    // them.
    Spacecraft m_craft;
};

void TestEditableTableModel::initTestCase()
{
    // A failure here makes QtTest skip the remaining test functions, so none of them runs without
    // a tree.
    QVERIFY(m_craft.load());
}

// The value now matters just for C specs; tests without calendar times pass 0.
void TestEditableTableModel::fill(EditableTableModel &model, const QString &rows, double now)
{
    // Skipping empty parts turns an empty description into no rows, which the empty table case
    // needs.
    const QStringList specs = rows.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &spec : specs) {
        QSharedPointer<DravinTableRecord> rec;
        if (spec == QLatin1String("A")) {
            rec.reset(new DravinTableRecord(m_craft.tree->findDevMsg(kEps, kTelemetry)));
        } else {
            rec = setModeCommand(m_craft.tree.get());
            // The sign is part of the number: "R-3" gives -3 and "C-100" gives -100.
            const double value = spec.mid(1).toDouble();
            if (spec.startsWith(QLatin1Char('C'))) {
                rec->isAbsTime = true;
                rec->absTime = now + value;
            } else {
                rec->timeShift = value;
            }
        }
        model.slotUpdateFromCmdEditor(rec);
    }
}

QList<quint32> TestEditableTableModel::rowIds(EditableTableModel &model)
{
    QList<quint32> ids;
    for (uint row = 0; row < model.getRecordCount(); ++row)
        ids << model.itemAtRow(row)->recId;
    return ids;
}

// timeValid and orderValid hold one character per row, 1 for valid and 0 for invalid, so "101"
// faults the middle row.
void TestEditableTableModel::invalidate_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QList<double>>("sendAfterNow");
    QTest::addColumn<QString>("timeValid");
    QTest::addColumn<QString>("orderValid");
    QTest::addColumn<bool>("result");
    // With the default start shift the chain starts at now + 10 s.
    QTest::newRow("empty table") << "" << QList<double>{} << "" << "" << true;
    // The first shift counts from the start of the chain: 10 + 0 = 10.
    QTest::newRow("shift 0") << "R0" << QList<double>{10} << "1" << "1" << true;
    // Shifts add up: 10 + 5 = 15, 15 + 2.5 = 17.5, 17.5 + 0 = 17.5. A time equal to the previous
    // one is still valid.
    QTest::newRow("relative chain") << "R5 R2.5 R0" << QList<double>{15, 17.5, 17.5} << "111"
                                    << "111" << true;
    // 15 - 3 = 12 lies before 15, so the second row fails. The third is measured against 12, not
    // 15, and passes.
    QTest::newRow("negative shift moves the chain back")
        << "R5 R-3 R0" << QList<double>{15, 12, 12} << "101" << "111" << false;
    // The second row also lands at -100 but stays valid, because it is not earlier than the row
    // before it.
    QTest::newRow("calendar time in the past, chain continues from it")
        << "C-100 R0" << QList<double>{-100, -100} << "01" << "11" << false;
    // 20 s ahead is in the future, yet the chain already stands at 10 + 30 = 40, so the row is too
    // early.
    QTest::newRow("calendar time before the chain") << "R30 C20" << QList<double>{40, 20} << "10"
                                                    << "11" << false;
    // A calendar time resets the chain: the following shift gives 100 + 2 = 102.
    QTest::newRow("calendar time ahead, then a shift")
        << "C100 R2" << QList<double>{100, 102} << "11" << "11" << true;
    QTest::newRow("acknowledgement waits at the chain time")
        << "R5 A R1" << QList<double>{15, 15, 16} << "111" << "111" << true;
    QTest::newRow("acknowledgement at the top is in order")
        << "A R0" << QList<double>{10, 10} << "11" << "11" << true;
    // The second acknowledgement has no command directly before it. The times are all valid, so
    // the order alone makes the result false.
    QTest::newRow("two acknowledgements in a row")
        << "A A R0" << QList<double>{10, 10, 10} << "111" << "101" << false;
}

void TestEditableTableModel::invalidate()
{
    QFETCH(QString, rows);
    QFETCH(QList<double>, sendAfterNow);
    QFETCH(QString, timeValid);
    QFETCH(QString, orderValid);
    QFETCH(bool, result);

    // The validation reads the clock itself: repeat when a second boundary fell in between.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Whole seconds, so that subtracting now from a send time gives exactly the offsets of the
        // table.
        const double now = double(QDateTime::currentSecsSinceEpoch());
        // A new model per attempt, since calendar rows are built from this attempt's now.
        EditableTableModel model(m_craft.tree.get());
        fill(model, rows, now);
        bool ackOrder = false;
        bool times = false;
        const bool valid = model.invalidate(ackOrder, times);
        // The overload without out-parameters has to agree, and a second validation of the same
        // rows must not change the outcome.
        const bool validAgain = model.invalidate();
        if (double(QDateTime::currentSecsSinceEpoch()) != now)
            continue;

        QCOMPARE(valid, result);
        // An empty string contains no 0, so the empty table is expected to report valid times and
        // order.
        QCOMPARE(times, !timeValid.contains(QLatin1Char('0')));
        QCOMPARE(ackOrder, !orderValid.contains(QLatin1Char('0')));
        QCOMPARE(validAgain, result);
        QCOMPARE(model.rowCount(), sendAfterNow.size());
        for (int row = 0; row < sendAfterNow.size(); ++row) {
            const DravinTableRecord *rec = model.itemAtRow(uint(row));
            QCOMPARE(rec->sendTime - now, sendAfterNow.at(row));
            QCOMPARE(rec->timeValid, timeValid.at(row) == QLatin1Char('1'));
            QCOMPARE(rec->directionValid, orderValid.at(row) == QLatin1Char('1'));
            // The background is set just for rows that fail one of the two checks; a valid row
            // returns an invalid variant.
            const QVariant colour = model.data(model.index(row, 0), Qt::BackgroundRole);
            QCOMPARE(colour.isValid(), !rec->timeValid || !rec->directionValid);
        }
        return;
    }
    QFAIL("the clock kept crossing second boundaries");
}

void TestEditableTableModel::removeRowsClosesTheGap()
{
    EditableTableModel model(m_craft.tree.get());
    fill(model, "R0 R1 R2 R3", 0);
    // Announces removals that start at row 0; the removal from row 1 below must leave it silent.
    QSignalSpy about(&model, &DravinTableModel::isAbout2Remove1st);

    QVERIFY(model.removeRows(1, 2));
    QCOMPARE(about.count(), 0);
    QCOMPARE(rowIds(model), (QList<quint32>{1, 4}));
    // Shift 3 belonged to the fourth record, so the record moved up together with its id.
    QCOMPARE(model.itemAtRow(1)->timeShift, 3.0);
    QVERIFY(!model.recordById(2));
    int row = -1;
    QCOMPARE(model.recordById(4, row)->recId, 4u);
    QCOMPARE(row, 1);
    row = 9;
    QVERIFY(!model.recordById(3, row));
    QCOMPARE(row, 9);  // untouched when not found

    QVERIFY(!model.removeRows(1, 2));  // past the end
    QVERIFY(model.removeRows(0, 1));
    QCOMPARE(about.count(), 1);
    QCOMPARE(rowIds(model), QList<quint32>{4});
    QVERIFY(!model.itemAtRow(1));
    QVERIFY(!model.itemPacket(model.index(1, 0)));
}

// Trimming happens before the append, so the table may hold one row more than the depth. With
// depth 2 the third insert leaves three rows; the fourth first drops id 1 and then adds id 4.
void TestEditableTableModel::depthTrimsTheOldest()
{
    EditableTableModel model(m_craft.tree.get());
    model.setMaxDepth(2);
    fill(model, "R0 R1 R2 R3", 0);
    QCOMPARE(rowIds(model), (QList<quint32>{2, 3, 4}));
    model.clearTable();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.recordById(4));
    QVERIFY(!model.nextPacket(true));
    fill(model, "R0", 0);
    // Clearing does not restart the numbering, so an old id cannot come to mean a new record.
    QCOMPARE(rowIds(model), QList<quint32>{5});
}

void TestEditableTableModel::swapRows()
{
    EditableTableModel model(m_craft.tree.get());
    fill(model, "R0 R1 R2", 0);
    // The arguments are record ids, here in rows 0 and 2.
    model.swapRows(1, 3);
    QCOMPARE(rowIds(model), (QList<quint32>{3, 2, 1}));
    // With one id unknown nothing moves.
    model.swapRows(2, 42);
    QCOMPARE(rowIds(model), (QList<quint32>{3, 2, 1}));
}

void TestEditableTableModel::nextPacketPasses()
{
    EditableTableModel model(m_craft.tree.get());
    fill(model, "R0 R1 R2", 0);
    model.swapRows(1, 3);
    QList<quint32> ids;
    // True starts a pass at the lowest id, false continues it, and null marks its end.
    for (DravinTableRecord *rec = model.nextPacket(true); rec; rec = model.nextPacket(false))
        ids << rec->recId;
    QCOMPARE(ids, (QList<quint32>{1, 2, 3}));  // id order, not row order
    QCOMPARE(model.nextPacket(false)->recId, 1u);  // the pass ended: a new one starts
    QCOMPARE(model.nextPacket(false)->recId, 2u);
    // True restarts even in the middle of a pass; false would have given id 3 here.
    QCOMPARE(model.nextPacket(true)->recId, 1u);
}

void TestEditableTableModel::editing()
{
    EditableTableModel model(m_craft.tree.get());
    fill(model, "R4 A", 0);
    QSignalSpy timeEdits(&model, &DravinTableModel::changeTimeToSend);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex time = model.index(0, DravinTableModel::COL_TIME_TO_SEND);
    // Editing the time is a request: setData succeeds and emits the value with its row, but leaves
    // the record's shift alone.
    QVERIFY(model.setData(time, 7.5));
    QCOMPARE(timeEdits.count(), 1);
    QCOMPARE(timeEdits.at(0).at(0).toDouble(), 7.5);
    QCOMPARE(timeEdits.at(0).at(1).toInt(), 0);
    QCOMPARE(timeEdits.at(0).at(2).toBool(), true);
    QCOMPARE(model.itemAtRow(0)->timeShift, 4.0);  // the dock applies the new time
    QCOMPARE(changed.count(), 1);

    // A received record (an expected acknowledgement) takes no send time.
    QVERIFY(!model.setData(model.index(1, DravinTableModel::COL_TIME_TO_SEND), 1.0));
    QCOMPARE(timeEdits.count(), 1);

    QVERIFY(model.setData(model.index(1, DravinTableModel::COL_NOTES), QStringLiteral("wait")));
    QCOMPARE(model.itemAtRow(1)->notes, QStringLiteral("wait"));
    QCOMPARE(model.data(model.index(1, DravinTableModel::COL_NOTES)).toString(), QStringLiteral("wait"));
    // Notes accept the edit role, which is the default; a write under the display role is refused.
    QVERIFY(!model.setData(model.index(1, DravinTableModel::COL_NOTES), QStringLiteral("x"),
                           Qt::DisplayRole));
    QVERIFY(!model.setData(model.index(0, DravinTableModel::COL_PACKET), QStringLiteral("x")));

    // Flags are checked on the command row, where two columns can be edited.
    for (int column = 0; column < model.columnCount(); ++column) {
        const bool editable = column == DravinTableModel::COL_TIME_TO_SEND
                              || column == DravinTableModel::COL_NOTES;
        QCOMPARE(bool(model.flags(model.index(0, column)) & Qt::ItemIsEditable), editable);
    }
}

void TestEditableTableModel::selectionAnnouncesRecord()
{
    EditableTableModel model(m_craft.tree.get());
    fill(model, "R0 R1", 0);
    // After the swap row 0 holds id 2, which tells a lookup by row from one by id.
    model.swapRows(1, 2);
    QSignalSpy edit(&model, &DravinTableModel::signalNewCmdPacketEdit);
    model.slotNewCmdPacketEditFromSel(model.index(0, 3), QModelIndex());
    // An invalid current index, as when the selection is cleared, announces nothing.
    model.slotNewCmdPacketEditFromSel(QModelIndex(), model.index(0, 3));
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).value<QSharedPointer<DravinTableRecord>>()->recId, 2u);
    // The indexes go in as rows 1 and 0, and the records come back in table order.
    const QList<DravinTableRecord *> list =
        model.getListFromSelection({model.index(1, 0), model.index(0, 0)});
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->recId, 2u);
    QCOMPARE(list.at(1)->recId, 1u);
}

// The model needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestEditableTableModel)
#include "tst_editabletablemodel.moc"
