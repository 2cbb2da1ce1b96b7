#include "transport/receivepacer.h"

#include "transport/dravinexchangeinterface.h"

ReceivePacer::ReceivePacer(QObject *parent) : QObject(parent) {}

ReceivePacer::~ReceivePacer() = default;

void ReceivePacer::take(const QByteArray &bytes, const QVector<tag_dravin_message> &messages)
{
    enqueue(Unit{bytes, messages, 0, false, AX25Header()});
}

void ReceivePacer::take(const QByteArray &bytes, const QVector<tag_dravin_message> &messages,
                        const AX25Header &header)
{
    enqueue(Unit{bytes, messages, 0, true, header});
}

void ReceivePacer::enqueue(Unit unit)
{
    if (unit.messages.isEmpty())
        return;
    m_units.push_back(std::move(unit));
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
    // a few passes, which only makes the batches smaller). It ends a pass only after the
    // first kCountUpTo messages, so a few messages always go on at once.
    if (m_passCount == 0)
        m_passClock.start();
    while (!m_units.empty() && m_passCount < kMessagesPerPass) {
        if (m_passCount >= kCountUpTo && m_passClock.elapsed() >= kPassBudgetMs) {
            m_passCount = kMessagesPerPass;
            break;
        }
        Unit &unit = m_units.front();
        tag_dravin_message msg = unit.messages.at(unit.next++);
        ++m_passCount;
        if (unit.hasHeader) {
            AX25Header header = unit.header;
            dravin_RX_message_ex(&msg, &header);
        } else {
            dravin_RX_message(&msg);
        }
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
