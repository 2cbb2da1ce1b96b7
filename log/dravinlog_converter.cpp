// The converter from the regular history log to the structured logs.

#include "log/dravinlog.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTime>

namespace {

// Fields 1 to 8 of a regular-log line must be there to be read.
constexpr int kNeededFields = 8;

QList<QByteArray> splitLine(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.split(';');
}

// Opens the regular log at `path`: a regular file only (a named pipe or a device there would
// hold the conversion or never end), read line by line.
bool openForReading(QFile &file, const QString &path)
{
    QString why;
    if (openRegularFile(file, path, kUnboundedFile, &why, QIODevice::Text)
        == RegularOpen::Opened)
        return true;
    qCritical().noquote() << QStringLiteral("DravinLog: Can't open log file on reading: ")
                                 + quotedText(path) + QLatin1Char('.') + reasonSentence(why);
    return false;
}

// Reads and drops the head line and `count` lines.
void skipLines(QFile &file, uint count)
{
    file.readLine();
    for (uint i = 0; i < count && !file.atEnd(); ++i)
        file.readLine();
}

// The device address a line is filed under when the pairs are gathered.
QString scanAddress(const QList<QByteArray> &fields)
{
    const QString direction = QString::fromLatin1(fields.at(2));
    if (direction.compare(QLatin1String("O"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(fields.at(4));
    if (direction.compare(QLatin1String("I"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(fields.at(3));
    return QStringLiteral("0x0");
}

// The device address a line is taken under when it is converted.
QString convertAddress(const QList<QByteArray> &fields)
{
    if (fields.at(2).contains('O'))
        return QString::fromLatin1(fields.at(4));
    if (fields.at(2).contains('I'))
        return QString::fromLatin1(fields.at(3));
    return QStringLiteral("0x0");
}

quint16 hex16(const QByteArray &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? quint16(value) : quint16(0);
}

// Field 1, "yy_MM_dd hh:mm:ss.zzz", written in UTC; null when it does not read.
QDateTime lineTime(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() != 2)
        return QDateTime();
    const QDate date = QDate::fromString(QLatin1String("20") + QString::fromLatin1(parts.at(0)),
                                         QStringLiteral("yyyy_MM_dd"));
    const QTime time = QTime::fromString(QString::fromLatin1(parts.at(1)),
                                         QStringLiteral("hh:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QMultiMap<QString, QString> DravinLog::buildMsgIdsTree()
{
    // The file is read as far as it was logged.
    m_flushLogs();
    QMultiMap<QString, QString> pairs;
    QFile file;
    if (!openForReading(file, regularLogPath))
        return pairs;
    skipLines(file, convertedLines);
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        ++convertedLines;
        const QList<QByteArray> fields = splitLine(line);
        // A damaged or foreign line is passed over.
        if (fields.size() < kNeededFields)
            continue;
        const QString address = scanAddress(fields);
        const QString id = QString::fromLatin1(fields.at(5));
        if (!pairs.contains(address, id))
            pairs.insert(address, id);
    }
    return pairs;
}

void DravinLog::startLogsConverter()
{
    // With logging off nothing would be written: the lines stay for a later conversion.
    if (!loggingEnabled) {
        qInfo().noquote() << QStringLiteral("DravinLog: logging is off; nothing converted");
        return;
    }
    const bool structuredBefore = structuredEnabled;
    structuredEnabled = true;

    const uint before = convertedLines;
    const QMultiMap<QString, QString> pairs = buildMsgIdsTree();
    const uint taken = convertedLines - before;

    QFile file;
    if (!pairs.isEmpty() && openForReading(file, regularLogPath)) {
        skipLines(file, before);
        // Each line taken by this conversion is written once, under the pair of its device
        // address and message id.
        for (uint i = 0; i < taken && !file.atEnd(); ++i) {
            const QList<QByteArray> fields = splitLine(file.readLine());
            if (fields.size() < kNeededFields)
                continue;
            if (!pairs.contains(convertAddress(fields), QString::fromLatin1(fields.at(5))))
                continue;
            m_convertLine(fields);
        }
    }
    // A conversion is done when its lines are in their files.
    m_flushLogs();

    structuredEnabled = structuredBefore;
}

void DravinLog::m_convertLine(const QList<QByteArray> &fields)
{
    const QDateTime time = lineTime(fields.at(0));
    auto record = QSharedPointer<DravinTableRecord>::create();

    const bool outgoing = fields.at(2).contains('O');
    if (outgoing)
        record->direction = DravinTableRecord::DIR_OUT;
    else if (fields.at(2).contains('I'))
        record->direction = DravinTableRecord::DIR_IN;
    else
        record->direction = DravinTableRecord::DIR_UNDEFINED;

    record->message.source = hex16(fields.at(3));
    record->message.destination = hex16(fields.at(4));
    record->message.msgId = hex16(fields.at(5));
    record->message.length = quint16(fields.at(6).trimmed().toUShort());
    record->message.data = nullptr;
    if (fields.size() == 9)
        record->dataBytes = QByteArray::fromHex(fields.at(8));

    // Lines the device tree does not explain, or whose data do not decode, are dropped.
    if (!record->fillFromDravinMsg(treeModel, false).isEmpty())
        return;

    bool ok = false;
    const quint64 stamp = fields.at(1).trimmed().toULongLong(&ok);
    record->stamp = ok ? stamp : 0;

    if (outgoing) {
        record->direction = DravinTableRecord::DIR_OUT;
        record->status = fields.at(7).contains("OK") ? DravinTableRecord::SENTOK
                                                     : DravinTableRecord::SENTERR;
    }
    record->created = time.isValid() ? time : QDateTime::currentDateTimeUtc();
    addDravinToStructuredLog(record, nullptr);
}
