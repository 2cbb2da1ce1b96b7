#pragma once

#include "transport/ax25_interface.h"

#include <QByteArray>

#include <cstdint>

// The 36-byte header of every frame of the packet engine's TCP API; numbers little-endian.
struct AGWPE_Header {
    static constexpr int kSize = 36;

    uint8_t port = 0;
    char kind = 0;
    uint8_t pid = 0;
    char callFrom[10] = {};
    char callTo[10] = {};
    uint32_t dataLen = 0;
    uint32_t user = 0;

    QByteArray toBytes() const;
    // Reads a header from kSize bytes.
    static AGWPE_Header fromBytes(const char *bytes);
};

// One API frame: the header and its data block.
struct AGWPE_Packet {
    AGWPE_Header header;
    QByteArray data;
};

// The link to an AGWPE-compatible packet engine: raw-frame reception is switched on with a 'k'
// frame on every connection, AX.25 frames travel as raw 'K' frames both ways, every other
// frame from the engine is read and dropped.
class AGWPE : public AX25_interface
{
    Q_OBJECT
public:
    // Largest data block accepted from the engine. A frame carries the port byte, the AX.25
    // prefix and one or more messages, far below this.
    static constexpr uint32_t kMaxDataLength = 1u << 20;

    AGWPE(const QByteArray &groundCallSign, const QByteArray &boardCallSign, quint8 groundSsid,
          quint8 boardSsid, QObject *parent = nullptr);

    qint64 send_packet(QByteArray &payload) override;

public slots:
    void OnConnected() override;
    void OnReadyRead() override;

private:
    int m_takeBytes(const char *data, int size) override;
    void m_resetReceive() override;

    // The frame being received: its header once read, then its data (kept for 'K' frames
    // only, the data of other frames is skipped).
    AGWPE_Packet m_packet;
    // True between reading a header and reading its data.
    bool m_headerRead = false;
    // The bytes of a header not yet complete.
    QByteArray m_headerBytes;
    // Data bytes of the frame being received so far.
    uint32_t m_dataRead = 0;
};
