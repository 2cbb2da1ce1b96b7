/*
 * Gives the record tables their shared base: headings, cell texts and colours, record ids and a
 * list of rows put aside. The record accessors return nothing here, and m_recordCount counts the
 * rows stored. Records in m_pendingRecords become rows when the delay timer fires or when a call
 * such as clearTable() or removeRowAt() needs a settled table. applyPendingRows() then feeds them
 * one by one to insertRows(), with m_lastRecord carrying the record, while m_applying keeps nested
 * calls from starting the same work again.
 */
#include "tables/dravintablemodel.h"

#include <QBrush>
#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <cmath>

namespace {

// A heading's position is its column number: entry 12 is Time to send. The order has to match the
// COL_ constants used in m_cellText(), and a missing entry would leave a null pointer at the end.
// The texts are only marked for translation here; headerData() translates them on each call.
const char *const kHeaders[DravinTableModel::COLUMN_COUNT] = {
    QT_TRANSLATE_NOOP("DravinTableModel", "Dir"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Status"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Created"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Receiver"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Sender"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Message"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Packet"),
    QT_TRANSLATE_NOOP("DravinTableModel", "System"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Module"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Record Id"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Created By"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Data"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Time to send"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Notes"),
    QT_TRANSLATE_NOOP("DravinTableModel", "Abs time to send"),
};

// "0x" and the value in upper-case hexadecimal without leading zeros.
QString hexText(quint32 value)
{
    // The prefix is added after toUpper(), so that its x stays small: 43981 gives 0xABCD and 0
    // gives 0x0.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

// A time in seconds since 1970 UTC in ISO 8601 to the second, then ", UTC". A value outside
// the range of a date-time gives only ", UTC".
QString utcText(double seconds)
{
    const double ms = 1000.0 * seconds;
    QDateTime time;
    // Casting a double outside the range of qint64 is undefined, hence the test, which NaN and
    // infinity fail too. 86400.5 gives 86400500 ms and the text 1970-01-02T00:00:00Z, UTC.
    if (std::isfinite(ms) && std::fabs(ms) < 9.0e18)
        time = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    return time.toString(Qt::ISODate) + QStringLiteral(", UTC");
}

} // namespace

DravinTableModel::DravinTableModel(TreeModel *tree)
    : QAbstractTableModel(nullptr), m_pTreeModel(tree), m_pDelayTimer(new QTimer)
{
    connect(m_pDelayTimer, &QTimer::timeout, this, &DravinTableModel::applyPendingRows);
}

DravinTableModel::~DravinTableModel()
{
    delete m_pDelayTimer;
}

// ---- QAbstractItemModel ---------------------------------------------------------------------

int DravinTableModel::rowCount(const QModelIndex &) const
{
    // Views rely on a count that matches the insertions announced to them, so rows put aside are
    // left out; getRecordCount() includes them.
    return int(m_recordCount);
}

int DravinTableModel::columnCount(const QModelIndex &) const
{
    return COLUMN_COUNT;
}

QModelIndex DravinTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || quint32(row) >= m_recordCount
        || column >= COLUMN_COUNT)
        return QModelIndex();
    return createIndex(row, column);
}

QVariant DravinTableModel::data(const QModelIndex &, int) const
{
    return QVariant();
}

bool DravinTableModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

QVariant DravinTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= COLUMN_COUNT)
        return QVariant();
    return tr(kHeaders[section]);
}

bool DravinTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    return QAbstractTableModel::insertRows(row, count, parent);
}

bool DravinTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return QAbstractTableModel::removeRows(row, count, parent);
}

Qt::ItemFlags DravinTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index);
}

// ---- Record access (the subclasses store the rows) ------------------------------------------

DravinTableRecord *DravinTableModel::itemPacket(const QModelIndex &)
{
    return nullptr;
}

DravinTableRecord *DravinTableModel::nextPacket(bool)
{
    return nullptr;
}

DravinTableRecord *DravinTableModel::itemAtRow(unsigned int)
{
    return nullptr;
}

QSharedPointer<DravinTableRecord> DravinTableModel::recordPtrAtRow(unsigned int)
{
    return QSharedPointer<DravinTableRecord>();
}

quint32 DravinTableModel::idAtRow(unsigned int row)
{
    const QSharedPointer<DravinTableRecord> rec = recordPtrAtRow(row);
    return rec ? rec->recId : 0;
}

QList<DravinTableRecord *> DravinTableModel::getListFromSelection(const QModelIndexList &) const
{
    return QList<DravinTableRecord *>();
}

void DravinTableModel::swapRows(unsigned int, unsigned int)
{
}

QSharedPointer<DravinTableRecord> DravinTableModel::recordById(unsigned int)
{
    return QSharedPointer<DravinTableRecord>();
}

