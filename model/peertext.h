#pragma once

// Text that a peer sent (a datagram, a server's name) as a diagnostic line shows it.

#include <QByteArray>
#include <QString>

// The bytes up to the first zero byte as Latin-1, with control characters and the backslash
// written as escapes (\xNN, \\), so that the text cannot end the line or forge another one.
QString printablePeerText(const QByteArray &bytes);
