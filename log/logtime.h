#pragma once

// Time texts of the message logs, all in UTC, from milliseconds since 1970. Formed by hand: one
// of them goes into every log line.

#include <QByteArray>
#include <QString>

// "yy_MM_dd hh:mm:ss.zzz", the first field of a regular-log line.
QString regularLogTimeText(qint64 msecs);

// "yyyy-MM-dd hh:mm:ss", the time in a structured log's head.
QByteArray headTimeText(qint64 msecs);
