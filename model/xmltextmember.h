#pragma once

// One row of a reader's table of text elements: the element's name, the member of the record
// its text goes into and how the text is stored there. A reader keeps one table per kind of
// record and looks a start tag up with findXmlTextMember.

#include "model/textnumbers.h"

#include <QLatin1String>
#include <QString>
#include <QStringRef>

#include <cstddef>

// How a text goes into a text member.
enum class XmlText {
    Append,   // added to what the member holds (two elements give the texts joined)
    Replace   // replaces it
};

// How a text goes into a number member (see textnumbers.h).
enum class XmlNumber {
    C,             // cNumber
    Decimal,       // decimalNumber
    SignedDecimal  // signedDecimalNumber, kept as its 32 bits ("-1" gives 0xFFFFFFFF)
};

template <typename Record>
class XmlTextMember
{
public:
    constexpr XmlTextMember(const char *tag, QString Record::*text, XmlText how)
        : tag(tag), text(text), textHow(how)
    {
    }
    constexpr XmlTextMember(const char *tag, quint32 Record::*number, XmlNumber how)
        : tag(tag), number(number), numberHow(how)
    {
    }

    void store(Record &record, const QString &value) const
    {
        if (text) {
            if (textHow == XmlText::Append)
                record.*text += value;
            else
                record.*text = value;
        } else {
            record.*number = numberValue(value);
        }
    }

    const char *tag;   // element name, compared case-sensitively

private:
    quint32 numberValue(const QString &value) const
    {
        switch (numberHow) {
        case XmlNumber::C:
            return cNumber(value);
        case XmlNumber::Decimal:
            return decimalNumber(value);
        case XmlNumber::SignedDecimal:
            return quint32(signedDecimalNumber(value));
        }
        return 0;
    }

    QString Record::*text = nullptr;
    quint32 Record::*number = nullptr;
    XmlText textHow = XmlText::Append;
    XmlNumber numberHow = XmlNumber::C;
};

// The row of `table` for the element `name`; null when the table has none.
template <typename Record, std::size_t N>
const XmlTextMember<Record> *findXmlTextMember(const XmlTextMember<Record> (&table)[N],
                                               const QStringRef &name)
{
    for (const XmlTextMember<Record> &row : table) {
        if (name == QLatin1String(row.tag))
            return &row;
    }
    return nullptr;
}
