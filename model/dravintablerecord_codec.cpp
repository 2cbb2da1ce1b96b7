// The data codec of the message record: field values to packed message bits and back.
//
// Bit numbering of the message data: under SchemeVersion 0 and 1 bit offset o is bit 7 - o%8 of
// byte o/8 (the first bit is the most significant bit of the first byte); above 1 it is bit o%8
// of byte o/8 (least significant first).
//
// A field of L bits is seen as a string of ceil(L/8) groups of 8 bits (the last one shorter
// when L is not a multiple of 8). Group k occupies offsets 8k .. 8k+c-1 of the field and is
// written most significant bit first under schemes 0 and 1, least significant bit first above.
// The groups are taken from the field's value bytes (little-endian): in order, group k is
// byte k; reversed (big-endian numbers), group 0 is the value's top 8 bits, the next group the
// 8 below them, and the last group the value's low bits. Both directions work straight on the
// packed bytes; no bit buffer is built.

#include "model/dravintablerecord.h"

#include "model/dravinfieldrecord.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"

#include <QDebug>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

inline quint32 lowMask(int width)
{
    return width >= 8 ? 0xFFu : ((1u << width) - 1u);
}

// `width` (<= 8) bits from bit `start` of a little-endian byte string; bits beyond the string
// read as 0.
inline quint32 bitsLE(const uchar *src, qint64 size, qint64 start, int width)
{
    const qint64 byte = start >> 3;
    const int shift = int(start & 7);
    quint32 v = 0;
    if (byte < size)
        v = src[byte];
    if (shift + width > 8 && byte + 1 < size)
        v |= quint32(src[byte + 1]) << 8;
    return (v >> shift) & lowMask(width);
}

// Writes `width` (<= 8) bits of `value` at bit `pos` of a zeroed buffer.
inline void putMsbFirst(uchar *out, qint64 pos, quint32 value, int width)
{
    const qint64 byte = pos >> 3;
    const int off = int(pos & 7);
    const quint32 window = value << (16 - off - width);
    out[byte] |= uchar(window >> 8);
    if (off + width > 8)
        out[byte + 1] |= uchar(window & 0xFF);
}

inline void putLsbFirst(uchar *out, qint64 pos, quint32 value, int width)
{
    const qint64 byte = pos >> 3;
    const int off = int(pos & 7);
    const quint32 window = value << off;
    out[byte] |= uchar(window & 0xFF);
    if (off + width > 8)
        out[byte + 1] |= uchar(window >> 8);
}

// Reads `width` (<= 8) bits at bit `pos`; the caller guarantees they lie inside the data.
inline quint32 getMsbFirst(const uchar *in, qint64 pos, int width)
{
    const qint64 byte = pos >> 3;
    const int off = int(pos & 7);
    quint32 window = quint32(in[byte]) << 8;
    if (off + width > 8)
        window |= in[byte + 1];
    return (window >> (16 - off - width)) & lowMask(width);
}

inline quint32 getLsbFirst(const uchar *in, qint64 pos, int width)
{
    const qint64 byte = pos >> 3;
    const int off = int(pos & 7);
    quint32 window = in[byte];
    if (off + width > 8)
        window |= quint32(in[byte + 1]) << 8;
    return (window >> off) & lowMask(width);
}

inline int groupWidth(qint64 bits, qint64 group)
{
    return int(qMin<qint64>(8, bits - 8 * group));
}

// The packed message while it is being composed: zeroed bytes that grow with the bit cursor.
class BitWriter
{
public:
    BitWriter(bool lsbFirst, int expectedBytes) : m_lsbFirst(lsbFirst)
    {
        m_bytes.reserve(expectedBytes);
    }

    // Appends `bits` bits of the little-endian byte string `src` (zero bits beyond it).
    void append(const uchar *src, qint64 size, qint64 bits, bool reversed)
    {
        if (bits <= 0)
            return;
        grow(m_pos + bits);
        auto *out = reinterpret_cast<uchar *>(m_bytes.data());
        const qint64 groups = (bits + 7) / 8;
        for (qint64 k = 0; k < groups; ++k) {
            const int c = groupWidth(bits, k);
            const quint32 v = bitsLE(src, size, reversed ? bits - 8 * k - c : 8 * k, c);
            if (m_lsbFirst)
                putLsbFirst(out, m_pos + 8 * k, v, c);
            else
                putMsbFirst(out, m_pos + 8 * k, v, c);
        }
        m_pos += bits;
    }

