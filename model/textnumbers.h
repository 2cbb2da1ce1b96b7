#pragma once

// Unsigned numbers as the device descriptions, the satellite map and config.xml write them.
// Surrounding white space is ignored; a text that is no such number, or does not fit in 32
// bits, gives 0.

#include <QString>

// C syntax: a 0x (or 0X) prefix means hexadecimal, a leading 0 octal, otherwise decimal.
quint32 cNumber(const QString &text);

// Decimal digits only ("0x2" gives 0).
quint32 decimalNumber(const QString &text);
