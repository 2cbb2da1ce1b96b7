/*
 * Stores table rows in a deque, oldest first, and keeps m_recordCount in step with its length.
 * Rows come in at the bottom singly through insertRows() and appendPacket() or together through
 * m_insertBlock(), and leave from the top or in blocks. A row change needs a ChangeGuard and the
 * matching begin/end calls of Qt around the edit of both m_rows and the count. Records handed out
 * in full pass through m_fullRow(), which expands a compact one on first use.
 */
#include "tables/readonlytablemodel.h"

ReadOnlyTableModel::ReadOnlyTableModel(TreeModel *tree) : DravinTableModel(tree)
{
}

ReadOnlyTableModel::~ReadOnlyTableModel() = default;

DravinTableRecord *ReadOnlyTableModel::m_rowRecord(int row) const
{
    if (row < 0 || quint32(row) >= m_recordCount)
        return nullptr;
    return m_fullRow(std::size_t(row)).data();
}

const QSharedPointer<DravinTableRecord> &ReadOnlyTableModel::m_fullRow(std::size_t row) const
{
    // Expansion happens in place, on the shared record, so whoever holds the pointer sees the full
    // form too. There is no range check here: callers compare the row first. The returned
    // reference points into m_rows and must not be kept across a removal.
    const QSharedPointer<DravinTableRecord> &rec = m_rows[row];
    if (rec && rec->isCompact())
        rec->expandDecoded();
    return rec;
}

QVariant ReadOnlyTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (!index.isValid() || index.model() != this || quint32(index.row()) >= m_recordCount)
        return QVariant();
    // The row is passed as it is kept, so painting the table does not expand its compact rows.
    return getData(index, role, m_rows[std::size_t(index.row())]);
}

void ReadOnlyTableModel::m_trimToDepth()
{
    // With depth 3 and 4 rows, one row goes and the coming append makes 4 again. With 3 rows
    // nothing is removed, and the append also gives 4.
    if (m_maxDepth != 0 && m_recordCount > m_maxDepth)
        removeRowsAtTop(int(m_recordCount - m_maxDepth), QModelIndex());
}

bool ReadOnlyTableModel::insertRows(int, int count, const QModelIndex &)
{
    ChangeGuard guard(this);
    // Checked before the trim, so an insertion refused for want of an id costs no old rows.
    if (count != 0 && !m_idsLeft()) {
        quint32 unused = 0;
        m_takeId(unused);
        return false;
    }
    m_trimToDepth();
    // A count of 0 still trims the table, but reports false because no row was added.
    if (count == 0 || !m_lastRecord)
        return false;
    // One record is appended, so exactly one row is announced.
    quint32 id = 0;
    m_takeId(id);
    const int row = int(m_recordCount);
    beginInsertRows(QModelIndex(), row, row);
    m_lastRecord->recId = id;
    m_rows.push_back(m_lastRecord);
    ++m_recordCount;
    endInsertRows();
    return true;
}

bool ReadOnlyTableModel::removeRowsAtTop(int count, const QModelIndex &parent)
{
    if (count <= 0 || parent.isValid() || m_recordCount < quint32(count))
        return false;
    ChangeGuard guard(this);
    // Announced while the rows are still in m_rows, before Qt is told of their removal.
    m_announceTopRemoval(count);
    beginRemoveRows(QModelIndex(), 0, count - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + count);
    m_recordCount -= quint32(count);
    endRemoveRows();
    return true;
}

bool ReadOnlyTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The sum is taken in 64 bits, as row + count could overflow an int.
    if (count <= 0 || row < 0 || parent.isValid() || quint64(row) + quint64(count) > m_recordCount)
        return false;
    ChangeGuard guard(this);
    // A block further down is removed without this announcement, which concerns the oldest rows
    // alone.
    if (row == 0)
        m_announceTopRemoval(count);
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    const auto first = m_rows.begin() + row;
    m_rows.erase(first, first + count);
    m_recordCount -= quint32(count);
    endRemoveRows();
    return true;
}

void ReadOnlyTableModel::m_insertBlock(const QVector<QSharedPointer<DravinTableRecord>> &records)
{
    ChangeGuard guard(this);
    // A record that gets no id is not stored, nor any after it.
    const int numbered = m_numberRecords(records);
    if (numbered == 0)
        return;

    // Row by row, the table would end with the last min(total, N + 1) records (N the depth,
    // 0 unlimited): drop the rest from the top, old rows first, then new rows that would have
    // been trimmed before ever being shown.
    const quint64 total = quint64(m_recordCount) + quint64(numbered);
    // With depth 3, 4 old rows and 6 new ones, total is 10 and 4 rows remain, so drop is 6: all 4
    // old rows and the first 2 new ones. With 2 new ones, drop is 2, both old.
    const quint64 drop =
        total - m_rowsAfterInserting(m_recordCount, quint64(numbered), m_maxDepth);
    const int dropOld = int(qMin(drop, quint64(m_recordCount)));
    const int dropNew = int(drop - quint64(dropOld));

    if (dropOld > 0) {
        m_announceTopRemoval(dropOld);
        beginRemoveRows(QModelIndex(), 0, dropOld - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + dropOld);
        m_recordCount -= quint32(dropOld);
        endRemoveRows();
    }

    const int added = numbered - dropNew;
    const int firstRow = int(m_recordCount);
    // The range is not empty: at least one row is kept and the newest are kept last, so added is 1
    // or more.
    beginInsertRows(QModelIndex(), firstRow, firstRow + added - 1);
    for (int i = dropNew; i < numbered; ++i)
        m_rows.push_back(records.at(i));
    m_recordCount += quint32(added);
    endInsertRows();

    m_lastRecord = records.at(numbered - 1);
    m_scrolled = false;
    m_repainted = false;
    invalidate();
}

