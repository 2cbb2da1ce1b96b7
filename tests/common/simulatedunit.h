#pragma once

// A simulated on-board unit for tests of senders that wait for acknowledgements. It listens to
// everything the history model sends (signalSendFromHistory) and notes each record's sending
// time, message id and notes. It answers in two ways, after `delayMs`, with telemetry that
// enters the history model as received (slotNewFromDravin):
// - a command id given to answerCommand() is answered with that acknowledgement id and data,
//   from the device the command went to;
// - a unit made with an address answers every other record sent to that address with
//   `answerId` telemetry whose first field (the first four data bytes, little-endian) echoes
//   the value of field `echoField` of the record it answers; the rest of its bytes are zero, as
//   many as the map describes for the answer under the answering device (4 when it describes
//   none).
//
// Faults on demand: the first `dropFirst` answers are never sent, the first `wrongFirst` echo
// answers carry the echoed value plus one, `answerFrom` makes another device answer,
// `silentIds` and noAnswer() keep the unit quiet, and `delayMs` longer than the sender's resend
// period makes every answer late.

#include "model/dravinmessage.h"
#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "model/treemodel.h"
#include "tables/dravintablemodel.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>

namespace testsupport {

class SimulatedUnit
{
public:
    // Answers only the commands given to answerCommand().
    explicit SimulatedUnit(DravinTableModel *history) : SimulatedUnit(history, nullptr, 0, 0) {}
    // Also answers the records `history` sends to the device at `address` (a 16-bit bus
    // address) with `answerId` telemetry; `tree` describes the answer's length.
    SimulatedUnit(DravinTableModel *history, TreeModel *tree, quint16 address,
                  quint16 answerId = 0xAA03)
        : m_history(history), m_tree(tree), m_address(address), m_answerId(answerId)
    {
        QObject::connect(history, &DravinTableModel::signalSendFromHistory, &m_context,
                         [this](const QSharedPointer<DravinTableRecord> &rec) { m_onSent(rec); });
    }
    SimulatedUnit(const SimulatedUnit &) = delete;
    SimulatedUnit &operator=(const SimulatedUnit &) = delete;

    // A command `commandId` is answered by the telemetry `ackId` with `data`.
    void answerCommand(quint16 commandId, quint16 ackId, const QByteArray &data)
    {
        m_answers.insert(commandId, qMakePair(ackId, data));
    }
    // Commands of that id are no longer answered by answerCommand()'s answer.
    void noAnswer(quint16 commandId) { m_answers.remove(commandId); }

    int delayMs = 50;
    int dropFirst = 0;
    int wrongFirst = 0;
    quint16 answerFrom = 0;    // 0: the device the record went to
    quint32 echoField = 0;     // field of the sent record whose value the echo answer carries
    QSet<quint16> silentIds;   // message ids the unit at `address` never answers

    // Every message the history sent: its time (ms since 1970), message id and notes.
    QList<qint64> sentAtMs;
    QList<quint16> sentIds;
    QStringList sentNotes;
    // Every record sent to the unit's address, in sending order (the shared records).
    QList<QSharedPointer<DravinTableRecord>> received;
    int answersSent = 0;

    // The records received with message id `id`.
    QList<QSharedPointer<DravinTableRecord>> receivedWithId(quint16 id) const
    {
        QList<QSharedPointer<DravinTableRecord>> out;
        for (const auto &rec : received) {
            if (rec->message.msgId == id)
                out << rec;
        }
        return out;
    }

    // The echo answer the unit gives to a record carrying `value`, as the link hands it over.
    void answer(quint32 value)
    {
        const quint16 from = answerFrom ? answerFrom : m_address;
        int length = 4;
        if (TreeItem *item = m_tree ? m_tree->findDevMsg(from, m_answerId) : nullptr) {
            if (item->packet && item->packet->DataLen >= 4)
                length = int(item->packet->DataLen);
        }
        QByteArray data(length, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = char((value >> (8 * i)) & 0xFF);
        dravin_message msg;
        msg.msgId = m_answerId;
        msg.source = from;
        msg.destination = quint16(m_sourceOfLast);
        msg.length = quint16(length);
        msg.data = nullptr;
        m_deliver(msg, data);
    }

private:
    void m_onSent(const QSharedPointer<DravinTableRecord> &rec)
    {
        if (!rec)
            return;
        sentAtMs << QDateTime::currentMSecsSinceEpoch();
        sentIds << rec->message.msgId;
        sentNotes << rec->notes;

        const auto fixed = m_answers.constFind(rec->message.msgId);
        if (fixed != m_answers.constEnd()) {
            if (m_seen++ < dropFirst)
                return;
            dravin_message msg;
            msg.msgId = fixed->first;
            msg.source = answerFrom != 0 ? answerFrom : rec->message.destination;
            msg.destination = rec->message.source;
            msg.length = quint16(fixed->second.size());
            msg.data = nullptr;
            const QByteArray data = fixed->second;
            QTimer::singleShot(delayMs, &m_context, [this, msg, data] { m_deliver(msg, data); });
            return;
        }

        if (m_address == 0 || rec->message.destination != m_address)
            return;
        received << rec;
        if (silentIds.contains(rec->message.msgId))
            return;
        m_sourceOfLast = rec->message.source;
        if (m_seen++ < dropFirst)
            return;
        quint32 value = rec->fieldValues.value(echoField).toUInt();
        if (wrongFirst > 0) {
            --wrongFirst;
            ++value;
        }
        QTimer::singleShot(delayMs, &m_context, [this, value] { answer(value); });
    }

    void m_deliver(const dravin_message &msg, const QByteArray &data)
    {
        if (!m_history)
            return;
        ++answersSent;
        m_history->slotNewFromDravin(msg, data);
    }

    QObject m_context;  // ends the connection and the pending answers with the unit
    QPointer<DravinTableModel> m_history;
    TreeModel *m_tree;
    quint16 m_address;
    quint16 m_answerId;
    quint16 m_sourceOfLast = 1;
    int m_seen = 0;
    QHash<quint16, QPair<quint16, QByteArray>> m_answers;
};

} // namespace testsupport
