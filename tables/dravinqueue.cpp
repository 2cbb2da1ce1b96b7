/*
 * Turns the rows of a queue table into entries and works on the head of that list with three
 * timers. on_tick() comes at a fixed interval, drops entries that a due calendar entry has
 * overtaken and arms the send timer for a head due before the next tick. on_queue_timer() sends
 * the head, and on_repeat_timer() resends it while m_awaitedAck is set. An entry leaves through
 * popQueue(), either right after sending or when analyzeMsgForProperACK() recognises the awaited
 * record. The run ends in stopQueue().
 */
#include "tables/dravinqueue.h"

#include "model/quotedtext.h"
#include "model/dravintablerecord.h"
#include "tables/dravintablemodel.h"

#include <QDebug>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

#include <cmath>

namespace {

// A row the sender waits for instead of sending: telemetry, or a received message without
// description.
bool isAckRow(const DravinTableRecord &rec)
{
    if (rec.packet)
        return rec.packet->PacType == DravinPacketRecord::DATAIN;
    return rec.direction == DravinTableRecord::DIR_IN;
}

// A time in milliseconds, truncated, kept inside the range of the result.
qint64 truncMs(double ms)
{
    ms = std::trunc(ms);
    if (std::isnan(ms))
        return 0;
    // 9.0e18 lies just below the largest qint64, about 9.22e18, so the cast is defined and
    // m_delayOf() can still subtract a current time without overflow.
    if (ms >= 9.0e18)
        return qint64(9.0e18);
    if (ms <= -9.0e18)
        return qint64(-9.0e18);
    return qint64(ms);
}

QString entryText(const DravinQueue::Entry &entry)
{
    DravinTableRecord *rec = entry.command ? entry.command.data() : entry.ack.data();
    return rec ? rec->toStr() : QString();
}

} // namespace

qint64 get_time_interval(const QDateTime &t)
{
    return t.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
}

qint64 get_time_interval(long long ms)
{
    return ms - QDateTime::currentMSecsSinceEpoch();
}

DravinQueue::DravinQueue(QObject *parent) : QObject(parent)
{
    connect(&m_tickTimer, &QTimer::timeout, this, &DravinQueue::on_tick);
    connect(&m_sendTimer, &QTimer::timeout, this, &DravinQueue::on_queue_timer);
    connect(&m_repeatTimer, &QTimer::timeout, this, &DravinQueue::on_repeat_timer);
    commonInit();
}

DravinQueue::DravinQueue(QTableView *view, DravinTableModel *model, int minGapMs, int repeatMs,
                         QObject *parent)
    : DravinQueue(parent)
{
    // The delegated constructor has already run commonInit(), so these values replace its
    // defaults. makeQueue() comes last because it reads m_pModel.
    m_pView = view;
    m_pModel = model;
    m_minGapMs = minGapMs;
    m_repeatMs = repeatMs;
    makeQueue(model);
}

DravinQueue::~DravinQueue()
{
    stopQueue();
}

void DravinQueue::commonInit()
{
    m_sendTimer.setSingleShot(true);
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    m_repeatTimer.setSingleShot(true);
    m_repeatTimer.setTimerType(Qt::PreciseTimer);
    m_tickTimer.setSingleShot(false);
    m_repeatMs = 250;
    m_lastPopMs = 0;
    m_minGapMs = DEFAULT_MIN_TIMEGAP;
    m_tickMs = 1000.0;
    m_awaitedAck.reset();
    m_repeatCmd.reset();
}

void DravinQueue::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 DravinQueue::nowMs() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

bool DravinQueue::makeQueue(DravinTableModel *model)
{
    if (!m_pModel)
        m_pModel = model;
    m_queue.clear();
    if (!m_pModel)
        return true;
    const quint32 rows = m_pModel->getRecordCount();
    quint32 i = 0;
    while (i < rows) {
        const QSharedPointer<DravinTableRecord> rec = m_pModel->recordPtrAtRow(i);
        if (!rec)
            return false;
        const QSharedPointer<DravinTableRecord> next =
            i + 1 < rows ? m_pModel->recordPtrAtRow(i + 1) : QSharedPointer<DravinTableRecord>();
        // Surplus acknowledgement rows get no entry. Rows C1 A1 A2 C2 C3 give the entries (C1,
        // A1), (C2) and (C3); A2 is passed over, and popQueue() does not remove its row.
        if (i >= 1 && isAckRow(*rec)) {
            ++i;
            continue;
        }
        Entry entry;
        if (next && isAckRow(*next)) {
            entry.command = rec;
            entry.commandId = m_pModel->idAtRow(i);
            entry.ack = next;
            entry.ackId = m_pModel->idAtRow(i + 1);
            i += 2;
        } else if (i >= 1 || !isAckRow(*rec)) {
            entry.command = rec;
            entry.commandId = m_pModel->idAtRow(i);
            ++i;
        } else {
            // Reached only by an acknowledgement in row 0: the run then begins by waiting for it,
            // with nothing to resend.
            entry.ack = rec;
            entry.ackId = m_pModel->idAtRow(i);
            ++i;
        }
        m_queue.append(entry);
    }
    return true;
}

