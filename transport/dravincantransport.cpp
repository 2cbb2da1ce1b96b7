#include "transport/dravincantransport.h"

#include "transport/dravinexchangeinterface.h"

#include <cstdlib>

DravinCanTransport::DravinCanTransport(Output &output)
    : m_output(output)
{
}

DravinCanTransport::~DravinCanTransport()
{
    m_flushQueue();
    m_clearBuffers();
}

void DravinCanTransport::init()
{
    m_clearBuffers();
    m_flushQueue();
    m_status.freeMemory = kMemoryBudget;
    m_status.freeBuffers = kBuffers;
    m_status.state = 1;
}

void DravinCanTransport::close()
{
    m_status.state = 0;
    m_flushQueue();
    m_clearBuffers();
}

void DravinCanTransport::sendMessage(tag_dravin_message *msg)
{
    // TODO: cut the message into a single frame, or a start frame and data frames ending with
    // the CRC, and pass each to m_output.canSendFrame.
    Q_UNUSED(msg)
}

void DravinCanTransport::receiveFrame(const tag_can_message &frame)
{
    // TODO: reassemble the frame into its source's buffer, queue complete messages and report
    // them with m_output.canMessageComplete; report refused frames with m_output.canError.
    Q_UNUSED(frame)
}

void DravinCanTransport::takeMessage()
{
    tag_dravin_node *node = m_status.first;
    if (!node)
        return;
    m_output.canDeliver(node->msg);
    m_status.first = node->next;
    if (!m_status.first)
        m_status.last = nullptr;
    m_dropNode(node);
    if (m_status.queued > 0)
        --m_status.queued;
}

void DravinCanTransport::m_dropNode(tag_dravin_node *node)
{
    if (node->msg)
        std::free(node->msg->data);
    std::free(node->msg);
    m_status.freeMemory += node->size + kNodeCost;
    std::free(node);
}

void DravinCanTransport::m_flushQueue()
{
    tag_dravin_node *node = m_status.first;
    while (node) {
        tag_dravin_node *next = node->next;
        m_dropNode(node);
        node = next;
    }
    m_status.first = nullptr;
    m_status.last = nullptr;
    m_status.queued = 0;
}

void DravinCanTransport::m_clearBuffers()
{
    for (tag_dravin_buffer &buffer : m_buffers) {
        if (buffer.node)
            m_dropNode(buffer.node);
        buffer = tag_dravin_buffer();
    }
}

namespace {

// The module's transport hands everything to the C callbacks.
class ModuleOutput : public DravinCanTransport::Output
{
public:
    void canSendFrame(tag_can_message *frame) override
    {
        // TODO: pass the frame to the installed CAN port.
        Q_UNUSED(frame)
    }
    void canMessageComplete(uint16_t msgId, uint16_t length) override
    {
        dravin_RX_event(msgId, length);
    }
    void canDeliver(tag_dravin_message *msg) override { dravin_RX_message(msg); }
    void canError(uint16_t code) override { dravin_error(code); }
};

DravinCanTransport &moduleTransport()
{
    static ModuleOutput output;
    static DravinCanTransport transport(output);
    return transport;
}

} // namespace

extern "C" void dravin_take_message(void)
{
    moduleTransport().takeMessage();
}
