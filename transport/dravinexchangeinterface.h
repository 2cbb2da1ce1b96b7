#pragma once

#include "ax25header.h"
#include "dravinmessage.h"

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
