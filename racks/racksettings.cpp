/*
 * Orders, compares and hashes graph bindings by the same three fields, so equal keys hash alike.
 */
#include "racks/racksettings.h"

#include <QHash>

#include <tuple>

bool operator<(const CPGraphSettings &a, const CPGraphSettings &b)
{
    return std::tie(a.devAddr, a.msgId, a.fieldRecId) < std::tie(b.devAddr, b.msgId, b.fieldRecId);
}

bool operator==(const CPGraphSettings &a, const CPGraphSettings &b)
{
    return a.devAddr == b.devAddr && a.msgId == b.msgId && a.fieldRecId == b.fieldRecId;
}

uint qHash(const CPGraphSettings &key, uint seed)
{
    // Fields 1, 23, 4 and 12, 3, 4 both give "1234"; operator== separates such keys.
    const QString text = QString::number(key.fieldRecId) + QString::number(key.devAddr)
                         + QString::number(key.msgId);
    return qHash(text, seed ^ 0xA03FBu);
}
