/*
 * Converts messages to and from the byte layout of the links. Both toWire forms write one head and
 * its data, and cutPayload walks a buffer of such messages, using each head's length to find the
 * next.
 */
#include "model/dravinmessage.h"

#include <cstring>

namespace dravin {

namespace {
// Writing byte by byte keeps the layout independent of host byte order and alignment: 0x1234
// becomes 34 12.
inline void putU16(uint8_t *out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v & 0xFF);
    out[1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t getU16(const uint8_t *in)
{
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}
} // namespace

void packHead(const dravin_message &msg, uint8_t *out)
{
    putU16(out, msg.msgId);
    putU16(out + 2, msg.source);
    putU16(out + 4, msg.destination);
    putU16(out + 6, msg.length);
}

dravin_message unpackHead(const uint8_t *in)
{
    dravin_message m;
    m.msgId = getU16(in);
    m.source = getU16(in + 2);
    m.destination = getU16(in + 4);
    m.length = getU16(in + 6);
    m.data = nullptr;
    return m;
}

QByteArray toWire(const dravin_message &msg, const QByteArray &data)
{
    QByteArray out(static_cast<int>(kHeadSize) + msg.length, '\0');
    auto *p = reinterpret_cast<uint8_t *>(out.data());
    packHead(msg, p);
    // The smaller size bounds the copy on both sides; with length 4 and two data bytes, the last
    // two stay zero.
    const int n = qMin<int>(msg.length, data.size());
    if (n > 0)
        std::memcpy(p + kHeadSize, data.constData(), static_cast<std::size_t>(n));
    return out;
}

QByteArray toWire(const dravin_message &msg)
{
    QByteArray out(static_cast<int>(kHeadSize) + msg.length, '\0');
    auto *p = reinterpret_cast<uint8_t *>(out.data());
    packHead(msg, p);
    if (msg.data && msg.length > 0)
        std::memcpy(p + kHeadSize, msg.data, msg.length);
    return out;
}

std::vector<dravin_message> cutPayload(const uint8_t *payload, std::size_t size)
{
    std::vector<dravin_message> out;
    if (!payload)
        return out;
    std::size_t pos = 0;
    // pos never passes size, so this unsigned subtraction cannot wrap.
    while (size - pos >= kHeadSize) {
        dravin_message m = unpackHead(payload + pos);
        const std::size_t end = pos + kHeadSize + m.length;
        // With 20 bytes, a first message of length 4 ends at 12; a second of length 2 would end at
        // 22 and is dropped.
        if (end > size)
            break;
        m.data = m.length ? const_cast<uint8_t *>(payload + pos + kHeadSize) : nullptr;
        out.push_back(m);
        pos = end;
    }
    return out;
}

} // namespace dravin
