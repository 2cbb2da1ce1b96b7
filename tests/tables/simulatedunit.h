#pragma once

// A simulated on-board unit for tests that send commands through the history model: it
// listens to what the history model sends (signalSendFromHistory) and answers a command it
// knows with its acknowledgement telemetry, entered through the history model's receive slot
// (slotNewFromDravin) after a set delay. It can drop the first answers, answer from another
// device or answer late (a long delay).

#include "tables/dravintablemodel.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class SimulatedUnit : public QObject
{
public:
    explicit SimulatedUnit(DravinTableModel *history) : m_history(history)
    {
        connect(history, &DravinTableModel::signalSendFromHistory, this, &SimulatedUnit::m_sent);
    }

    // A command `commandId` is answered by the telemetry `ackId` with `data`, from the device
    // the command went to.
    void answer(quint16 commandId, quint16 ackId, const QByteArray &data)
    {
        m_answers.insert(commandId, qMakePair(ackId, data));
    }

    // Commands of that id are not answered.
    void noAnswer(quint16 commandId) { m_answers.remove(commandId); }

    int delayMs = 50;
    int dropFirst = 0;       // answers that are not given
    quint16 answerFrom = 0;  // not 0: answers come from this address

    // Every message the history sent: its time (ms since 1970), message id and notes.
    QList<qint64> sentAtMs;
    QList<quint16> sentIds;
    QStringList sentNotes;
    int answered = 0;

private:
    void m_sent(const QSharedPointer<DravinTableRecord> &rec)
    {
        sentAtMs << QDateTime::currentMSecsSinceEpoch();
        sentIds << rec->message.msgId;
        sentNotes << rec->notes;
        const auto it = m_answers.constFind(rec->message.msgId);
        if (it == m_answers.constEnd())
            return;
        if (m_dropped < dropFirst) {
            ++m_dropped;
            return;
        }
        dravin_message msg;
        msg.msgId = it->first;
        msg.source = answerFrom != 0 ? answerFrom : rec->message.destination;
        msg.destination = rec->message.source;
        msg.length = quint16(it->second.size());
        const QByteArray data = it->second;
        QPointer<DravinTableModel> history(m_history);
        QTimer::singleShot(delayMs, this, [this, history, msg, data] {
            if (!history)
                return;
            ++answered;
            history->slotNewFromDravin(msg, data);
        });
    }

    DravinTableModel *m_history;
    QHash<quint16, QPair<quint16, QByteArray>> m_answers;
    int m_dropped = 0;
};
