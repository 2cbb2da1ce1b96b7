#pragma once

#include "model/dravinmessage.h"

#include <cstdint>

// A received message held by the CAN transport: the message with its own data buffer of
// `size` bytes, and the next message of the queue.
struct tag_dravin_node {
    tag_dravin_message *msg = nullptr;
    tag_dravin_node *next = nullptr;
    uint16_t size = 0;
};

// A reassembly buffer: the message being reassembled (none while the buffer is free), the
// last CRC computed for it and the number of bytes received so far.
struct tag_dravin_buffer {
    tag_dravin_node *node = nullptr;
    uint16_t crc = 0;
    uint16_t count = 0;
};

#pragma pack(push, 1)
// The transport's status record. The queue's first and last nodes are both null or both set.
struct tag_dravin_status {
    uint8_t state = 0;         // 1 initialised, 0 closed
    uint64_t freeMemory = 0;   // what is left of the budget for held messages, in bytes
    uint64_t queued = 0;       // messages in the queue
    uint16_t freeBuffers = 0;  // reassembly buffers without a message
    tag_dravin_node *first = nullptr;
    tag_dravin_node *last = nullptr;
};
#pragma pack(pop)

// The CAN transport: protocol messages over CAN frames of at most 8 data bytes, reassembled at
// the receiving end (up to five at a time, inside a memory budget) and handed on whole. All of
// its state is in the object, so the C module and the exchange interface each keep their own;
// what it produces goes to the Output given at construction. One thread only.
class DravinCanTransport
{
public:
    static constexpr int kBuffers = 5;
    static constexpr uint64_t kMemoryBudget = 1048576;
    // What a held message costs besides its data buffer: its message record and its node.
    static constexpr uint64_t kNodeCost = 34;

    class Output
    {
    public:
        // A frame for the bus; the callee copies what it keeps during the call.
        virtual void canSendFrame(tag_can_message *frame) = 0;
        // A message was queued; the output has it delivered with takeMessage.
        virtual void canMessageComplete(uint16_t msgId, uint16_t length) = 0;
        // One whole message; its data belong to the transport and last for the call only.
        virtual void canDeliver(tag_dravin_message *msg) = 0;
        virtual void canError(uint16_t code) = 0;

    protected:
        ~Output() = default;
    };

    explicit DravinCanTransport(Output &output);
    // Releases every message still held.
    ~DravinCanTransport();

    DravinCanTransport(const DravinCanTransport &) = delete;
    DravinCanTransport &operator=(const DravinCanTransport &) = delete;

    // Empties the buffers and the queue, releasing what they hold; full budget, every buffer
    // free, state 1.
    void init();
    // State 0; every held message is released.
    void close();
    // Sends one message as frames through the output; nothing while not initialised.
    void sendMessage(tag_dravin_message *msg);
    // Processes one received frame.
    void receiveFrame(const tag_can_message &frame);
    // Delivers the first queued message to the output and releases it; nothing when the queue
    // is empty.
    void takeMessage();

    const tag_dravin_status &status() const { return m_status; }

private:
    void m_dropNode(tag_dravin_node *node);
    void m_flushQueue();
    void m_clearBuffers();

    Output &m_output;
    tag_dravin_status m_status;
    tag_dravin_buffer m_buffers[kBuffers];
};

extern "C" {
// The C module's transport (one in global storage, delivering through the receive callbacks):
// delivers its first queued message.
void dravin_take_message(void);
}
