/*
 * Turns AX.25 payloads into the packet engine's framed TCP stream and back. For sending, the API
 * header, the AX.25 header and the payload are joined in one buffer and written with a single
 * call. For receiving, m_takeBytes is a state machine fed with arbitrary pieces of the stream;
 * m_headerBytes, m_headerRead and m_dataRead hold its position between calls. Completed 'K' frames
 * leave through PacketArrived.
 */
#include "transport/agwpe.h"

#include <QDebug>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
// The API's call fields of raw frames name the built-in station, whatever call signs are
// configured: the AX.25 frame inside carries the addresses that count.
constexpr char kRawCallFrom[] = "Q3ZXV-0";
constexpr char kRawCallTo[] = "Q3ZXV-1";
} // namespace

QByteArray AGWPE_Header::toBytes() const
{
    // Fields go to fixed offsets because the struct in memory has a different layout and the
    // host's byte order. The gaps (bytes 1 to 3, 5 and 7) stay zero from the fill.
    QByteArray out(kSize, '\0');
    char *p = out.data();
    p[0] = static_cast<char>(port);
    p[4] = kind;
    p[6] = static_cast<char>(pid);
    std::memcpy(p + 8, callFrom, sizeof callFrom);
    std::memcpy(p + 18, callTo, sizeof callTo);
    qToLittleEndian<quint32>(dataLen, p + 28);
    qToLittleEndian<quint32>(user, p + 32);
    return out;
}

AGWPE_Header AGWPE_Header::fromBytes(const char *bytes)
{
    AGWPE_Header h;
    h.port = static_cast<uint8_t>(bytes[0]);
    h.kind = bytes[4];
    h.pid = static_cast<uint8_t>(bytes[6]);
    std::memcpy(h.callFrom, bytes + 8, sizeof h.callFrom);
    std::memcpy(h.callTo, bytes + 18, sizeof h.callTo);
    h.dataLen = qFromLittleEndian<quint32>(bytes + 28);
    h.user = qFromLittleEndian<quint32>(bytes + 32);
    return h;
}

AGWPE::AGWPE(const QByteArray &groundCallSign, const QByteArray &boardCallSign,
             quint8 groundSsid, quint8 boardSsid, QObject *parent)
    : AX25_interface(groundCallSign, boardCallSign, groundSsid, boardSsid, parent)
{
}

void AGWPE::OnConnected()
{
    m_restartStream();
    AGWPE_Header raw;
    raw.kind = 'k';
    m_write(raw.toBytes());
    // An engine that resets the connection right after accepting it makes this write report
    // the error: the link is then down and stays in error until it is re-opened.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    AX25_interface::OnConnected();
}

qint64 AGWPE::send_packet(QByteArray &payload)
{
    AX25Header hdr;
    fill_ax25_header(hdr, m_groundCallSign, m_boardCallSign, kGroundSsid, kBoardSsid);

    AGWPE_Header api;
    api.kind = 'K';
    std::memcpy(api.callFrom, kRawCallFrom, sizeof kRawCallFrom);
    std::memcpy(api.callTo, kRawCallTo, sizeof kRawCallTo);
    // Counts the AX.25 header but not the API header: a 100-byte payload gives 117, and the whole
    // frame is 36 + 117 = 153 bytes.
    api.dataLen = static_cast<uint32_t>(sizeof hdr) + static_cast<uint32_t>(payload.size());

    QByteArray frame = api.toBytes();
    frame.reserve(AGWPE_Header::kSize + static_cast<int>(api.dataLen));
    frame.append(reinterpret_cast<const char *>(&hdr), static_cast<int>(sizeof hdr));
    frame.append(payload);
    return m_write(frame);
}

void AGWPE::OnReadyRead()
{
    m_readStream();
}

// Returns the number of bytes used, which never reaches past the end of one frame. If 20 bytes and
// then 100 arrive for a frame with 50 data bytes, the first call takes 20, the second 16 + 50 =
// 66, and the remaining 34 belong to the next frame.
int AGWPE::m_takeBytes(const char *data, int size)
{
    int taken = 0;
    if (!m_headerRead) {
        taken = std::min(size, AGWPE_Header::kSize - m_headerBytes.size());
        m_headerBytes.append(data, taken);
        if (m_headerBytes.size() < AGWPE_Header::kSize)
            return taken;
        m_packet.header = AGWPE_Header::fromBytes(m_headerBytes.constData());
        m_headerBytes.clear();
        m_packet.data.clear();
        m_dataRead = 0;
        m_headerRead = true;
        if (m_packet.header.dataLen > kMaxDataLength) {
            qWarning("AGWPE link: the engine announced %u data bytes, more than %u; "
                     "closing the connection",
                     m_packet.header.dataLen, kMaxDataLength);
            m_resetReceive();
            socket->abort();
            emit Error(QAbstractSocket::UnknownSocketError);
            return -1;
        }
    }
    const bool kept = m_packet.header.kind == 'K';
    const uint32_t wanted = m_packet.header.dataLen - m_dataRead;
    const int part = static_cast<int>(std::min<uint32_t>(wanted, uint32_t(size - taken)));
    if (kept)
        m_packet.data.append(data + taken, part);
    m_dataRead += static_cast<uint32_t>(part);
    taken += part;
    if (m_dataRead < m_packet.header.dataLen)
        return taken;
    m_headerRead = false;
    if (kept) {
        QByteArray frame;
        // The buffer is moved out and m_headerRead cleared before the emit, so a slot that resets
        // the reception cannot disturb the frame being delivered.
        frame.swap(m_packet.data);
        emit PacketArrived(frame);
    }
    return taken;
}

void AGWPE::m_resetReceive()
{
    m_packet = AGWPE_Packet();
    m_headerRead = false;
    m_headerBytes.clear();
    m_dataRead = 0;
}
