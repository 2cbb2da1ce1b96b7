// The receive callbacks of the links and the C transport, and the process-wide exchange
// interface they deliver through.

#include "transport/dravinexchangeinterface.h"

#include "transport/dravin.h"

DravinExchangeInterface *dravinIF = nullptr;

extern "C" {

void dravin_RX_message(tag_dravin_message *msg)
{
    server_route_dravin_rx_message(msg);
}

void dravin_RX_message_ex(tag_dravin_message *msg, AX25Header *hdr)
{
    Q_UNUSED(hdr)
    server_route_dravin_rx_message(msg);
}

void dravin_error(unsigned short code)
{
    server_route_dravin_error(code);
}

void dravin_RX_event(unsigned short msgId, unsigned short length)
{
    Q_UNUSED(msgId)
    Q_UNUSED(length)
    dravin_take_message();
}

// Without an interface (no link) the message is dropped silently. The receivers run before
// this returns; the caller's message and buffer are left as they were.
void server_route_dravin_rx_message(tag_dravin_message *msg)
{
    if (dravinIF && msg)
        dravinIF->m_announce(*msg);
}

void server_route_dravin_error(unsigned short code)
{
    if (dravinIF)
        emit dravinIF->dravin_error(code);
}

} // extern "C"
