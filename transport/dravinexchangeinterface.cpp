/*
 * Joins the link connector, the interface's own CAN transport and the signals that receivers
 * connect to. Outgoing records go straight to the connector and come back through can_sent_record
 * with their status set. Incoming CAN frames pass through m_can, which returns whole messages by
 * way of canMessageComplete and canDeliver; these end in m_announce, as do messages from the
 * receive callbacks.
 */
#include "transport/dravinexchangeinterface.h"

#include <QDebug>

DravinExchangeInterface::DravinExchangeInterface(AbstractConnector *connector, QObject *parent)
    : QObject(parent)
    , m_connector(connector)
    , m_can(*this)
{
    connect(m_connector, &AbstractConnector::can_message_ready, this,
            &DravinExchangeInterface::can_receive_message);
}

DravinExchangeInterface::~DravinExchangeInterface() = default;

void DravinExchangeInterface::dravin_init()
{
    // The transport is reset first, so a frame that arrives as soon as the link opens does not
    // meet a closed transport.
    m_can.init();
    m_connector->HW_init();
}

void DravinExchangeInterface::dravin_close()
{
    m_can.close();
    m_connector->HW_close();
}

void DravinExchangeInterface::dravin_send_message(tag_dravin_message *msg)
{
    m_can.sendMessage(msg);
}

void DravinExchangeInterface::can_send_from_que(QSharedPointer<DravinTableRecord> const &rec_ptr)
{
    if (!rec_ptr)
        return;

    // The record keeps its data block; the connector only reads it during the call.
    tag_dravin_message msg = rec_ptr->message;
    qint64 result = -1;
    if (msg.length > 0 && !msg.data)
        qWarning("Exchange interface: message 0x%X refused, it has no data for its length %u",
                 unsigned(msg.msgId), unsigned(msg.length));
    else
        result = m_connector->dravin_send_message(&msg);

    // The state is read after the send, so a result of 0 or more still gives SENTERR if the link
    // is not ready by then.
    const bool sent = result >= 0 && m_connector->state() == AbstractConnector::HW_READY;
    rec_ptr->status = sent ? DravinTableRecord::SENTOK : DravinTableRecord::SENTERR;
    emit can_sent_record(rec_ptr);
}

void DravinExchangeInterface::can_receive_message(can_message msgdata)
{
    m_can.receiveFrame(msgdata);
}

void DravinExchangeInterface::m_announce(const tag_dravin_message &msg)
{
    if (msg.length > 0 && !msg.data) {
        qWarning("Exchange interface: received message 0x%X dropped, it has no data for its "
                 "length %u",
                 unsigned(msg.msgId), unsigned(msg.length));
        return;
    }
    // This constructor copies the bytes, which the receivers need because msg.data is valid for
    // this call only.
    const QByteArray data(reinterpret_cast<const char *>(msg.data), msg.length);
    dravin_message head = msg;
    head.data = nullptr;
    emit dravin_RX_message(head, data);
}

void DravinExchangeInterface::can_send_message(tag_can_message *frame)
{
    Q_UNUSED(frame)
}

void DravinExchangeInterface::canSendFrame(tag_can_message *frame)
{
    can_send_message(frame);
}

void DravinExchangeInterface::canMessageComplete(uint16_t msgId, uint16_t length)
{
    emit dravin_RX_event(msgId, length);
    // Calls back into canDeliver before returning, so dravin_RX_event comes before
    // dravin_RX_message.
    m_can.takeMessage();
}

void DravinExchangeInterface::canDeliver(tag_dravin_message *msg)
{
    m_announce(*msg);
}

void DravinExchangeInterface::canError(uint16_t code)
{
    emit dravin_error(code);
}
