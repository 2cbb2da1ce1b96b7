#pragma once

// Reading back the reception logs the AX.25 connector writes: the KISS-framed log ".kss" (a
// time record, command byte 0x09, and a frame record, command byte 0x00, per received frame)
// and the CSV log ".satnogs.csv" (one "time|HEX" line per frame). Both give the frames in file
// order, each with the 0x00 port byte in front (the form the connector receives) and its time
// in UTC.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

class QIODevice;

struct ReceptionLogEntry {
    // The receive time in UTC; invalid when the log gives no readable time for the frame.
    QDateTime time;
    // The frame, port byte (0x00) first.
    QByteArray frame;
};

namespace receptionlog {

enum class Kind { Unknown, Kiss, Csv };

// The file names' endings (case-sensitive).
extern const char kKissSuffix[];
extern const char kCsvSuffix[];
// The time texts as written (and read, exactly in this layout): the CSV log's
// "yyyy-MM-dd hh:mm:ss", the KISS log's "yyyy-MM-dd hh:mm:ss.zzz UTC".
extern const char kCsvTimeFormat[];
extern const char kKissTimeFormat[];
extern const char kKissTimeSuffix[];

// The KISS records' command bytes.
constexpr char kTimeRecord = '\x09';
constexpr char kFrameRecord = '\x00';

Kind kindOf(const QString &path);

// The time of a KISS time record's text and of a CSV line's time text, always in UTC; invalid
// when the text does not match.
QDateTime kissTime(const QByteArray &text);
QDateTime csvTime(const QByteArray &text);

// A whole KISS log. The bytes are cut at every FEND and every record is told by its command
// byte, so a missing or doubled record or stray FENDs never shift a time onto a frame: a frame
// record takes the time record that came last before it (and no other frame took), or none.
// Records of other command bytes are skipped.
QVector<ReceptionLogEntry> readKiss(const QByteArray &bytes);

// A CSV log, line by line: a line without "|" is skipped; the text before the first "|" is
// the time, the text up to a second "|" (or the line's end) the frame in hexadecimal (other
// characters, the line break among them, are skipped).
QVector<ReceptionLogEntry> readCsv(QIODevice &in);

// Either kind from an open device; nothing for Kind::Unknown.
QVector<ReceptionLogEntry> read(QIODevice &in, Kind kind);

} // namespace receptionlog
