#pragma once

// The connection tool bar: shows the state of the link to the spacecraft and, as a message
// server reports it, of the spacecraft connection; its push button opens and closes the link
// connector, and a one-second timer re-opens the link after an error. It also holds the client
// end of the message-server protocol and passes messages to it and from it.

#include "transport/DravinTcpClient.h"
#include "transport/abstract_connector.h"
#include "model/dravinmessage.h"
#include "app/frame/toolbar.h"

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

class DravinTableRecord;
class QAction;
class QPushButton;

class DcdTcpClient : public QObject
{
    Q_OBJECT
public:
    DcdTcpClient(QString serverAddress, quint16 serverPort, QObject *parent = nullptr);
    ~DcdTcpClient() override;

    // The link the button and the timer drive and whose state the tool bar shows; not owned.
    // The tool bar takes the connector's current state at once. Null detaches it.
    void setConnector(AbstractConnector *connector);
    AbstractConnector *connector() const { return m_connector; }

    // The tool bar to add to the main window; null once the window has destroyed it.
    ToolBar *toolBar() const { return m_toolBar; }

    const QString &serverAddress() const { return m_serverAddress; }
    quint16 serverPort() const { return m_serverPort; }
    DravinTCPclient::ConnState connState() const { return m_connState; }
    DravinTCPclient::HwConnState hwConnState() const { return m_hwConnState; }
    DravinTCPclient *client() const { return m_client; }

    // Message-server client operations.
    void start();
    void sendInfoToServer();
    // Does nothing for a null message.
    void sendDravinToServer(tag_dravin_message *msg, uint tag);

signals:
    void dravin_RX_message(const dravin_message &msg, const QByteArray &data,
                           const dcs_dravin_to_app_t &dcdMsg);
    void dravin_TX_message(const dravin_message &msg, const QByteArray &data, uint tag);
    void connChanged(DravinTCPclient::ConnState newState);
    void signal_callsign_received(QString callsign);

public slots:
    // The push button: opens the link in ConnNone or ConnError, closes it in ConnPending or
    // ConnOk. Nothing without a connector.
    void slotReconnect_toServer();
    // The link reports a connection.
    void slotConnected();
    // Timer tick: re-opens the link while it is in error.
    void handleReconnectTimeout();
    void slotChangeStatus(DravinTCPclient::ConnState newStatus);
    void slotChangeHwStatus(DravinTCPclient::HwConnState newStatus);
    // Opens (true) or closes (false) the message-server connection.
    void slotActionConnTriggered(bool checked);
    // "serverAddress" and "serverPort" (exact case) change the message server's address and
    // reconnect the client unless the state is ConnNone.
    void slotParmChanged(QString name, QString value);
    void slot_dravin_RX_message(const dravin_message &msg, const QByteArray &data,
                                const dcs_dravin_to_app_t &dcdMsg);
    void slot_callsign_received(QString callsign);
    // Hands the record's message to the message server with the record's id as tag; the
    // record waits for transmission (WAITTX).
    void can_send_from_que(QSharedPointer<DravinTableRecord> rec_ptr);

private slots:
    // The connector's state changes: HW_READY shows the link connected, HW_ERROR shows the
    // error and lets the timer re-open the link, HW_NOTINIT shows no connection.
    void slotLinkStateChanged(AbstractConnector::HWState newState);

private:
    void initControls();
    void releaseControls();

    QPointer<AbstractConnector> m_connector;
    QPointer<ToolBar> m_toolBar;
    QString m_serverAddress;
    quint16 m_serverPort = 0;
    DravinTCPclient *m_client = nullptr;
    DravinTCPclient::ConnState m_connState = DravinTCPclient::ConnNone;
    DravinTCPclient::HwConnState m_hwConnState = DravinTCPclient::HwConnUnknown;
    QPushButton *m_button = nullptr;
    QAction *m_serverAction = nullptr;
    QAction *m_satelliteAction = nullptr;
    QIcon m_satelliteErrorIcon;
    QIcon m_satellitePendingIcon;
    QIcon m_satelliteConnectedIcon;
    QIcon m_serverErrorIcon;
    QIcon m_serverPendingIcon;
    QIcon m_serverConnectedIcon;
    QIcon m_serverNotConnectedIcon;
    QTimer m_reconnectTimer;
    // Set by the first failure of the link and cleared when it is up again, so that a link
    // that stays down is reported once, not at every attempt.
    bool m_linkDown = false;
};
