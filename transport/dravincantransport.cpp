/*
 * Splits messages into CAN frames and rebuilds them from received ones. A message of up to 6 bytes
 * normally travels in one frame; a longer one goes as a start frame with its id and size, then
 * data frames that end with a CRC. On receipt, a reassembly buffer per source gathers the pieces,
 * and finished messages wait in a linked queue until takeMessage delivers them one at a time.
 * Memory for both is charged against one budget in m_status. init() must run first, since in any
 * state but 1 sending does nothing and receiving reports an error.
 */
#include "transport/dravincantransport.h"

#include <cstdlib>
#include <cstring>

namespace {

// CRC-16/XMODEM, one entry per byte value.
constexpr uint16_t crcEntry(int byte)
{
    // The byte enters at the top, and each 1 shifted out folds in the polynomial: for byte 1,
    // seven shifts give 0x8000 and the eighth leaves 0x1021.
    uint16_t crc = uint16_t(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    return crc;
}

struct CrcTable {
    uint16_t entry[256];
    constexpr CrcTable() : entry()
    {
        for (int i = 0; i < 256; ++i)
            entry[i] = crcEntry(i);
    }
};

constexpr CrcTable crc16tab;

// Identifier layouts: the standard form (11 bits) while both addresses fit in 5 bits, else the
// extended form (29 bits, 14-bit addresses).
constexpr uint16_t kMaxStandardAddress = 31;
// The flag is the bit just above the two addresses: bit 10 over 5 + 5 bits, or bit 28 over 14 +
// 14. It tells data frames from start and single frames.
constexpr uint32_t kStandardDataFlag = 0x400;
constexpr uint32_t kExtendedDataFlag = 0x10000000;
constexpr uint32_t kMaxStandardId = 0x7FF;
constexpr uint32_t kMaxExtendedId = 0x1FFFFFFF;
constexpr uint16_t kStartMark = 0xFFFE; // the first two bytes of a start frame, low byte first
constexpr int kSingleMax = 6;           // data bytes a single frame carries

} // namespace

uint16_t crc16(const uint8_t *data, std::size_t n)
{
    uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i)
        crc = uint16_t((crc << 8) ^ crc16tab.entry[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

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
    // Set after the release above, because m_dropNode adds each node's cost back; the other order
    // would leave more than the budget.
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
    if (m_status.state != 1 || !msg)
        return;
    if (msg->source > kMaxAddress || msg->destination > kMaxAddress) {
        m_output.canError(ErrBadAddress);
        return;
    }
    // The start frame carries length + 2 in 16 bits, so 65533 is the largest length that fits.
    if (msg->length > kMaxLength) {
        m_output.canError(ErrBadLength);
        return;
    }
    if (msg->length > 0 && !msg->data) {
        m_output.canError(ErrNoData);
        return;
    }

    tag_can_message frame;
    // Source 3 and destination 5 give the standard id 3 * 32 + 5 = 101; source 40 no longer fits
    // in 5 bits and gives the extended id 40 * 16384 + 5 = 655365.
    if (msg->source <= kMaxStandardAddress && msg->destination <= kMaxStandardAddress) {
        frame.id = uint32_t(msg->source) * 32 + msg->destination;
        frame.flags = 0;
    } else {
        frame.id = uint32_t(msg->source) * 16384 + msg->destination;
        frame.flags = dravin::kCanExtendedId;
    }
    const uint32_t dataFlag = frame.flags ? kExtendedDataFlag : kStandardDataFlag;

    // A single frame of message id 0xFFFE would begin with the start mark, so that id always
    // takes the long form.
    if (msg->length <= kSingleMax && msg->msgId != kStartMark) {
        frame.dlc = uint8_t(msg->length + 2);
        frame.data[0] = uint8_t(msg->msgId);
        frame.data[1] = uint8_t(msg->msgId >> 8);
        if (msg->length > 0)
            std::memcpy(frame.data + 2, msg->data, msg->length);
        m_output.canSendFrame(&frame);
        return;
    }

    const uint16_t crc = crc16(msg->data, msg->length);
    // The size counts the CRC. With 7 data bytes it is 9: one frame carries the 7 bytes and the
    // CRC low byte, a second only the high byte, so the CRC may be split between frames.
    const uint32_t size = uint32_t(msg->length) + 2;
    frame.dlc = 6;
    frame.data[0] = 0xFE;
    frame.data[1] = 0xFF;
    frame.data[2] = uint8_t(msg->msgId);
    frame.data[3] = uint8_t(msg->msgId >> 8);
    frame.data[4] = uint8_t(size);
    frame.data[5] = uint8_t(size >> 8);
    frame.data[6] = 0;
    frame.data[7] = 0;
    m_output.canSendFrame(&frame);

    // The data bytes, then the CRC low and high byte, eight to a frame.
    frame.id |= dataFlag;
    const uint8_t crcBytes[2] = {uint8_t(crc), uint8_t(crc >> 8)};
    uint32_t sent = 0;
    while (sent < size) {
        const uint32_t n = size - sent < 8 ? size - sent : 8;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = sent + i;
            frame.data[i] = at < msg->length ? msg->data[at] : crcBytes[at - msg->length];
        }
        // The frame object is reused, so bytes left from the frame before must be cleared.
        for (uint32_t i = n; i < 8; ++i)
            frame.data[i] = 0;
        frame.dlc = uint8_t(n);
        m_output.canSendFrame(&frame);
        sent += n;
    }
}

void DravinCanTransport::receiveFrame(const tag_can_message &frame)
{
    if (m_status.state != 1) {
        m_output.canError(ErrNotInitialised);
        return;
    }
    const bool extended = (frame.flags & dravin::kCanExtendedId) != 0;
    uint16_t source;
    uint16_t destination;
    bool dataFrame;
    if (extended) {
        source = uint16_t((frame.id >> 14) & 0x3FFF);
        destination = uint16_t(frame.id & 0x3FFF);
        dataFrame = (frame.id & kExtendedDataFlag) != 0;
    } else {
        source = uint16_t((frame.id >> 5) & 0x1F);
        destination = uint16_t(frame.id & 0x1F);
        dataFrame = (frame.id & kStandardDataFlag) != 0;
    }
    // This must precede the handlers, which copy as many bytes as dlc says.
    if (frame.dlc > 8) {
        m_output.canError(ErrBadDlc);
        return;
    }
    if (!extended && frame.id > kMaxStandardId) {
        m_output.canError(ErrBadStandardId);
        return;
    }
    if (extended && frame.id > kMaxExtendedId) {
        m_output.canError(ErrBadExtendedId);
        return;
    }

    if (dataFrame) {
        m_receiveData(frame, source);
        return;
    }
    if (frame.dlc < 2) {
        m_output.canError(ErrShortFrame);
        return;
    }
    const uint16_t w = uint16_t(frame.data[0] | (frame.data[1] << 8));
    if (w == kStartMark) {
        m_receiveStart(frame, source, destination);
        return;
    }
    // Single frames have no CRC, so the data block is just the 0 to 6 bytes behind the id.
    const uint16_t length = uint16_t(frame.dlc - 2);
    tag_dravin_node *node = m_allocateNode(w, source, destination, length, length);
    if (!node) {
        m_output.canError(ErrNoMemory);
        return;
    }
    if (length > 0)
        std::memcpy(node->msg->data, frame.data + 2, length);
    m_saveNode(node);
}

void DravinCanTransport::m_receiveData(const tag_can_message &frame, uint16_t source)
{
    tag_dravin_buffer *buffer = m_findBuffer(source);
    // m_findBuffer also returns a free buffer for an unknown source, so a buffer without a node
    // means that this source has no message in progress.
    if (!buffer || !buffer->node) {
        m_output.canError(ErrNoReassembly);
        return;
    }
    const uint32_t size = uint32_t(buffer->node->msg->length) + 2;
    for (int i = 0; i < frame.dlc; ++i) {
        // Checked before each write, as the block holds exactly size bytes. Surplus bytes do not
        // spoil the message: it is collected as usual and then the error is reported.
        if (buffer->count >= size) {
            m_collectBuffer(*buffer);
            m_output.canError(ErrTooManyBytes);
            return;
        }
        buffer->node->msg->data[buffer->count++] = frame.data[i];
    }
    if (buffer->count == size)
        m_collectBuffer(*buffer);
}

void DravinCanTransport::m_receiveStart(const tag_can_message &frame, uint16_t source,
                                        uint16_t destination)
{
    if (frame.dlc < 6) {
        m_output.canError(ErrShortStart);
        return;
    }
    tag_dravin_buffer *buffer = m_findBuffer(source);
    if (!buffer) {
        m_output.canError(ErrNoBuffer);
        return;
    }
    if (buffer->node) {
        // The source starts over: its unfinished message is lost.
        m_dropNode(buffer->node);
        *buffer = tag_dravin_buffer();
        // Counted free here so that the decrement below stays balanced, and the buffer stays free
        // if a check below fails.
        ++m_status.freeBuffers;
        m_output.canError(ErrRestarted);
    }
    const uint16_t size = uint16_t(frame.data[4] | (frame.data[5] << 8));
    if (size < 2) {
        m_output.canError(ErrBadSizeOrCrc);
        return;
    }
    const uint16_t msgId = uint16_t(frame.data[2] | (frame.data[3] << 8));
    // The block gets size bytes, CRC included, while msg->length leaves the CRC out; size 2 is
    // thus an empty message.
    tag_dravin_node *node = m_allocateNode(msgId, source, destination, uint16_t(size - 2), size);
    if (!node) {
        m_output.canError(ErrNoMemory);
        return;
    }
    buffer->node = node;
    buffer->count = 0;
    buffer->crc = 0;
    --m_status.freeBuffers;
}

void DravinCanTransport::m_collectBuffer(tag_dravin_buffer &buffer)
{
    if (m_status.state != 1) {
        m_output.canError(ErrNotInitialised);
        return;
    }
    tag_dravin_node *node = buffer.node;
    const uint8_t *data = node->msg->data;
    const uint16_t length = node->msg->length;
    // The CRC lies directly behind the data, low byte first, as sendMessage writes it.
    const uint16_t expected = uint16_t(data[length] | (data[length + 1] << 8));
    const uint16_t crc = crc16(data, length);
    // The buffer is free again before the message goes on, so whatever its delivery sets off
    // finds it so.
    buffer = tag_dravin_buffer();
    ++m_status.freeBuffers;
    if (crc == expected) {
        m_saveNode(node);
    } else {
        m_dropNode(node);
        m_output.canError(ErrBadSizeOrCrc);
    }
}

tag_dravin_buffer *DravinCanTransport::m_findBuffer(uint16_t source)
{
    // The search for the source goes first over all buffers: a free one may stand before the one
    // in use, and taking it would lose track of the started message.
    for (tag_dravin_buffer &buffer : m_buffers)
        if (buffer.node && buffer.node->msg->source == source)
            return &buffer;
    for (tag_dravin_buffer &buffer : m_buffers)
        if (!buffer.node)
            return &buffer;
    return nullptr;
}

tag_dravin_node *DravinCanTransport::m_allocateNode(uint16_t msgId, uint16_t source,
                                                    uint16_t destination, uint16_t length,
                                                    uint16_t size)
{
    // Each node is charged its data block plus kNodeCost, and m_dropNode gives back the same; a
    // refusal here changes nothing.
    if (m_status.state != 1 || m_status.freeMemory < uint64_t(size) + kNodeCost)
        return nullptr;
    auto *node = static_cast<tag_dravin_node *>(std::calloc(1, sizeof(tag_dravin_node)));
    auto *msg = static_cast<tag_dravin_message *>(std::calloc(1, sizeof(tag_dravin_message)));
    uint8_t *data = size > 0 ? static_cast<uint8_t *>(std::malloc(size)) : nullptr;
    if (!node || !msg || (size > 0 && !data)) {
        std::free(data);
        std::free(msg);
        std::free(node);
        return nullptr;
    }
    msg->msgId = msgId;
    msg->source = source;
    msg->destination = destination;
    msg->length = length;
    msg->data = data;
    node->msg = msg;
    node->next = nullptr;
    node->size = size;
    m_status.freeMemory -= uint64_t(size) + kNodeCost;
    return node;
}

void DravinCanTransport::m_saveNode(tag_dravin_node *node)
{
    if (m_status.last)
        m_status.last->next = node;
    else
        m_status.first = node;
    m_status.last = node;
    ++m_status.queued;
    // Called last, because the receiver may call takeMessage at once, which can free this node.
    m_output.canMessageComplete(node->msg->msgId, node->msg->length);
}

void DravinCanTransport::takeMessage()
{
    tag_dravin_node *node = m_status.first;
    if (!node)
        return;
    // Off the queue before delivery, so a receiver that sets off more work finds it consistent.
    m_status.first = node->next;
    if (!m_status.first)
        m_status.last = nullptr;
    if (m_status.queued > 0)
        --m_status.queued;
    // The message is lent for this call only and freed right after, so a receiver must copy what
    // it wants to keep.
    m_output.canDeliver(node->msg);
    m_dropNode(node);
}

void DravinCanTransport::m_dropNode(tag_dravin_node *node)
{
    if (node->msg)
        std::free(node->msg->data);
    std::free(node->msg);
    // Uses node->size, not the message length, since a reassembled block includes the CRC; it must
    // be read before the node is freed.
    m_status.freeMemory += node->size + kNodeCost;
    std::free(node);
}

void DravinCanTransport::m_flushQueue()
{
    tag_dravin_node *node = m_status.first;
    while (node) {
        // Saved first, since m_dropNode frees the node that holds the link.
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
        // Unfinished messages are dropped without an error report.
        if (buffer.node)
            m_dropNode(buffer.node);
        buffer = tag_dravin_buffer();
    }
}