QSharedPointer<DravinTableRecord> DravinTableModel::recordById(unsigned int, int &)
{
    return QSharedPointer<DravinTableRecord>();
}

bool DravinTableModel::invalidate()
{
    bool ackOrderValid = true;
    bool timeValid = true;
    return invalidate(ackOrderValid, timeValid);
}

bool DravinTableModel::invalidate(bool &, bool &)
{
    return true;
}

void DravinTableModel::setStartTimeShiftSec(int seconds)
{
    m_startTimeShiftSec = seconds;
}

bool DravinTableModel::checkIndexValidity(const QModelIndex &index) const
{
    return index.row() >= 0 && index.column() >= 0 && index.model() != nullptr;
}

quint32 DravinTableModel::getRecordCount() const
{
    if (m_applying || m_changing != 0 || m_pendingRecords.isEmpty())
        return m_recordCount;
    // Applying numbers the rows put aside until the ids run out; a row without id is not
    // stored.
    const quint64 idsLeft = m_idsLeft() ? quint64(kLastRecordId) - m_nextId + 1 : 0;
    // With 5 rows put aside and 2 ids left, 2 are counted.
    const quint64 added = qMin(quint64(m_pendingRecords.size()), idsLeft);
    return quint32(m_rowsAfterInserting(m_recordCount, added, m_maxDepth));
}

quint64 DravinTableModel::m_rowsAfterInserting(quint64 rows, quint64 added, quint32 depth)
{
    if (added == 0)
        return rows;
    // Depth 0 sets no limit; otherwise the total is cut to one row more than the depth: 98 rows
    // and 10 new ones at depth 100 make 108, cut to 101. Working in 64 bits keeps depth + 1 from
    // overflowing.
    const quint64 total = rows + added;
    return depth == 0 ? total : qMin(total, quint64(depth) + 1);
}

bool DravinTableModel::removeRowAt(int row)
{
    // Rows put aside must be in the table before the test for a single row. With 1 row stored and
    // 3 put aside, the test would otherwise choose clearTable() and remove all 4.
    applyPendingRows();
    if (row == 0 && m_recordCount == 1) {
        clearTable();
        return true;
    }
    return removeRows(row, 1, QModelIndex());
}

// ---- Cells ----------------------------------------------------------------------------------

QVariant DravinTableModel::getData(const QModelIndex &index, int role,
                                   const QSharedPointer<DravinTableRecord> &record) const
{
    if (!checkIndexValidity(index) || !record)
        return QVariant();
    switch (role) {
    case Qt::BackgroundRole:
        if (!record->timeValid || !record->directionValid)
            return QBrush(Qt::red);
        // Depends on the order of the status constants: whatever lies from RXERR to MAPERR turns
        // yellow, unless the record is red already.
        if (record->status >= DravinTableRecord::RXERR && record->status <= DravinTableRecord::MAPERR)
            return QBrush(Qt::yellow);
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_cellText(index.column(), *record);
    default:
        return QVariant();
    }
}

QString DravinTableModel::m_statusText(int status) const
{
    switch (status) {
    case DravinTableRecord::CREATED:
        return tr("New");
    case DravinTableRecord::WAITSEND:
        return tr("Ready");
    case DravinTableRecord::WAITTX:
        return tr("Sending");
    case DravinTableRecord::SENTOK:
        return tr("Sent");
    case DravinTableRecord::SENTERR:
        return tr("Error tx");
    case DravinTableRecord::RXOK:
        return tr("Received");
    case DravinTableRecord::RXERR:
        return tr("Error rx");
    case DravinTableRecord::CREATEERR:
        return tr("Error create");
    default:
        return tr("UNKNOWN");
    }
}

QVariant DravinTableModel::m_cellText(int column, const DravinTableRecord &record) const
{
    switch (column) {
    case COL_DIR:
        return record.direction == DravinTableRecord::DIR_IN ? tr("In") : tr("Out");
    case COL_STATUS:
        return m_statusText(record.status);
    case COL_CREATED:
        if (!record.created.isValid())
            return QVariant();
        return record.created.toString(QStringLiteral("yy-MM-dd hh:mm:ss.zzz"));
    case COL_RECEIVER:
        return hexText(record.receiver);
    case COL_SENDER:
        return hexText(record.sender);
    case COL_MESSAGE:
        return hexText(record.header.PacId);
    case COL_PACKET:
        // A record without packet is shown like a command. The tilde marks DATAIN, and other
        // packet types give an empty cell.
        if (!record.packet || record.packet->PacType == DravinPacketRecord::COMMAND)
            return record.header.PacName;
        if (record.packet->PacType == DravinPacketRecord::DATAIN)
            return QStringLiteral("~") + record.header.PacName;
        return QVariant();
    case COL_SYSTEM:
        return tr("system");
    case COL_MODULE:
        return tr("module name");
    case COL_RECORD_ID:
        return QVariant(uint(record.recId));
    case COL_CREATED_BY:
        return record.createdBy;
    case COL_DATA:
        return tr("data");
    case COL_TIME_TO_SEND:
        if (record.isAbsTime)
            return utcText(record.absTime);
        // Six significant digits: 1.5 gives +1.5 and 1234567 gives +1.23457e+06.
        return QStringLiteral("+") + QString::number(record.timeShift, 'g', 6);
    case COL_NOTES:
        return record.notes;
    case COL_ABS_TIME_TO_SEND:
        return utcText(record.sendTime);
    default:
        return QStringLiteral("default: ") + QString::number(column);
    }
}

