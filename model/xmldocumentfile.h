#pragma once

// Reading the XML documents of the start (configuration, satellite map, device descriptions)
// whole before they are parsed: only a regular file, within kMaxXmlFileBytes (a named pipe or a
// device at the path would hold the start for good).

#include <QString>

class QByteArray;

// The document at `path` in `bytes`. False when it cannot be read, with the reader's line for
// it in `message`: "File %1 does not exist.\n", or "Failed to open file %1.\n" with the
// reason as a sentence of its own before the line end.
bool readXmlDocument(const QString &path, QByteArray *bytes, QString *message);
