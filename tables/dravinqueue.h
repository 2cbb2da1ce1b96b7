#pragma once

// The timed sender of a command queue: sends the commands of a queue table one after the other
// at their send times, waits for the acknowledgement each command expects and resends the
// command at a fixed interval until it arrives. Each handled entry's rows leave the table, so
// the table always shows what is still to be sent. runQueue() starts a run and returns at once:
// the run goes on under the application's event loop, driven by the sender's timers and the
// received records, and signalRunEnded tells when it is over (queue emptied or stopped).

#include "tables/sendtiming.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

class DravinTableModel;
class DravinTableRecord;
class QTableView;

class DravinQueue : public QObject
{
    Q_OBJECT
public:
    // One entry: a command and the acknowledgement it expects; either may be missing (an
    // acknowledgement without command only as the first entry). The ids are the rows' keys
    // in the table, by which the entry's rows are removed.
    struct Entry {
        QSharedPointer<DravinTableRecord> command;
        QSharedPointer<DravinTableRecord> ack;
        quint32 commandId = 0;
        quint32 ackId = 0;
    };
    // Milliseconds since 1970 UTC.
    using Clock = std::function<qint64()>;

    explicit DravinQueue(QObject *parent = nullptr);
    DravinQueue(QTableView *view, DravinTableModel *model, int minGapMs, int repeatMs,
                QObject *parent = nullptr);
    ~DravinQueue() override;

    void commonInit();
    // Builds the entries from the table's rows; false when a row has no record (the entries
    // before it stay). A sender keeps the first model it is given.
    bool makeQueue(DravinTableModel *model);
    // Starts the run; -1 when the queue was empty at the call (nothing runs), 0 when the run
    // has started. It ends with signalRunEnded.
    int runQueue();
    // Ends the run: timers stopped, queue emptied, signalStopQueue, and signalRunEnded when a
    // run was going. Always true.
    bool stopQueue();
    bool isRunning() const { return m_running; }
    bool pauseQueue();
    // Removes the head entry and its rows; false on an empty queue.
    bool popQueue();
    bool sendCommand(int index);
    bool sendCommand(const QSharedPointer<DravinTableRecord> &rec);
    void initRepeat(const Entry &entry);
    // A received record releases the awaited acknowledgement when it is a received (DIR_IN)
    // record of the same packet from the same device (same packet item; without items, the
    // same source address).
    void analyzeMsgForProperACK(const QSharedPointer<DravinTableRecord> &rec);

    // Seams: the clock the schedule reads and the tick interval (also the horizon within
    // which the send timer is armed).
    void setClock(Clock clock);
    void setTickMs(double ms) { m_tickMs = ms; }
    qint64 nowMs() const;

    const QList<Entry> &entries() const { return m_queue; }
    QSharedPointer<DravinTableRecord> awaitedAck() const { return m_awaitedAck; }

signals:
    void signalSendFromQueue(const QSharedPointer<DravinTableRecord> &rec_ptr);
    void signalStopQueue();
    // A run started by runQueue() is over; emitted once per run.
    void signalRunEnded();

private slots:
    void on_tick();
    void on_repeat_timer();
    void on_queue_timer();

private:
    int m_resendMs() const { return qMax(m_minGapMs, m_repeatMs); }
    // Removes the row of the record kept under `id`; false when no row shows it.
    bool m_removeRowById(quint32 id);
    // After an entry has left: arms the send timer for the new head command when it falls due
    // within the tick interval (at once when overdue), so it need not wait for the next tick.
    void m_armHead();
    // Milliseconds from now to the send time of `cmd`.
    qint64 m_delayOf(const DravinTableRecord &cmd, qint64 now) const;

    QTableView *m_pView = nullptr;
    DravinTableModel *m_pModel = nullptr;
    QList<Entry> m_queue;
    QTimer m_sendTimer;
    QTimer m_repeatTimer;
    int m_repeatMs = 250;
    qint64 m_lastPopMs = 0;
    int m_minGapMs = DEFAULT_MIN_TIMEGAP;
    QSharedPointer<DravinTableRecord> m_awaitedAck;
    QSharedPointer<DravinTableRecord> m_repeatCmd;
    QTimer m_tickTimer;
    double m_tickMs = 1000.0;
    Clock m_clock;
    bool m_running = false;
};

// Milliseconds from now to `t` (negative when t has passed).
qint64 get_time_interval(const QDateTime &t);
// Milliseconds from now to `ms` milliseconds since 1970 UTC.
qint64 get_time_interval(long long ms);
