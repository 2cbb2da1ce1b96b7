#include "transport/receivepacer.h"

#include "transport/dravinexchangeinterface.h"

ReceivePacer::ReceivePacer(QObject *parent) : QObject(parent) {}

ReceivePacer::~ReceivePacer() = default;

void ReceivePacer::take(const QByteArray &bytes, const QVector<tag_dravin_message> &messages)
{
    if (messages.isEmpty())
        return;
    m_units.push_back(Unit{bytes, messages, 0});
    deliver();
}

int ReceivePacer::waiting() const
{
    int n = 0;
    for (const Unit &u : m_units)
        n += u.messages.size() - u.next;
    return n;
}

void ReceivePacer::deliver()
{
    // A receiver that runs an event loop of its own (a modal box) may bring the next pass or
    // another datagram here again: the outer call goes on with them, in order.
    if (m_delivering)
        return;
    m_delivering = true;
    // The clock runs from the first message the count holds (a count left small adds up over
    // a few passes, which only makes the batches smaller).
    if (m_passCount == 0)
        m_passClock.start();
    while (!m_units.empty() && m_passCount < kMessagesPerPass) {
        if (m_passCount > 0 && m_passClock.elapsed() >= kPassBudgetMs) {
            m_passCount = kMessagesPerPass;
            break;
        }
        Unit &unit = m_units.front();
        tag_dravin_message msg = unit.messages.at(unit.next++);
        ++m_passCount;
        dravin_RX_message(&msg);
        if (unit.next >= unit.messages.size())
            m_units.pop_front();
    }
    m_delivering = false;
    // The count of this pass ends when the loop has gone round once. Posting that costs as
    // much as handing on a message, so a small count is left to add up over a few passes
    // (which only makes the batches smaller) unless messages wait.
    if (!m_passScheduled && (m_passCount >= kCountUpTo || !m_units.empty())) {
        m_passScheduled = true;
        QMetaObject::invokeMethod(this, &ReceivePacer::nextPass, Qt::QueuedConnection);
    }
}

void ReceivePacer::nextPass()
{
    m_passScheduled = false;
    m_passCount = 0;
    if (m_units.empty())
        return;
    deliver();
    if (m_units.empty())
        emit drained();
}
