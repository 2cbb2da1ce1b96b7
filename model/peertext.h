#pragma once

// Outside input (a datagram, a server's name, a line or a name read from a file) as a
// diagnostic line quotes it.

#include <QByteArray>
#include <QString>

// The bytes up to the first zero byte as Latin-1, with control characters and the backslash
// written as escapes (\xNN, \\), so that the text cannot end the line or forge another one.
QString printablePeerText(const QByteArray &bytes);

// How many characters of outside input a diagnostic quotes at most.
constexpr int kQuotedChars = 200;

// The text whole when it has at most `limit` characters; otherwise as many of its first
// characters as fit in `limit` (a surrogate pair is never split) followed by "... (N bytes)",
// N being the whole text's length in UTF-8.
QString boundedText(const QString &text, int limit = kQuotedChars);

// printablePeerText of the bytes, bounded like boundedText: whole when its text has at most
// `limit` characters; otherwise the text of the first bytes that fits in `limit` (never ending
// inside an escape) followed by "... (N bytes)", N counting the bytes before the first zero
// byte.
QString boundedPeerText(const QByteArray &bytes, int limit = kQuotedChars);
