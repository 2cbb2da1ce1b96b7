/*
 * Converts packet field values between text and typed QVariants, and keeps the field's limits as
 * heap records the field owns. One table of type names serves both str2type, for names in
 * description files, and type2str, for display. valFromStr is static and works from the type and
 * length it is given, while valToStr follows the record's own FldType, FldLen and radix, so these
 * must be set before a value is shown.
 */
#include "model/dravinfieldrecord.h"

#include "model/copy_map.h"
#include "model/quotedtext.h"

#include <QDebug>

#include <limits>

DravinFieldRecord::DravinFieldRecord()
    : QObject(),
      number(0),
      FldType(INT),
      FldLen(0),
      FldOffset(0),
      FldByteOrder(LE),
      radix(RadixDec),
      FldEdit(false),
      value(int(0)),
      nextLimitNumber(1)
{
}

// QObject cannot be copied, so the base is built fresh and the copy has no parent and no signal
// connections.
DravinFieldRecord::DravinFieldRecord(const DravinFieldRecord &other)
    : QObject(),
      number(other.number),
      FldType(other.FldType),
      FldName(other.FldName),
      FldDesc(other.FldDesc),
      FldLen(other.FldLen),
      FldOffset(other.FldOffset),
      FldByteOrder(other.FldByteOrder),
      radix(other.radix),
      FldEdit(other.FldEdit),
      value(other.value),
      FldValue(other.FldValue),
      nextLimitNumber(other.nextLimitNumber)
{
    // The destructor deletes the records in limits, so each field needs records of its own;
    // sharing pointers would delete them twice.
    copy_map(limits, other.limits);
}

DravinFieldRecord::~DravinFieldRecord()
{
    qDeleteAll(limits);
    limits.clear();
}

// A cleared record differs from a new one, which starts as INT with value 0. With the value
// invalid, valToStr falls back on FldValue, which is empty here too.
void DravinFieldRecord::clear()
{
    number = 0;
    FldType = DATA;
    FldLen = 0;
    FldOffset = 0;
    FldByteOrder = LE;
    FldEdit = false;
    value = QVariant();
    FldName.clear();
    FldDesc.clear();
    FldValue.clear();
    radix = RadixDec;
}

void DravinFieldRecord::insertLimit(const DravinLimitRecord &limit)
{
    auto *copy = new DravinLimitRecord(limit);
    copy->number = nextLimitNumber;
    // QMap::insert replaces a stored pointer without deleting its object, so an old record under
    // this number goes first; a free number yields null, which delete ignores. The copy was made
    // before this, so `limit` may even be the record being replaced.
    delete limits.value(nextLimitNumber, nullptr);
    limits.insert(nextLimitNumber, copy);
    ++nextLimitNumber;
}

namespace {

struct TypeName {
    DravinFieldRecord::FieldType type;
    const char *fileName;
    const char *displayName;
};

// A new FieldType needs a row here, otherwise type2str gives "(Unknown)" for it and str2type
// refuses its name.
const TypeName kTypeNames[] = {
    {DravinFieldRecord::INT, "int", "Int"},
    {DravinFieldRecord::UINT, "uint", "UInt"},
    {DravinFieldRecord::FLOAT, "float", "Float"},
    {DravinFieldRecord::DOUBLE, "double", "Double"},
    {DravinFieldRecord::STRING, "string", "String"},
    {DravinFieldRecord::DATA, "data", "Hex data"},
    {DravinFieldRecord::BIT, "bit", "Bit"},
    {DravinFieldRecord::TIME_T, "time_t", "time_t"},
    {DravinFieldRecord::FILE, "file", "File"},
};

} // namespace

QString DravinFieldRecord::type2str() const
{
    for (const TypeName &t : kTypeNames) {
        if (t.type == FldType)
            return QString::fromLatin1(t.displayName);
    }
    return QStringLiteral("(Unknown)");
}

bool DravinFieldRecord::str2type(const QString &text)
{
    for (const TypeName &t : kTypeNames) {
        if (text == QLatin1String(t.fileName)) {
            FldType = t.type;
            return true;
        }
    }
    qWarning() << Q_FUNC_INFO << tr("Unknown string with type: %1").arg(quotedText(text));
    return false;
}

