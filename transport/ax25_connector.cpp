/*
 * Joins a TCP framing link to the rest of the program. The link's signals become HW_READY or
 * HW_ERROR, and an outgoing message is serialised and handed over as one payload. An arriving
 * frame is counted, cut into messages and given to the pacer, then forwarded and logged. Flow
 * control forms a loop: a busy pacer pauses the link, and its drained signal resumes it.
 */
#include "transport/ax25_connector.h"

#include "transport/DravinTcpClient.h"

#include "transport/dravinexchangeinterface.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

AX25_connector::AX25_connector(AX25_interface *link, const QString &host, quint16 port,
                               QObject *parent)
    : AbstractConnector(parent)
    , m_interface(link)
    , m_host(host)
    , m_port(port)
    , m_network(new QNetworkAccessManager(this))
{
    connect(link, &AX25_interface::Connected, this, &AX25_connector::OnConnected);
    connect(link, &AX25_interface::Error, this, &AX25_connector::OnError);
    connect(link, &AX25_interface::PacketArrived, this, &AX25_connector::OnPacketArrived);
    connect(&m_pacer, &ReceivePacer::drained, link, &AX25_interface::resumeReading);
    link->Connect(m_host, m_port);
    AbstractConnector::changeState(HW_NOTINIT);
    m_network->setTransferTimeout(kSidsTransferTimeoutMs);
    connect(m_network, &QNetworkAccessManager::finished, this,
            &AX25_connector::handleEndOfRequest);
#ifndef QT_NO_SSL
    connect(m_network, &QNetworkAccessManager::sslErrors, this, &AX25_connector::handleError);
#endif
}

AX25_connector::~AX25_connector()
{
    // Members are destroyed before ~QObject drops the connections, so signals sent while the link
    // or the network manager goes down could otherwise reach slots whose members are gone.
    m_interface->disconnect(this);
    m_network->disconnect(this);
}

void AX25_connector::HW_init()
{
    m_interface->Connect(m_host, m_port);
}

void AX25_connector::HW_close()
{
    m_interface->Disconnect();
    changeState(HW_NOTINIT);
}

qint64 AX25_connector::dravin_send_message(tag_dravin_message *msg)
{
    if (!msg || (msg->length > 0 && !msg->data)) {
        qWarning("AX.25 link: message refused, it has no data for its length");
        return -1;
    }
    QByteArray payload = dravin::toWire(*msg);
    if (m_interface->send_packet(payload) < 0)
        return -1;
    // This is the data length, not the bytes written, so 0 is success for a message without data
    // and only a negative value means failure.
    return msg->length;
}

std::vector<tag_dravin_message> AX25_connector::AX25_to_Dravin_vector(QByteArray &frame,
                                                                      AX25Header &hdr)
{
    constexpr int headerSize = static_cast<int>(sizeof(AX25Header));
    hdr = AX25Header();
    const int prefix = std::min(frame.size(), headerSize);
    std::memcpy(&hdr, frame.constData(), static_cast<std::size_t>(prefix));
    // A 10-byte frame fills 10 header bytes and leaves the other 7 zero; neither it nor a bare
    // 17-byte frame holds messages, while 117 bytes leave 100 to cut.
    if (frame.size() <= headerSize)
        return {};
    return dravin::cutPayload(reinterpret_cast<const uint8_t *>(frame.constData()) + headerSize,
                              static_cast<std::size_t>(frame.size() - headerSize));
}

QString AX25_connector::AX25_CallSignToStr(const uint8_t *address)
{
    return ::AX25_CallSignToStr(address);
}

void AX25_connector::OnConnected()
{
    changeState(HW_READY);
}

void AX25_connector::OnError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
    changeState(HW_ERROR);
}

void AX25_connector::OnPacketArrived(QByteArray pkt_data)
{
    // Counts bytes, with the port byte and AX.25 header included, not frames.
    m_receiveCount += static_cast<quint64>(pkt_data.size());
    m_lastPacketSize = static_cast<quint32>(pkt_data.size());

    // The messages go on in this pass as far as it allows, the rest in the next passes; the
    // pacer keeps the frame's bytes they point into. The frame is forwarded and logged at once.
    AX25Header hdr;
    const std::vector<tag_dravin_message> messages = AX25_to_Dravin_vector(pkt_data, hdr);
    m_pacer.take(pkt_data, QVector<tag_dravin_message>(messages.begin(), messages.end()), hdr);
    if (m_pacer.busy())
        m_interface->pauseReading();

    // One timestamp serves both calls below, so the posted and the logged time of a frame agree.
    const QDateTime received = QDateTime::currentDateTimeUtc();
    SiDS_submit(pkt_data, received);
    m_writeReceptionLogs(pkt_data, received);
}
