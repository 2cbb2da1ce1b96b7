#pragma once

#include "transport/abstract_connector.h"
#include "transport/receivepacer.h"
#include "transport/udp_packetsender.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

// The UDP link: every message sent becomes one datagram to the multicast group; every
// datagram received is cut into the messages it holds, which go to the exchange interface in
// bounded batches (ReceivePacer); the link reads no further datagram while messages wait.
// The socket work is done by the UDP_PacketSender it owns. The link is ready as soon as it is
// built: the constructor binds the port and joins the group. While another program holds the
// port the link is in error (and only sends); it is ready once an opening binds the port.
// Closing hands on, in order, every message that had arrived before the close.
class UDP_Connector : public AbstractConnector
{
    Q_OBJECT
public:
    // `host` is the multicast group (or a unicast address); `port` keeps its low 16 bits.
    UDP_Connector(const QString &host, int port, QObject *parent = nullptr);
    ~UDP_Connector() override;

    void HW_init() override;
    void HW_close() override;
    // Returns the byte count of the datagram written, or -1 (socket refused it, or the message
    // has no data for its length).
    qint64 dravin_send_message(tag_dravin_message *msg) override;

    UDP_PacketSender *sender() const { return m_sender.get(); }
    const ReceivePacer *pacer() const { return &m_pacer; }
    QObject *linkObject() const override { return m_sender.get(); }
    quint16 port() const { return m_port; }
    QString group() const { return m_group; }

    // Cuts a datagram into the messages it holds. Their data point into `bytes`, which must
    // stay unchanged while they are used.
    static QVector<tag_dravin_message> bytearr_to_vec_Dravin(const QByteArray &bytes);

public slots:
    void OnConnected();
    void OnError(QAbstractSocket::SocketError error);
    void OnPacketArrived(const QByteArray &pkt_data);

private:
    ReceivePacer m_pacer; // before the sender: it outlives the sender's last datagram
    std::unique_ptr<UDP_PacketSender> m_sender;
    quint16 m_port;
    QString m_group;
};
