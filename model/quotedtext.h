#pragma once

// Outside input (a datagram, a server's name, a line, a value or a name read from a file) as a
// diagnostic line quotes it: shortened and escaped, so that it can neither flood the line nor
// end it, forge another line or drive the terminal of whoever reads the log.

#include <QByteArray>
#include <QString>

// How many characters of outside input a diagnostic quotes at most.
constexpr int kQuotedChars = 200;

// The text with control characters (C0, DEL, C1), line and paragraph separators and the
// bidirectional overrides written as escapes (\xNN, \uNNNN) and the backslash as \\; whole when
// that has at most `limit` characters, otherwise as much of it as fits in `limit` (never ending
// inside an escape or a surrogate pair) followed by "... (N bytes)", N being the whole text's
// length in UTF-8.
QString quotedText(const QString &text, int limit = kQuotedChars);

// The same for bytes: those before the first zero byte, read as Latin-1, escaped as above;
// N counts the bytes before the first zero byte.
QString quotedText(const QByteArray &bytes, int limit = kQuotedChars);

// The text cut as quotedText cuts it, nothing escaped: whole when it has at most `limit`
// characters, otherwise its first ones (a surrogate pair kept whole or not at all) followed by
// "... (N bytes)". For a line of the program's own, in which outside input is quoted already
// and whose line breaks are its own.
QString shortenedText(const QString &text, int limit);
