/*
 * Ties one tool bar to two connections: a connector handed in through setConnector, and a
 * DravinTCPclient that this object owns. The connector's state changes pass through
 * slotLinkStateChanged into slotChangeStatus, and the state stored there decides what the button
 * and the one-second timer do next. The client's received messages and call signs are passed on as
 * signals, and outgoing messages go to the client. The connector is only disconnected from, never
 * deleted here.
 */
#include "transport/dcdtcpclient.h"

#include "model/dravintablerecord.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTcpSocket>
#include <QtDebug>

namespace {

// A relative name is resolved against the working directory of the process. A file that cannot be
// loaded gives an empty icon rather than an error.
QIcon iconFromFile(const QString &fileName)
{
    return QIcon(QPixmap(QDir(fileName).path()));
}

} // namespace

DcdTcpClient::DcdTcpClient(QString serverAddress, quint16 serverPort, QObject *parent)
    : QObject(parent), m_serverAddress(serverAddress), m_serverPort(serverPort)
{
    m_connState = DravinTCPclient::ConnNone;
    m_hwConnState = DravinTCPclient::HwConnUnknown;
    m_client = new DravinTCPclient(m_serverAddress, m_serverPort, false, nullptr);
    initControls();
    // Has to follow initControls, which creates the controls and leaves the state at ConnPending.
    slotChangeStatus(DravinTCPclient::ConnNone);
    slotChangeHwStatus(DravinTCPclient::HwConnUnknown);

    connect(m_button, &QPushButton::released, this, &DcdTcpClient::slotReconnect_toServer);
    connect(m_client, &DravinTCPclient::signal_dravin_RX_message, this,
            &DcdTcpClient::slot_dravin_RX_message);
    connect(m_client, &DravinTCPclient::signal_callsign_received, this,
            &DcdTcpClient::slot_callsign_received);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &DcdTcpClient::handleReconnectTimeout);
    // The timer runs for the whole life of the object; each tick checks the state to see whether
    // there is anything to do.
    m_reconnectTimer.start(1000);
}

DcdTcpClient::~DcdTcpClient()
{
    m_reconnectTimer.stop();
    // Cut off before the controls go, so that no late state change reaches this object while it is
    // being taken apart.
    if (m_connector)
        m_connector->disconnect(this);
    releaseControls();
    delete m_client;
}

void DcdTcpClient::initControls()
{
    m_satelliteErrorIcon =
        iconFromFile(QStringLiteral("resources/icons/satellite_blockmark_24x24.png"));
    m_satellitePendingIcon =
        iconFromFile(QStringLiteral("resources/icons/satellite_refreshmark_24x24.png"));
    m_satelliteConnectedIcon =
        iconFromFile(QStringLiteral("resources/icons/satellite_checkmark_24x24.png"));
    m_serverErrorIcon = iconFromFile(QStringLiteral("resources/icons/server_cancel.png"));
    m_serverPendingIcon = iconFromFile(QStringLiteral("resources/icons/server_remove.png"));
    m_serverConnectedIcon = iconFromFile(QStringLiteral("resources/icons/server_accept.png"));
    m_serverNotConnectedIcon = iconFromFile(QStringLiteral("resources/icons/server_stop.png"));

    m_toolBar = new ToolBar(tr("Dravin server connection tool bar"), nullptr);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->addWidget(new QLabel(tr("Server")));
    m_serverAction = m_toolBar->addAction(tr("DCD server"));
    m_serverAction->setCheckable(true);
    m_satelliteAction = m_toolBar->addAction(m_satellitePendingIcon, tr("Satellite connection"));
    m_toolBar->setFixedHeight(36);
    m_button = new QPushButton(tr("Disconnect"), m_toolBar);
    m_toolBar->addWidget(m_button);
    slotChangeStatus(DravinTCPclient::ConnPending);
}

void DcdTcpClient::releaseControls()
{
    // The tool bar takes its label, actions and button with it. It is gone already when the
    // main window it was added to has been destroyed first.
    delete m_toolBar.data();
    // These belonged to the tool bar and would dangle now.
    m_button = nullptr;
    m_serverAction = nullptr;
    m_satelliteAction = nullptr;
    m_satelliteErrorIcon = QIcon();
    m_satellitePendingIcon = QIcon();
    m_satelliteConnectedIcon = QIcon();
    m_serverErrorIcon = QIcon();
    m_serverPendingIcon = QIcon();
    m_serverConnectedIcon = QIcon();
    m_serverNotConnectedIcon = QIcon();
}

