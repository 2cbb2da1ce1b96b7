/*
 * Creates the KISS link for AX25_connector to use, and adds a log line when the state becomes
 * HW_READY.
 */
#include "transport/kiss_connector.h"

#include "transport/kiss.h"

#include <QDebug>

KISS_connector::KISS_connector(const QString &host, quint16 port,
                               const QByteArray &groundCallSign, const QByteArray &boardCallSign,
                               quint8 groundSsid, quint8 boardSsid, QObject *parent)
    : AX25_connector(new KISS(groundCallSign, boardCallSign, groundSsid, boardSsid), host, port,
                     parent)
{
}

void KISS_connector::changeState(AbstractConnector::HWState newState)
{
    if (newState == HW_READY)
        qInfo("Connected to KISS server!\n");
    // Passed on for every state, since this override replaces the base class's handling.
    AX25_connector::changeState(newState);
}
