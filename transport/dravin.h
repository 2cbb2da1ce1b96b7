#pragma once

// The CAN transport as a C module: one transport in global storage, an AbstractConnector
// installed as its CAN port, and delivery through the receive callbacks of the exchange
// interface (dravin_RX_event, dravin_RX_message, dravin_error). One thread only; not to be
// entered concurrently.

#include "transport/abstract_connector.h"
#include "transport/dravincantransport.h"
#include "model/dravinmessage.h"

extern "C" {

// Empties the reassembly buffers and the queue, full budget, state 1; then opens the port.
void dravin_init(void);
// State 0, every held message released; then closes the port and deletes it.
void dravin_close(void);
// Sends one message as CAN frames through the port; nothing while not initialised. A source
// or destination above 16383 (error 7), a length above 65533 (error 8) or a missing data block
// for a non-zero length (error 9) is refused.
void dravin_send_message(tag_dravin_message *msg);
// Processes one received frame.
void can_receive_message(tag_can_message *frame);
// Delivers the first queued message through dravin_RX_message.
void dravin_take_message(void);
const tag_dravin_status *dravin_get_status(void);
// While initialised: the port's can_HW_send_message.
void can_send_message(tag_can_message *frame);

// The port glue. The transport owns the installed port and deletes it when it closes.
// Closes the transport (and the port installed before, unless it is `port` itself), installs
// `port` and initialises the transport, which opens it.
void Init_CAN_port(AbstractConnector *port);
void Close_CAN_port(void);
AbstractConnector *Get_can_port(void);
void can_HW_init(void);
void can_HW_close(void);
void can_HW_send_message(tag_can_message *frame);
// Passes a copy of the port's last received frame to can_receive_message.
void can_HW_receive_message_impl(void);

} // extern "C"

// The module's transport itself (for its test seam).
DravinCanTransport &dravin_module_transport();
