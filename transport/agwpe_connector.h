#pragma once

#include "transport/ax25_connector.h"

// The AX.25 connector over an AGWPE-compatible packet engine reached by TCP.
class AGWPE_connector : public AX25_connector
{
    Q_OBJECT
public:
    AGWPE_connector(const QString &host, quint16 port, const QByteArray &groundCallSign,
                    const QByteArray &boardCallSign, quint8 groundSsid, quint8 boardSsid,
                    QObject *parent = nullptr);

    void changeState(AbstractConnector::HWState newState) override;
};
