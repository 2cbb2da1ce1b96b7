/*
 * Keeps the table's rows as a list of ids in display order (m_rowIds) beside a map from id to
 * record (m_records), so a row can move without its record or id changing. Inserting and removing
 * must change both and m_recordCount together, between the begin and end calls that keep the views
 * in step. Methods that take a row number find the id in the list first and then the record in the
 * map. A walk from the top row down works out the send times, since a row's time may depend on the
 * row above it.
 */
#include "tables/editabletablemodel.h"

#include <QDateTime>

#include <cmath>

EditableTableModel::EditableTableModel(TreeModel *tree) : DravinTableModel(tree)
{
}

EditableTableModel::~EditableTableModel() = default;

// Does not apply the rows put aside, so data() can call it while a view paints without changing
// the table. A row out of range, or an id without a record, gives a null pointer.
QSharedPointer<DravinTableRecord> EditableTableModel::m_rowRecord(int row) const
{
    if (row < 0 || row >= m_rowIds.size() || quint32(row) >= m_recordCount)
        return QSharedPointer<DravinTableRecord>();
    return m_records.value(m_rowIds.at(row));
}

QVariant EditableTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::BackgroundRole)
        return QVariant();
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const QSharedPointer<DravinTableRecord> rec = m_rowRecord(index.row());
    if (!rec)
        return QVariant();
    return getData(index, role, rec);
}

