#pragma once

#include "transport/ax25_interface.h"

#include <QByteArray>

// The KISS link to a TNC over TCP: frames are FEND, the command byte, the escaped AX.25 frame,
// FEND.
class KISS : public AX25_interface
{
    Q_OBJECT
public:
    static constexpr char FEND = '\xC0';
    static constexpr char FESC = '\xDB';
    static constexpr char TFEND = '\xDC';
    static constexpr char TFESC = '\xDD';

    // Largest escaped frame kept while waiting for its closing FEND; a longer one is dropped
    // up to the next FEND.
    static constexpr int kMaxFrameSize = 1 << 20;

    KISS(const QByteArray &groundCallSign, const QByteArray &boardCallSign, quint8 groundSsid,
         quint8 boardSsid, QObject *parent = nullptr);

    qint64 send_packet(QByteArray &payload) override;

    // Escapes `data` in place from position `start` to its end.
    static void escape(QByteArray &data, quint16 start);
    // Removes every FEND and undoes the escapes, in place.
    static void deescape(QByteArray &data);

public slots:
    void OnConnected() override;
    void OnReadyRead() override;

private:
    int m_takeBytes(const char *data, int size) override;
    void m_resetReceive() override;
    void m_frameEnded();

    // Bytes of the frame being received, up to its closing FEND.
    QByteArray m_frame;
    // Set after an overlong frame: everything up to the next FEND is dropped.
    bool m_dropping = false;
};
