#pragma once

// The table model of the command queue and the command schedule: records waiting to be sent,
// keyed by record id, with editable send time (column 12) and notes (column 13), row swapping
// and the send-time validation that computes every row's absolute send time and colours the
// rows that break the order.

#include "tables/dravintablemodel.h"
#include "model/snapshotpass.h"

#include <QMap>
#include <QVector>

#include <memory>

class EditableTableModel : public DravinTableModel
{
    Q_OBJECT
public:
    explicit EditableTableModel(TreeModel *tree);
    ~EditableTableModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Column 12 (not for a received record): announces the new send time with
    // changeTimeToSend; the dock applies it. Column 13: the record's notes.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Appends m_lastRecord as the last row under the next id (the row argument is not used).
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes a block of rows, their records with them, and closes the gap.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    DravinTableRecord *itemPacket(const QModelIndex &index) override;
    // Every stored record once, in id order; null at the end, after which a new pass starts.
    DravinTableRecord *nextPacket(bool restart) override;
    DravinTableRecord *itemAtRow(unsigned int row) override;
    QSharedPointer<DravinTableRecord> recordPtrAtRow(unsigned int row) override;
    // The row's key in the record map (what the record's own id may no longer say).
    quint32 idAtRow(unsigned int row) override;
    QList<DravinTableRecord *> getListFromSelection(const QModelIndexList &selection) const override;
    // Exchanges the rows that show two stored records; nothing when either is missing.
    void swapRows(unsigned int idA, unsigned int idB) override;
    QSharedPointer<DravinTableRecord> recordById(unsigned int id) override;
    // Found: row = the row showing id (0 when none shows it). Not found: row unchanged.
    QSharedPointer<DravinTableRecord> recordById(unsigned int id, int &row) override;
    using DravinTableModel::invalidate;
    // Computes every row's send time, its time-valid and ACK-order flags; true when all rows
    // are in order.
    bool invalidate(bool &ackOrderValid, bool &timeValid) override;
    bool checkIndexValidity(const QModelIndex &index) const override;

public slots:
    void clearTable() override;
    void slotNewCmdPacketEditFromSel(const QModelIndex &current, const QModelIndex &previous) override;

protected:
    // All rows in one insertion, validated once (row by row when a depth is set).
    void m_insertBlock(const QVector<QSharedPointer<DravinTableRecord>> &records) override;

private:
    using RecordMap = QMap<quint32, QSharedPointer<DravinTableRecord>>;

    // The record shown in `row` now, or null.
    QSharedPointer<DravinTableRecord> m_rowRecord(int row) const;

    RecordMap m_records;          // record id -> record
    QVector<quint32> m_rowIds;    // row -> record id; rows 0 to row count - 1
    std::unique_ptr<SnapshotPass<RecordMap>> m_pIterator;
};
