/*
 * Turns link settings into a connector that the caller owns. read_connector_parms fills the
 * settings from the configuration, and build creates the matching connector from them; both go
 * through classify, so they agree on which kind of link a name means. The two connectors_factory
 * overloads share build and differ only in the source of the telemetry-forwarding settings, which
 * they pass in as a callback.
 */
#include "transport/connectors_factory.h"

#include "transport/agwpe_connector.h"
#include "model/dravinconfigdata.h"
#include "transport/kiss_connector.h"
#include "transport/udp_connector.h"

#include <QCoreApplication>
#include <QDebug>

#include <functional>

namespace {

enum class LinkKind { Agwpe, Kiss, Udp, Unknown };

// Five characters long, which is as many as AX25_interface::fill_ax25_header copies from a call
// sign.
const QByteArray kDefaultCallSign = QByteArrayLiteral("Q3ZXV");
const QString kDefaultHost = QStringLiteral("127.0.0.1");

// The three tests differ in strictness: "agwpe" is Unknown, "my kisstcp 2" is Kiss, "udp" is Udp
// and "UDP2" is Unknown.
LinkKind classify(const QString &interface)
{
    if (interface == QLatin1String("AGWPE"))
        return LinkKind::Agwpe;
    if (interface.contains(QLatin1String("KISSTCP"), Qt::CaseInsensitive))
        return LinkKind::Kiss;
    if (interface.compare(QLatin1String("UDP"), Qt::CaseInsensitive) == 0)
        return LinkKind::Udp;
    return LinkKind::Unknown;
}

// Accepts decimal text from 1 to 65535. "8100" gives 8100, while "", "0", "12ab" and "70000" all
// give the fallback, because toUShort reports failure on overflow as well as on stray characters.
quint16 portOr(const QString &text, quint16 fallback)
{
    bool ok = false;
    const quint16 port = text.toUShort(&ok, 10);
    return ok && port != 0 ? port : fallback;
}

// Logs the line that names the link being built, in the operator's language.
void announce(const char *text)
{
    qInfo().noquote() << QCoreApplication::translate("ConnectorsFactory", text)
                             + QLatin1Char('\n');
}

// Applying this twice changes nothing, so build can repeat it for settings that did not come
// through read_connector_parms.
QByteArray callSignOr(const QByteArray &callSign)
{
    return callSign.isEmpty() ? kDefaultCallSign : callSign;
}

// Builds the link; `configureForwarding` sets up telemetry forwarding on an AX.25 link.
AbstractConnector *build(const AbstractConnectorParms &parms,
                         const std::function<void(AX25_connector *)> &configureForwarding)
{
    // Host and port are used as they stand; their defaults are filled in only by
    // read_connector_parms.
    const QString host = parms.host;
    const quint16 port = parms.port;
    const QByteArray board = callSignOr(parms.callsignBoard);
    const QByteArray ground = callSignOr(parms.callsignGround);
    // In the address bytes of fill_ax25_header these give 0x61 for the ground station as source
    // (0x61 | 0 << 1) and 0x62 for the board as destination (0x60 | 1 << 1).
    constexpr quint8 groundSsid = 0;
    constexpr quint8 boardSsid = 1;

    switch (classify(parms.interface)) {
    case LinkKind::Agwpe: {
        announce(QT_TRANSLATE_NOOP("ConnectorsFactory", "AGWPE hw-interface will be used."));
        auto *connector =
            new AGWPE_connector(host, port, ground, board, groundSsid, boardSsid, nullptr);
        connector->setName(QStringLiteral("AGWPE"));
        configureForwarding(connector);
        return connector;
    }
    case LinkKind::Kiss: {
        announce(QT_TRANSLATE_NOOP("ConnectorsFactory", "KISSTCP hw-interface will be used."));
        auto *connector =
            new KISS_connector(host, port, ground, board, groundSsid, boardSsid, nullptr);
        connector->setName(QStringLiteral("KISSTCP"));
        configureForwarding(connector);
        return connector;
    }
    // The forwarding callback takes an AX25_connector, so it is not called for this link.
    case LinkKind::Udp: {
        announce(QT_TRANSLATE_NOOP("ConnectorsFactory", "UDP connection will be used."));
        auto *connector = new UDP_Connector(host, port, nullptr);
        connector->setName(QStringLiteral("UDP"));
        return connector;
    }
    case LinkKind::Unknown:
        break;
    }
    qCritical("Incorrect HW interface selected!\n");
    return nullptr;
}

} // namespace

void read_connector_parms(const DravinConfigData &config, AbstractConnectorParms *parms)
{
    auto value = [&](const char *key) { return config.getParameter(QLatin1String(key)); };

    parms->interface = value("Interface");
    // Stays null for an unknown link, which leaves the host and port in parms as the caller set
    // them.
    const char *hostKey = nullptr;
    const char *portKey = nullptr;
    quint16 defaultPort = 0;
    switch (classify(parms->interface)) {
    case LinkKind::Agwpe:
        hostKey = "AGWPE_Hostname";
        portKey = "AGWPE_Port";
        defaultPort = 8000;
        break;
    case LinkKind::Kiss:
        hostKey = "KISSTCP_Hostname";
        portKey = "KISSTCP_Port";
        defaultPort = 8001;
        break;
    case LinkKind::Udp:
        hostKey = "UdpHostName";
        portKey = "UdpPortName";
        defaultPort = 8000;
        break;
    case LinkKind::Unknown:
        break;
    }
    if (hostKey) {
        const QString host = value(hostKey);
        parms->host = host.isEmpty() ? kDefaultHost : host;
        parms->port = portOr(value(portKey), defaultPort);
    }

    parms->callsignBoard = callSignOr(value("CALLSIGN_BRD").toLocal8Bit());
    parms->callsignGround = callSignOr(value("CALLSIGN_GND").toLocal8Bit());
    parms->sidsCallSign = value("SiDS_CallSign");
    parms->sidsLatitude = value("SiDS_latitude");
    parms->sidsLongitude = value("SiDS_longitude");
    // The index is appended to the key, giving SiDS_SatCallSign0 and SiDS_NORAD_id0, then the same
    // names ending in 1.
    for (int i = 0; i < 2; ++i) {
        const QString index = QString::number(i);
        parms->sidsSatCallSign[i] = config.getParameter(QStringLiteral("SiDS_SatCallSign") + index);
        parms->sidsNoradId[i] = config.getParameter(QStringLiteral("SiDS_NORAD_id") + index);
    }
    parms->sidsUrlMain = value("SiDS_URL_main");
    parms->sidsUrlReserve = value("SiDS_URL_reserve");
}

AbstractConnector *connectors_factory(AbstractConnectorParms *parms)
{
    // parms must not be null: it is dereferenced here, before the link name is looked at.
    return build(*parms, [parms](AX25_connector *connector) { connector->SiDS_init(parms); });
}

AbstractConnector *connectors_factory(const DravinConfigData &config)
{
    AbstractConnectorParms parms;
    read_connector_parms(config, &parms);
    // build runs the callback before it returns, so capturing config by reference is enough.
    return build(parms, [&config](AX25_connector *connector) { connector->SiDS_init(config); });
}

AbstractConnector *change_interface(AbstractConnector *old, const DravinConfigData &config)
{
    Q_UNUSED(old)
    return connectors_factory(config);
}
