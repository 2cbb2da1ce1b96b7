#pragma once

#include "transport/ax25header.h"
#include "model/dravinmessage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The link to the spacecraft: opens and closes the link, sends one protocol message, reports
// the link state and a few counters. Every concrete link derives from it.
class AbstractConnector : public QObject
{
    Q_OBJECT
public:
    enum HWState {
        HW_NOTINIT = 1, // not connected: initial, and after HW_close
        HW_READY = 2,   // link connected
        HW_ERROR = 0    // the link reported an error
    };
    Q_ENUM(HWState)

    explicit AbstractConnector(QObject *parent = nullptr);
    ~AbstractConnector() override;

    virtual void HW_init() = 0;
    virtual void HW_close() = 0;
    virtual quint32 readerDataCount();
    virtual quint64 receiveCount();
    virtual quint64 receiveCANCount();
    virtual quint64 transmitCount();
    // Sends one message; the caller keeps the message and its data.
    virtual qint64 dravin_send_message(tag_dravin_message *msg) = 0;
    virtual void setPortName(QString name);
    virtual int can_HW_send_message(tag_can_message *msg);
    // Stores the new state and announces it with stateChanges.
    virtual void changeState(AbstractConnector::HWState newState);

    HWState state() const { return m_state; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The object that does the link's socket work and emits its Connected() signal (the AX.25
    // links' interface, the UDP link's sender); null for a connector without one.
    virtual QObject *linkObject() const { return nullptr; }

    // The last CAN frame the link received.
    const tag_can_message &receivedCANMessage() const { return m_receivedCANMessage; }

    // Closes the link, reports HW_ERROR, emits abort_app and ends the process with status -1.
    void abortBtnHandle();

    // Lets the user pick one entry of `devices` in a modal dialog; returns the index chosen
    // (-1 for an empty list).
    static int show_devices_dialog(QStringList devices);

signals:
    void can_message_ready(can_message msg);
    void stateChanges(AbstractConnector::HWState newState);
    void signalCANRx();
    void abort_app();
    void signalSendDravinToClient(dravin_message msg, QByteArray data, quint64 stampId,
                                  quint32 status, quint32 dir, quint32 tag, AX25Header *hdr);

public slots:
    // Reopens the link when it is in error.
    void handleReconnectTimeout();

protected:
    QTimer m_reconnectTimer;
    QString m_name = QStringLiteral("nullreader");
    quint64 m_receiveCANCount = 0;
    quint64 m_receiveCount = 0;
    quint64 m_transmitCount = 0;
    quint32 m_lastPacketSize = 0;
    HWState m_state = HW_NOTINIT;
    tag_can_message m_receivedCANMessage;
};