// ---- Depth, filling, clearing -------------------------------------------------------------

void DravinTableModel::setMaxDepth(uint _maxDepth)
{
    // The rows put aside are still applied under the old depth. Setting a smaller depth removes no
    // rows here.
    applyPendingRows();
    m_maxDepth = _maxDepth;
    emit signalMaxDepthChanged(_maxDepth);
}

void DravinTableModel::slotEnableHistory(bool _enable)
{
    if (!_enable)
        applyPendingRows();
    m_enableHistory = _enable;
}

void DravinTableModel::clearTable()
{
    applyPendingRows();
    if (m_recordCount > 0)
        removeRows(0, int(m_recordCount), QModelIndex());
    // applyPendingRows() does nothing during a change, so records may still wait here and would
    // turn up later in the cleared table. m_nextId is not reset here, so new rows do not reuse the
    // ids of the old ones.
    m_pendingRecords.clear();
}

// ---- Rows put aside ------------------------------------------------------------------------

void DravinTableModel::setEnableDelayedDDS(bool enable, int ms)
{
    m_delayedDDS = enable;
    if (enable) {
        m_delayMs = ms;
        m_pDelayTimer->start(qMax(0, ms));
    } else {
        m_pDelayTimer->stop();
        // With the timer stopped, the rows put aside would wait for some other call to bring them
        // in.
        applyPendingRows();
    }
}

void DravinTableModel::applyPendingRows()
{
    if (m_applying || m_changing != 0 || m_pendingRecords.isEmpty())
        return;
    m_applying = true;
    QVector<QSharedPointer<DravinTableRecord>> records;
    // Records that arrive during the insertion go into the emptied member and wait for the next
    // round, while the loop runs over a list that no longer changes.
    records.swap(m_pendingRecords);
    // The next block is about as large as this one: room for it at once, not grown record by
    // record.
    m_pendingRecords.reserve(records.size());
    m_insertBlock(records);
    m_applying = false;
}

void DravinTableModel::m_insertBlock(const QVector<QSharedPointer<DravinTableRecord>> &records)
{
    bool inserted = false;
    for (const QSharedPointer<DravinTableRecord> &rec : records) {
        // insertRows() takes only a position and a count, so the record travels in this member,
        // which must be set first.
        m_lastRecord = rec;
        // A refused row ends the block, and the records after it are dropped with the caller's
        // list.
        if (!insertRows(int(m_recordCount), 1, QModelIndex()))
            break;
        inserted = true;
    }
    if (inserted) {
        m_scrolled = false;
        m_repainted = false;
        invalidate();
    }
}

void DravinTableModel::m_announceTopRemoval(int count)
{
    // The signal has no argument: a receiver can read the count from this member only while the
    // signal is being delivered. One connected through a queue would find 0.
    m_rowsAbout2Remove = count;
    emit isAbout2Remove1st();
    m_rowsAbout2Remove = 0;
}

bool DravinTableModel::m_takeId(quint32 &id)
{
    if (!m_idsLeft()) {
        // Reported once per table and not for each record refused afterwards. The caller's id
        // keeps its old value.
        if (!m_idsExhaustedReported) {
            m_idsExhaustedReported = true;
            qCritical().nospace() << "DravinTableModel: record ids are used up (last id "
                                  << kLastRecordId << "); the table stores no further record";
        }
        return false;
    }
    id = m_nextId++;
    return true;
}

int DravinTableModel::m_numberRecords(const QVector<QSharedPointer<DravinTableRecord>> &records)
{
    int numbered = 0;
    for (const QSharedPointer<DravinTableRecord> &rec : records) {
        quint32 id = 0;
        // Ids go to the records in order, so the result is the length of the numbered front part:
        // 5 records with 2 ids left give 2.
        if (!m_takeId(id))
            break;
        rec->recId = id;
        ++numbered;
    }
    return numbered;
}
