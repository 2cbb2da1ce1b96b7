/*
 * Holds one field limit as plain values that can be copied, reset for reuse and printed.
 */
#include "model/dravinlimitrecord.h"

DravinLimitRecord::DravinLimitRecord()
    : QObject(), number(0), LimType(EQUAL), LimAction(NONE)
{
}

// The QObject base starts fresh, so a copy has no parent and its holder must delete it.
DravinLimitRecord::DravinLimitRecord(const DravinLimitRecord &other)
    : QObject(),
      number(other.number),
      LimType(other.LimType),
      LimAction(other.LimAction),
      LimDesc(other.LimDesc),
      value(other.value),
      LimValue(other.LimValue)
{
}

DravinLimitRecord::~DravinLimitRecord() = default;

void DravinLimitRecord::clear()
{
    number = 0;
    LimType = EQUAL;
    LimAction = NONE;
    LimDesc.clear();
    LimValue.clear();
    // An invalid QVariant means no value, as after construction.
    value = QVariant();
}

QString DravinLimitRecord::toString() const
{
    return QStringLiteral("      limit: \n");
}