QString DravinFieldRecord::valToStr(QVariant v) const
{
    if (!v.isValid())
        return FldValue;

    switch (FldType) {
    case INT:
        if (radix != RadixHex)
            return v.toString();
        if (FldLen <= 32) {
            const qint32 n = v.toInt();
            // Negating in unsigned arithmetic also works for the smallest int, whose magnitude
            // does not fit a signed one: -26 gives "-0x1a" and -2147483648 gives "-0x80000000".
            if (n < 0)
                return QString::asprintf("-0x%x", 0u - quint32(n));
            return QString::asprintf("0x%x", quint32(n));
        } else {
            const qint64 n = v.toLongLong();
            if (n < 0)
                return QString::asprintf("-0x%llx", 0ull - quint64(n));
            return QString::asprintf("0x%llx", quint64(n));
        }
    case UINT:
        if (radix != RadixHex)
            return v.toString();
        if (FldLen <= 32)
            return QString::asprintf("0x%x", v.toUInt());
        return QString::asprintf("0x%llx", v.toULongLong());
    case FLOAT:
    case DOUBLE:
        // %g keeps six significant digits, so 3.14159265 is shown as 3.14159.
        return QString::asprintf("%g", v.toDouble());
    case DATA:
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex());
    case BIT:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case STRING:
    case TIME_T:
    case FILE:
        return v.toString();
    }
    // Reached only when FldType holds a number outside the enumeration.
    return QString();
}

namespace {

// Largest magnitude a signed field of `length` bits accepts: the range is symmetric,
// -(2^(length-1) - 1) to 2^(length-1) - 1. Lengths above 64 are held to 64 bits.
qint64 signedLimit(quint32 length)
{
    // Shifting a 64-bit value by 64 or more is undefined, hence the early return. Length 0 must
    // not get here, because length - 1 would wrap; valFromStr checks for it. For 8 bits the result
    // is 127.
    if (length >= 64)
        return std::numeric_limits<qint64>::max();
    return qint64((quint64(1) << (length - 1)) - 1);
}

// Largest value an unsigned field of `length` bits (1 to 63) holds.
quint64 unsignedLimit(quint32 length)
{
    return (quint64(1) << length) - 1;
}

} // namespace

// Integers are parsed with base 0, so the prefix decides: "0x10" is 16, "010" is octal 8 and "10"
// is ten. The range is checked only after a successful parse, and a failed check changes `good`
// but not the result.
QVariant DravinFieldRecord::valFromStr(QString text, FieldType type, quint32 length, bool *ok)
{
    bool good = true;
    QVariant result;

    switch (type) {
    case INT:
        if (length <= 32) {
            const qint32 n = text.trimmed().toInt(&good, 0);
            // Length 0 means no check beyond the 32-bit parse. With 8 bits, "200" exceeds 127, so
            // `good` turns false while the result still holds 200.
            if (good && length > 0) {
                const qint64 lim = signedLimit(length);
                good = n >= -lim && n <= lim;
            }
            result = QVariant(n);
        } else {
            const qint64 n = text.trimmed().toLongLong(&good, 0);
            if (good) {
                const qint64 lim = signedLimit(length);
                good = n >= -lim && n <= lim;
            }
            result = QVariant(n);
        }
        break;
    case UINT:
        if (length <= 32) {
            const quint32 n = text.trimmed().toUInt(&good, 0);
            // For 32 bits toUInt already enforces the range, and length 0 is left unchecked. With
            // 4 bits, 15 passes and 16 fails.
            if (good && length >= 1 && length <= 31)
                good = n <= unsignedLimit(length);
            result = QVariant(n);
        } else {
            const quint64 n = text.trimmed().toULongLong(&good, 0);
            // At 64 bits the parse itself is the limit, and unsignedLimit would shift by the full
            // width.
            if (good && length <= 63)
                good = n <= unsignedLimit(length);
            result = QVariant(n);
        }
        break;
    case FLOAT: {
        // QString::toFloat expects a decimal point whatever the locale, so "1,5" is read as 1.5.
        // `text` is a by-value parameter, so the caller's string stays unchanged.
        const float f = text.replace(QLatin1Char(','), QLatin1Char('.')).toFloat(&good);
        result = QVariant(f);
        break;
    }
    case DOUBLE: {
        const double d = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&good);
        result = QVariant(d);
        break;
    }
    case STRING:
    case FILE:
        result = QVariant(text);
        break;
    case DATA:
        result = QVariant(QByteArray::fromHex(text.toUtf8()));
        break;
    case BIT: {
        const quint32 n = text.trimmed().toUInt(&good, 0);
        // Any non-zero number counts as a set bit, so "2" gives true.
        result = QVariant(n != 0);
        break;
    }
    case TIME_T: {
        const qint32 n = text.trimmed().toInt(&good, 0);
        result = QVariant(n);
        break;
    }
    }

    if (ok)
        *ok = good;
    return result;
}

QString DravinFieldRecord::toString() const
{
    QString out = tr("   Field: %1 %2 %3\n").arg(type2str(), FldName, QString::number(FldOffset));
    // QMap iterates in key order, so the limits appear by ascending number.
    for (const DravinLimitRecord *limit : limits) {
        if (limit)
            out += limit->toString();
    }
    return out;
}