    void append(const QByteArray &src, qint64 bits, bool reversed)
    {
        append(reinterpret_cast<const uchar *>(src.constData()), src.size(), bits, reversed);
    }

    // The packed bytes. A final partial byte holds its bits where the numbering puts them: at
    // the high end most significant first, at the low end least significant first; the
    // remaining bits are zero.
    QByteArray take()
    {
        m_bytes.resize(int((m_pos + 7) / 8));
        return m_bytes;
    }

private:
    void grow(qint64 bits)
    {
        const int need = int((bits + 7) / 8);
        const int have = m_bytes.size();
        if (need > have) {
            m_bytes.resize(need);
            std::memset(m_bytes.data() + have, 0, size_t(need - have));
        }
    }

    QByteArray m_bytes;
    qint64 m_pos = 0;
    bool m_lsbFirst;
};

void putUInt(uchar *out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uchar((value >> (8 * i)) & 0xFF);
}

// The fields of a description by number, for numbers asked in ascending order (as the value
// map gives them): one walk along the fields instead of a search for each number.
class FieldWalk
{
public:
    explicit FieldWalk(const DravinPacketRecord *packet)
    {
        if (packet) {
            m_it = packet->fields.constBegin();
            m_end = packet->fields.constEnd();
        }
    }

    // The field of `number`, or null when the description has none (or there is no
    // description).
    const DravinFieldRecord *find(quint32 number)
    {
        while (m_it != m_end && m_it.key() < number)
            ++m_it;
        return m_it != m_end && m_it.key() == number ? m_it.value() : nullptr;
    }

private:
    QMap<quint32, DravinFieldRecord *>::const_iterator m_it;
    QMap<quint32, DravinFieldRecord *>::const_iterator m_end;
};

} // namespace

bool DravinTableRecord::composeDravinMessage()
{
    const QMap<quint32, QVariant> values = fieldValues;

    message.msgId = quint16(header.PacId);
    message.source = quint16(sender);
    message.destination = quint16(receiver);
    message.length = quint16(header.DataLen);

    std::free(message.data);
    message.data = nullptr;
    if (values.isEmpty()) {
        dataBytes.clear();
        return true;
    }

    const bool lsbFirst = packet && packet->SchemeVersion > 1;
    BitWriter writer(lsbFirst, int(quint16(header.DataLen)));

    FieldWalk fields(packet.data());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const DravinFieldRecord *field = fields.find(it.key());
        if (!field) {
            qCritical() << tr("field not found in packet description!");
            return false;
        }
        const QVariant &value = it.value();
        const qint64 len = field->FldLen;
        const bool bigEndian = field->FldByteOrder == DravinFieldRecord::BE;
        const bool reversed = bigEndian && (lsbFirst || len > 8);
        uchar raw[8];

        switch (field->FldType) {
        case DravinFieldRecord::INT:
        case DravinFieldRecord::TIME_T:
            if (len > 32)
                putUInt(raw, quint64(value.toLongLong()), 8);
            else
                putUInt(raw, quint32(value.toInt()), 4);
            writer.append(raw, len > 32 ? 8 : 4, len, reversed);
            break;
        case DravinFieldRecord::UINT:
            if (len > 32)
                putUInt(raw, value.toULongLong(), 8);
            else
                putUInt(raw, value.toUInt(), 4);
            writer.append(raw, len > 32 ? 8 : 4, len, reversed);
            break;
        case DravinFieldRecord::BIT:
            putUInt(raw, value.toUInt() & 1u, 1);
            writer.append(raw, 1, 1, false);
            break;
        case DravinFieldRecord::FLOAT: {
            const float f = value.toFloat();
            quint32 u;
            std::memcpy(&u, &f, sizeof u);
            putUInt(raw, u, 4);
            writer.append(raw, 4, len, reversed);
            break;
        }
        case DravinFieldRecord::DOUBLE: {
            const double d = value.toDouble();
            quint64 u;
            std::memcpy(&u, &d, sizeof u);
            putUInt(raw, u, 8);
            writer.append(raw, 8, len, false);
            break;
        }
        case DravinFieldRecord::STRING:
            if (len == 0) {
                QByteArray text = value.toString().toLocal8Bit();
                text.append('\0');
                writer.append(text, qint64(text.size()) * 8, false);
                message.length = quint16(header.DataLen + quint32(text.size()));
            } else {
                // The text, then zero bytes, cut to the field's whole bytes.
                QByteArray text = value.toString().toLocal8Bit().left(int(len / 8));
                writer.append(text, len, false);
            }
            break;
        case DravinFieldRecord::DATA:
            writer.append(value.toByteArray(), len, false);
            break;
        case DravinFieldRecord::FILE: {
            const QString name = value.toString();
            // No more than the message's 16-bit length leaves room for: a regular file only,
            // never a named pipe or a device, which would hold the compose or never end.
            const qint64 room = 0xFFFF - qint64(quint16(header.DataLen));
            QByteArray content;
            QString why;
            if (readRegularFile(name, room, &content, &why) != RegularOpen::Opened) {
                qCritical() << tr("Can't open file %1").arg(quotedText(name)) + QLatin1Char('.')
                                   + reasonSentence(why);
            }
            writer.append(content, qint64(content.size()) * 8, false);
            message.length = quint16(header.DataLen + quint32(content.size()));
            break;
        }
        default:
            writer.append(nullptr, 0, len, false);
            break;
        }
    }

    dataBytes = writer.take();
    if (int(message.length) != dataBytes.size())
        return false;
    m_setBlock(dataBytes);
    return true;
}

