#pragma once

#include "transport/ax25_connector.h"

// The AX.25 connector over a KISS TNC reached by TCP.
class KISS_connector : public AX25_connector
{
    Q_OBJECT
public:
    KISS_connector(const QString &host, quint16 port, const QByteArray &groundCallSign,
                   const QByteArray &boardCallSign, quint8 groundSsid, quint8 boardSsid,
                   QObject *parent = nullptr);

    void changeState(AbstractConnector::HWState newState) override;
};
