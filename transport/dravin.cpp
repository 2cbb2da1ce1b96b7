/*
 * Presents one CAN transport as plain C functions and connects it to an installed port. Outgoing
 * messages are cut into frames by the transport, come back through ModuleOutput to
 * can_send_message and go on to the port; incoming frames enter at can_receive_message, and
 * finished messages leave through the exchange callbacks. The functions share the transport and
 * can_port, so Init_CAN_port must run before frames can reach hardware.
 */
#include "transport/dravin.h"

#include "transport/dravinexchangeinterface.h"

namespace {

// The module's transport hands everything to the C callbacks and its frames to the port.
class ModuleOutput : public DravinCanTransport::Output
{
public:
    void canSendFrame(tag_can_message *frame) override { can_send_message(frame); }
    void canMessageComplete(uint16_t msgId, uint16_t length) override
    {
        dravin_RX_event(msgId, length);
    }
    void canDeliver(tag_dravin_message *msg) override { dravin_RX_message(msg); }
    void canError(uint16_t code) override { dravin_error(code); }
};

AbstractConnector *can_port = nullptr;

} // namespace

DravinCanTransport &dravin_module_transport()
{
    // The transport keeps a reference to the output, so the output is built first and, as a
    // static, destroyed after it.
    static ModuleOutput output;
    static DravinCanTransport transport(output);
    return transport;
}

extern "C" {

void dravin_init(void)
{
    dravin_module_transport().init();
    can_HW_init();
}

void dravin_close(void)
{
    dravin_module_transport().close();
    can_HW_close();
}

void dravin_send_message(tag_dravin_message *msg)
{
    dravin_module_transport().sendMessage(msg);
}

void can_receive_message(tag_can_message *frame)
{
    if (frame)
        dravin_module_transport().receiveFrame(*frame);
}

void dravin_take_message(void)
{
    dravin_module_transport().takeMessage();
}

const tag_dravin_status *dravin_get_status(void)
{
    return &dravin_module_transport().status();
}

void can_send_message(tag_can_message *frame)
{
    if (dravin_module_transport().status().state == 1)
        can_HW_send_message(frame);
}

void Init_CAN_port(AbstractConnector *port)
{
    if (port && port == can_port) {
        // Installing the port again restarts it; it is not deleted.
        can_port = nullptr;
        dravin_module_transport().close();
        port->HW_close();
    } else {
        dravin_close();
    }
    // Set before dravin_init, which opens whatever can_port holds. With null the transport still
    // starts, but its frames go nowhere.
    can_port = port;
    dravin_init();
}

void Close_CAN_port(void)
{
    dravin_close();
}

AbstractConnector *Get_can_port(void)
{
    return can_port;
}

void can_HW_init(void)
{
    if (can_port)
        can_port->HW_init();
}

void can_HW_close(void)
{
    AbstractConnector *port = can_port;
    if (!port)
        return;
    port->HW_close();
    // Cleared before the delete, so that no later call finds a port that is gone.
    can_port = nullptr;
    delete port;
}

void can_HW_send_message(tag_can_message *frame)
{
    if (can_port)
        can_port->can_HW_send_message(frame);
}

void can_HW_receive_message_impl(void)
{
    if (!can_port)
        return;
    tag_can_message frame = can_port->receivedCANMessage();
    can_receive_message(&frame);
}

} // extern "C"
