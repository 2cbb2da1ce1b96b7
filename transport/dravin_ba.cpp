/*
 * Builds and reads the frames that applications and the message server exchange. On the way out, a
 * record is packed at fixed little-endian offsets and wrapped with head, total length and trailer.
 * On the way in, a reader calls checkFront on its buffer, waits on NeedMore, moves on with
 * nextCandidate on NotAFrame, and unpacks a record only after Complete. The unpack functions check
 * no buffer lengths themselves and rely on that order. No state is kept between calls.
 */
#include "transport/dravin_ba.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace {

void appendU16(QByteArray &out, uint16_t v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void appendU32(QByteArray &out, uint32_t v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

uint16_t u16At(const void *p)
{
    return qFromLittleEndian<quint16>(p);
}

uint32_t u32At(const void *p)
{
    return qFromLittleEndian<quint32>(p);
}

// Magic, command, reserved word and total length.
void appendFrameHead(QByteArray &out, uint16_t command, uint32_t total)
{
    appendU16(out, dravin_ba::kMagic);
    appendU16(out, command);
    appendU16(out, 0);
    appendU32(out, total);
}

// Offset of the message head inside the record of a message command; -1 for other commands.
int headOffsetInRecord(uint32_t command)
{
    // Both offsets follow from the fields in front of the head: a record id of 4 bytes, or dir,
    // status, serverTime, stampId and tag with 4 + 4 + 8 + 8 + 4 = 28.
    switch (command) {
    case CMD_APP_MESSAGE:
        return 4;
    case CMD_SRV_MESSAGE:
        return 28;
    default:
        return -1;
    }
}

} // namespace

QByteArray DravinToByteArray(const tag_dravin_message *msg, const QByteArray &prefix,
                             uint16_t command, const AX25Header *hdr)
{
    if (!msg)
        return QByteArray();
    // With 5 data bytes, a 12-byte prefix and no AX.25 header this gives 5 + 12 + 12 = 29, the
    // last 12 being the head of 10 and the trailer of 2.
    const uint32_t total = uint32_t(msg->length) + uint32_t(prefix.size()) +
                           dravin_ba::kFrameOverhead + (hdr ? dravin_ba::kAX25HeaderSize : 0);
    QByteArray out;
    out.reserve(int(total));
    appendFrameHead(out, command, total);
    out.append(prefix);
    if (msg->length > 0) {
        // The total already counts msg->length bytes, so zeros must stand in for missing data or
        // the trailer would sit too early.
        if (msg->data)
            out.append(reinterpret_cast<const char *>(msg->data), msg->length);
        else
            out.append(int(msg->length), '\0');
    }
    if (hdr)
        out.append(reinterpret_cast<const char *>(hdr), dravin_ba::kAX25HeaderSize);
    appendU16(out, dravin_ba::kTrailer);
    return out;
}

QByteArray DravinToByteArrayServer(const tag_dravin_message *msg, uint64_t stampId,
                                   uint32_t status, uint32_t dir, uint32_t tag,
                                   const AX25Header *hdr)
{
    if (!msg)
        return QByteArray();
    dcs_dravin_to_app_t rec;
    rec.dir = dir;
    rec.status = status;
    rec.serverTime = QDateTime::currentMSecsSinceEpoch();
    rec.stampId = stampId;
    rec.tag = tag;
    rec.msgId = msg->msgId;
    rec.source = msg->source;
    rec.destination = msg->destination;
    rec.length = msg->length;
    return DravinToByteArray(msg, dravin_ba::packServerRecord(rec), CMD_SRV_MESSAGE, hdr);
}

QByteArray DravinToByteArrayClient(const tag_dravin_message *msg, uint32_t recId)
{
    if (!msg)
        return QByteArray();
    QByteArray prefix(dravin_ba::kAppMessagePrefixSize, '\0');
    qToLittleEndian<quint32>(recId, prefix.data());
    dravin::packHead(*msg, reinterpret_cast<uint8_t *>(prefix.data() + 4));
    return DravinToByteArray(msg, prefix, CMD_APP_MESSAGE, nullptr);
}

QByteArray InfoToByteArray(const QByteArray &payload, uint16_t command)
{
    const uint32_t total = uint32_t(payload.size()) + dravin_ba::kFrameOverhead;
    QByteArray out;
    out.reserve(int(total));
    appendFrameHead(out, command, total);
    out.append(payload);
    appendU16(out, dravin_ba::kTrailer);
    return out;
}

QByteArray StateToByteArrayServer(uint32_t hwState, uint32_t secondWord)
{
    QByteArray rec(dravin_ba::kStateSize, '\0');
    qToLittleEndian<quint32>(hwState, rec.data() + 4);
    qToLittleEndian<quint32>(secondWord, rec.data() + 12);
    return InfoToByteArray(rec, CMD_SRV_STATE);
}

QByteArray InfoToByteArrayServer()
{
    QByteArray rec(dravin_ba::kServerInfoSize, '\0');
    qToLittleEndian<quint32>(dravin_ba::kProtocolVersion, rec.data());
    qToLittleEndian<quint32>(1, rec.data() + 4);
    qToLittleEndian<qint64>(QDateTime::currentMSecsSinceEpoch(), rec.data() + 16);
    // The name field runs from offset 24 to the record's end at 64, which is 40 bytes; a cap of 32
    // leaves at least 8 zero bytes, so a reader finds the end of the name.
    const int n = qMin<int>(int(std::strlen(dravin_ba::kServerName)), dravin_ba::kServerNameMax);
    std::memcpy(rec.data() + 24, dravin_ba::kServerName, size_t(n));
    return InfoToByteArray(rec, CMD_SRV_INFO);
}

QByteArray InfoToByteArrayClient()
{
    return InfoToByteArray(dravin_ba::clientInfoRecord(false), CMD_APP_INFO);
}

namespace dravin_ba {

const char kClientName[] = "Dravin control center";
const char kServerName[] = "Dravin dedicated server";

// A new command needs a case here as well as in accepts(), because checkFront uses the result
// directly as a size.
int recordSize(uint32_t command)
{
    switch (command) {
    case CMD_APP_MESSAGE:
        return kAppMessagePrefixSize;
    case CMD_APP_INFO:
        return kClientInfoSize;
    case CMD_SRV_MESSAGE:
        return kServerRecordSize;
    case CMD_SRV_INFO:
        return kServerInfoSize;
    case CMD_SRV_STATE:
        return kStateSize;
    default:
        return -1;
    }
}

QByteArray packServerRecord(const dcs_dravin_to_app_t &rec)
{
    // Offsets 28 to 35 hold the copy of the message head, which checkFront and ax25HeaderOf read
    // in place; unpackServerRecord must mirror the offsets used here.
    QByteArray out(kServerRecordSize, '\0');
    char *p = out.data();
    qToLittleEndian<quint32>(rec.dir, p);
    qToLittleEndian<quint32>(rec.status, p + 4);
    qToLittleEndian<qint64>(rec.serverTime, p + 8);
    qToLittleEndian<quint64>(rec.stampId, p + 16);
    qToLittleEndian<quint32>(rec.tag, p + 24);
    qToLittleEndian<quint16>(rec.msgId, p + 28);
    qToLittleEndian<quint16>(rec.source, p + 30);
    qToLittleEndian<quint16>(rec.destination, p + 32);
    qToLittleEndian<quint16>(rec.length, p + 34);
    qToLittleEndian<quint32>(rec.reserved, p + 36);
    return out;
}

dcs_dravin_to_app_t unpackServerRecord(const uint8_t *in)
{
    dcs_dravin_to_app_t rec;
    rec.dir = u32At(in);
    rec.status = u32At(in + 4);
    rec.serverTime = qFromLittleEndian<qint64>(in + 8);
    rec.stampId = qFromLittleEndian<quint64>(in + 16);
    rec.tag = u32At(in + 24);
    rec.msgId = u16At(in + 28);
    rec.source = u16At(in + 30);
    rec.destination = u16At(in + 32);
    rec.length = u16At(in + 34);
    rec.reserved = u32At(in + 36);
    return rec;
}

QByteArray clientInfoRecord(bool simulator)
{
    QByteArray rec(kClientInfoSize, '\0');
    qToLittleEndian<quint32>(kProtocolVersion, rec.data());
    // The 21 characters fill bytes 4 to 24. A longer name must stay within 32 bytes to keep clear
    // of the flag at 36.
    std::memcpy(rec.data() + 4, kClientName, std::strlen(kClientName));
    rec[36] = simulator ? 1 : 0;
    return rec;
}

ServerInfo unpackServerInfo(const uint8_t *in)
{
    ServerInfo info;
    info.version = u32At(in);
    info.serverTime = qFromLittleEndian<qint64>(in + 16);
    const char *name = reinterpret_cast<const char *>(in + 24);
    // The search stops at the field's 40 bytes, so a name without a zero byte is taken whole and
    // nothing behind the record is read.
    const void *zero = std::memchr(name, 0, 40);
    const int n = zero ? int(static_cast<const char *>(zero) - name) : 40;
    info.name = QString::fromLatin1(name, n);
    return info;
}

uint32_t stateOf(const uint8_t *in)
{
    return u32At(in + 4);
}

bool accepts(Reader reader, uint32_t command)
{
    if (reader == Reader::Application)
        return command == CMD_SRV_INFO || command == CMD_SRV_MESSAGE || command == CMD_SRV_STATE;
    return command == CMD_APP_INFO || command == CMD_APP_MESSAGE || command == CMD_SRV_MESSAGE;
}

Front checkFront(const char *p, int avail, Reader reader, FrameInfo *info)
{
    *info = FrameInfo();
    if (avail < kFrameHeadSize)
        return Front::NeedMore;
    // The command and the reserved word read as one u32: a non-zero reserved word makes an
    // unknown command.
    const uint32_t command = u32At(p + 2);
    if (u16At(p) != kMagic || !accepts(reader, command))
        return Front::NotAFrame;
    const uint32_t total = u32At(p + 6);
    const int record = recordSize(command);
    // The upper limit keeps a damaged length from making the reader wait for a huge frame.
    if (total < uint32_t(kFrameOverhead + record) || total > kMaxFrameSize)
        return Front::NotAFrame;
    const int headAt = headOffsetInRecord(command);
    if (headAt >= 0 && avail >= kFrameHeadSize + record) {
        const uint32_t dataLength = u16At(p + kFrameHeadSize + headAt + 6);
        // For an application message with total 29, an announced length of 5 gives 12 + 12 + 5 =
        // 29 and passes, while 6 gives 30 and is refused. A smaller length passes too, since an
        // AX.25 header may follow the data.
        if (uint32_t(kFrameOverhead + record) + dataLength > total)
            return Front::NotAFrame;
    }
    info->command = command;
    info->total = total;
    return uint32_t(avail) < total ? Front::NeedMore : Front::Complete;
}

int nextCandidate(const QByteArray &buf, int pos)
{
    static const char magic[] = {'\x5E', '\xBA', '\0'};
    const int next = buf.indexOf(magic, pos + 1);
    if (next >= 0)
        return next;
    // A last byte 0x5E is kept because its 0xBA may arrive with the next read. In a 10-byte buffer
    // pos 3 then gives 9, but pos 9 gives 10, so the result always lies beyond pos.
    return qMax(pos + 1, buf.endsWith('\x5E') ? buf.size() - 1 : buf.size());
}

bool ax25HeaderOf(const char *frame, const FrameInfo &info, AX25Header *hdr)
{
    // The length sits at frame offset 10 + 28 + 6 = 44. With 5 data bytes the data ends at 55, and
    // a header needs a total of at least 55 + 17 + 2 = 74.
    const uint32_t dataLength = u16At(frame + kFrameHeadSize + headOffsetInRecord(CMD_SRV_MESSAGE) + 6);
    const uint32_t dataEnd = kFrameHeadSize + kServerRecordSize + dataLength;
    // Room for the header and the trailer behind the data: a total above data length + 68.
    if (info.total < dataEnd + kAX25HeaderSize + 2)
        return false;
    std::memcpy(hdr, frame + dataEnd, kAX25HeaderSize);
    return true;
}

} // namespace dravin_ba
