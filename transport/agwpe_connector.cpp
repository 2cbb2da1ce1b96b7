/*
 * Pairs the AX.25 connector with a packet-engine link, created without a QObject parent because
 * the base class owns and deletes it, and logs each change to HW_READY before passing the state
 * on.
 */
#include "transport/agwpe_connector.h"

#include "transport/agwpe.h"

#include <QDebug>

AGWPE_connector::AGWPE_connector(const QString &host, quint16 port,
                                 const QByteArray &groundCallSign,
                                 const QByteArray &boardCallSign, quint8 groundSsid,
                                 quint8 boardSsid, QObject *parent)
    : AX25_connector(new AGWPE(groundCallSign, boardCallSign, groundSsid, boardSsid), host, port,
                     parent)
{
}

void AGWPE_connector::changeState(AbstractConnector::HWState newState)
{
    if (newState == HW_READY)
        qInfo("Connected to AGWPE server!\n");
    AX25_connector::changeState(newState);
}
