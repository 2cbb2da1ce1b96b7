#pragma once

// Whole-line appends to a log file opened write-only, unbuffered, for appending: a line is either
// in the file (handed to the operating system) or not at all.

class QByteArray;
class QFile;
class QString;

// Writes `bytes` at the end of `file`. On a short or failed write (a full disk) the bytes that
// did reach the file are cut off again, so that the file never ends in a torn line and the next
// line starts on a line of its own; the reason the write failed (the system's error text, such
// as "No space left on device") goes to `error` (when given) and the file's error is cleared.
// True when every byte went out.
bool appendWholeLine(QFile &file, const QByteArray &bytes, QString *error = nullptr);
