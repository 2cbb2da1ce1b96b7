#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One limit attached to a packet field: a comparison or an enumeration entry with the action
// to take. The record only carries the limit; it does not apply it.
class DravinLimitRecord : public QObject
{
    Q_OBJECT
public:
    enum LimitType : quint32 {
        EQUAL = 0,
        MORE = 1,
        MORE_OR_EQUAL = 2,
        LESS = 3,
        LESS_OR_EQUAL = 4,
        NOT_EQUAL = 5,
        ENUMVAL = 6,
        PATTERN = 7
    };
    Q_ENUM(LimitType)

    enum LimitAction : quint32 { NONE = 0, INFO = 1, WARNING = 2, DENY = 3 };
    Q_ENUM(LimitAction)

    DravinLimitRecord();
    DravinLimitRecord(const DravinLimitRecord &other);
    ~DravinLimitRecord() override;

    void clear();
    QString toString() const;

    quint32 number;        // 1, 2, ... within the owning field
    LimitType LimType;
    LimitAction LimAction;
    QString LimDesc;
    QVariant value;        // LimValue parsed with the owning field's type and length
    QString LimValue;      // the value as text
};
