#pragma once

#include "transport/abstract_connector.h"
#include "transport/ax25_interface.h"
#include "transport/receivepacer.h"
#include "model/failureepisode.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSslError>
#include <QString>

#include <memory>
#include <vector>

class AbstractConnectorParms;
class DravinConfigData;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// The connector of both AX.25 links: every message sent becomes the payload of one frame;
// every received frame is cut into the messages it holds, which go to the exchange interface
// in bounded batches (ReceivePacer); the link reads no further frame while messages wait.
// The TCP and framing work is done by the AX25_interface it owns.
//
// Telemetry forwarding: once configured with the station's call sign and position, every
// received frame from a listed satellite is posted to the configured telemetry services, and
// every received frame is written to two reception logs under "logs/" (a CSV file
// "<time>.satnogs.csv" and a KISS-framed file "<time>.kss").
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
    QObject *linkObject() const override { return m_interface.get(); }
    const ReceivePacer *pacer() const { return &m_pacer; }

    // Copies the frame's first 17 bytes into `hdr` (zeros where the frame is shorter) and cuts
    // the rest into messages. The messages' data point into `frame`, which must stay unchanged
    // while they are used.
    static std::vector<tag_dravin_message> AX25_to_Dravin_vector(QByteArray &frame,
                                                                 AX25Header &hdr);
    // The call-sign text of an address field: at most six characters, ending at the first
    // zero byte or shifted blank.
    static QString AX25_CallSignToStr(const uint8_t *address);

    // Configures forwarding and opens the reception logs. Nothing happens unless the station
    // call sign, latitude and longitude are all set. Satellites are matched by their exact
    // call sign. A failure to create "logs/" or open a log is reported once.
    void SiDS_init(AbstractConnectorParms *parms);
    // The same from the configuration store; a satellite is taken only when both its call
    // sign and its NORAD id are present.
    void SiDS_init(const DravinConfigData &config);

    // Forwards one received frame (port byte first) when its source call sign names a
    // configured satellite: posts it to the main and then to the reserve service, each when
    // set. The frame itself is left unchanged. True when it was posted to at least one service.
    bool SiDS_submit(const QByteArray &frame, const QDateTime &time);
    // Posts one AX.25 frame (without port byte) received at `time` to `url` for the satellite
    // `noradId`. An empty frame is not posted. False when nothing was posted or the post failed
    // at once.
    bool SiDS_submit(const QByteArray &frame, const QDateTime &time, const QString &url,
                     const QString &noradId);

    // Every post gives up when no data moves for this long.
    static constexpr int kSidsTransferTimeoutMs = 30000;

public slots:
    void OnConnected();
    void OnError(QAbstractSocket::SocketError error);
    void OnPacketArrived(QByteArray pkt_data);
    void handleEndOfRequest(QNetworkReply *reply);
    void handleError(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    // Writes the frame (port byte first) received at `time` to the reception logs that are
    // open.
    void m_writeReceptionLogs(const QByteArray &frame, const QDateTime &time);
    void m_openReceptionLogs();
    // Reports a failed write of a reception log once per episode, and after it how many frames
    // the episode lost.
    static void m_logWritten(FailureEpisode &episode, bool written, const char *failure,
                             const QString &path);

    std::unique_ptr<AX25_interface> m_interface;
    ReceivePacer m_pacer;
    QString m_host;
    quint16 m_port;
    QNetworkAccessManager *m_network;
    // Satellite call sign -> NORAD id.
    QMap<QString, QString> m_satellites;
    QString m_stationCallSign;
    QString m_latitude;
    QString m_longitude;
    QString m_urlMain;
    QString m_urlReserve;
    std::unique_ptr<QFile> m_csvLog;
    std::unique_ptr<QFile> m_kissLog;
    // Their paths (a log file is opened from its descriptor and holds no name).
    QString m_csvLogPath;
    QString m_kissLogPath;
    FailureEpisode m_csvEpisode;
    FailureEpisode m_kissEpisode;
};
