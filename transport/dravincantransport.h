#pragma once

#include "model/dravinmessage.h"

#include <cstddef>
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
    // The largest address a frame identifier can carry (extended form, 14 bits).
    static constexpr uint16_t kMaxAddress = 16383;
    // The start frame's size field (u16) holds the data length plus 2.
    static constexpr uint32_t kMaxLength = 65533;

    // Error codes the transport reports through its output.
    enum Error : uint16_t {
        ErrNotInitialised = 1,  // a frame arrived (or a buffer was collected) while closed
        ErrRestarted = 2,       // a start frame replaced its source's unfinished message
        ErrBadSizeOrCrc = 3,    // a start frame's size below 2, or a message failed its CRC
        ErrNoBuffer = 4,        // every reassembly buffer holds another source's message
        ErrNoReassembly = 5,    // a data frame from a source with nothing under reassembly
        ErrTooManyBytes = 6,    // a data frame carries more bytes than its message needs
        ErrBadAddress = 7,      // sending: a source or destination above kMaxAddress
        ErrBadLength = 8,       // sending: a length above kMaxLength
        ErrNoData = 9,          // sending: no data for a non-zero length
        ErrShortFrame = 11,     // a frame other than a data frame with fewer than 2 bytes
        ErrBadDlc = 12,         // dlc above 8
        ErrBadStandardId = 13,  // standard identifier above 0x7FF
        ErrBadExtendedId = 14,  // extended identifier above 0x1FFFFFFF
        ErrShortStart = 15,     // start frame with fewer than 6 data bytes
        ErrNoMemory = 16,       // the budget or the heap cannot hold the message
    };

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

    // Test seam: sets what is left of the memory budget (five buffers never exhaust it).
    void setFreeMemoryForTesting(uint64_t bytes) { m_status.freeMemory = bytes; }

private:
    tag_dravin_buffer *m_findBuffer(uint16_t source);
    tag_dravin_node *m_allocateNode(uint16_t msgId, uint16_t source, uint16_t destination,
                                    uint16_t length, uint16_t size);
    void m_receiveData(const tag_can_message &frame, uint16_t source);
    void m_receiveStart(const tag_can_message &frame, uint16_t source, uint16_t destination);
    void m_collectBuffer(tag_dravin_buffer &buffer);
    void m_saveNode(tag_dravin_node *node);
    void m_dropNode(tag_dravin_node *node);
    void m_flushQueue();
    void m_clearBuffers();

    Output &m_output;
    tag_dravin_status m_status;
    tag_dravin_buffer m_buffers[kBuffers];
};

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final XOR) of `n`
// bytes; 0 for none.
uint16_t crc16(const uint8_t *data, std::size_t n);
