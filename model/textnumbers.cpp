/*
 * Each public function only picks signedness and base; the two helpers trim the text and let Qt
 * decide whether it converts.
 */
#include "model/textnumbers.h"

namespace {

quint32 unsignedNumber(const QString &text, int base)
{
    bool ok = false;
    const quint32 n = text.trimmed().toUInt(&ok, base);
    return ok ? n : 0;
}

qint32 signedNumber(const QString &text, int base)
{
    bool ok = false;
    const qint32 n = text.trimmed().toInt(&ok, base);
    return ok ? n : 0;
}

} // namespace

quint32 cNumber(const QString &text)
{
    // Base 0 makes Qt read the prefix: "010" gives 8 here, 10 in decimalNumber.
    return unsignedNumber(text, 0);
}

quint32 decimalNumber(const QString &text)
{
    return unsignedNumber(text, 10);
}

qint32 signedCNumber(const QString &text)
{
    return signedNumber(text, 0);
}

qint32 signedDecimalNumber(const QString &text)
{
    return signedNumber(text, 10);
}
