/*
 * Walks the records of a pax header front to back, each record's length giving the start of the
 * next, and keeps only path and size, where a repeated key overwrites the earlier value. Results
 * go straight into the caller's values, so after a false return they may hold records read before
 * the fault. update() layers one header's values over another's.
 */
#include "model/tarpax.h"

#include <QObject>

namespace {

// Sizes of up to 18 decimal digits: below 10^18, so the value fits a qint64.
constexpr int kMaxSizeDigits = 18;

// True for empty text too: the size branch relies on that to accept a key with no value.
bool allDigits(const QByteArray &text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

void TarPaxValues::update(const TarPaxValues &later)
{
    if (later.path)
        path = later.path;
    if (later.size)
        size = later.size;
}

bool readTarPaxRecords(const QByteArray &data, TarPaxValues *values, QString *why)
{
    int pos = 0;
    while (pos < data.size()) {
        const int space = data.indexOf(' ', pos);
        const QByteArray lengthText = space < 0 ? QByteArray() : data.mid(pos, space - pos);
        // A missing space ends up here as empty text; nine digits at most keep toInt() within an
        // int.
        if (lengthText.isEmpty() || lengthText.size() > 9 || !allDigits(lengthText)) {
            *why = QObject::tr("record at byte %1 has no length").arg(pos);
            return false;
        }
        const int length = lengthText.toInt();
        // Subtracting avoids overflow in pos + length; the second test keeps the line feed behind
        // the space.
        if (length > data.size() - pos || pos + length <= space + 1) {
            *why = QObject::tr("record at byte %1 does not fit its length").arg(pos);
            return false;
        }
        const int end = pos + length - 1;  // the line feed
        if (data.at(end) != '\n') {
            *why = QObject::tr("record at byte %1 does not end in a line feed").arg(pos);
            return false;
        }
        // For "6 a=b\n" at 0, space is 1 and end is 5, which leaves the 3 bytes "a=b".
        const QByteArray record = data.mid(space + 1, end - space - 1);
        const int equals = record.indexOf('=');
        if (equals <= 0) {
            *why = QObject::tr("record at byte %1 has no key").arg(pos);
            return false;
        }
        const QByteArray key = record.left(equals);
        const QByteArray value = record.mid(equals + 1);
        if (key == "path") {
            if (value.contains('\0')) {
                *why = QObject::tr("path at byte %1 holds a zero byte").arg(pos);
                return false;
            }
            values->path = QString::fromUtf8(value);
        } else if (key == "size") {
            if (value.size() > kMaxSizeDigits || !allDigits(value)) {
                *why = QObject::tr("size at byte %1 is not a number of bytes").arg(pos);
                return false;
            }
            values->size = value.isEmpty() ? -1 : value.toLongLong();
        }
        pos = end + 1;
    }
    return true;
}
