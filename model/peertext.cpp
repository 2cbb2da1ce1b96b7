#include "model/peertext.h"

namespace {

bool escaped(uchar b)
{
    return b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F);
}

} // namespace

QString printablePeerText(const QByteArray &bytes)
{
    const auto *text = reinterpret_cast<const uchar *>(bytes.constData());
    const int end = int(qstrnlen(bytes.constData(), uint(bytes.size())));
    // Sized at once: an escape takes four characters, a backslash two.
    int size = end;
    for (int i = 0; i < end; ++i) {
        if (escaped(text[i]))
            size += 3;
        else if (text[i] == '\\')
            size += 1;
    }
    QString out(size, Qt::Uninitialized);
    QChar *o = out.data();
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < end; ++i) {
        const uchar b = text[i];
        if (escaped(b)) {
            *o++ = QLatin1Char('\\');
            *o++ = QLatin1Char('x');
            *o++ = QLatin1Char(digits[b >> 4]);
            *o++ = QLatin1Char(digits[b & 0x0F]);
        } else if (b == '\\') {
            *o++ = QLatin1Char('\\');
            *o++ = QLatin1Char('\\');
        } else {
            *o++ = QChar(b);
        }
    }
    return out;
}
