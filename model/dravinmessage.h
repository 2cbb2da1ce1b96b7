#pragma once

// The protocol message and the CAN frame as they cross between the message records, the
// links and the transports, and the 8-byte little-endian message head of the links.

#include <QByteArray>
#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <vector>

// A protocol message. Inside a message record the record owns `data` (a heap block of
// `length` bytes). Handed to a receive callback, `data` points into the caller's buffer for the
// duration of the call only. In a signal the message travels with `data` null and the bytes in
// a separate QByteArray.
struct tag_dravin_message {
    uint16_t msgId = 0;
    uint16_t source = 0;
    uint16_t destination = 0;
    uint16_t length = 0;
    uint8_t *data = nullptr;
};
typedef tag_dravin_message dravin_message;

#pragma pack(push, 1)
// A CAN frame: 4-byte identifier, a reserved byte (0 on send), flags (4 = extended
// identifier, 0 = standard), the number of data bytes (0 to 8) and the data bytes.
struct tag_can_message {
    uint32_t id = 0;
    uint8_t reserved = 0;
    uint8_t flags = 0;
    uint8_t dlc = 0;
    uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
#pragma pack(pop)
typedef tag_can_message can_message;

static_assert(sizeof(tag_can_message) == 15, "a CAN frame record is 15 bytes");

namespace dravin {

// Size of the message head on the links: msgId, source, destination, length, each u16 LE.
constexpr std::size_t kHeadSize = 8;
constexpr uint8_t kCanExtendedId = 4;

// Writes the 8-byte head of `msg` to `out` (which must hold kHeadSize bytes).
void packHead(const dravin_message &msg, uint8_t *out);

// Reads an 8-byte head from `in` (kHeadSize bytes); data stays null.
dravin_message unpackHead(const uint8_t *in);

// The head followed by `data` (the first msg.length bytes of it; missing bytes are zeros).
QByteArray toWire(const dravin_message &msg, const QByteArray &data);

// The head followed by msg.length bytes from msg.data (zeros when msg.data is null).
QByteArray toWire(const dravin_message &msg);

// Cuts a link payload into messages. A message is taken only while its head and all of its
// data lie inside the payload; the first one that does not fit ends the cut, silently. The
// data pointers of the returned messages point into `payload` (null for length 0), which the
// caller keeps alive while it uses them.
std::vector<dravin_message> cutPayload(const uint8_t *payload, std::size_t size);

} // namespace dravin

Q_DECLARE_METATYPE(dravin_message)
Q_DECLARE_METATYPE(can_message)

#pragma pack(push, 1)
// What a message server reports with every message it delivers to an application: the
// message's fate and a copy of its head. 40 bytes, in this order on the wire as in memory.
struct dcs_dravin_to_app_t {
    uint32_t dir = 0;        // a PacketDirection: 0 in (from the spacecraft side), 1 out
    uint32_t status = 0;     // taken as a PacketStatus; 1: handed on without error
    int64_t serverTime = 0;  // milliseconds since 1970-01-01 00:00 UTC; 0 when not set
    uint64_t stampId = 0;    // the server's running message stamp
    uint32_t tag = 0;        // id of the application's own record of the message; 0 for none
    uint16_t msgId = 0;      // copy of the message head
    uint16_t source = 0;
    uint16_t destination = 0;
    uint16_t length = 0;
    uint32_t reserved = 0;
};
#pragma pack(pop)

static_assert(sizeof(dcs_dravin_to_app_t) == 40, "a server message record is 40 bytes");
static_assert(offsetof(dcs_dravin_to_app_t, serverTime) == 8 &&
                  offsetof(dcs_dravin_to_app_t, tag) == 24 &&
                  offsetof(dcs_dravin_to_app_t, msgId) == 28,
              "server message record layout");

Q_DECLARE_METATYPE(dcs_dravin_to_app_t)
