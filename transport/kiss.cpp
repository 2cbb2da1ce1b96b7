/*
 * Wraps outgoing packets in KISS frames and cuts the received byte stream back into packets.
 * Received bytes gather in m_takeBytes until a FEND, then m_frameEnded filters and unescapes the
 * frame and emits it with its command byte still in front. m_frame and m_dropping carry an
 * unfinished frame from one read to the next.
 */
#include "transport/kiss.h"

#include <QDebug>
#include <QTcpSocket>

#include <cstring>

KISS::KISS(const QByteArray &groundCallSign, const QByteArray &boardCallSign, quint8 groundSsid,
           quint8 boardSsid, QObject *parent)
    : AX25_interface(groundCallSign, boardCallSign, groundSsid, boardSsid, parent)
{
}

qint64 KISS::send_packet(QByteArray &payload)
{
    AX25Header hdr;
    fill_ax25_header(hdr, m_groundCallSign, m_boardCallSign, kGroundSsid, kBoardSsid);

    QByteArray frame;
    frame.reserve(2 + static_cast<int>(sizeof hdr) + 2 * payload.size() + 1);
    frame.append(FEND);
    frame.append(reinterpret_cast<const char *>(&hdr), static_cast<int>(sizeof hdr));
    frame.append(payload);
    // Positions 0 and 1, the opening FEND and the command byte, must stay raw. The closing FEND is
    // added afterwards, or it would be escaped as data.
    escape(frame, 2);
    frame.append(FEND);
    return m_write(frame);
}

void KISS::escape(QByteArray &data, quint16 start)
{
    const int size = data.size();
    int specials = 0;
    for (int i = start; i < size; ++i) {
        if (data.at(i) == FEND || data.at(i) == FESC)
            ++specials;
    }
    if (specials == 0)
        return;

    // Grow once, then move every byte to its place from the end backwards.
    data.resize(size + specials);
    char *p = data.data();
    int out = size + specials;
    // Going backwards, out never falls below in, so no unread byte is overwritten. From start 0,
    // 41 C0 grows to 3 bytes: C0 puts DC at 2 and DB at 1, then 41 lands at 0.
    for (int in = size - 1; in >= start; --in) {
        const char c = p[in];
        if (c == FEND) {
            p[--out] = TFEND;
            p[--out] = FESC;
        } else if (c == FESC) {
            p[--out] = TFESC;
            p[--out] = FESC;
        } else {
            p[--out] = c;
        }
    }
}

void KISS::deescape(QByteArray &data)
{
    char *p = data.data();
    const int size = data.size();
    int out = 0;
    bool escaped = false;
    for (int in = 0; in < size; ++in) {
        const char c = p[in];
        if (c == FEND) {
            escaped = false;
        } else if (escaped) {
            // DB DC gives C0 and DB DD gives DB; after any other byte the FESC is lost and the
            // byte kept.
            p[out++] = c == TFEND ? FEND : c == TFESC ? FESC : c;
            escaped = false;
        } else if (c == FESC) {
            escaped = true;
        } else {
            p[out++] = c;
        }
    }
    data.truncate(out);
}

void KISS::OnConnected()
{
    m_restartStream();
    AX25_interface::OnConnected();
}

void KISS::OnReadyRead()
{
    m_readStream();
}

int KISS::m_takeBytes(const char *data, int size)
{
    const auto *fend = static_cast<const char *>(std::memchr(data, FEND, std::size_t(size)));
    const int end = fend ? int(fend - data) : size;
    if (!m_dropping) {
        if (m_frame.size() + end > kMaxFrameSize) {
            qWarning("KISS link: a frame longer than %d bytes was dropped", kMaxFrameSize);
            m_frame.clear();
            m_dropping = true;
        } else {
            m_frame.append(data, end);
        }
    }
    if (!fend)
        return size;
    m_frameEnded();
    // Counts the FEND as taken: with 10 bytes and a FEND at index 3 it returns 4, and the other 6
    // belong to later frames.
    return end + 1;
}

void KISS::m_frameEnded()
{
    QByteArray frame;
    frame.swap(m_frame);
    m_dropping = false;
    // Empty frames (back-to-back FENDs) and commands other than data frames carry nothing.
    if (frame.isEmpty() || (static_cast<uint8_t>(frame.at(0)) & 0x0F) != 0)
        return;
    // Unescaping has to wait until the frame is cut out, because it brings back C0 bytes that
    // would look like frame ends.
    deescape(frame);
    emit PacketArrived(frame);
}

void KISS::m_resetReceive()
{
    m_frame.clear();
    m_dropping = false;
}
