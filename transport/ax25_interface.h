#pragma once

#include "transport/ax25header.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// The TCP end of an AX.25 link (packet engine or TNC). A subclass frames the AX.25 frames on
// the stream; the owning connector calls Connect, Disconnect and send_packet and listens to the
// three signals.
class AX25_interface : public QObject
{
    Q_OBJECT
public:
    AX25_interface(const QByteArray &groundCallSign, const QByteArray &boardCallSign,
                   quint8 groundSsid, quint8 boardSsid, QObject *parent = nullptr);
    ~AX25_interface() override;

    // Sends the payload as one AX.25 frame from the ground station to the board. Returns the
    // number of bytes handed to the socket, or -1 when the socket does not take them.
    virtual qint64 send_packet(QByteArray &payload) = 0;

    // Starts a connection attempt unless one is under way or the link is connected. The
    // result arrives through Connected or Error.
    void Connect(const QString &host, quint16 port);
    void Disconnect();

    // Fills the frame prefix. Each call sign gives its first five characters, shorter ones are
    // padded with blanks; the SSIDs use their low four bits.
    static void fill_ax25_header(AX25Header &hdr, const QByteArray &source,
                                 const QByteArray &destination, quint8 sourceSsid,
                                 quint8 destinationSsid);

public slots:
    virtual void OnConnected();
    virtual void OnReadyRead() = 0;

signals:
    void Connected();
    void Error(QAbstractSocket::SocketError error);
    // One received frame: the port byte first, the AX.25 frame after it.
    void PacketArrived(QByteArray pkt_data);

protected:
    void error(QAbstractSocket::SocketError socketError);
    // Writes the whole array to the socket and flushes it; -1 when the socket is not open for
    // writing or does not take every byte.
    qint64 m_write(const QByteArray &bytes);

    QTcpSocket *socket;
    QByteArray m_groundCallSign;
    QByteArray m_boardCallSign;
    quint8 m_groundSsid;
    quint8 m_boardSsid;
    // Set once a socket error has been logged; cleared when a connection succeeds.
    bool m_failureLogged = false;

    // Every frame goes from the ground station (SSID 0) to the board (SSID 1).
    static constexpr quint8 kGroundSsid = 0;
    static constexpr quint8 kBoardSsid = 1;
};