void DcdTcpClient::setConnector(AbstractConnector *connector)
{
    // Dropping the old connections keeps a replaced link from changing the display, and keeps
    // signals from arriving twice when the same connector is set again.
    if (m_connector)
        m_connector->disconnect(this);
    m_connector = connector;
    m_linkDown = false;
    if (!connector)
        return;
    connect(connector, &AbstractConnector::stateChanges, this,
            &DcdTcpClient::slotLinkStateChanged);
    // The signal reports later changes only, so the state the link already has is applied by hand.
    slotLinkStateChanged(connector->state());
}

// m_linkDown limits the log to one line for each change: error, error, error, ready gives one
// warning and one "restored" message, while a first ready without an earlier error logs nothing.
void DcdTcpClient::slotLinkStateChanged(AbstractConnector::HWState newState)
{
    const QString name = m_connector ? m_connector->name() : QString();
    switch (newState) {
    case AbstractConnector::HW_READY:
        if (m_linkDown)
            qInfo().noquote() << tr("Link %1: connection restored.").arg(name);
        m_linkDown = false;
        slotConnected();
        break;
    case AbstractConnector::HW_ERROR:
        // Every failed attempt of the timer reports the error again; only the first counts.
        if (!m_linkDown)
            qWarning().noquote()
                << tr("Link %1: connection failed, retrying every second.").arg(name);
        m_linkDown = true;
        slotChangeStatus(DravinTCPclient::ConnError);
        break;
    case AbstractConnector::HW_NOTINIT:
        slotChangeStatus(DravinTCPclient::ConnNone);
        break;
    }
}

// The action matches the button text set by slotChangeStatus: "Connect" is shown for ConnNone and
// ConnError, "Disconnect" for ConnPending and ConnOk.
void DcdTcpClient::slotReconnect_toServer()
{
    if (!m_connector)
        return;
    switch (m_connState) {
    case DravinTCPclient::ConnNone:
    case DravinTCPclient::ConnError:
        // The link's connection brings ConnOk.
        m_connector->HW_init();
        break;
    case DravinTCPclient::ConnPending:
    case DravinTCPclient::ConnOk:
        m_connector->HW_close();
        // Set after HW_close, so ConnNone replaces whatever state the closing itself may have
        // reported. It also keeps the timer from opening the link again, since that acts on
        // ConnError alone.
        slotChangeStatus(DravinTCPclient::ConnNone);
        break;
    }
}

void DcdTcpClient::slotConnected()
{
    slotChangeStatus(DravinTCPclient::ConnOk);
    if (!m_toolBar)
        return;
    // These lines must follow slotChangeStatus, which sets its own icon; the style's computer icon
    // then replaces it.
    m_serverAction->setToolTip(tr("Server connection status: Connected"));
    m_serverAction->setIcon(m_toolBar->style()->standardIcon(QStyle::SP_ComputerIcon));
}

void DcdTcpClient::handleReconnectTimeout()
{
    // A link closed with the button is in ConnNone and therefore stays closed; only a failed one
    // is retried.
    if (m_connState == DravinTCPclient::ConnError && m_connector)
        m_connector->HW_init();
}

// Collects text, tool tip and icon first and applies them together. A value outside the four cases
// returns before anything is stored or shown.
void DcdTcpClient::slotChangeStatus(DravinTCPclient::ConnState newStatus)
{
    QString text;
    QString toolTip;
    const QIcon *icon = nullptr;
    bool checked = false;
    switch (newStatus) {
    case DravinTCPclient::ConnPending:
        text = tr("Disconnect");
        toolTip = tr("Server connection status: Pending...");
        icon = &m_serverPendingIcon;
        break;
    case DravinTCPclient::ConnNone:
        text = tr("Connect");
        toolTip = tr("Server connection status: No connection");
        icon = &m_serverNotConnectedIcon;
        break;
    case DravinTCPclient::ConnOk:
        text = tr("Disconnect");
        toolTip = tr("Server connection status: Connected");
        icon = &m_serverConnectedIcon;
        checked = true;
        break;
    case DravinTCPclient::ConnError:
        text = tr("Connect");
        toolTip = tr("Server connection status: Error!");
        icon = &m_serverErrorIcon;
        break;
    default:
        return;
    }
    // Stored even when the tool bar is gone, because the button and timer logic depend on it.
    m_connState = newStatus;
    if (!m_toolBar)
        return;
    m_button->setText(text);
    m_serverAction->setToolTip(toolTip);
    m_serverAction->setIcon(*icon);
    m_serverAction->setChecked(checked);
}

