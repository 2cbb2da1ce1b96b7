#pragma once

#include "model/dravinlimitrecord.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// One field of a packet: value type, position and length in bits, byte order, default value,
// display radix, edit permission and its limits (owned).
class DravinFieldRecord : public QObject
{
    Q_OBJECT
public:
    enum FieldType : quint32 {
        INT = 0,
        UINT = 1,
        FLOAT = 2,
        DOUBLE = 3,
        STRING = 4,
        DATA = 5,
        BIT = 6,
        TIME_T = 7,
        FILE = 8
    };
    Q_ENUM(FieldType)

    enum FieldByteOrder : quint32 { BE = 0, LE = 1 };
    Q_ENUM(FieldByteOrder)

    enum FieldDispRadix : quint32 { RadixDec = 0, RadixHex = 1 };
    Q_ENUM(FieldDispRadix)

    DravinFieldRecord();
    DravinFieldRecord(const DravinFieldRecord &other);
    ~DravinFieldRecord() override;

    // Empties the description for reuse by the reader (type DATA, LE, not editable, no
    // value); the limits and nextLimitNumber stay.
    void clear();

    // Stores a copy of `limit` under nextLimitNumber (which becomes the copy's number).
    void insertLimit(const DravinLimitRecord &limit);

    // Display name of FldType ("Int", "Hex data", ...; "(Unknown)" for other values).
    QString type2str() const;
    // Sets FldType from a file type name ("int", "data", ...; case-sensitive). An unknown
    // name leaves FldType as it is, logs a warning and returns false.
    bool str2type(const QString &text);

    // Text of a value of this field; an invalid value gives FldValue.
    QString valToStr(QVariant value) const;
    // Value of a text for a field of `type` and `length` bits. `ok`, when given, is set false
    // when the text does not parse or lies outside the field's range; the computed value is
    // returned either way (0 for an unparsable number).
    static QVariant valFromStr(QString text, FieldType type, quint32 length, bool *ok = nullptr);

    QString toString() const;

    quint32 number;              // 0, 1, ... within the owning packet
    FieldType FldType;
    QString FldName;
    QString FldDesc;
    quint32 FldLen;              // bits
    quint32 FldOffset;           // bits from the first bit of the message data
    FieldByteOrder FldByteOrder;
    FieldDispRadix radix;        // RadixHex shows INT and UINT values in hexadecimal
    bool FldEdit;
    QVariant value;              // default value, parsed from FldValue
    QString FldValue;            // default value as read
    quint32 nextLimitNumber;
    QMap<quint32, DravinLimitRecord *> limits;   // owned
};
