/*
 * Sends the rows of a queue table by hand or through a DravinQueue, and announces each command
 * with signalSendFromQue. A timed run goes from slotBtnAutoSendPressed(), which validates the rows
 * and makes a new sender, over slotRedirectFromAutosend() for each command, to m_runEnded(),
 * reached through the event loop. Received records have to be handed to slotAnalyzeForProperACK(),
 * or a command that expects an answer can hold the run up. m_running tells that a sender holds the
 * rows, m_paused that the unsent ones are kept once it ends; Stop and a completed run empty the
 * table.
 */
#include "tables/dravinquedock.h"

#include "model/dravintablerecord.h"
#include "tables/dravinqueue.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

DravinQueDockWidget::DravinQueDockWidget(const QString &name,
                                         QSharedPointer<DravinTableModel> model, QWidget *parent,
                                         Qt::WindowFlags flags)
    : i_EditableTable(name, std::move(model), parent, flags)
{
    m_pQueue.reset();
    m_running = false;
    m_paused = false;

    const QString folder = QDir::cleanPath(QStringLiteral("resources") + QDir::separator()
                                           + QStringLiteral("queues") + QDir::separator());
    m_queExtension = QStringLiteral(".que");
    m_minTimeGapMs = DEFAULT_MIN_TIMEGAP;
    setModel();
    setDefaultQuePath(folder);

    m_pBtnSend = new QPushButton(tr("Send"), m_pBtnDelete->parentWidget());
    m_pBtnSend->setToolTip(tr("Send command to server. Use selection + Enter for sequential send"));
    m_pBtnAutoSend = new QPushButton(tr("AutoSend"), m_pBtnDelete->parentWidget());
    m_pBtnAutoSend->setToolTip(tr("Send all commands to server according to Time to Send."));
    m_pBtnStop = new QPushButton(tr("Stop"), m_pBtnDelete->parentWidget());
    m_pBtnStop->setToolTip(tr("Abort commands sending."));
    m_pBtnStop->setEnabled(false);

    const QString icon = QDir::cleanPath(
        QDir::current().absoluteFilePath(QStringLiteral("resources/icons/bolt_24x24.png")));
    if (QFileInfo::exists(icon))
        actionShow->setIcon(QIcon(QPixmap(icon)));
    actionAdd->setVisible(true);

    m_pButtonsLayout->insertWidget(0, m_pBtnSend, 0, Qt::AlignTop);
    m_pButtonsLayout->insertWidget(1, m_pBtnAutoSend, 0, Qt::AlignTop);
    m_pButtonsLayout->insertWidget(2, m_pBtnStop, 0, Qt::AlignTop);

    connect(m_pBtnSend, &QPushButton::pressed, this, &DravinQueDockWidget::slotBtnSendPressed);
    connect(m_pBtnAutoSend, &QPushButton::clicked, this,
            &DravinQueDockWidget::slotBtnAutoSendPressed);
    connect(m_pBtnStop, &QPushButton::pressed, this, &DravinQueDockWidget::slotStopAutoSend);
    // The connection is kept because a run cuts it: a press on a row would otherwise call
    // slotUpdateButtons() with a valid index, which disables Stop.
    m_updateConnection = connect(m_pTableView, &QAbstractItemView::pressed, this,
                                 &DravinQueDockWidget::slotUpdateButtons);
    // Rows selected another way than by a press (Save selects them all, the keyboard moves the
    // selection) can be sent, deleted, moved and timed as well, while no run holds the table.
    if (QItemSelectionModel *selection = m_pTableView->selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this, selection] {
            if (m_running)
                return;
            const QModelIndexList selected = selection->selectedIndexes();
            // An empty selection is ignored, since an invalid index would enable Stop although
            // nothing runs.
            if (!selected.isEmpty())
                slotUpdateButtons(selected.first());
        });
    }
    auto *sendCopy = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_T), m_pTableView);
    sendCopy->setContext(Qt::WindowShortcut);
    connect(sendCopy, &QShortcut::activated, this, &DravinQueDockWidget::slotBtnSendCopyPressed);
    // Closing the dock ends its run first, as Stop does.
    connect(this, &TADockWidget::onCloseWidget, this, [this] {
        if (m_running)
            slotStopAutoSend();
    });

    // The sender resends at the larger of this and m_minTimeGapMs, see DravinQueue::m_resendMs().
    m_repeatMs = 250;
}

DravinQueDockWidget::~DravinQueDockWidget()
{
    // The sender can outlive the dock, because queue() shares it, and it holds the table view by a
    // plain pointer. It is disconnected first, as stopQueue() emits signals that must not reach a
    // dock being destroyed.
    if (m_pQueue) {
        m_pQueue->disconnect(this);
        m_pQueue->stopQueue();
    }
}

