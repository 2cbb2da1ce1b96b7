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
//
// Reception reads the stream in bounded chunks and hands the subclass as many bytes as it
// takes for one frame at a time, so that the connector can stop reading after any frame
// (pauseReading). While reading is paused, nothing more is taken from the socket: the socket
// buffers at most kReadBufferBytes and the system's TCP window then holds the sender back.
// When the connection ends, every whole frame the socket still holds is handed on before the
// partly received one is dropped.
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

    // Most bytes the socket holds for the link before the sender is held back.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // While paused, no further byte is taken from the stream. Resuming reads on in the next
    // pass of the event loop.
    void pauseReading() { m_readingPaused = true; }
    void resumeReading();
    bool readingPaused() const { return m_readingPaused; }
    // Received bytes the socket holds that the link has not read yet.
    qint64 bufferedBytes() const;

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

    // Reads what the socket holds and hands it to m_takeBytes, frame by frame, until reading is
    // paused or nothing is left. The subclasses' OnReadyRead.
    void m_readStream();
    // Forgets the bytes read but not taken and the partly received frame (m_resetReceive): a
    // new connection starts afresh.
    void m_restartStream();
    // Takes bytes of the stream: at most up to the end of one frame, which it emits. Returns the
    // count taken, or -1 when the link gave up the connection (the rest is then dropped).
    virtual int m_takeBytes(const char *data, int size) = 0;
    // Drops the partly received frame.
    virtual void m_resetReceive() = 0;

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

private:
    // The connection has ended: what the socket still holds is read whether paused or not.
    void m_streamEnded();

    // The chunk last read from the socket and how far the subclass has taken it.
    QByteArray m_input;
    int m_inputPos = 0;
    bool m_readingPaused = false;
    bool m_reading = false;   // m_readStream is under way
    bool m_draining = false;  // the connection ended: read to the end, then start afresh

    // The largest chunk read from the socket at once.
    static constexpr qint64 kReadChunkBytes = 16 * 1024;
};
