#pragma once

#include "abstract_connector.h"
#include "ax25_interface.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The connector of both AX.25 links: every message sent becomes the payload of one frame;
// every received frame is cut into the messages it holds, which go to the exchange interface.
// The TCP and framing work is done by the AX25_interface it owns.
class AX25_connector : public AbstractConnector
{
    Q_OBJECT
public:
    // Takes ownership of `link` and starts the first connection attempt.
    AX25_connector(AX25_interface *link, const QString &host, quint16 port,
                   QObject *parent = nullptr);
    ~AX25_connector() override;

    void HW_init() override;
    void HW_close() override;
    // Returns the message's data length, or -1 when the message cannot be sent (no data for
    // a non-zero length) or the socket does not take the frame.
    qint64 dravin_send_message(tag_dravin_message *msg) override;

    // The TCP end of the link; its Connected signal is what the connection tool bar follows.
    AX25_interface *interface() const { return m_interface.get(); }

    // Copies the frame's first 17 bytes into `hdr` (zeros where the frame is shorter) and cuts
    // the rest into messages. The messages' data point into `frame`, which must stay unchanged
    // while they are used.
    static std::vector<tag_dravin_message> AX25_to_Dravin_vector(QByteArray &frame,
                                                                 AX25Header &hdr);
    // The call-sign text of an address field: at most six characters, ending at the first
    // zero byte or shifted blank.
    static QString AX25_CallSignToStr(const uint8_t *address);

public slots:
    void OnConnected();
    void OnError(QAbstractSocket::SocketError error);
    void OnPacketArrived(QByteArray pkt_data);

private:
    std::unique_ptr<AX25_interface> m_interface;
    QString m_host;
    quint16 m_port;
};
