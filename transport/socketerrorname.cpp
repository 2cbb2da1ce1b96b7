/*
 * Looks up a socket error's enumerator name in Qt's meta-object data, falling back to the number
 * for unnamed values.
 */
#include "transport/socketerrorname.h"

#include <QMetaEnum>

QString socketErrorName(QAbstractSocket::SocketError error)
{
    const char *key = QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error);
    if (!key)
        return QStringLiteral("QAbstractSocket::SocketError(%1)").arg(int(error));
    return QStringLiteral("QAbstractSocket::") + QLatin1String(key);
}
