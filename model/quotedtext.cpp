#include "model/quotedtext.h"

namespace {

// Whether the character is written as an escape: a control character, a line or paragraph
// separator, or a mark that changes the direction of the text around it (embeddings,
// overrides, isolates and the three directional marks).
bool escaped(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E
        || c == 0x200F || c == 0x061C;
}

// Characters the quote writes for the character; without escaping, just the character.
int printedLength(char16_t c, bool escaping)
{
    if (!escaping)
        return 1;
    if (escaped(c))
        return c <= 0xFF ? 4 : 6;
    return c == '\\' ? 2 : 1;
}

void appendPrinted(QString &out, char16_t c, bool escaping)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!escaping) {
        out += QChar(c);
    } else if (escaped(c)) {
        out += QLatin1Char('\\');
        if (c <= 0xFF) {
            out += QLatin1Char('x');
        } else {
            out += QLatin1Char('u');
            out += QLatin1Char(digits[(c >> 12) & 0x0F]);
            out += QLatin1Char(digits[(c >> 8) & 0x0F]);
        }
        out += QLatin1Char(digits[(c >> 4) & 0x0F]);
        out += QLatin1Char(digits[c & 0x0F]);
    } else if (c == '\\') {
        out += QLatin1String("\\\\");
    } else {
        out += QChar(c);
    }
}

QString omittedSuffix(qint64 bytes)
{
    return QStringLiteral("... (%1 bytes)").arg(bytes);
}

// The text's length in UTF-8, without encoding it (a lone surrogate counts as the
// replacement character it is written as).
qint64 utf8Length(const QChar *c, int size)
{
    qint64 length = 0;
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

// The first `size` characters (UTF-16 units, or Latin-1 bytes) quoted within `limit`, escaped
// or as they are; `whole` is the length the suffix names when they do not all fit.
template <typename Unit, typename Wide>
QString quote(const Unit *text, int size, int limit, bool escaping, Wide toChar,
              qint64 (*whole)(const Unit *, int))
{
    // The units whose quote fits, counted only as far as the limit.
    int fits = 0;
    qint64 printed = 0;
    for (; fits < size; ++fits) {
        const char16_t c = toChar(text[fits]);
        int length = printedLength(c, escaping);
        // A surrogate pair is kept whole or not at all.
        if (QChar::isHighSurrogate(c) && fits + 1 < size && QChar::isLowSurrogate(toChar(text[fits + 1])))
            length = 2;
        if (printed + length > limit)
            break;
        printed += length;
        if (length == 2 && QChar::isHighSurrogate(c))
            ++fits;
    }
    QString out;
    out.reserve(int(printed) + (fits < size ? 24 : 0));
    for (int i = 0; i < fits; ++i)
        appendPrinted(out, toChar(text[i]), escaping);
    if (fits < size)
        out += omittedSuffix(whole(text, size));
    return out;
}

qint64 byteCount(const uchar *, int size)
{
    return size;
}

} // namespace

QString quotedText(const QString &text, int limit)
{
    return quote(text.constData(), text.size(), qMax(0, limit), true,
                 [](QChar c) { return char16_t(c.unicode()); }, &utf8Length);
}

QString shortenedText(const QString &text, int limit)
{
    // Nothing to count or copy for the many lines that fit.
    if (text.size() <= limit)
        return text;
    return quote(text.constData(), text.size(), qMax(0, limit), false,
                 [](QChar c) { return char16_t(c.unicode()); }, &utf8Length);
}

QString quotedText(const QByteArray &bytes, int limit)
{
    const int end = int(qstrnlen(bytes.constData(), uint(bytes.size())));
    return quote(reinterpret_cast<const uchar *>(bytes.constData()), end, qMax(0, limit), true,
                 [](uchar b) { return char16_t(b); }, &byteCount);
}
