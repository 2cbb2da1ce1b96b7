// The message record's text form (the message line with send time and notes) and its log line.

#include "model/dravintablerecord.h"

#include "model/dravinmessagetext.h"

#include <QDate>
#include <QTime>

QString DravinTableRecord::toStr()
{
    return dravinToStr(&message, &dataBytes);
}

bool DravinTableRecord::fromStr(QString &notesRead, double &time, QString line, TreeModel *tree,
                                bool quiet)
{
    freeData();
    unsigned int dir = DIR_UNDEFINED;
    if (!dravinFromStr(notesRead, time, dir, &message, line, &dataBytes))
        return false;
    direction = int(dir);

    if (!fillFromDravinMsg(tree, quiet).isEmpty())
        return false;
    // A command read from a file is ready to be sent; a failed resolution keeps its status.
    if (status == RXOK)
        status = WAITSEND;

    if (time > 0) {
        // Times before one year after the epoch (local time) are shifts. The local time zone
        // is consulted only near that boundary: it is read from the system for every call.
        constexpr double kYearMs = 365.0 * 86400.0 * 1000.0;  // 1971-01-01 00:00 UTC
        constexpr double kZoneMs = 15.0 * 3600.0 * 1000.0;     // beyond any zone's offset
        bool shift = time * 1000 < kYearMs - kZoneMs;
        if (!shift && time * 1000 <= kYearMs + kZoneMs) {
            const qint64 reference =
                QDateTime(QDate(1971, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
            shift = time * 1000 < double(reference);
        }
        if (shift) {
            isAbsTime = false;
            timeShift = time;
        } else {
            isAbsTime = true;
            absTime = time;
        }
    }
    created = QDateTime::currentDateTimeUtc();
    notes = notesRead;
    return true;
}

bool DravinTableRecord::fromStr(double &time, QString line, TreeModel *tree)
{
    QString notesRead;
    return fromStr(notesRead, time, line, tree, false);
}

bool DravinTableRecord::fromStr(QString line, TreeModel *tree)
{
    double time = 0;
    return fromStr(time, line, tree);
}

QString DravinTableRecord::toLogStr()
{
    const QString idText =
        QString::number(message.msgId, 16).toUpper().rightJustified(4, QLatin1Char(' ')) +
        QLatin1Char(';');

    QString statusText;
    QChar letter;
    if (direction == DIR_IN) {
        letter = QLatin1Char('I');
        if (status != RXOK)
            statusText = QStringLiteral("RXERR");
    } else if (direction == DIR_OUT) {
        letter = QLatin1Char('O');
        if (status != SENTOK)
            statusText = QStringLiteral("ERR");
    } else {
        letter = QLatin1Char('U');
    }

    const QString body = QString::number(stamp) + QLatin1Char(';') + letter + QLatin1Char(';') +
                         QString::number(message.source, 16).toUpper() + QLatin1Char(';') +
                         QString::number(message.destination, 16).toUpper() + QLatin1Char(';') +
                         idText + QString::number(message.length) + QLatin1Char(';') +
                         statusText + QLatin1Char(';');
    const QString time =
        QDateTime::fromMSecsSinceEpoch(created.toMSecsSinceEpoch(), Qt::UTC)
            .toString(QStringLiteral("yy_MM_dd hh:mm:ss.zzz")) +
        QLatin1Char(';');

    QString line = time + body;
    if (message.length != 0 && int(message.length) == dataBytes.size())
        line += QString::fromLatin1(dataBytes.toHex());
    line += QLatin1Char('\n');
    return line;
}
