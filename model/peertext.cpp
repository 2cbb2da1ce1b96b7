/*
 * Turns bytes or text from outside into short pieces for a diagnostic. printablePeerText measures
 * the escaped text first and then fills a string of exactly that size; boundedPeerText adds up the
 * same lengths to find how many leading bytes fit and hands those to printablePeerText.
 * boundedText cuts text without escaping it. Both bounded forms end a cut result with the same
 * byte count, which comes on top of the limit.
 */
#include "model/peertext.h"

namespace {

bool escaped(uchar b)
{
    return b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F);
}

// Characters printablePeerText writes for the byte.
int printedLength(uchar b)
{
    return escaped(b) ? 4 : b == '\\' ? 2 : 1;
}

QString omittedSuffix(qint64 bytes)
{
    return QStringLiteral("... (%1 bytes)").arg(bytes);
}

// The text's length in UTF-8, without encoding it (a lone surrogate counts as the
// replacement character it is written as).
qint64 utf8Length(const QString &text)
{
    qint64 length = 0;
    const int size = text.size();
    const QChar *c = text.constData();
    for (int i = 0; i < size; ++i) {
        const ushort u = c[i].unicode();
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && c[i + 1].isLowSurrogate()) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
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
    // Not initialized, so the loop below has to write exactly `size` characters. Bytes 41 0A 5C
    // count 3 + 3 + 1 = 7 and are written as A, \x0A and \\.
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

QString boundedText(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    int cut = qMax(0, limit);
    // text.at(cut) is in range, as the text is longer than the limit here; a cut of 0 stops the
    // test before either access.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + omittedSuffix(utf8Length(text));
}

QString boundedPeerText(const QByteArray &bytes, int limit)
{
    const auto *text = reinterpret_cast<const uchar *>(bytes.constData());
    const int end = int(qstrnlen(bytes.constData(), uint(bytes.size())));
    // The bytes whose text fits, counted only as far as the limit.
    int fits = 0;
    qint64 printed = 0;
    // With a limit of 5, bytes 0A 0A print as 4 and then 8 characters, so `fits` stays at 1.
    for (; fits < end; ++fits) {
        printed += printedLength(text[fits]);
        if (printed > limit)
            break;
    }
    if (fits == end)
        return printablePeerText(bytes);
    return printablePeerText(bytes.left(fits)) + omittedSuffix(end);
}
