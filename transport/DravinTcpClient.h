#pragma once

// The application end of the message-server protocol: one TCP connection to the message
// server, registration with a client info frame, a write queue with one frame in the socket at
// a time, and reassembly of the server's frames into signals.

#include "model/dravinmessage.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class QTcpSocket;

// The call-sign text of an AX.25 address field: at most six bytes, each shifted right by one
// bit, ending before the first zero byte or shifted blank (0x00 or 0x40).
QString AX25_CallSignToStr(const uint8_t *address);

class DravinTCPclient : public QObject
{
    Q_OBJECT
public:
    enum ConnState { ConnPending = 0, ConnNone = 1, ConnOk = 2, ConnError = 3 };
    Q_ENUM(ConnState)
    // The server's hardware state; a state frame's word is taken unchanged, so values outside
    // the enumerators occur.
    enum HwConnState : uint32_t {
        HwConnUnknown = 100,
        HwConnPending = 1,
        HwConnOk = 2,
        HwConnError = 0
    };
    Q_ENUM(HwConnState)
    enum ClientRxState { RxIdle = 0, RxMsgFromSat = 1, RxSrvInfo = 2, RxSrvState = 3 };
    Q_ENUM(ClientRxState)

    DravinTCPclient(const QString &host, quint16 port, bool simulator = false,
                    QObject *parent = nullptr);
    ~DravinTCPclient() override;

    // Store the state and announce it (also when it does not change).
    void changeStatus(ConnState newState);
    void changeHwStatus(HwConnState newState);

    ConnState connState() const { return m_connState; }
    HwConnState hwState() const { return m_hwState; }
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }
    // Address and port of the next connection; a connection under way is not touched.
    void setHost(const QString &host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }
    // The connection to the server.
    QTcpSocket *socket() const { return m_socket; }

signals:
    void connChanged(DravinTCPclient::ConnState newState);
    // A message the server reports: its head (data pointer null), its data and the server's
    // record of it.
    void signal_dravin_RX_message(const dravin_message &msg, const QByteArray &data,
                                  const dcs_dravin_to_app_t &dcdMsg);
    // The source call sign of a reported message that came with its AX.25 header; emitted
    // just before that message's signal_dravin_RX_message.
    void signal_callsign_received(QString callsign);
    void clientDisconnected();
    void hw_connStateChanged(DravinTCPclient::HwConnState newState);

public slots:
    void slotConnected();
    void slotDisconnected();
    void slotReadyRead();
    // Forgets what was queued and received, then connects unless a connection attempt is under
    // way.
    void start();
    // Queues a frame (isNew) and writes the queue's first frame unless a write is in flight.
    // With isNew false nothing is queued: the frame at the front of the queue is written.
    void sendToServer(const QByteArray &arr, bool isNew = true);
    void slotReconnect_toServer();
    void slotError(QAbstractSocket::SocketError err);
    void slotSendInfoToServer();
    void sendDravinToServer(dravin_message *msg, quint32 recId = 0);
    // Sends a message as if the spacecraft side had sent it (for a simulator client).
    void sendDravinToServerFake(dravin_message *msg, quint64 stampId, quint32 status,
                                quint32 dir, quint32 tag);
    void handleBytesWritten(qint64 bytes);

private:
    // Handles every complete frame at the front of the receive buffer; false when the client
    // was reset or destroyed by a receiver of its signals.
    bool m_processReceived();
    void m_handleFrame(ClientRxState state, const char *frame, int total);
    void m_resetReceive();
    void m_resetWrite();
    void m_writeFront();

    QTcpSocket *m_socket = nullptr;
    QString m_host;
    quint16 m_port = 0;
    ConnState m_connState = ConnNone;
    HwConnState m_hwState = HwConnUnknown;
    ClientRxState m_rxState = RxIdle;
    int m_expectedLength = 0;
    QByteArray m_rxBuffer;
    bool m_simulator = false;
    QList<QByteArray> m_writeQueue;
    bool m_writeInFlight = false;
    qint64 m_inFlightSize = 0;   // bytes of the front frame the socket took
    qint64 m_inFlightWritten = 0; // of those, bytes reported written so far
    quint64 m_rxGeneration = 0;  // counts receive resets, so a pass notices one made by a receiver
};