int DravinQueue::runQueue()
{
    if (m_queue.isEmpty()) {
        stopQueue();
        return -1;
    }
    m_running = true;
    // The time shift of the first command counts from the start of the run.
    m_lastPopMs = nowMs();
    m_tickTimer.start(qMax(1, int(m_tickMs)));
    // The first tick may already end the run (everything overdue and sent).
    on_tick();
    return 0;
}

bool DravinQueue::stopQueue()
{
    emit signalStopQueue();
    m_tickTimer.stop();
    m_sendTimer.stop();
    m_repeatTimer.stop();
    if (!m_queue.isEmpty()) {
        m_queue.clear();
        m_awaitedAck.reset();
        m_repeatCmd.reset();
    }
    if (m_running) {
        // Cleared before the signal, so that a receiver calling stopQueue() again does not cause a
        // second signalRunEnded.
        m_running = false;
        emit signalRunEnded();
    }
    return true;
}

bool DravinQueue::pauseQueue()
{
    return true;
}

bool DravinQueue::m_removeRowById(quint32 id)
{
    int row = -1;
    if (!m_pModel || id == 0 || !m_pModel->recordById(id, row) || row < 0)
        return false;
    return m_pModel->removeRowAt(row);
}

bool DravinQueue::popQueue()
{
    if (m_queue.isEmpty())
        return false;
    const Entry head = m_queue.first();
    if (m_pView && m_pModel && m_pView->selectionModel()) {
        // The operator's current row is about to go: the selection goes with it.
        QItemSelectionModel *selection = m_pView->selectionModel();
        const QModelIndex current = selection->currentIndex();
        bool leaving = false;
        for (quint32 id : {head.ackId, head.commandId}) {
            int row = -1;
            if (id != 0 && m_pModel->recordById(id, row) && row == current.row())
                leaving = true;
        }
        if (current.isValid() && leaving) {
            m_pView->clearSelection();
            selection->clearSelection();
            selection->clearCurrentIndex();
        }
    }
    // Both rows are found by id, since removing one shifts the positions of the rows after it.
    if (head.ack)
        m_removeRowById(head.ackId);
    if (head.command)
        m_removeRowById(head.commandId);
    m_queue.removeFirst();
    // Relative send times count from here: after a command with an acknowledgement, from the
    // arrival of that and not from the sending.
    m_lastPopMs = nowMs();
    // A send timer armed for the entry that went would otherwise send the next one early.
    m_sendTimer.stop();
    return true;
}

bool DravinQueue::sendCommand(int index)
{
    if (m_queue.isEmpty()) {
        stopQueue();
        return false;
    }
    if (index >= 0 && index < m_queue.size() && m_queue.at(index).command)
        return sendCommand(m_queue.at(index).command);
    qCritical().noquote() << QStringLiteral("DravinQueue::sendCommand, empty command.");
    return false;
}

bool DravinQueue::sendCommand(const QSharedPointer<DravinTableRecord> &rec)
{
    if (!rec)
        return false;
    rec->created = QDateTime::currentDateTimeUtc();
    // The row keeps its record: whoever takes the announced one may renumber it.
    const QSharedPointer<DravinTableRecord> copy(new DravinTableRecord(*rec));
    emit signalSendFromQueue(copy);
    return true;
}

void DravinQueue::initRepeat(const Entry &entry)
{
    if (entry.ack) {
        m_repeatCmd = entry.command;
        m_awaitedAck = entry.ack;
        m_repeatTimer.start(m_resendMs());
    } else {
        m_repeatCmd.reset();
        m_awaitedAck.reset();
        m_repeatTimer.stop();
    }
}

