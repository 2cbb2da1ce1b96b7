// Lines of the regular history log read back into a message head, its data, or the record a
// message server puts in front of a message. Fields, separated by ";":
//   1 time "yy_MM_dd hh:mm:ss.zzz" (UTC), 2 stamp, 3 direction letter, 4 source, 5 destination,
//   6 message id (hexadecimal, leading spaces allowed), 7 data length (decimal), 8 status,
//   9 data in hexadecimal (only in a line of exactly nine fields).
// Hexadecimal fields may carry "0x"; a field that does not read gives 0.

#include "tables/dravintablemodel.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdlib>
#include <cstring>

namespace {

// Fields 1 to 7 carry the head; a shorter line gives nothing.
constexpr int kHeadFields = 7;
constexpr int kDataFields = 9;

quint16 hexField(QByteArray text)
{
    text = text.trimmed();
    if (text.startsWith("0x") || text.startsWith("0X"))
        text.remove(0, 2);
    bool ok = false;
    const quint16 value = text.toUShort(&ok, 16);
    return ok ? value : quint16(0);
}

quint16 decimalField(const QByteArray &text)
{
    bool ok = false;
    const quint16 value = text.trimmed().toUShort(&ok, 10);
    return ok ? value : quint16(0);
}

// The head of fields 4 to 7; zeroed for a line without them.
dravin_message lineHead(const QList<QByteArray> &fields)
{
    dravin_message msg;
    if (fields.size() < kHeadFields)
        return msg;
    msg.source = hexField(fields.at(3));
    msg.destination = hexField(fields.at(4));
    msg.msgId = hexField(fields.at(5));
    msg.length = decimalField(fields.at(6));
    return msg;
}

QByteArray lineData(const QList<QByteArray> &fields)
{
    QByteArray hex = fields.at(kDataFields - 1);
    hex.replace('\r', QByteArray()).replace('\n', QByteArray());
    return QByteArray::fromHex(hex);
}

// Milliseconds since 1970 of field 1, read as UTC; 0 when it does not read.
qint64 lineTimeMs(const QByteArray &text)
{
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() != 2)
        return 0;
    const QDate date = QDate::fromString(QLatin1String("20") + QString::fromLatin1(parts.at(0)),
                                         QStringLiteral("yyyy_MM_dd"));
    const QTime time =
        QTime::fromString(QString::fromLatin1(parts.at(1)), QStringLiteral("hh:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid())
        return 0;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

dravin_message DravinTableModel::logString2DravinMsgAndData(const QByteArray &line,
                                                            QByteArray &data)
{
    const QList<QByteArray> fields = line.split(';');
    const dravin_message msg = lineHead(fields);
    if (fields.size() == kDataFields)
        data = lineData(fields);
    return msg;
}

dravin_message DravinTableModel::logString2DravinMsg(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(';');
    dravin_message msg = lineHead(fields);
    if (fields.size() != kDataFields || msg.length == 0)
        return msg;
    // The block always holds the head's length: the decoded bytes, zeros after them.
    const QByteArray decoded = lineData(fields);
    msg.data = static_cast<uint8_t *>(std::calloc(msg.length, 1));
    if (msg.data)
        std::memcpy(msg.data, decoded.constData(), qMin<size_t>(msg.length, size_t(decoded.size())));
    return msg;
}

dcs_dravin_to_app_t DravinTableModel::logString2DCStoAppMsg(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(';');
    dcs_dravin_to_app_t dcs;
    if (fields.size() < kHeadFields)
        return dcs;
    const QByteArray direction = fields.at(2);
    dcs.dir = direction == "I" ? 0u : direction == "O" ? 1u : 2u;
    dcs.status = fields.size() > 7 && fields.at(7).toUpper().contains("OK") ? 1u : 0u;
    dcs.serverTime = lineTimeMs(fields.at(0));
    bool ok = false;
    const qulonglong stamp = fields.at(1).trimmed().toULongLong(&ok, 10);
    dcs.stampId = ok ? stamp : 0;
    const dravin_message head = lineHead(fields);
    dcs.msgId = head.msgId;
    dcs.source = head.source;
    dcs.destination = head.destination;
    dcs.length = head.length;
    dcs.tag = 0;
    return dcs;
}
