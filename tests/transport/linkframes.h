#pragma once

// Frames as a TNC or a packet engine puts them on the TCP stream, for the tests of the AX.25
// links.

#include "transport/kiss.h"

#include <QByteArray>
#include <QtEndian>

// The 17-byte AX.25 prefix from ground station Q3ZXV-0 to board Q3ZXV-1, port byte first.
inline const QByteArray kHeader = QByteArray::fromHex("00A266B4B0AC4062A266B4B0AC406100F0");

// A frame (port byte first) in KISS framing: FEND, the port byte, the escaped rest, FEND.
inline QByteArray kissFrame(const QByteArray &frame)
{
    QByteArray e = frame;
    KISS::escape(e, 1);
    return QByteArray(1, KISS::FEND) + e + QByteArray(1, KISS::FEND);
}

// An API frame of the packet engine: the 36-byte header of the given kind announcing
// `announced` data bytes, then the data.
inline QByteArray agwpeFrame(char kind, const QByteArray &data, quint32 announced)
{
    QByteArray h(36, '\0');
    h[4] = kind;
    qToLittleEndian<quint32>(announced, h.data() + 28);
    return h + data;
}

inline QByteArray agwpeFrame(char kind, const QByteArray &data)
{
    return agwpeFrame(kind, data, static_cast<quint32>(data.size()));
}