void DravinQueDockWidget::setModel()
{
    // The numbers are column positions in the order of the model's kHeaders: 1 is Status and is
    // hidden, 12 is Time to send and gets a width of 260. A column inserted there shifts the
    // numbers here.
    m_setUpColumns({1, 7, 8, 9, 10, 11},
                   {{0, 30}, {2, 160}, {3, 65}, {4, 60}, {5, 80}, {6, 260}, {12, 260}});
}

// ---- Buttons ---------------------------------------------------------------------------------

void DravinQueDockWidget::updateButtons()
{
    m_pBtnAutoSend->setEnabled(true);
    m_pBtnSave->setEnabled(true);
    m_pBtnOpen->setEnabled(true);
    m_pBtnStop->setEnabled(false);
}

// A valid index stands for a selected row while no run is on. The start of a run passes an invalid
// one, which leaves Stop as the one enabled button of this set. AutoSend is not touched, since it
// has to stay usable as Pause.
void DravinQueDockWidget::slotUpdateButtons(const QModelIndex &index)
{
    const bool valid = index.isValid();
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_pBtnSend, m_pBtnDelete, m_pBtnSave, m_pBtnOpen, m_pBtnUp, m_pBtnDown,
             m_pBtnSetTime, m_pCheckCalendar, m_pLabelCalendar, m_pSpinShift, m_pDateTimeEdit})
        w->setEnabled(valid);
    m_pBtnStop->setEnabled(!valid);
}

void DravinQueDockWidget::m_reconnectPressed()
{
    // A stopped run comes here twice, from Stop and from m_runEnded(); without this line a press
    // would then call the slot twice.
    disconnect(m_updateConnection);
    m_updateConnection = connect(m_pTableView, &QAbstractItemView::pressed, this,
                                 &DravinQueDockWidget::slotUpdateButtons);
}

void DravinQueDockWidget::m_showAutoSendIdle()
{
    m_pBtnAutoSend->setText(tr("AutoSend"));
    m_pBtnAutoSend->setToolTip(tr("Send all commands to server according to Time to Send."));
}

void DravinQueDockWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        slotBtnSendPressed();
        return;
    }
    i_EditableTable::keyPressEvent(event);
}

// ---- Sending at once -------------------------------------------------------------------------

void DravinQueDockWidget::slotBtnSendPressed()
{
    // The timed sender owns the rows while it runs.
    if (!m_model || m_running)
        return;
    if (m_model->getRecordCount() == 0) {
        qWarning().noquote() << tr("Queue is empty - nothing to send.");
        return;
    }
    QItemSelectionModel *selection = m_pTableView->selectionModel();
    if (!selection->hasSelection())
        selection->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid())
        return;
    // Index and shared pointer are taken before the row goes: the record must outlive its row, and
    // the row number is used again below.
    const QModelIndex index = selected.first();
    const QSharedPointer<DravinTableRecord> rec = m_model->recordPtrAtRow(uint(index.row()));
    if (!rec)
        return;
    if (rec->packet && rec->packet->PacType != DravinPacketRecord::COMMAND) {
        qWarning().noquote() << tr("You try to send DATAIN, not COMMAND. Nothing has done.");
        return;
    }
    rec->status = DravinTableRecord::WAITSEND;
    if (m_model->getRecordCount() == 1)
        m_model->clearTable();
    else
        m_model->removeRows(index.row(), 1);
    // The rows below have moved up, so the same number now means the following row: after row 1 of
    // 3 is sent, row 1 is the former row 2. After the last row the index is invalid and no new row
    // is selected.
    const QModelIndex next = m_model->index(index.row(), index.column());
    if (next.isValid())
        selection->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect
                                             | QItemSelectionModel::Rows);
    prepareHistory2Insert();
    emit signalSendFromQue(rec);
}

void DravinQueDockWidget::slotBtnSendCopyPressed()
{
    if (!m_model)
        return;
    const QModelIndexList selected = m_pTableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid())
        return;
    DravinTableRecord *rec = m_model->itemPacket(selected.first());
    if (!rec)
        return;
    const QSharedPointer<DravinTableRecord> copy(new DravinTableRecord(*rec));
    prepareHistory2Insert();
    emit signalSendFromQue(copy);
}

// ---- Timed runs ------------------------------------------------------------------------------