QString DravinTableRecord::decomposeDravinMessage()
{
    sender = message.source;
    receiver = message.destination;
    header.DataLen = message.length;
    header.PacId = message.msgId;

    if (message.length == 0) {
        std::free(message.data);
        message.data = nullptr;
        status = CREATEERR;
        return QString();
    }

    // Bytes the head announces but dataBytes lacks leave no message bits at all.
    const qint64 totalBits =
        dataBytes.size() >= int(message.length) ? qint64(message.length) * 8 : 0;
    const auto *in = reinterpret_cast<const uchar *>(dataBytes.constData());
    const bool lsbFirst = packet && packet->SchemeVersion > 1;
    auto readGroup = [&](qint64 pos, int width) {
        return lsbFirst ? getLsbFirst(in, pos, width) : getMsbFirst(in, pos, width);
    };

    FieldWalk fields(packet.data());
    for (auto it = fieldValues.begin(); it != fieldValues.end(); ++it) {
        const DravinFieldRecord *field = fields.find(it.key());
        if (!field) {
            status = CREATEERR;
            return QStringLiteral("field not found in packet description!");
        }
        const qint64 offset = field->FldOffset;
        qint64 len = field->FldLen;
        if (offset + len > totalBits) {
            status = RXERR;
            return QStringLiteral("Problem with xml: msg id=%1, name: %2.\n Received message is "
                                  "too long. Current: %3, Expected: %4")
                .arg(QString::number(message.msgId), header.PacName,
                     QString::number(offset + len), QString::number(totalBits));
        }
        if (field->FldType == DravinFieldRecord::STRING && len == 0)
            len = std::next(it) == fieldValues.end() ? totalBits - offset : 0;

        const qint64 groups = (len + 7) / 8;
        const bool bigEndian = field->FldByteOrder == DravinFieldRecord::BE;

        switch (field->FldType) {
        case DravinFieldRecord::INT:
        case DravinFieldRecord::UINT:
        case DravinFieldRecord::TIME_T: {
            quint64 v = 0;
            if (bigEndian) {
                for (qint64 k = 0; k < groups; ++k) {
                    const int c = groupWidth(len, k);
                    v = (v << c) | readGroup(offset + 8 * k, c);
                }
            } else {
                for (qint64 k = 0; k < groups && k < 8; ++k)
                    v |= quint64(readGroup(offset + 8 * k, groupWidth(len, k))) << (8 * k);
            }
            if (field->FldType == DravinFieldRecord::UINT) {
                it.value() = len > 32 ? QVariant(qulonglong(v)) : QVariant(uint(v));
            } else {
                if (len > 0 && len < 64 && ((v >> (len - 1)) & 1u))
                    v |= ~quint64(0) << len;
                it.value() = len > 32 ? QVariant(qlonglong(v)) : QVariant(int(quint32(v)));
            }
            break;
        }
        case DravinFieldRecord::BIT:
            it.value() = QVariant(len > 0 && readGroup(offset, 1) != 0);
            break;
        case DravinFieldRecord::FLOAT: {
            float f = 0.0f;
            if (len == 32) {
                quint32 u = 0;
                for (int k = 0; k < 4; ++k) {
                    const quint32 b = readGroup(offset + 8 * k, 8);
                    u |= bigEndian ? b << (8 * (3 - k)) : b << (8 * k);
                }
                std::memcpy(&f, &u, sizeof f);
            }
            it.value() = QVariant(f);
            break;
        }
        case DravinFieldRecord::DOUBLE: {
            double d = 0.0;
            if (len == 64) {
                quint64 u = 0;
                for (int k = 0; k < 8; ++k)
                    u |= quint64(readGroup(offset + 8 * k, 8)) << (8 * k);
                std::memcpy(&d, &u, sizeof d);
            }
            it.value() = QVariant(d);
            break;
        }
        default: {
            QByteArray bytes(int(groups), Qt::Uninitialized);
            for (qint64 k = 0; k < groups; ++k)
                bytes[int(k)] = char(readGroup(offset + 8 * k, groupWidth(len, k)));
            it.value() = QVariant(bytes);
            break;
        }
        }
    }

    status = RXOK;
    return QString();
}

