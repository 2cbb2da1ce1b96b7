#pragma once

// The server end of the message-server protocol: registers the applications that introduce
// themselves, hands the messages of ordinary applications to the hardware side, stamps every
// message and sends it, with the server's record of it, to every registered application.
//
// The protocol has no authentication: whoever reaches the port may register and send. The
// server therefore listens on the loopback address unless told otherwise.

#include "transport/ax25header.h"
#include "model/dravinmessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>

class QTcpServer;
class QTcpSocket;

// One registered application.
struct dcd_client_info_t {
    uint32_t id = 0;        // unique among the registered clients
    QString description;    // "Dravin control app (ver: N)" or "Unknown client! (ver: N)"
    QString name;           // the name from its client info
    QTcpSocket *socket = nullptr; // its connection
    uint8_t active = 0;     // 1 for a registered client
    uint8_t simulator = 0;  // 1: stands in for the spacecraft side
    QDateTime connected;    // UTC time of registration
    uint32_t version = 0;   // from its client info
};

Q_DECLARE_METATYPE(dcd_client_info_t)

class DravinTCPserver : public QObject
{
    Q_OBJECT
public:
    enum SrvRxState { RxIdle = 0, RxMsg2Sat = 1, RxMsg2App = 2, RxAppInfo = 3 };
    Q_ENUM(SrvRxState)

    // Listens at `port` (0: any free port) on `address`, the loopback by default.
    explicit DravinTCPserver(quint16 port, QObject *parent = nullptr,
                             const QHostAddress &address = QHostAddress::LocalHost);
    ~DravinTCPserver() override;

    // Starts listening; false (with a critical message) when that fails.
    bool start();
    // As start; once listening also takes `state` as the hardware state.
    bool startWithState(uint32_t state);
    // Every connection is closed and every client announced gone; then listening ends.
    void stop();
    bool restart();

    void sendStateToAllClients();
    void sendInfoToClient(QTcpSocket *socket);
    void sendStateToClient(QTcpSocket *socket);
    void sendDravinToClient(QTcpSocket *socket, const dravin_message *msg, quint64 stampId,
                            quint32 status, quint32 dir, quint32 tag, const AX25Header *hdr);
    // To every client: the message with the current stamp, `status`, the direction of the
    // sender's kind, and `recId` as the tag for the sender only.
    int broadcastMsgWithStatus(const dcd_client_info_t &sender, const dravin_message *msg,
                               quint32 status, quint32 recId);
    // To every client but the sender, with the current stamp.
    int broadcastMsgFromFakeSat(const dcd_client_info_t &sender, const dravin_message *msg,
                                quint32 dir, quint32 status, quint32 tag);
    // Copies the client at `index` into `rec` and returns the index; -1 when there is none.
    int getClientInfoAt(int index, dcd_client_info_t &rec) const;
    void addClient(const dcd_client_info_t &rec);

    int clientCount() const { return m_clients.size(); }
    // Open connections, registered or not.
    int connectionCount() const { return m_connections.size(); }
    // The port listened at (the one chosen when constructed with 0), 0 while not listening.
    quint16 serverPort() const;
    // Most bytes one connection may have waiting to be written; a client that lets more pile
    // up (it does not read) is disconnected, so that it cannot make the server hold
    // everything sent to it.
    static constexpr qint64 kMaxPendingWriteBytes = 4 * 1024 * 1024;
    // Most bytes all connections together may have waiting: past it the connection with the
    // most waiting is disconnected the same way, so that the server's memory stays bounded
    // however many clients do not read.
    static constexpr qint64 kMaxTotalPendingWriteBytes = 64 * 1024 * 1024;
    // Sets both bounds (kMaxPendingWriteBytes and kMaxTotalPendingWriteBytes until set).
    void setPendingWriteBounds(qint64 perConnection, qint64 total);
    // Bytes waiting to be written, all connections together.
    qint64 pendingWriteBytes() const { return m_pendingTotal; }
    QHostAddress listenAddress() const { return m_address; }
    uint32_t hardwareState() const { return m_hwState; }
    quint64 stampId() const { return m_stampId; }

signals:
    // A message from an ordinary application is to go to the spacecraft; its data are valid
    // during the emission only.
    void signalDravinToHW(const dravin_message &msg);
    void newClientAdded(dcd_client_info_t newcl);
    void signalDisconnected(quint32 clientId);

public slots:
    void slotNewConnection();
    void slotReadClient();
    void slotDisconnected();
    void slotCloseServer();
    // Stores the hardware state and sends it to every client.
    void slotHardwareStatusHandler(quint32 newState);
    void slotIncrementStampID();

private:
    // What one connection has received and not yet consumed.
    struct Connection {
        QByteArray buffer;
        SrvRxState state = RxIdle;
        int expectedLength = 0;
        bool readPosted = false; // a further read of the socket is posted
        qint64 pending = 0;      // bytes waiting to be written, as last seen
    };

    // Reads one chunk of the socket and handles the frames it completes; when more waits,
    // posts the next read, so that what was relayed is written out before more comes in.
    void m_readChunk(QTcpSocket *socket);

    // Handles every complete frame at the front of the socket's buffer; false when the
    // connection or the server went away meanwhile.
    bool m_processReceived(QTcpSocket *socket);
    void m_handleFrame(QTcpSocket *socket, SrvRxState state, const QByteArray &frame);
    void m_handleClientInfo(QTcpSocket *socket, const QByteArray &frame);
    void m_handleAppMessage(QTcpSocket *socket, const QByteArray &frame);
    void m_handleInjected(QTcpSocket *socket, const QByteArray &frame);
    // The sender's record: the last client registered on the socket; -1 for none.
    int m_senderIndex(const QTcpSocket *socket) const;
    // Hands a message of an ordinary application to the hardware side and sets the hand-over
    // flag; a simulator's message stays. False when the server was destroyed meanwhile.
    bool m_handOver2HW(const dcd_client_info_t &sender, const dravin_message &msg);
    void m_write(QTcpSocket *socket, const QByteArray &frame);
    // Disconnects a client that lets too much wait, with a warning.
    void m_dropSlowReader(QTcpSocket *socket);
    // Takes the socket's bytes waiting into the total.
    void m_notePending(QTcpSocket *socket);
    // While the total is over its bound, drops the connection with the most waiting. False
    // when the server went away meanwhile.
    bool m_boundTotalPending();

    uint32_t m_hwState = 0;
    uint32_t m_secondStateWord = 0;
    uint32_t m_handOver = 0;
    quint16 m_port = 0;
    QHostAddress m_address;
    QTcpServer *m_listener = nullptr;
    QList<dcd_client_info_t> m_clients;
    QHash<QTcpSocket *, Connection> m_connections;
    qint64 m_maxPending = kMaxPendingWriteBytes;
    qint64 m_maxPendingTotal = kMaxTotalPendingWriteBytes;
    qint64 m_pendingTotal = 0; // sum of the connections' `pending`
    quint64 m_stampId = 0;
};