bool DravinQueDockWidget::slotBtnAutoSendPressed()
{
    if (!m_model)
        return false;
    if (m_running) {
        // Pause: the run ends at once, whatever the rest of the table holds.
        m_running = false;
        slotPauseAutoSend();
        return false;
    }
    m_paused = false;

    bool ackOrderValid = true;
    bool timeValid = true;
    QByteArray block;
    const int size = m_validateAndPack(ackOrderValid, timeValid, block);
    if (!ackOrderValid || !timeValid || size <= 0) {
        showValidationResults(ackOrderValid, timeValid, size);
        return false;
    }

    // Set before runQueue(), whose first tick can already send an overdue command. A receiver that
    // stops the run at that point clears the flag, and setting it afterwards would lock the rows
    // with no run behind it.
    m_running = true;
    m_pBtnAutoSend->setText(tr("Pause"));
    m_pBtnAutoSend->setToolTip(tr("Pause commands sending."));
    disconnect(m_updateConnection);
    slotUpdateButtons(QModelIndex());

    // The previous sender goes here.
    if (m_pQueue)
        m_pQueue->disconnect(this);
    // A sender serves one run and takes its entries from the rows as they are now; that is how
    // sending goes on after a pause.
    m_pQueue.reset(new DravinQueue(m_pTableView, m_model.data(), m_minTimeGapMs, m_repeatMs));
    m_pQueue->setTickMs(m_senderTickMs);
    // A queued end that is already posted still arrives after its sender was disconnected. If run
    // 4 starts before the end of run 3 is handled, 3 does not match m_runNumber and is dropped.
    const quint64 run = ++m_runNumber;
    connect(m_pQueue.data(), &DravinQueue::signalSendFromQueue, this,
            &DravinQueDockWidget::slotRedirectFromAutosend);
    // Queued: the end is handled once the slot that stopped the run has returned, so a Stop
    // finishes its own work first.
    connect(m_pQueue.data(), &DravinQueue::signalRunEnded, this,
            [this, run] { m_runEnded(run); }, Qt::QueuedConnection);

    // A result other than 0 means the sender has no entries. The pause path leads back to idle
    // because, unlike Stop, it does not clear the table.
    if (m_pQueue->runQueue() != 0) {
        m_pQueue->disconnect(this);
        slotPauseAutoSend();
        emit signalQueueCompleted(false);
        return false;
    }
    return true;
}

void DravinQueDockWidget::m_runEnded(quint64 run)
{
    if (run != m_runNumber || !m_pQueue)
        return;
    m_pQueue->disconnect(this);
    if (m_paused)
        return;
    // A run aborted by Stop arrives here as well and is also announced with true.
    emit signalQueueCompleted(true);
    // Rows that got no entry in the sender, such as a second acknowledgement after one command,
    // are still there.
    if (m_model)
        m_model->clearTable();
    slotStopAutoSend();
}

void DravinQueDockWidget::slotAnalyzeForProperACK(const QSharedPointer<DravinTableRecord> &msg_ptr)
{
    if (m_pQueue)
        m_pQueue->analyzeMsgForProperACK(msg_ptr);
}

void DravinQueDockWidget::slotRedirectFromAutosend(const QSharedPointer<DravinTableRecord> &cmd_ptr)
{
    prepareHistory2Insert();
    emit signalSendFromQue(cmd_ptr);
}

void DravinQueDockWidget::slotPauseAutoSend()
{
    m_running = false;
    // m_runEnded() reads this when the queued end arrives, and then leaves the table alone.
    m_paused = true;
    m_reconnectPressed();
    updateButtons();
    if (m_pQueue)
        m_pQueue->stopQueue();

    // Passes the send times of the outgoing rows through the editing slot again: a calendar time
    // as a QDateTime, a relative one as a number of seconds.
    if (m_model) {
        const int rows = int(m_model->getRecordCount());
        for (int row = 0; row < rows; ++row) {
            DravinTableRecord *rec = m_model->itemAtRow(uint(row));
            if (!rec || rec->direction == DravinTableRecord::DIR_IN)
                continue;
            QVariant value;
            // The bound keeps the cast to whole seconds in range. A calendar time of 1e15 s or
            // more in magnitude, infinity or NaN fails it and the row is skipped.
            if (rec->isAbsTime && std::fabs(rec->absTime) < 1e15)
                value = QDateTime::fromSecsSinceEpoch(qint64(rec->absTime), Qt::UTC);
            else if (rec->isAbsTime)
                continue;
            else
                value = rec->timeShift;
            slotSPBSetTimePressed(value, row, row == 0 || row == rows - 1);
        }
    }
    m_showAutoSendIdle();
}

void DravinQueDockWidget::slotStopAutoSend()
{
    m_running = false;
    m_reconnectPressed();
    updateButtons();
    if (m_pQueue)
        m_pQueue->stopQueue();
    resetAllTimeShifts();
    if (m_model)
        m_model->clearTable();
    m_pTableView->reset();
    update();
    m_showAutoSendIdle();
}