void DravinTableRecord::expandBit2ByteData(QByteArray *bits, const QByteArray *bytes, int count,
                                           int order)
{
    if (!bits || !bytes || count <= 0 || count / 8 > bytes->size())
        return;
    const bool lsbFirst = packet && packet->SchemeVersion > 1;
    const int groups = (count + 7) / 8;
    const int oldSize = bits->size();
    bits->resize(oldSize + count);
    char *buf = bits->data();

    // Writes the bits of byte k (its low c bits, most significant first) at `at`.
    auto writeByte = [&](int k, int at) {
        const int c = qMin(8, count - 8 * k);
        const quint32 v = k < bytes->size() ? uchar(bytes->at(k)) : 0u;
        for (int t = 0; t < c; ++t)
            buf[at + t] = char((v >> (c - 1 - t)) & 1u);
        return c;
    };

    if (!lsbFirst) {
        int at = oldSize;
        for (int i = 0; i < groups; ++i)
            at += writeByte(order ? groups - 1 - i : i, at);
        return;
    }

    if (order) {
        // The call's bytes, last first, where its first byte would go: the start of the
        // buffer's incomplete last group, whose bits move behind them.
        const int at = oldSize & ~7;
        std::memmove(buf + at + count, buf + at, size_t(oldSize - at));
        int pos = at;
        for (int k = groups - 1; k >= 0; --k)
            pos += writeByte(k, pos);
        return;
    }

    // Each byte goes in front of the bits of the buffer's incomplete last group.
    int size = oldSize;
    for (int k = 0; k < groups; ++k) {
        const int at = size & ~7;
        const int c = qMin(8, count - 8 * k);
        std::memmove(buf + at + c, buf + at, size_t(size - at));
        writeByte(k, at);
        size += c;
    }
}

void DravinTableRecord::compressByte2BitData(QByteArray *bytes, QByteArray *bits, int count,
                                             bool flag)
{
    Q_UNUSED(flag)
    if (!bits || !bytes || count <= 0 || count > bits->size())
        return;
    const int full = count / 8;
    const int rest = count % 8;
    const int start = bytes->size();
    bytes->resize(start + full + (rest ? 1 : 0));
    const char *in = bits->constData();
    char *out = bytes->data() + start;
    for (int g = 0; g < full; ++g) {
        quint32 v = 0;
        for (int t = 0; t < 8; ++t)
            v = (v << 1) | (in[8 * g + t] ? 1u : 0u);
        out[g] = char(v);
    }
    if (rest) {
        quint32 v = 0;
        for (int t = 0; t < rest; ++t)
            v = (v << 1) | (in[8 * full + t] ? 1u : 0u);
        out[full] = char(v);
    }
}

QByteArray DravinTableRecord::swapBytesInQByteArray(QByteArray *bytes)
{
    if (!bytes)
        return QByteArray();
    QByteArray out(bytes->size(), Qt::Uninitialized);
    for (int i = 0; i < bytes->size(); ++i)
        out[i] = bytes->at(bytes->size() - 1 - i);
    return out;
}
