#pragma once

#include "transport/datagrambatch.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <deque>

class QTimer;
class QUdpSocket;

// The socket end of the UDP link: binds the link's port, joins the multicast group, sends
// datagrams to the group and reports every datagram received.
class UDP_PacketSender : public QObject
{
    Q_OBJECT
public:
    explicit UDP_PacketSender(QObject *parent = nullptr);
    ~UDP_PacketSender() override;

    // Sends the bytes as one datagram to the group and port (multicast TTL 128); returns the
    // byte count written, or -1 (also while the link is closed).
    virtual qint64 send_packet(const QByteArray &bytes);

    // Binds the port on every IPv4 address (no address sharing), joins the group and emits
    // Connected. When the port cannot be bound (another program holds it) the socket reports
    // the error (Error) and Connected is not emitted: the link then only sends, from a port
    // of the system's choosing (kept across attempts), and a warning names that port; the
    // next Connect tries the configured port again. A socket already bound to this port and
    // group is kept as it is (only Connected is emitted); any other open socket is closed
    // and opened again.
    void Connect(const QString &host, quint16 port);
    // Reads every datagram the socket holds already (PacketArrived, whether reading is paused
    // or not), then closes it: what had arrived before the close is handed on, nothing after.
    void Disconnect();

    // Whether the configured port is bound (the link receives what is sent to it).
    bool listening() const;

    // Logs the socket error (once until the link is up again) and passes it on through Error.
    void error(QAbstractSocket::SocketError err);

    // While paused, no datagram is read: they wait in the socket's queue, which the system
    // bounds (and counts what it drops). Resuming reads what waits in the next pass. (A batch
    // read before the pause still goes on whole: the link keeps nothing read.)
    void pauseReading() { m_readingPaused = true; }
    void resumeReading();
    bool readingPaused() const { return m_readingPaused; }

    // Whether datagrams are read many with one system call (DatagramBatch); on from the start
    // where the build has the call. Off, they are read one at a time through the socket.
    void setBatchReading(bool on) { m_batchReading = on && DatagramBatch::compiledIn(); }
    bool batchReading() const { return m_batchReading; }

    // A pass that read datagrams in batches ends without asking the socket to announce the
    // next one: the next read comes this long after and takes together what came meanwhile
    // (the socket's queue holds it), so a steady stream costs one pass per hold, not one per
    // datagram. A read that finds nothing lets the socket announce again, so a datagram that
    // comes alone is read at once.
    static constexpr int kHoldMs = 2;

    // The receive buffer asked of the system for the bound port: room for a few thousand
    // datagrams while the receiving side is busy. The system may grant less (on Linux at most
    // twice the setting net.core.rmem_max); the link then warns, once, naming what it got.
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
    // The size asked at the next binding of the port (kReceiveBufferBytes until set).
    void setReceiveBufferAsked(int bytes) { m_receiveBufferAsked = bytes; }
    int receiveBufferAsked() const { return m_receiveBufferAsked; }
    // The receive buffer of the socket as the system reports it (0: no socket).
    int receiveBufferGranted() const;

public slots:
    virtual void OnConnected();
    virtual void OnReadyRead();

signals:
    void Connected();
    void Error(QAbstractSocket::SocketError error);
    void PacketArrived(const QByteArray &pkt_data);

private:
    // An IPv4 datagram carries at most 65 507 bytes of data.
    static constexpr int kLargestDatagram = 65536;

    // A batch reads as many datagrams as this many bytes hold of the largest one the last
    // batch read (at least one, at most DatagramBatch::kCapacity): datagrams of the largest
    // size are read one at a time, as the pacer takes them; small ones many at once.
    static constexpr int kBatchBytes = 64 * 1024;

    // Emits PacketArrived for every datagram, in the order read, until the socket has no more,
    // or (with `whilePaused` false) reading is paused: batches from the socket, each handed
    // on whole, and last one read through the socket, which finds nothing (or a datagram that
    // came meanwhile) and so lets the socket announce the next one. Without `whilePaused`, a
    // pass whose batches found datagrams ends instead with the hold (kHoldMs).
    void m_readPending(bool whilePaused);
    // The datagram's receive line, then PacketArrived.
    void m_handOn(const QByteArray &datagram);
    // The configured port could not be bound: binds the send-only port and reports it.
    void m_fallBackToSendOnly(const QString &reason);
    // Multicast TTL and receive buffer size, for a bound socket.
    void m_setOptions();
    // Warns, once for the link, when the system granted less receive buffer than asked.
    void m_checkReceiveBuffer();

    QUdpSocket *m_socket;
    QHostAddress m_group{QStringLiteral("127.0.0.1")};
    quint16 m_port = 0;
    QByteArray m_readBuffer;
    DatagramBatch m_batch;
    QTimer *m_holdTimer;
    // Read by a batch, not handed on yet (a receiver may read again, from an event loop of its
    // own, while a batch goes on: it goes on with these first, in order).
    std::deque<QByteArray> m_readAhead;
    bool m_batchReading = DatagramBatch::compiledIn();
    int m_largestRead = DatagramBatch::kSlotBytes; // largest datagram of the last batch
    bool m_readingPaused = false;
    int m_receiveBufferAsked = kReceiveBufferBytes;
    bool m_receiveBufferCutReported = false;
    // Set while the configured port cannot be bound and the socket only sends.
    bool m_sendOnly = false;
    // The port sent from meanwhile (0: none yet), kept across attempts.
    quint16 m_sendOnlyPort = 0;
    // Reported once a failure episode, until the configured port is bound or the link is
    // closed: the socket error, and the send-only port (-1: not reported yet).
    bool m_errorLogged = false;
    int m_reportedSendOnlyPort = -1;
};