void DravinQueue::analyzeMsgForProperACK(const QSharedPointer<DravinTableRecord> &rec)
{
    if (!rec || !m_awaitedAck || rec->direction != DravinTableRecord::DIR_IN
        || rec->header.PacId != m_awaitedAck->header.PacId)
        return;
    const bool sameDevice = rec->treeItem && m_awaitedAck->treeItem
                                ? rec->treeItem == m_awaitedAck->treeItem
                                : rec->message.source == m_awaitedAck->message.source;
    if (!sameDevice)
        return;
    // Cleared before m_armHead() is called, which does nothing while an acknowledgement is
    // awaited.
    m_repeatCmd.reset();
    m_awaitedAck.reset();
    m_repeatTimer.stop();
    popQueue();
    m_armHead();
}

void DravinQueue::on_tick()
{
    if (m_queue.isEmpty()) {
        stopQueue();
        return;
    }
    const qint64 now = nowMs();

    // Catch-up: a later calendar entry that has fallen due drops the entries before it.
    for (int i = 1; i < m_queue.size(); ++i) {
        const QSharedPointer<DravinTableRecord> &cmd = m_queue.at(i).command;
        // Only calendar commands can overtake, as a relative time depends on when the entries
        // before it leave.
        if (!cmd || !cmd->isAbsTime || truncMs(1000.0 * cmd->absTime) - now >= 0)
            continue;
        // Entry i itself stays, so the queue is not empty afterwards. With entries 0 to 3 and
        // entry 2 due, 0 and 1 are dropped and 2 becomes the head.
        for (int k = 0; k < i; ++k) {
            qWarning().noquote()
                << tr("DravinQueue: overdue entry dropped unsent, a later calendar entry is due: %1")
                       .arg(quotedText(entryText(m_queue.first())));
            popQueue();
        }
        // The dropped head may have been waiting for its acknowledgement; left set, that wait
        // would block the new head.
        m_sendTimer.stop();
        m_repeatTimer.stop();
        m_awaitedAck.reset();
        m_repeatCmd.reset();
        break;
    }

    const Entry &head = m_queue.first();
    // While an acknowledgement is awaited, the tick sends nothing. A head without command starts
    // its wait here.
    if (!head.command || m_awaitedAck) {
        if (head.ack)
            m_awaitedAck = head.ack;
        return;
    }
    const qint64 d = m_delayOf(*head.command, now);
    // With a tick of 1000 ms, a head due in 400 ms gets the send timer, and one due in 2500 ms is
    // left to a later tick. A timer already running is not restarted.
    if (d > 0 && double(d) < m_tickMs) {
        if (!m_sendTimer.isActive())
            m_sendTimer.start(int(d));
    } else if (d < 0) {
        // Nothing may use head after this call, because the entry may have left the queue.
        on_queue_timer();
    }
}

void DravinQueue::on_queue_timer()
{
    if (m_queue.isEmpty()) {
        stopQueue();
        return;
    }
    if (m_awaitedAck)
        return;
    // A receiver may also delete the sender, so no member is touched after sending until this
    // pointer has been tested.
    const QPointer<DravinQueue> self(this);
    sendCommand(0);
    // A receiver of the announcement may have stopped the run.
    if (!self || m_queue.isEmpty())
        return;
    const Entry head = m_queue.first();
    initRepeat(head);
    if (!m_awaitedAck) {
        popQueue();
        m_armHead();
    }
}

qint64 DravinQueue::m_delayOf(const DravinTableRecord &cmd, qint64 now) const
{
    // A shift of 2.5 s with the last entry gone at 10000 ms is due at 12500 ms; at 11900 ms that
    // gives 600. An overdue command gives a negative result.
    const qint64 due = cmd.isAbsTime ? truncMs(1000.0 * cmd.absTime)
                                     : truncMs(1000.0 * cmd.timeShift + double(m_lastPopMs));
    return due - now;
}

void DravinQueue::m_armHead()
{
    // An empty queue is left to the next tick, which ends the run.
    if (!m_running || m_queue.isEmpty() || m_awaitedAck)
        return;
    const Entry &head = m_queue.first();
    if (!head.command)
        return;
    const qint64 d = m_delayOf(*head.command, nowMs());
    // An overdue head gets a timer of 0 ms, so it is sent from the event loop and not by a nested
    // call.
    if (double(d) < m_tickMs)
        m_sendTimer.start(int(qMax<qint64>(0, d)));
}

void DravinQueue::on_repeat_timer()
{
    if (m_queue.isEmpty()) {
        stopQueue();
        return;
    }
    const QPointer<DravinQueue> self(this);
    if (m_repeatCmd)
        sendCommand(m_repeatCmd);
    // The timer is single-shot: each resend arms the next one, and only if the acknowledgement is
    // still awaited after the receivers have run.
    if (self && m_awaitedAck)
        m_repeatTimer.start(m_resendMs());
}
