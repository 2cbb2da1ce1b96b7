#pragma once

#include "transport/abstract_connector.h"
#include "transport/ax25header.h"
#include "transport/dravincantransport.h"
#include "model/dravinmessage.h"
#include "model/dravintablerecord.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>

// Callbacks through which the links and the C transport deliver what they receive. The
// message's data point into the caller's buffer for the duration of the call only: the
// callee copies what it keeps and never frees or changes the caller's buffer.
extern "C" {
void dravin_RX_message(tag_dravin_message *msg);
// As dravin_RX_message, for links that also pass the frame's AX.25 prefix (may be null).
void dravin_RX_message_ex(tag_dravin_message *msg, AX25Header *hdr);
void dravin_error(unsigned short code);
void dravin_RX_event(unsigned short msgId, unsigned short length);
void server_route_dravin_rx_message(tag_dravin_message *msg);
void server_route_dravin_error(unsigned short code);
}

// Stands between the message tables and the link connector: sends the records the history
// hands on and announces every message received from the links. Everything runs in the GUI
// thread; the signals reach their receivers directly.
class DravinExchangeInterface : public QObject, private DravinCanTransport::Output
{
    Q_OBJECT
public:
    // The connector is not owned and never replaced.
    explicit DravinExchangeInterface(AbstractConnector *connector, QObject *parent = nullptr);
    ~DravinExchangeInterface() override;

    // Resets the interface's own CAN transport, then opens the link (the connector's HW_init).
    void dravin_init();
    // Closes the interface's own CAN transport and the link; the connector stays.
    void dravin_close();
    // Sends one message over the interface's own CAN transport.
    void dravin_send_message(tag_dravin_message *msg);
    // The frame output of the interface's own CAN transport: it has no bus, so the frames it
    // builds go nowhere.
    void can_send_message(tag_can_message *frame);

public slots:
    // Has the connector send the record's message and sets the record's status: SENTOK when
    // the link is ready and took the message, SENTERR otherwise; then emits can_sent_record.
    // A record whose message has no data for its length is not sent (SENTERR). A null pointer
    // does nothing. Connected by signature, so the parameter type is spelled exactly so.
    void can_send_from_que(QSharedPointer<DravinTableRecord> const &rec_ptr);
    // One received CAN frame for the interface's own CAN transport.
    void can_receive_message(can_message msgdata);

signals:
    // One received message: msg with a null data pointer, its bytes in data. Connected by
    // signature, so the message type is spelled dravin_message.
    void dravin_RX_message(dravin_message msg, QByteArray data);
    // A message completed in the interface's own CAN transport, just before it is delivered.
    void dravin_RX_event(ushort msg_id, ushort length);
    // A transport error code.
    void dravin_error(ushort errcode);
    void can_sent_record(QSharedPointer<DravinTableRecord> const &rec_ptr);

private:
    friend void server_route_dravin_rx_message(tag_dravin_message *msg);

    // Emits dravin_RX_message with a copy of the message; a message without data for its
    // length is dropped with a warning.
    void m_announce(const tag_dravin_message &msg);

    void canSendFrame(tag_can_message *frame) override;
    void canMessageComplete(uint16_t msgId, uint16_t length) override;
    void canDeliver(tag_dravin_message *msg) override;
    void canError(uint16_t code) override;

    AbstractConnector *m_connector;
    DravinCanTransport m_can;
};

// The one exchange interface of the process, set by the start-up once it exists and reset to
// null by it before the interface goes; null while there is no link. The receive callbacks
// deliver through it.
extern DravinExchangeInterface *dravinIF;
