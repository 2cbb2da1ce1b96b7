// The paths every sent and received message takes through a table model: the insert slots of
// the senders and their announcements for the History dock, the one entry of received records
// (from the link, a message server or a replayed log), the server-record builder, updates of
// stored records from the fields editor and row removal on request.

#include "tables/dravintablemodel.h"

#include "model/treemodel.h"
#include "model/quotedtext.h"

#include <QDateTime>
#include <QDebug>
#include <QPersistentModelIndex>

#include <algorithm>

namespace {

// Message id of the packed command schedule.
constexpr quint32 kScheduleMsgId = 0xF030;

} // namespace

QSharedPointer<DravinTableRecord>
DravinTableModel::m_rowCopy(const QSharedPointer<DravinTableRecord> &rec)
{
    // One block for the record and its share count.
    QSharedPointer<DravinTableRecord> copy = QSharedPointer<DravinTableRecord>::create(*rec);
    if (!rec->created.isValid())
        copy->created = QDateTime::currentDateTimeUtc();
    return copy;
}

quint32 DravinTableModel::insertPacket(const QSharedPointer<DravinTableRecord> &rec)
{
    if (!rec)
        return 0;
    return m_storeRow(m_rowCopy(rec));
}

quint32 DravinTableModel::m_storeRow(const QSharedPointer<DravinTableRecord> &row)
{
    // Rows put aside came first: they take their ids before this one.
    applyPendingRows();
    quint32 unused = 0;
    if (!m_idsLeft()) {
        m_takeId(unused);
        return 0;
    }
    m_lastRecord = row;
    if (!insertRows(int(m_recordCount), 1, QModelIndex()))
        return 0;
    m_scrolled = false;
    m_repainted = false;
    invalidate();
    return m_lastRecord->recId;
}

void DravinTableModel::m_insertAndSend(const QSharedPointer<DravinTableRecord> &cmd_ptr,
                                       const char *who)
{
    if (!cmd_ptr) {
        qCritical().nospace() << "DravinTableModel::" << who << ", rec = " << cmd_ptr;
        return;
    }
    if (m_enableHistory) {
        const quint32 id = insertPacket(cmd_ptr);
        if (id != 0)
            cmd_ptr->recId = id;
    }
    emit signalSendFromHistory(cmd_ptr);
}

void DravinTableModel::slotInsertFromQue(const QSharedPointer<DravinTableRecord> &cmd_ptr)
{
    m_insertAndSend(cmd_ptr, "slotInsertFromQue");
}

void DravinTableModel::slotSentFromTree(const QSharedPointer<DravinTableRecord> &cmd_ptr)
{
    m_insertAndSend(cmd_ptr, "slotSentFromTree");
}

void DravinTableModel::slotInsertFromRepeatList(const QSharedPointer<DravinTableRecord> &cmd_ptr)
{
    slotInsertFromQue(cmd_ptr);
}

void DravinTableModel::slotCountSent(const QSharedPointer<DravinTableRecord> &rec)
{
    emit signalCountSent(rec);
}

void DravinTableModel::prepareInsert()
{
    emit signalPrepareInsert();
}

void DravinTableModel::slotInsertFromTable(const QSharedPointer<DravinTableRecord> &cmd_ptr)
{
    if (!m_enableHistory)
        return;
    if (!cmd_ptr) {
        qCritical().nospace() << "DravinTableModel::slotInsertFromTable, rec = " << cmd_ptr;
        return;
    }
    cmd_ptr->created = QDateTime::currentDateTimeUtc();
    insertPacket(cmd_ptr);
}

void DravinTableModel::slotUpdateFromCmdEditor(const QSharedPointer<DravinTableRecord> &rec)
{
    if (!m_enableHistory)
        return;
    if (!rec) {
        qCritical().nospace() << "DravinTableModel::slotUpdateFromCmdEditor, rec = " << rec;
        return;
    }
    m_turnReceivedCommand(*rec);
    insertPacket(rec);
}

void DravinTableModel::m_turnReceivedCommand(DravinTableRecord &rec)
{
    if (rec.direction == DravinTableRecord::DIR_IN && rec.packet
        && rec.packet->PacType == DravinPacketRecord::COMMAND) {
        rec.direction = DravinTableRecord::DIR_OUT;
        std::swap(rec.sender, rec.receiver);
        std::swap(rec.message.source, rec.message.destination);
    }
}

void DravinTableModel::slotNewFromDravin(const dravin_message &msg, const QByteArray &data)
{
    QSharedPointer<DravinTableRecord> rec = QSharedPointer<DravinTableRecord>::create();
    // The head only: the record keeps its own block, made from the data bytes.
    rec->message.msgId = msg.msgId;
    rec->message.source = msg.source;
    rec->message.destination = msg.destination;
    rec->message.length = msg.length;
    rec->direction = DravinTableRecord::DIR_IN;
    rec->dataBytes = data;
    if (!rec->fillFromDravinMsg(m_pTreeModel, false).isEmpty())
        rec->status = DravinTableRecord::CREATEERR;
    enterReceived(rec);
}

