#pragma once

// Frames of the message-server protocol between applications and the message server, their
// payload records, and the tests a reader applies to the front of its receive buffer.
//
// A frame: magic 0xBA5E, u16 command, u16 reserved 0, u32 total length (the whole frame,
// magic and trailer included), the command's record (and message data), trailer 0xBA11.
// Every number is little-endian.

#include "transport/ax25header.h"
#include "model/dravinmessage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The frame commands.
constexpr uint16_t CMD_APP_MESSAGE = 0x1000; // application: record id, message head, data
constexpr uint16_t CMD_APP_INFO = 0x1001;    // application: client info
constexpr uint16_t CMD_SRV_MESSAGE = 0x2000; // server (or simulator): record, data, AX.25 header?
constexpr uint16_t CMD_SRV_INFO = 0x2001;    // server: server info
constexpr uint16_t CMD_SRV_STATE = 0x2002;   // server: hardware state

// A message frame: the header of the magic, command, reserved word and total length, then
// `prefix`, the message's data (zeros when the head announces data but there is no pointer),
// the 17 bytes of `hdr` when one is given, and the trailer. Empty when `msg` is null.
QByteArray DravinToByteArray(const tag_dravin_message *msg, const QByteArray &prefix,
                             uint16_t command, const AX25Header *hdr);

// A CMD_SRV_MESSAGE frame: the server record of the arguments, the server time now and a
// copy of the message head, then the data and the optional AX.25 header.
QByteArray DravinToByteArrayServer(const tag_dravin_message *msg, uint64_t stampId,
                                   uint32_t status, uint32_t dir, uint32_t tag,
                                   const AX25Header *hdr);

// A CMD_APP_MESSAGE frame: record id, message head, data.
QByteArray DravinToByteArrayClient(const tag_dravin_message *msg, uint32_t recId);

// A frame carrying `payload` unchanged.
QByteArray InfoToByteArray(const QByteArray &payload, uint16_t command);

// A CMD_SRV_STATE frame: the hardware state at record offset 4, the second word at 12.
QByteArray StateToByteArrayServer(uint32_t hwState, uint32_t secondWord);

// A CMD_SRV_INFO frame with the server's name and the server time now.
QByteArray InfoToByteArrayServer();

// A CMD_APP_INFO frame of an ordinary application (simulator flag 0).
QByteArray InfoToByteArrayClient();

namespace dravin_ba {

constexpr uint16_t kMagic = 0xBA5E;
constexpr uint16_t kTrailer = 0xBA11;
constexpr int kFrameHeadSize = 10;  // magic, command, reserved word, total length
constexpr int kFrameOverhead = 12;  // frame head and trailer
constexpr int kAppMessagePrefixSize = 12; // record id and message head
constexpr int kClientInfoSize = 44;
constexpr int kServerRecordSize = 40;
constexpr int kServerInfoSize = 64;
constexpr int kStateSize = 24;
constexpr int kAX25HeaderSize = 17;
constexpr int kServerNameMax = 32;  // characters of the name kept in the server info
// The largest frame a peer can legitimately send: a server message with 65535 data bytes
// and an AX.25 header.
constexpr uint32_t kMaxFrameSize = kFrameOverhead + kServerRecordSize + 65535 + kAX25HeaderSize;

constexpr uint32_t kProtocolVersion = 101;
extern const char kClientName[]; // "Dravin control center"
extern const char kServerName[]; // "Dravin dedicated server"

// Size of the record a command carries in front of any message data; -1 for an unknown one.
int recordSize(uint32_t command);

// The 40-byte wire form of a server record and back.
QByteArray packServerRecord(const dcs_dravin_to_app_t &rec);
dcs_dravin_to_app_t unpackServerRecord(const uint8_t *in);

// The 44-byte client info record: version, name, simulator flag.
QByteArray clientInfoRecord(bool simulator);

// Fields of a server info record (kServerInfoSize bytes at `in`).
struct ServerInfo {
    uint32_t version = 0;
    int64_t serverTime = 0; // milliseconds since 1970-01-01 UTC
    QString name;           // up to the first zero byte of the name field
};
ServerInfo unpackServerInfo(const uint8_t *in);

// The hardware state word of a state record (kStateSize bytes at `in`).
uint32_t stateOf(const uint8_t *in);

// Which end reads: each accepts a different set of commands.
enum class Reader {
    Application, // CMD_SRV_INFO, CMD_SRV_MESSAGE, CMD_SRV_STATE
    Server,      // CMD_APP_INFO, CMD_APP_MESSAGE, CMD_SRV_MESSAGE
};
bool accepts(Reader reader, uint32_t command);

// What the bytes at the front of a receive buffer are.
enum class Front {
    NeedMore,   // the start of an acceptable frame, or too few bytes to tell
    NotAFrame,  // no acceptable frame starts here: skip ahead to the next magic
    Complete,   // a whole acceptable frame
};

struct FrameInfo {
    uint32_t command = 0; // the u32 at offset 2: the command with a zero reserved word
    uint32_t total = 0;   // total length
};

// Looks at `avail` bytes from `p`. A frame starts with the magic and an accepted command
// (reserved word 0); its total length must hold the command's record and stay within
// kMaxFrameSize, and a message head (once buffered) must announce no more data than the
// total length holds. `info` is filled whenever the front is an acceptable frame start.
Front checkFront(const char *p, int avail, Reader reader, FrameInfo *info);

// Where to look for a frame after `pos` (which starts none): the next magic, or the last
// byte when it may be the first half of a magic, or the end of the buffer.
int nextCandidate(const QByteArray &buf, int pos);

// For a complete CMD_SRV_MESSAGE frame at `frame`: copies the AX.25 header behind the
// message data into `hdr` when the total length leaves room for one; false when it does not.
bool ax25HeaderOf(const char *frame, const FrameInfo &info, AX25Header *hdr);

} // namespace dravin_ba
