#include "model/peertext.h"

QString printablePeerText(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.left(end);
    QString out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<uchar>(ch);
        if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F)) {
            static const char digits[] = "0123456789ABCDEF";
            out += QLatin1String("\\x");
            out += QLatin1Char(digits[b >> 4]);
            out += QLatin1Char(digits[b & 0x0F]);
        } else if (b == '\\') {
            out += QLatin1String("\\\\");
        } else {
            out += QChar(b);
        }
    }
    return out;
}
