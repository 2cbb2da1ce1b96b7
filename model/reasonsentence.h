#pragma once

// A reader whose message for a file it cannot open is a sentence of its own ("Can't open file
// %1") says why in one more sentence: " Not a regular file." follows "Can't open file a.tir.".

#include <QString>

// `reason` (a system error text, or the words of regularOpenReason) as a sentence that follows
// another: a space, the reason with its first letter in upper case, a full stop. Empty for an
// empty reason.
QString reasonSentence(const QString &reason);