Qt::ItemFlags ReadOnlyTableModel::flags(const QModelIndex &index) const
{
    return QAbstractItemModel::flags(index);
}

DravinTableRecord *ReadOnlyTableModel::itemPacket(const QModelIndex &index)
{
    // Pending rows are not applied here, unlike in the lookups by row number: the index already
    // names a row of the table as it stands.
    if (!index.isValid())
        return nullptr;
    return m_rowRecord(index.row());
}

DravinTableRecord *ReadOnlyTableModel::itemAtRow(unsigned int row)
{
    applyPendingRows();
    if (row >= m_recordCount)
        return nullptr;
    return m_fullRow(row).data();
}

DravinTableRecord *ReadOnlyTableModel::recordAsKept(unsigned int row)
{
    applyPendingRows();
    if (row >= m_recordCount)
        return nullptr;
    return m_rows[row].data();
}

QSharedPointer<DravinTableRecord> ReadOnlyTableModel::recordPtrAtRow(unsigned int row)
{
    applyPendingRows();
    if (row >= m_recordCount)
        return QSharedPointer<DravinTableRecord>();
    return m_fullRow(row);
}

QList<DravinTableRecord *>
ReadOnlyTableModel::getListFromSelection(const QModelIndexList &selection) const
{
    QList<DravinTableRecord *> records;
    if (selection.isEmpty() || !selection.first().isValid() || !selection.last().isValid())
        return records;
    // The first and last index alone set the range, in either order: a selection running from row
    // 5 to row 2 gives rows 2, 3, 4 and 5.
    const int low = qMin(selection.first().row(), selection.last().row());
    const int high = qMax(selection.first().row(), selection.last().row());
    for (int row = low; row <= high && quint32(row) < m_recordCount; ++row)
        records.append(m_fullRow(std::size_t(row)).data());
    return records;
}

QSharedPointer<DravinTableRecord> ReadOnlyTableModel::recordById(unsigned int id)
{
    int row = -1;
    return recordById(id, row);
}

QSharedPointer<DravinTableRecord> ReadOnlyTableModel::recordById(unsigned int id, int &row)
{
    applyPendingRows();
    // The decrement sits in the condition because i is unsigned: the body sees size - 1 down to 0,
    // and an empty deque ends the loop at once.
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        if (m_rows[i] && m_rows[i]->recId == id) {
            row = int(i);
            return m_fullRow(i);
        }
    }
    row = -1;
    return QSharedPointer<DravinTableRecord>();
}

bool ReadOnlyTableModel::checkIndexValidity(const QModelIndex &index) const
{
    return index.isValid() && quint32(index.row()) < m_recordCount;
}

void ReadOnlyTableModel::clearTable()
{
    DravinTableModel::clearTable();
    m_rows.clear();
}

void ReadOnlyTableModel::slotNewCmdPacketEditFromSel(const QModelIndex &sel, const QModelIndex &)
{
    if (!sel.isValid())
        return;
    // m_rowRecord() checks the range, which m_fullRow() below relies on.
    DravinTableRecord *rec = m_rowRecord(sel.row());
    if (rec)
        emit signalNewCmdPacketEdit(m_fullRow(std::size_t(sel.row())));
}

DravinTableRecord *ReadOnlyTableModel::appendPacket(const QSharedPointer<DravinTableRecord> &rec)
{
    if (!rec)
        return nullptr;
    // Done before the id is taken, so that rows still waiting come above `rec` with lower ids.
    applyPendingRows();
    if (!m_idsLeft()) {
        quint32 unused = 0;
        m_takeId(unused);
        return nullptr;
    }
    ChangeGuard guard(this);
    if (m_maxDepth != 0 && m_recordCount > m_maxDepth)
        removeRows(0, int(m_recordCount - m_maxDepth), QModelIndex());
    quint32 id = 0;
    m_takeId(id);
    m_lastRecord = rec;
    const int row = int(m_recordCount);
    beginInsertRows(QModelIndex(), row, row);
    // The id is written into the shared record itself and is in place before endInsertRows() lets
    // views read the row.
    rec->recId = id;
    m_rows.push_back(rec);
    ++m_recordCount;
    endInsertRows();
    return rec.data();
}

void ReadOnlyTableModel::popPacket()
{
    applyPendingRows();
    if (m_recordCount == 0)
        return;
    ChangeGuard guard(this);
    m_announceTopRemoval(1);
    beginRemoveRows(QModelIndex(), 0, 0);
    m_rows.pop_front();
    --m_recordCount;
    endRemoveRows();
}
