#pragma once

// The table model of the history and of the repeat list: records are appended at the bottom,
// trimmed at the top to a depth limit and removed in blocks on request; no cell is editable.
// Record ids are given on insertion and only increase, so they increase down the table. With a
// depth limit N (0: unlimited) a full table holds N + 1 rows after each insertion: the trim
// runs before the new row is appended.
//
// The rows of clean receipts are kept compact (DravinTableRecord::compactDecoded): without
// their decoded field values and data block, which their data bytes and description give
// again; the values are most of what a row of a telemetry packet costs. Every record the model
// hands out (by row, id, index, selection or announcement) is expanded first, so no one else
// ever sees a compact row; showing the cells and writing the table files need neither.

#include "tables/dravintablemodel.h"

#include <deque>

class ReadOnlyTableModel : public DravinTableModel
{
    Q_OBJECT
public:
    explicit ReadOnlyTableModel(TreeModel *tree);
    ~ReadOnlyTableModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Appends m_lastRecord under the next id (one record for any count but 0), after trimming
    // the top to the depth limit.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    DravinTableRecord *itemPacket(const QModelIndex &index) override;
    DravinTableRecord *itemAtRow(unsigned int row) override;
    QSharedPointer<DravinTableRecord> recordPtrAtRow(unsigned int row) override;
    // The row as it is kept, compact or not.
    DravinTableRecord *recordAsKept(unsigned int row) override;
    // The records of the rows from the first to the last index of the selection, in row order.
    QList<DravinTableRecord *> getListFromSelection(const QModelIndexList &selection) const override;
    // Searches from the newest row up; row -1 when no row holds the id.
    QSharedPointer<DravinTableRecord> recordById(unsigned int id) override;
    QSharedPointer<DravinTableRecord> recordById(unsigned int id, int &row) override;
    bool checkIndexValidity(const QModelIndex &index) const override;

    // Removes the `count` oldest rows; false, removing nothing, when there are fewer.
    bool removeRowsAtTop(int count, const QModelIndex &parent = QModelIndex());

public slots:
    void clearTable() override;
    void slotNewCmdPacketEditFromSel(const QModelIndex &sel, const QModelIndex &desel) override;
    // Appends `rec` itself (shared, not copied) under the next id after trimming like
    // insertRows; returns it, or null when nothing was appended.
    DravinTableRecord *appendPacket(const QSharedPointer<DravinTableRecord> &rec);
    // Removes row 0, announcing it; nothing on an empty table.
    void popPacket();

protected:
    void m_insertBlock(const QVector<QSharedPointer<DravinTableRecord>> &records) override;
    bool m_keepsCompactRows() const override { return true; }

private:
    void m_trimToDepth();
    // The record shown in `row` now, or null.
    DravinTableRecord *m_rowRecord(int row) const;
    // The record of `row` (below the row count) in full form: a compact row is expanded first.
    const QSharedPointer<DravinTableRecord> &m_fullRow(std::size_t row) const;

    std::deque<QSharedPointer<DravinTableRecord>> m_rows;  // oldest first
};
