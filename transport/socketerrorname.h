#pragma once

// A socket error as a diagnostic names it: the enumerator with its class, as Qt's debug stream
// writes it ("QAbstractSocket::RemoteHostClosedError"); the number for a value Qt does not name.

#include <QAbstractSocket>
#include <QString>

QString socketErrorName(QAbstractSocket::SocketError error);