bool EditableTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.model() != this)
        return false;
    const QSharedPointer<DravinTableRecord> rec = m_rowRecord(index.row());
    if (!rec)
        return false;
    ChangeGuard guard(this);
    if (index.column() == COL_TIME_TO_SEND) {
        // A received row has no send time to edit, so the edit is refused before anything is
        // signalled.
        if (rec->direction == DravinTableRecord::DIR_IN)
            return false;
        // The new time is only passed on by signal; unlike the notes below, it is not written to
        // the record here.
        emit changeTimeToSend(value, index.row(), true);
        emit dataChanged(index, index);
        return true;
    }
    if (index.column() == COL_NOTES) {
        rec->notes = value.toString();
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

// Ignores the requested row and appends one record, the one the caller left in m_lastRecord,
// whatever the count. A count of 0 only trims the table to its depth.
bool EditableTableModel::insertRows(int, int count, const QModelIndex &)
{
    ChangeGuard guard(this);
    // Checked before the trimming below, so an insert refused for want of an id costs no old rows.
    if (count != 0 && !m_idsLeft()) {
        quint32 unused = 0;
        m_takeId(unused);
        return false;
    }
    // A depth of 0 means no limit. The surplus goes from the top before the new row is added: with
    // depth 100 and 103 rows, rows 0 to 2 are removed.
    if (m_maxDepth != 0 && m_maxDepth < m_recordCount)
        removeRows(0, int(m_recordCount - m_maxDepth), QModelIndex());
    if (count == 0 || !m_lastRecord)
        return false;
    quint32 id = 0;
    m_takeId(id);
    const int row = int(m_recordCount);
    beginInsertRows(QModelIndex(), row, row);
    // The id is written into the shared record itself; m_storeRow reads it back from there as its
    // result.
    m_lastRecord->recId = id;
    m_rowIds.append(id);
    m_records.insert(id, m_lastRecord);
    ++m_recordCount;
    endInsertRows();
    return true;
}

void EditableTableModel::m_insertBlock(const QVector<QSharedPointer<DravinTableRecord>> &records)
{
    // With a depth limit the base class does the insertion; the single block below trims nothing.
    if (m_maxDepth != 0) {
        DravinTableModel::m_insertBlock(records);
        return;
    }
    ChangeGuard guard(this);
    // A record that gets no id is not stored, nor any after it.
    const int numbered = m_numberRecords(records);
    if (numbered == 0)
        return;
    const int first = int(m_recordCount);
    // One announcement covers the whole block: 10 rows present and 3 numbered records give rows 10
    // to 12.
    beginInsertRows(QModelIndex(), first, first + numbered - 1);
    m_rowIds.reserve(m_rowIds.size() + numbered);
    for (int i = 0; i < numbered; ++i) {
        const QSharedPointer<DravinTableRecord> &rec = records.at(i);
        m_rowIds.append(rec->recId);
        m_records.insert(rec->recId, rec);
    }
    m_recordCount += quint32(numbered);
    endInsertRows();
    m_lastRecord = records.at(numbered - 1);
    m_scrolled = false;
    m_repainted = false;
    invalidate();
}

bool EditableTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Added in 64 bits, so a large row and count cannot overflow past the check.
    if (count <= 0 || row < 0 || parent.isValid() || quint64(row) + quint64(count) > m_recordCount)
        return false;
    ChangeGuard guard(this);
    if (row == 0)
        m_announceTopRemoval(count);
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The records go first, because the id list is what finds them.
    for (int r = row; r < row + count; ++r)
        m_records.remove(m_rowIds.at(r));
    m_rowIds.remove(row, count);
    m_recordCount -= quint32(count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags EditableTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // Set for received rows too; setData is what refuses their send time.
    if (index.column() == COL_TIME_TO_SEND || index.column() == COL_NOTES)
        result |= Qt::ItemIsEditable;
    return result;
}

DravinTableRecord *EditableTableModel::itemPacket(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    return m_rowRecord(index.row()).data();
}

// Hands out one record per call, in the order of m_records and not of the rows shown. The end
// gives nullptr once and drops the pass, so the following call starts a new one.
DravinTableRecord *EditableTableModel::nextPacket(bool restart)
{
    applyPendingRows();
    if (restart || !m_pIterator)
        m_pIterator.reset(new SnapshotPass<RecordMap>(m_records));
    if (m_pIterator->atEnd()) {
        m_pIterator.reset();
        return nullptr;
    }
    DravinTableRecord *rec = m_pIterator->cursor.value().data();
    ++m_pIterator->cursor;
    return rec;
}

DravinTableRecord *EditableTableModel::itemAtRow(unsigned int row)
{
    return recordPtrAtRow(row).data();
}

QSharedPointer<DravinTableRecord> EditableTableModel::recordPtrAtRow(unsigned int row)
{
    applyPendingRows();
    // Compared while still unsigned: a huge row number would turn negative as an int.
    if (row >= m_recordCount)
        return QSharedPointer<DravinTableRecord>();
    return m_rowRecord(int(row));
}

quint32 EditableTableModel::idAtRow(unsigned int row)
{
    applyPendingRows();
    if (row >= m_recordCount || int(row) >= m_rowIds.size())
        return 0;
    return m_rowIds.at(int(row));
}

// Takes the whole range between the first and last index of the selection, in row order: first at
// row 5 and last at row 2 give rows 2, 3, 4 and 5.
QList<DravinTableRecord *>
EditableTableModel::getListFromSelection(const QModelIndexList &selection) const
{
    QList<DravinTableRecord *> records;
    if (selection.isEmpty() || !selection.first().isValid() || !selection.last().isValid())
        return records;
    const int low = qMin(selection.first().row(), selection.last().row());
    const int high = qMax(selection.first().row(), selection.last().row());
    for (int row = low; row <= high && quint32(row) < m_recordCount; ++row) {
        DravinTableRecord *rec = m_rowRecord(row).data();
        if (rec)
            records.append(rec);
    }
    return records;
}

// Only the two places in the id list are exchanged; no signal is emitted and no send time
// recalculated here.
void EditableTableModel::swapRows(unsigned int idA, unsigned int idB)
{
    applyPendingRows();
    if (!m_records.contains(idA) || !m_records.contains(idB))
        return;
    const int rowA = m_rowIds.indexOf(idA);
    const int rowB = m_rowIds.indexOf(idB);
    if (rowA < 0 || rowB < 0)
        return;
    m_rowIds[rowA] = idB;
    m_rowIds[rowB] = idA;
}

QSharedPointer<DravinTableRecord> EditableTableModel::recordById(unsigned int id)
{
    applyPendingRows();
    return m_records.value(id);
}

// Leaves row untouched when the id is unknown, so a caller's starting value survives. The row is
// found by a linear search of the id list.
QSharedPointer<DravinTableRecord> EditableTableModel::recordById(unsigned int id, int &row)
{
    applyPendingRows();
    const auto it = m_records.constFind(id);
    if (it == m_records.constEnd())
        return QSharedPointer<DravinTableRecord>();
    row = qMax(0, m_rowIds.indexOf(id));
    return it.value();
}

bool EditableTableModel::invalidate(bool &ackOrderValid, bool &timeValid)
{
    applyPendingRows();
    const double now = double(QDateTime::currentSecsSinceEpoch());
    double chain = now + m_startTimeShiftSec;
    ackOrderValid = true;
    timeValid = true;
    DravinTableRecord *previous = nullptr;

    for (int row = 0; index(row, 0).isValid(); ++row) {
        DravinTableRecord *rec = m_rowRecord(row).data();
        if (!rec)
            continue;
        double t = chain;
        bool valid = true;
        if (rec->packet && rec->packet->PacType == DravinPacketRecord::DATAIN) {
            // An expected acknowledgement waits at the current point of the chain.
            rec->sendTime = t;
            valid = !(rec->isAbsTime && t < now);
        } else if (rec->isAbsTime) {
            rec->sendTime = rec->absTime;
            valid = !(rec->absTime < t || rec->absTime < now);
            t = rec->absTime;
        } else {
            // Counts from the previous row's exact send time, not the truncated chain; the first
            // record counts from the chain.
            rec->sendTime = rec->timeShift + (previous ? previous->sendTime : t);
            valid = !(rec->sendTime < t);
            t = rec->sendTime;
        }
        rec->timeValid = valid;
        if (!valid)
            timeValid = false;
        // Whole seconds only, so a row earlier by a fraction within the same second still passes.
        // An invalid row moves the chain too, and later rows are judged from it.
        chain = std::trunc(t);

        // Of two received rows in succession the second is marked; a received row at the top is
        // accepted.
        rec->directionValid = !(rec->direction == DravinTableRecord::DIR_IN && previous
                                && previous->direction == DravinTableRecord::DIR_IN);
        if (!rec->directionValid)
            ackOrderValid = false;
        previous = rec;
    }
    return ackOrderValid && timeValid;
}

bool EditableTableModel::checkIndexValidity(const QModelIndex &index) const
{
    return index.isValid() && quint32(index.row()) < m_recordCount;
}

void EditableTableModel::clearTable()
{
    DravinTableModel::clearTable();
    // Ends a pass begun by nextPacket, so its next call starts on the table as it then stands.
    m_pIterator.reset();
    m_records.clear();
    m_rowIds.clear();
}

void EditableTableModel::slotNewCmdPacketEditFromSel(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid())
        return;
    const QSharedPointer<DravinTableRecord> rec = m_rowRecord(current.row());
    if (rec)
        emit signalNewCmdPacketEdit(rec);
}
