/*
 * Turns a message head and its data bytes into one text line and reads such a line back. Parsing
 * looks up each key by name, so the items in front of the notes may stand in any order, and each
 * item read adds to a counter that decides the result. The two shorter parsers call the full one
 * and drop what their callers do not ask for.
 */
#include "model/dravinmessagetext.h"

#include <cstdlib>
#include <cstring>

namespace {

// The text from `from` up to the next "," or the end of the line.
QString itemValue(const QString &line, int from)
{
    // A key at the very end of the line gives a start past the end; clamped, the item is empty and
    // its number conversion fails.
    from = qMin(from, line.size());
    int end = line.indexOf(QLatin1Char(','), from);
    if (end < 0)
        end = line.size();
    return line.mid(from, end - from);
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

QString dravinToStr(tag_dravin_message *msg, QByteArray *data)
{
    if (!msg)
        return QString();
    QString line = QStringLiteral("src=0x%1, dst=0x%2, msgId=0x%3, dlen=0x%4");
    // Upper-casing also hits the template, but %2 to %4 have no letters and survive; the data is
    // appended later and stays lower case.
    line = line.arg(msg->source, 0, 16).toUpper();
    line = line.arg(msg->destination, 0, 16).toUpper();
    line = line.arg(msg->msgId, 0, 16).toUpper();
    line = line.arg(msg->length, 0, 16).toUpper();
    if (msg->length != 0 && data)
        line += QStringLiteral(", data:") + QString::fromLatin1(data->toHex());
    return line;
}

bool dravinFromStr(QString &notes, double &time, unsigned int &dir, tag_dravin_message *msg,
                   QString line, QByteArray *data)
{
    if (!msg)
        return false;
    *msg = tag_dravin_message();
    if (data)
        data->clear();
    time = 0;
    notes.clear();
    int counted = 0;
    // Notes run to the end of the line and may hold anything: every other item is looked for
    // only in front of them.
    const int notesAt = line.indexOf(QLatin1String("notes:"));
    const QString items = notesAt >= 0 ? line.left(notesAt) : line;

    static const char *const kHeadKeys[] = {"SRC", "DST", "MSGID", "DLEN"};
    uint16_t *const fields[] = {&msg->source, &msg->destination, &msg->msgId, &msg->length};
    bool lengthRead = false;
    for (int i = 0; i < 4; ++i) {
        const QLatin1String key(kHeadKeys[i]);
        const int at = items.indexOf(key, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        bool ok = false;
        // The 1 skips the "=": in "DST=0X1A" the value starts at 4, and base 0 accepts the 0X
        // prefix and gives 26. An item that does not convert leaves its field at 0, uncounted.
        const qulonglong value = itemValue(items, at + key.size() + 1).toULongLong(&ok, 0);
        if (ok) {
            *fields[i] = uint16_t(value);
            ++counted;
        }
        if (i == 3)
            lengthRead = true;
    }

    if (lengthRead && msg->length != 0) {
        if (!data)
            return false;
        const int at = items.indexOf(QLatin1String("data"), 0, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        const int from = at + 5;
        const int digits = 2 * int(msg->length);
        if (items.size() - from < digits)
            return false;
        const QString hex = items.mid(from, digits);
        // fromHex skips characters that are not hexadecimal, so one bad digit would leave fewer
        // bytes than DLEN and the memcpy below would read past them.
        for (const QChar c : hex) {
            if (!isHexDigit(c))
                return false;
        }
        *data = QByteArray::fromHex(hex.toLatin1());
        // The block stays in msg even when too few items make the result false, so the caller
        // frees it in both cases.
        msg->data = static_cast<uint8_t *>(std::malloc(msg->length));
        if (!msg->data)
            return false;
        std::memcpy(msg->data, data->constData(), msg->length);
    }

    // One digit is read: "dir:1" gives 1, another character or none gives 0 uncounted, and without
    // the item dir keeps the caller's value.
    const int dirAt = items.indexOf(QLatin1String("dir:"));
    if (dirAt >= 0) {
        const int at = dirAt + 4;
        const QChar c = at < items.size() ? items.at(at) : QChar();
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            dir = unsigned(c.unicode() - '0');
            ++counted;
        } else {
            dir = 0;
        }
    }

    const int timeAt = items.indexOf(QLatin1String("time:"));
    // SRC, DST and MSGID with a direction digit already make four, so a line without DLEN can pass
    // with length 0.
    if (timeAt < 0)
        return counted > 3;
    bool ok = false;
    const double value = itemValue(items, timeAt + 5).toDouble(&ok);
    time = ok ? value : 0;
    if (ok)
        ++counted;

    if (notesAt >= 0) {
        notes = line.mid(notesAt + 6);
        ++counted;
    }
    return counted > 3;
}

bool dravinFromStr(double &time, unsigned int &dir, tag_dravin_message *msg, QString line,
                   QByteArray *data)
{
    QString notes;
    return dravinFromStr(notes, time, dir, msg, line, data);
}

bool dravinFromStr(tag_dravin_message *msg, QString line, QByteArray *data)
{
    QString notes;
    double time = 0;
    unsigned int dir = 0;
    return dravinFromStr(notes, time, dir, msg, line, data);
}