void DcdTcpClient::slotChangeHwStatus(DravinTCPclient::HwConnState newStatus)
{
    QString toolTip;
    // Stays null for HwConnUnknown: the action keeps its previous icon and is only disabled.
    const QIcon *icon = nullptr;
    bool enabled = true;
    switch (newStatus) {
    case DravinTCPclient::HwConnOk:
        toolTip = tr("Satellite connection status: Connected");
        icon = &m_satelliteConnectedIcon;
        break;
    case DravinTCPclient::HwConnPending:
        toolTip = tr("Satellite connection status: Pending...");
        icon = &m_satellitePendingIcon;
        break;
    case DravinTCPclient::HwConnError:
        toolTip = tr("Satellite connection status: Error!");
        icon = &m_satelliteErrorIcon;
        break;
    case DravinTCPclient::HwConnUnknown:
        toolTip = tr("Satellite connection status: Unknown");
        enabled = false;
        break;
    default:
        return;
    }
    m_hwConnState = newStatus;
    if (!m_toolBar)
        return;
    if (icon)
        m_satelliteAction->setIcon(*icon);
    m_satelliteAction->setToolTip(toolTip);
    m_satelliteAction->setEnabled(enabled);
}

// Works on the socket of m_client, not on the connector. Asking for the condition the socket is
// already in does nothing, so true on an open socket does not start it again.
void DcdTcpClient::slotActionConnTriggered(bool checked)
{
    QTcpSocket *socket = m_client->socket();
    if (checked) {
        if (!socket->isOpen())
            m_client->start();
        return;
    }
    if (socket->isOpen()) {
        socket->close();
        slotChangeStatus(DravinTCPclient::ConnNone);
    }
}

void DcdTcpClient::slotParmChanged(QString name, QString value)
{
    if (name == QLatin1String("serverAddress")) {
        m_serverAddress = value;
        m_client->setHost(value);
    } else if (name == QLatin1String("serverPort")) {
        // Text that is not a decimal number from 0 to 65535 gives port 0.
        m_serverPort = value.toUShort(nullptr, 10);
        m_client->setPort(m_serverPort);
    } else {
        return;
    }
    // A running connection is restarted to pick up the new value. Closing has to come first, since
    // the second call starts the client only when its socket is not open. In ConnNone the value
    // just waits for the next start.
    if (m_connState != DravinTCPclient::ConnNone) {
        slotActionConnTriggered(false);
        slotActionConnTriggered(true);
    }
}

void DcdTcpClient::slot_dravin_RX_message(const dravin_message &msg, const QByteArray &data,
                                          const dcs_dravin_to_app_t &dcdMsg)
{
    emit dravin_RX_message(msg, data, dcdMsg);
}

void DcdTcpClient::slot_callsign_received(QString callsign)
{
    emit signal_callsign_received(callsign);
}

void DcdTcpClient::can_send_from_que(QSharedPointer<DravinTableRecord> rec_ptr)
{
    if (!rec_ptr)
        return;
    // A copy of the structure, so redirecting its data pointer below leaves the record's own
    // message untouched.
    tag_dravin_message msg = rec_ptr->message;
    QByteArray bytes;
    // The payload is copied too. A zero length or a null pointer leaves bytes empty, and the
    // message then goes out with a null data pointer.
    if (msg.length != 0 && msg.data)
        bytes = QByteArray(reinterpret_cast<const char *>(msg.data), msg.length);
    msg.data = bytes.isEmpty() ? nullptr : reinterpret_cast<uint8_t *>(bytes.data());
    // msg.data points into the local array, so it is valid only until this method returns. The
    // record's id travels along as the tag.
    sendDravinToServer(&msg, rec_ptr->recId);
    rec_ptr->status = DravinTableRecord::WAITTX;
}

void DcdTcpClient::start()
{
    // Starts the owned client only; the connector is opened by the button or the timer.
    m_client->start();
}

void DcdTcpClient::sendInfoToServer()
{
    m_client->slotSendInfoToServer();
}

void DcdTcpClient::sendDravinToServer(tag_dravin_message *msg, uint tag)
{
    if (!msg)
        return;
    m_client->sendDravinToServer(msg, tag);
}
