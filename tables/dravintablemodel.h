#pragma once

// The item model behind every message table (history, command queue, command schedule, repeat
// list) and the hub that every sent and received message passes. Each row is one message
// record, shared as QSharedPointer<DravinTableRecord>. This base fixes the 15 columns, their
// texts and colours, the signals and slots the rest of the program connects to, the insert and
// receive paths and the virtual record-access interface; it stores no rows itself
// (ReadOnlyTableModel and EditableTableModel do).
//
// Received rows in blocks: with the delayed mode on (setEnableDelayedDDS), a received record is
// announced at once, while its row is put aside and inserted together with the other rows put
// aside (the top trimmed in the same block) by the model's own timer. The rows put aside
// belong to the table for every record operation: the record count includes them, and every
// operation that hands out or changes rows (itemAtRow, recordPtrAtRow, recordById, direct
// inserts, clearTable, setMaxDepth, switching filling off, deleting rows) first applies them,
// so what any caller sees is the state that inserting row by row would have produced. The
// item-model interface (rowCount, index, data, getListFromSelection, selection announcements)
// is what the views were told: rows put aside reach it with the block that applies them,
// announced as inserted rows, and reading it never changes the table. While the model is
// announcing a change of its rows (to a receiver of rowsAboutToBeRemoved, say), the record
// count is the table as it stands and nothing is applied.

#include "model/dravinmessage.h"
#include "model/dravintablerecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QModelIndex>
#include <QModelIndexList>
#include <QSharedPointer>
#include <QVariant>
#include <QVector>

class QIODevice;
class QTimer;
class TreeModel;

class DravinTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column : int {
        COL_DIR = 0,
        COL_STATUS,
        COL_CREATED,
        COL_RECEIVER,
        COL_SENDER,
        COL_MESSAGE,
        COL_PACKET,
        COL_SYSTEM,
        COL_MODULE,
        COL_RECORD_ID,
        COL_CREATED_BY,
        COL_DATA,
        COL_TIME_TO_SEND,
        COL_NOTES,
        COL_ABS_TIME_TO_SEND,
        COLUMN_COUNT
    };

    // The last id a model gives; once it is reached the model numbers no further record.
    static constexpr quint32 kLastRecordId = 0xFFFFFFFEu;

    // `tree` resolves received messages; it is not owned. The model has no QObject parent.
    explicit DravinTableModel(TreeModel *tree);
    ~DravinTableModel() override;

    // ---- QAbstractItemModel -------------------------------------------------------------
    // The number of rows the views were told of (rows put aside not yet among them); the
    // parent is ignored.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // An index of a row the table holds now (nothing put aside is applied).
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // ---- Record access ----------------------------------------------------------------
    virtual DravinTableRecord *itemPacket(const QModelIndex &index);
    virtual DravinTableRecord *nextPacket(bool restart);
    virtual DravinTableRecord *itemAtRow(unsigned int row);
    virtual QSharedPointer<DravinTableRecord> recordPtrAtRow(unsigned int row);
    // The record of `row` as the table keeps it, for writers that read only its head, data
    // bytes, times, status and notes (a History row may be kept without its decoded values;
    // reading it here does not expand it); null for no such row. By default itemAtRow.
    virtual DravinTableRecord *recordAsKept(unsigned int row) { return itemAtRow(row); }
    // The id under which the table keeps the record of `row`; 0 for no such row.
    virtual quint32 idAtRow(unsigned int row);
    virtual QList<DravinTableRecord *> getListFromSelection(const QModelIndexList &selection) const;
    virtual void swapRows(unsigned int idA, unsigned int idB);
    virtual QSharedPointer<DravinTableRecord> recordById(unsigned int id);
    virtual QSharedPointer<DravinTableRecord> recordById(unsigned int id, int &row);
    // Send-time validation of the whole table; true when every row is in order.
    virtual bool invalidate();
    virtual bool invalidate(bool &ackOrderValid, bool &timeValid);
    virtual void setStartTimeShiftSec(int seconds);
    virtual bool checkIndexValidity(const QModelIndex &index) const;
    // The cell of `index` for `record`: its text (column 9: the record id as a number) for the
    // display and edit roles, its colour for the background role.
    virtual QVariant getData(const QModelIndex &index, int role,
                             const QSharedPointer<DravinTableRecord> &record) const;

    // The number of rows the table holds with the rows put aside applied (without applying
    // them); inside a change of the rows, the rows as they stand.
    quint32 getRecordCount() const;
    quint32 maxDepth() const { return m_maxDepth; }
    bool isEnabledHistory() const { return m_enableHistory; }
    TreeModel *descriptorModelGet() { return m_pTreeModel; }
    // Applies the rows put aside; then row 0 of a one-row table clears the table, any other
    // row goes by removeRows(row, 1).
    bool removeRowAt(int row);

    // The delayed mode: on, received rows are put aside and applied in one block every `ms`
    // milliseconds by the model's timer (0: on every pass of the event loop); off, the rows
    // put aside are applied at once and every received row goes into the table as it arrives.
    void setEnableDelayedDDS(bool enable, int ms);
    int delayMs() const { return m_delayMs; }
    // Inserts the rows put aside in one block, trimming the top as inserting them one by one
    // would have; they get their ids in order. Run by the delayed mode's timer and before every
    // record operation that hands out or changes rows.
    void applyPendingRows();
    // Received rows put aside, in arrival order; they are stored as they are (shared, not
    // copied again) when applied, and get their ids then.
    const QVector<QSharedPointer<DravinTableRecord>> &pendingRecords() const
    {
        return m_pendingRecords;
    }

    // While isAbout2Remove1st is being emitted: how many rows from the top are about to be
    // removed at once. Trimming row by row would have cleared a current row r <= this count
    // (each removal clears a current row 0 or 1), so a view clears such a current row; 0 at
    // any other time.
    int rowsAbout2Remove() const { return m_rowsAbout2Remove; }

    // Stores a copy of `rec` as the new last row and returns the copy's record id; 0 when
    // nothing was stored (a null record, or no id left). Filling on or off is not tested.
    quint32 insertPacket(const QSharedPointer<DravinTableRecord> &rec);

    // The record of a message a message server reports (not inserted).
    QSharedPointer<DravinTableRecord> DCS2TableRecord(const dcs_dravin_to_app_t &dcs,
                                                      const QByteArray &data);
    // The one way in for a record that arrived: from the link (slotNewFromDravin), or as a
    // message server reports it or a log replays it (the History dock). While filling is on,
    // the table keeps a copy of its own (compact when the model keeps clean receipts so): in
    // the delayed mode it is put aside for the next block unless `atOnce`, else stored now.
    // Then `rec` itself is announced with signalIncomingMsg, also while filling is off; a
    // receiver that reads the table finds the row.
    void enterReceived(const QSharedPointer<DravinTableRecord> &rec, bool atOnce = false);
    // A sender is about to insert a record and wants the row the operator holds current kept:
    // announced with signalPrepareInsert, on which the History dock trims the tables to their
    // depth around that row (see tables/historyroute.h).
    void prepareInsert();

    // ---- Table files -------------------------------------------------------------------
    // Results of the table-file operations; success is 1 or a positive size.
    static constexpr int kFileOk = 1;
    static constexpr int kFileCannotOpen = -1;   // the file cannot be opened or created
    static constexpr int kFileShortWrite = -2;   // a row without record, or a short write
    static constexpr int kFileRowMissing = -3;   // a row without record (binary block)
    static constexpr int kBlockOutOfRange = -4;  // more rows or a send time than a block holds
    // The most rows a text table file may hold, as many as a binary table block counts.
    static constexpr int kMaxFileRows = 65535;
    // The longest line, in characters, that a text table file may hold (2 MiB of ASCII). A row
    // of a message of 65 535 data bytes is under 132 000 characters with its head and send
    // time, so this leaves ample room for notes; a longer line of the table is no row, and the
    // file is refused when one is met, before more of it is read.
    static constexpr int kMaxFileLineLength = 2 * 1024 * 1024;

    // Appends the rows of a text table file (one message line per row with "time:" and
    // "notes:"; lines end with LF, CR LF or CR, also converted once more: CR CR LF, LF CR).
    // Every line is read before any row is added: a line that does not read, or a file of more
    // than kMaxFileRows rows, or a line of the table longer than kMaxFileLineLength, adds
    // nothing at all (the rows there before stay) and gives false, as does a file that cannot
    // be opened. The file is read piece by piece: what it takes besides the rows kept is one
    // piece and one line of at most kMaxFileLineLength. Reading ends at the first empty line;
    // a warning counts the non-empty lines left after it, read one piece at a time whatever
    // their length. Rows are stored only while filling is on.
    bool loadFromFile(QString fname);
    // The same from `in`, open for reading; `fname` names it in the messages, whose line
    // numbers count `linesBefore` lines ahead of what `in` holds.
    bool loadFromDevice(QIODevice &in, const QString &fname, qint64 linesBefore = 0);
    // Appends the binary table block (u16 row count, then per row the i32 send time, the
    // 8-byte head and the data) to `block`. Returns the size of `block`; 0 for a table without
    // rows (nothing appended); kFileRowMissing for a row without record and kBlockOutOfRange
    // for more than 65535 rows or a send time outside the signed 32-bit range (both with a
    // critical diagnostic; rows before a bad row stay appended).
    int toByteArray(QByteArray &block);

    // One line of the regular history log (";"-separated: time, stamp, direction, source,
    // destination, message id, length, status, data) read back. A line with fewer than seven
    // fields gives a zeroed head (and no data). The head alone; `data` gets the decoded data
    // of a nine-field line and stays as it was otherwise.
    static dravin_message logString2DravinMsgAndData(const QByteArray &line, QByteArray &data);
    // The head with a new malloc block (released by the receiver with free()) of exactly the
    // head's length: the decoded data, zero-filled, when the line has nine fields; else null.
    static dravin_message logString2DravinMsg(const QByteArray &line);
    // The server's record of the line: direction, status, server time, stamp and head.
    static dcs_dravin_to_app_t logString2DCStoAppMsg(const QByteArray &line);

    // ---- Members the table docks read and write ----------------------------------------
    QModelIndex *m_pSentIndex = nullptr;  // row removed by slotCommandSent; not owned
    quint32 m_nextId = 1;                 // id of the next record placed in the table
    QObject *m_pParent = nullptr;         // the dock that presents the model
    bool m_delayedDDS = false;
    bool m_enableHistory = true;          // table filling on
    bool m_scrolled = true;               // false after an insertion until the view scrolled
    bool m_repainted = true;              // false after an insertion until the view repainted

