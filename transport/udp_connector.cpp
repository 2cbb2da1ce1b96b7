/*
 * Joins the socket end to the message side: an arriving datagram is cut into messages for the
 * pacer, and an outgoing message becomes one datagram. The link state follows the sender's
 * Connected and Error signals. Reading pauses while the pacer still holds messages and resumes on
 * its drained signal.
 */
#include "transport/udp_connector.h"

#include "transport/dravinexchangeinterface.h"

#include <QDebug>

UDP_Connector::UDP_Connector(const QString &host, int port, QObject *parent)
    : AbstractConnector(parent)
    , m_sender(new UDP_PacketSender)
    , m_port(static_cast<quint16>(port & 0xFFFF))
    , m_group(host)
{
    connect(m_sender.get(), &UDP_PacketSender::Connected, this, &UDP_Connector::OnConnected);
    connect(m_sender.get(), &UDP_PacketSender::Error, this, &UDP_Connector::OnError);
    connect(m_sender.get(), &UDP_PacketSender::PacketArrived, this,
            &UDP_Connector::OnPacketArrived);
    connect(&m_pacer, &ReceivePacer::drained, m_sender.get(), &UDP_PacketSender::resumeReading);
    // Set before Connect, which can emit Connected or Error before it returns; set afterwards,
    // this would overwrite HW_READY or HW_ERROR.
    changeState(HW_NOTINIT);
    m_sender->Connect(m_group, m_port);
}

UDP_Connector::~UDP_Connector()
{
    m_sender->disconnect(this);
}

void UDP_Connector::HW_init()
{
    m_sender->Connect(m_group, m_port);
}

void UDP_Connector::HW_close()
{
    // Disconnect still emits PacketArrived for datagrams already queued, so they go through
    // OnPacketArrived before the state changes.
    m_sender->Disconnect();
    changeState(HW_NOTINIT);
}

qint64 UDP_Connector::dravin_send_message(tag_dravin_message *msg)
{
    // Null data is accepted when the length is 0.
    if (!msg || (msg->length > 0 && !msg->data)) {
        qWarning("UDP link: message refused, it has no data for its length");
        return -1;
    }
    return m_sender->send_packet(dravin::toWire(*msg));
}

void UDP_Connector::OnConnected()
{
    changeState(HW_READY);
}

void UDP_Connector::OnError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
    changeState(HW_ERROR);
}

void UDP_Connector::OnPacketArrived(const QByteArray &pkt_data)
{
    m_lastPacketSize = static_cast<quint32>(pkt_data.size());
    m_pacer.take(pkt_data, bytearr_to_vec_Dravin(pkt_data));
    if (m_pacer.busy())
        m_sender->pauseReading();
}

QVector<tag_dravin_message> UDP_Connector::bytearr_to_vec_Dravin(const QByteArray &bytes)
{
    const std::vector<tag_dravin_message> cut =
        dravin::cutPayload(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
    QVector<tag_dravin_message> out;
    out.reserve(static_cast<int>(cut.size()));
    for (const tag_dravin_message &m : cut)
        out.append(m);
    return out;
}
