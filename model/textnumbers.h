#pragma once

// Numbers as the program's own files and editors write them. Surrounding white space is
// ignored; a text that is no such number, or does not fit in 32 bits, gives 0.

#include <QString>

// Unsigned, in C syntax: a 0x (or 0X) prefix means hexadecimal, a leading 0 octal, otherwise
// decimal.
quint32 cNumber(const QString &text);

// Unsigned, decimal digits only ("0x2" gives 0).
quint32 decimalNumber(const QString &text);

// Signed, in C syntax, the sign before the prefix ("-0x10" is -16).
qint32 signedCNumber(const QString &text);

// Signed, decimal digits only.
qint32 signedDecimalNumber(const QString &text);