signals:
    void signalIncomingMsg(const QSharedPointer<DravinTableRecord> &msg_ptr);
    void signalNewCmdPacketEdit(const QSharedPointer<DravinTableRecord> &msg_ptr);
    void signalSendFromHistory(const QSharedPointer<DravinTableRecord> &msg_ptr);
    void signalMaxDepthChanged(uint _maxDepth);
    void changeTimeToSend(QVariant val, int row = -1, bool update_view = true);
    void changeNotes(QVariant val, int row = -1, bool update_view = true);
    void isAbout2Remove1st();
    // A record a sender handed over to be sent, for the History counters (slotCountSent).
    void signalCountSent(const QSharedPointer<DravinTableRecord> &rec);
    // See prepareInsert.
    void signalPrepareInsert();

public slots:
    void setMaxDepth(uint _maxDepth);
    void slotEnableHistory(bool _enable);
    virtual void clearTable();
    void slotDeleteFromBtn(QModelIndexList selection);
    void slotUpdateFromCmdEditor(const QSharedPointer<DravinTableRecord> &rec);
    void slotInsertFromQue(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    void slotSentFromTree(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    void slotInsertFromRepeatList(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    void slotInsertFromTable(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    void slotCommandSent();
    // Announces with signalCountSent a record a sender handed over to be sent, counted by the
    // History dock (see tables/historyroute.h).
    void slotCountSent(const QSharedPointer<DravinTableRecord> &rec);
    void slotNewFromDravin(const dravin_message &msg, const QByteArray &data);
    virtual void slotCommandChanged(const QSharedPointer<DravinTableRecord> &cmd_ptr,
                                    QObject *pSender);
    virtual void slotNewCmdPacketEditFromSel(const QModelIndex &current,
                                             const QModelIndex &previous);
    // Writes the text table file; kFileOk, kFileShortWrite when a row had no record (the
    // other rows are written) or the file could not be written whole, kFileCannotOpen when it
    // cannot be created.
    int slotSaveTableNative(const QString &fname);
    // Writes the binary table block as the whole file. The block size on success; a result of
    // toByteArray of 0 or less is returned as it is and no file is written; kFileShortWrite
    // when the file cannot be created or written whole.
    int slotSaveTableBinary(const QString &fname);

protected:
    // Held while the model changes its rows and announces the change: whatever a receiver of
    // those notifications reads (a view asking for the row count, say) is the table as it
    // stands, and no rows put aside are applied in the middle of the change.
    class ChangeGuard
    {
    public:
        explicit ChangeGuard(DravinTableModel *model) : m_model(model) { ++m_model->m_changing; }
        ~ChangeGuard() { --m_model->m_changing; }
        ChangeGuard(const ChangeGuard &) = delete;
        ChangeGuard &operator=(const ChangeGuard &) = delete;

    private:
        DravinTableModel *m_model;
    };

    // Takes the next record id into `id`; false, with a critical diagnostic the first time,
    // once the ids are used up.
    bool m_takeId(quint32 &id);
    // Gives `records` ids in order and returns how many got one: a record that gets none is
    // not numbered, nor any after it.
    int m_numberRecords(const QVector<QSharedPointer<DravinTableRecord>> &records);
    bool m_idsLeft() const { return m_nextId != 0 && m_nextId <= kLastRecordId; }
    // Inserts `records` (the model's own, not yet numbered) as the last rows, trimming the
    // top as inserting them one by one would. The base inserts them one by one.
    virtual void m_insertBlock(const QVector<QSharedPointer<DravinTableRecord>> &records);
    // Emits isAbout2Remove1st announcing `count` rows about to go from the top.
    void m_announceTopRemoval(int count);
    // The copy of `rec` that a row stores: every value copied, a creation time when rec has
    // none.
    static QSharedPointer<DravinTableRecord> m_rowCopy(const QSharedPointer<DravinTableRecord> &rec);
    // Stores `row` (the model's own record) as the new last row, as insertPacket does with its
    // copy; returns the row's id, 0 when nothing was stored.
    quint32 m_storeRow(const QSharedPointer<DravinTableRecord> &row);
    // True for a model that keeps the rows of clean receipts compact
    // (DravinTableRecord::compactDecoded) and expands every row before handing it out; the
    // receive path then stores them so.
    virtual bool m_keepsCompactRows() const { return false; }
    // The rows a table of `rows` rows holds after `added` insertions under the depth limit
    // `depth` (0: unlimited): each insertion first trims the top to the depth, so a full table
    // holds depth + 1 rows; without an insertion nothing is trimmed.
    static quint64 m_rowsAfterInserting(quint64 rows, quint64 added, quint32 depth);
    // A received command (read from a table file, say) becomes the command to send back:
    // direction out, sender and receiver, source and destination exchanged.
    static void m_turnReceivedCommand(DravinTableRecord &rec);
    // The insert-and-announce path shared by the send slots. The History stores a copy of the
    // record, so its row keeps the status the sender gave it (WAITSEND) while the send result
    // lands in the sender's own record, which the announcement hands to the link.
    void m_insertAndSend(const QSharedPointer<DravinTableRecord> &cmd_ptr, const char *who);

    TreeModel *m_pTreeModel;
    QSharedPointer<DravinTableRecord> m_lastRecord;  // placed by the next insertRows
    QTimer *m_pDelayTimer;                           // owned
    quint32 m_recordCount = 0;
    int m_startTimeShiftSec = 10;
    int m_delayMs = 50;
    quint32 m_maxDepth = 0;                          // 0: unlimited

private:
    QString m_statusText(int status) const;
    QVariant m_cellText(int column, const DravinTableRecord &record) const;

    // Received rows put aside, in arrival order (see pendingRecords).
    QVector<QSharedPointer<DravinTableRecord>> m_pendingRecords;
    int m_rowsAbout2Remove = 0;
    bool m_applying = false;
    int m_changing = 0;
    bool m_idsExhaustedReported = false;
};