void DravinTableModel::enterReceived(const QSharedPointer<DravinTableRecord> &rec, bool atOnce)
{
    if (!rec) {
        qCritical().nospace() << "DravinTableModel::enterReceived, rec = " << rec;
        return;
    }
    if (m_enableHistory) {
        // The row is the model's own copy, made before anyone else sees the record: a model
        // that keeps rows compact may take a clean receipt without its decoded values.
        const QSharedPointer<DravinTableRecord> row = m_rowCopy(rec);
        if (m_keepsCompactRows())
            row->compactDecoded();
        // The row is in the table, or put aside, before the record is announced, so a
        // receiver that reads the table finds it there.
        if (m_delayedDDS && !atOnce)
            m_pendingRecords.append(row);
        else
            m_storeRow(row);
    }
    emit signalIncomingMsg(rec);
}

QSharedPointer<DravinTableRecord> DravinTableModel::DCS2TableRecord(const dcs_dravin_to_app_t &dcs,
                                                                     const QByteArray &data)
{
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    if (dcs.dir == 1)
        rec->direction = DravinTableRecord::DIR_OUT;
    else if (dcs.dir == 0)
        rec->direction = DravinTableRecord::DIR_IN;
    else
        rec->direction = DravinTableRecord::DIR_UNDEFINED;

    rec->message.msgId = dcs.msgId;
    rec->message.source = dcs.source;
    rec->message.destination = dcs.destination;
    rec->message.length = dcs.length;
    rec->dataBytes = data;
    if (!rec->fillFromDravinMsg(m_pTreeModel, false).isEmpty())
        rec->status = DravinTableRecord::RXERR;

    const QDateTime serverTime = QDateTime::fromMSecsSinceEpoch(dcs.serverTime, Qt::UTC);
    rec->created = serverTime.isValid() ? serverTime : QDateTime::currentDateTimeUtc();

    if (dcs.dir == 1) {
        rec->direction = DravinTableRecord::DIR_OUT;
        rec->status = dcs.status == 1 ? DravinTableRecord::SENTOK : DravinTableRecord::SENTERR;
    }
    if (rec->header.PacId == kScheduleMsgId)
        rec->header.PacName = tr("Schedule");
    // The server's stamp belongs to this record alone (the description is shared by every
    // record of its packet).
    if (rec->packet)
        rec->stamp = dcs.stampId;
    return rec;
}

void DravinTableModel::slotCommandChanged(const QSharedPointer<DravinTableRecord> &cmd_ptr,
                                          QObject *pSender)
{
    if (!cmd_ptr) {
        qWarning().nospace() << "DravinTableModel::slotCommandChanged, rec = " << cmd_ptr;
        return;
    }
    if (m_pParent) {
        if (pSender == m_pParent) {
            qWarning().noquote() << "DravinTableModel::slotCommandChanged, update signal received from"
                                 << quotedText(m_pParent->objectName());
        } else if (pSender) {
            qWarning().noquote()
                << "DravinTableModel::slotCommandChanged, incorrect update signal received from"
                << quotedText(pSender->objectName()) << "while parent is"
                << quotedText(m_pParent->objectName());
            return;
        } else {
            qWarning("DravinTableModel::slotCommandChanged, incorrect update signal received from nullptr");
            return;
        }
    }

    int row = -1;
    if (!recordById(cmd_ptr->recId, row))
        return;
    const QModelIndex first = index(row, COL_DIR);
    const QModelIndex last = index(row, COL_ABS_TIME_TO_SEND);
    if (!first.isValid() || !last.isValid())
        return;
    const QSharedPointer<DravinTableRecord> stored = recordPtrAtRow(uint(row));
    if (!stored)
        return;
    ChangeGuard guard(this);
    if (stored.data() != cmd_ptr.data()) {
        if (stored->fieldValues != cmd_ptr->fieldValues)
            stored->fieldValues = cmd_ptr->fieldValues;
        stored->dataBytes = cmd_ptr->dataBytes;
        // The block that is sent follows the new data bytes; id and addresses stay.
        tag_dravin_message head = stored->message;
        head.data = reinterpret_cast<uint8_t *>(stored->dataBytes.data());
        head.length = quint16(stored->dataBytes.size());
        stored->copyDravinMessage(head);
    }
    emit dataChanged(first, last);
}

void DravinTableModel::slotDeleteFromBtn(QModelIndexList selection)
{
    // The indexes name rows the view shows; they follow those rows while the rows put aside
    // are applied.
    QList<QPersistentModelIndex> chosen;
    for (const QModelIndex &idx : qAsConst(selection)) {
        if (idx.isValid() && idx.model() == this)
            chosen.append(QPersistentModelIndex(idx));
    }
    applyPendingRows();

    QVector<int> rows;
    for (const QPersistentModelIndex &idx : qAsConst(chosen)) {
        if (idx.isValid())
            rows.append(idx.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    if (quint32(rows.size()) == m_recordCount) {
        clearTable();
        return;
    }
    // From the highest row down, each run of adjacent rows as one block, so that the rows
    // still to be removed keep their numbers.
    int i = rows.size() - 1;
    while (i >= 0) {
        const int last = rows.at(i);
        int first = last;
        while (i > 0 && rows.at(i - 1) == first - 1)
            first = rows.at(--i);
        --i;
        removeRows(first, last - first + 1, QModelIndex());
    }
}

void DravinTableModel::slotCommandSent()
{
    if (m_pSentIndex && m_pSentIndex->isValid())
        removeRows(m_pSentIndex->row(), 1, QModelIndex());
    m_pSentIndex = nullptr;
}

void DravinTableModel::slotNewCmdPacketEditFromSel(const QModelIndex &, const QModelIndex &)
{
}
