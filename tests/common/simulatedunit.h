#pragma once

// A simulated on-board unit for tests of senders that wait for acknowledgements. It listens to
// everything the history model sends (signalSendFromHistory); each record addressed to the
// unit is kept in `received` and answered, after `delayMs`, with an acknowledgement message
// that enters the history model as received telemetry (slotNewFromDravin). The answer's first
// field (the first four data bytes, little-endian) echoes the value of field `echoField` of the
// record it answers; the rest of its bytes are zero, as many as the map describes for the
// answer under the answering device (4 when it describes none).
//
// Faults on demand: the first `dropFirst` answers are never sent, the first `wrongFirst` sent
// answers carry the echoed value plus one, `answerFrom` makes another device answer, and
// `delayMs` longer than the sender's resend period makes every answer late.

#include "model/dravinmessage.h"
#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "model/treemodel.h"
#include "tables/dravintablemodel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>

namespace testsupport {

class SimulatedUnit
{
public:
    // Answers the records `history` sends to the device at `address` (a 16-bit bus address)
    // with `answerId` telemetry; `tree` describes the answer's length.
    SimulatedUnit(DravinTableModel *history, TreeModel *tree, quint16 address,
                  quint16 answerId = 0xAA03)
        : m_history(history), m_tree(tree), m_address(address), m_answerId(answerId)
    {
        QObject::connect(history, &DravinTableModel::signalSendFromHistory, &m_context,
                         [this](const QSharedPointer<DravinTableRecord> &rec) { m_onSent(rec); });
    }
    SimulatedUnit(const SimulatedUnit &) = delete;
    SimulatedUnit &operator=(const SimulatedUnit &) = delete;

    int delayMs = 50;
    int dropFirst = 0;
    int wrongFirst = 0;
    quint16 answerFrom = 0;    // 0: the unit itself
    quint32 echoField = 0;     // field of the sent record whose value the answer carries
    QSet<quint16> silentIds;   // message ids the unit never answers

    // Every record sent to the unit, in sending order (the shared records the history sent).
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

    // The answer the unit gives to a record carrying `value`, as the link hands it over.
    void answer(quint32 value)
    {
        const quint16 from = answerFrom ? answerFrom : m_address;
        int length = 4;
        if (TreeItem *item = m_tree->findDevMsg(from, m_answerId)) {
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
        ++answersSent;
        m_history->slotNewFromDravin(msg, data);
    }

private:
    void m_onSent(const QSharedPointer<DravinTableRecord> &rec)
    {
        if (!rec || rec->message.destination != m_address)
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

    QObject m_context;  // ends the connection and the pending answers with the unit
    DravinTableModel *m_history;
    TreeModel *m_tree;
    quint16 m_address;
    quint16 m_answerId;
    quint16 m_sourceOfLast = 1;
    int m_seen = 0;
};

} // namespace testsupport
