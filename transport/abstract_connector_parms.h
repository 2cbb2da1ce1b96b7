#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The link settings the start-up sequence reads from the configuration: which link, where it
// is, the call signs, and the telemetry-forwarding settings. Connectors copy what they need.
class AbstractConnectorParms : public QObject
{
    Q_OBJECT
public:
    explicit AbstractConnectorParms(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QString interface;
    quint16 port = 0;
    QString host;
    QByteArray callsignBoard = QByteArrayLiteral("Q3ZXV");
    QByteArray callsignGround = QByteArrayLiteral("Q3ZXV");
    QString sidsCallSign;
    QString sidsLatitude;
    QString sidsLongitude;
    QString sidsSatCallSign[3];
    QString sidsNoradId[3];
    QString sidsUrlMain;
    QString sidsUrlReserve;
};
