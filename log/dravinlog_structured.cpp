// The structured logs: one ";"-separated file per device and message id, one column per field.

#include "log/dravinlog.h"

#include "model/passlinewriter.h"
#include "log/logworker.h"
#include "log/logtime.h"
#include "log/structuredlogfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <charconv>

namespace {

// The sequential writer keeps at most this many structured files open.
constexpr std::size_t kMaxOpenFiles = 64;

// The first part of the column line in a head. m_headColumns adds one column per packet field
// after it, so the order here has to match what formStructuredLogString writes.
const QLatin1String kHeadColumns(
    "Time[ms]; Stamp; Direction[in, out, undefined]; Source; Destination; Length; Status for tx;");

bool isControl(QChar c)
{
    // ASCII is settled by comparison alone; only characters from 0x80 up need the Unicode category
    // lookup, which also finds the control characters above 0x7F.
    const ushort u = c.unicode();
    if (u < 0x80)
        return u < 0x20 || u == 0x7F;
    return c.category() == QChar::Other_Control;
}

// A text from a device file or from received bytes as one column: ";" becomes ",", line
// breaks and other control characters a blank.
QString columnText(const QString &text)
{
    // Clean text is returned as it came, so the copy below is made only when a character has to
    // change.
    const auto unsafe = [](QChar c) { return c == QLatin1Char(';') || isControl(c); };
    if (std::none_of(text.begin(), text.end(), unsafe))
        return text;
    // Characters are replaced one for one, so the length stays the same: "a;b\n" becomes "a,b ".
    QString clean = text;
    for (QChar &c : clean) {
        if (c == QLatin1Char(';'))
            c = QLatin1Char(',');
        else if (isControl(c))
            c = QLatin1Char(' ');
    }
    return clean;
}

// The device model text as one path component: path separators, "..", NUL and control
// characters become "_".
QString pathComponent(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || isControl(c))
            c = QLatin1Char('_');
    }
    // Runs after the separators are gone: "../x" is first ".._x", then "__x". Single dots stay.
    clean.replace(QLatin1String(".."), QLatin1String("_"));
    return clean;
}

// Without leading zeros: 0x000A gives "A".
QString upperHex(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

// Appends the decimal text of `value`, as QString::number() gives it.
template <typename Integer>
void appendNumber(QString &out, Integer value)
{
    // The longest 64-bit texts, such as "-9223372036854775808", have 20 characters, so the
    // conversion always fits and its error code is not looked at. to_chars writes no terminator,
    // hence the explicit length.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(QLatin1String(digits, int(end.ptr - digits)));
}

// Appends the text of an integer or boolean value as QVariant::toString() gives it (no
// character of it needs making safe for a column); false for a value of another type.
bool appendPlainValue(QString &out, const QVariant &value)
{
    // Types outside this list, such as strings and floating-point numbers, return false with `out`
    // untouched; the caller then goes through toString() and columnText().
    switch (value.userType()) {
    case QMetaType::Int:
        appendNumber(out, value.toInt());
        return true;
    case QMetaType::UInt:
        appendNumber(out, value.toUInt());
        return true;
    case QMetaType::LongLong:
        appendNumber(out, value.toLongLong());
        return true;
    case QMetaType::ULongLong:
        appendNumber(out, value.toULongLong());
        return true;
    case QMetaType::Bool:
        out.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
        return true;
    default:
        return false;
    }
}

} // namespace

QString DravinLog::m_deviceDirName(const DravinTableRecord &record) const
{
    // The directory belongs to the far device: the destination of a sent message, the source
    // otherwise, which includes an undefined direction.
    const quint16 address = record.direction == DravinTableRecord::DIR_OUT
                                ? record.message.destination
                                : record.message.source;
    // The packet is dereferenced unchecked, so callers must have tested it. Model "A/B" sent to
    // 0x001F gives "A_B_0x1F".
    return pathComponent(record.packet->DevModel) + QLatin1String("_0x") + upperHex(address);
}

QString DravinLog::structuredLogPath(const DravinTableRecord &record) const
{
    if (!record.packet)
        return QString();
    // A stream has few kinds of message: each path is formed once.
    if (m_structuredPathsDir != m_historyDirAbsolute || m_structuredPaths.size() > 4096) {
        // The cached paths contain the history directory, so a change of directory makes all of
        // them stale. The size limit empties the cache as a whole instead of letting it grow
        // without bound.
        m_structuredPaths.clear();
        m_structuredPathsDir = m_historyDirAbsolute;
    }
    const quint16 address = record.direction == DravinTableRecord::DIR_OUT
                                ? record.message.destination
                                : record.message.source;
    // The key holds every input of the path apart from the directory. The address must be chosen
    // here as m_deviceDirName chooses it, or a cached path could be returned for another device.
    const StructuredPathKey key{record.packet->DevModel, record.packet->PacId, address};
    const auto known = m_structuredPaths.constFind(key);
    if (known != m_structuredPaths.constEnd())
        return *known;
    const QString path = m_historyDirAbsolute + QLatin1Char('/') + m_deviceDirName(record)
                         + QLatin1String("/History_log_msgID_0x") + upperHex(record.packet->PacId)
                         + QLatin1String(".ssv");
    m_structuredPaths.insert(key, path);
    return path;
}

QByteArray DravinLog::m_headPrefix(const DravinTableRecord &record) const
{
    // Ends just before the time, which is added when a head is really written: by
    // StructuredLogFile::write for the file writers, by formStructuredLogHead for a stream.
    return (QLatin1String("Dravin message_id 0x") + upperHex(record.packet->PacId)
            + QLatin1String(" log started at "))
        .toLocal8Bit();
}

QByteArray DravinLog::m_headColumns(const DravinTableRecord &record) const
{
    QString columns = kHeadColumns;
    for (const DravinFieldRecord *field : qAsConst(record.packet->fields)) {
        columns += QLatin1Char(' ');
        // A null field still gets its separator and so an empty column, as it does in
        // formStructuredLogString; otherwise later names would stand over the wrong values.
        if (field)
            columns += columnText(field->FldName);
        columns += QLatin1Char(';');
    }
    columns += QLatin1Char('\n');
    return columns.toLocal8Bit();
}

QString DravinLog::formStructuredLogHead(const DravinTableRecord &record) const
{
    if (!loggingEnabled || !record.packet)
        return QString();
    return QString::fromLocal8Bit(m_headPrefix(record)
                                  + headTimeText(QDateTime::currentMSecsSinceEpoch()) + '\n'
                                  + m_headColumns(record));
}

QString DravinLog::formStructuredLogString(const DravinTableRecord &record) const
{
    if (!loggingEnabled || !record.packet)
        return QString();
    // A record without a valid creation time is logged under the current time.
    const qint64 time = record.created.isValid() ? record.created.toMSecsSinceEpoch()
                                                 : QDateTime::currentMSecsSinceEpoch();
    QString line;
    line.reserve(256);
    appendNumber(line, time);
    line += QLatin1Char(';');
    line += formCommonPartString(record, -1);
    for (const DravinFieldRecord *field : qAsConst(record.packet->fields)) {
        if (field) {
            // Values are found by the field's number, not by its position in the packet. A missing
            // or invalid value leaves the column empty.
            const auto value = record.fieldValues.constFind(field->number);
            if (value != record.fieldValues.constEnd() && value->isValid()) {
                // Hex data as the field editor shows it; texts made safe for one column.
                if (field->FldType == DravinFieldRecord::DATA)
                    line += field->valToStr(*value);
                else if (!appendPlainValue(line, *value))
                    line += columnText(value->toString());
            }
        }
        // Outside both conditions, so that each field takes exactly one column whether or not it
        // has a value.
        line += QLatin1Char(';');
    }
    // StructuredLogFile::write finds the end of the first line and counts lost lines by this line
    // break.
    line += QLatin1Char('\n');
    return line;
}

void DravinLog::slotAddDravinToStructuredLog(
    const QSharedPointer<DravinTableRecord> &templateRecord_ptr)
{
    addDravinToStructuredLog(templateRecord_ptr, nullptr);
}

void DravinLog::addDravinToStructuredLog(const QSharedPointer<DravinTableRecord> &record,
                                         QTextStream *stream)
{
    // The later steps dereference record and packet without asking again, so this test has to come
    // first.
    if (!structuredEnabled || !loggingEnabled || !record || !record->packet)
        return;
    const QString line = formStructuredLogString(*record);
    if (line.isEmpty())
        return;
    const QString path = structuredLogPath(*record);
    // A caller's stream bypasses both writers. Whether the head goes out depends on a file
    // existing at the path, not on what the stream has received.
    if (stream) {
        if (!QFileInfo::exists(path))
            *stream << formStructuredLogHead(*record);
        *stream << line;
        return;
    }
    // Both ways get the same bytes and path; a nonzero parallelCount hands the line to a pool
    // worker, zero keeps it with the sequential writer.
    if (parallelCount != 0)
        addDravinToStructuredLogParallel(line.toLocal8Bit(), path, m_deviceDirName(*record),
                                         record->packet->PacId, *record);
    else
        addDravinToStructuredLogSequential(line.toLocal8Bit(), path, *record);
}

void DravinLog::addDravinToStructuredLogSequential(const QByteArray &line, const QString &path,
                                                   const DravinTableRecord &record)
{
    auto slot = m_structuredFiles.find(path);
    if (slot == m_structuredFiles.end()) {
        // The two stores own the file and its pass writer, while the map holds plain pointers to
        // them. The objects live on the heap, so growth of the stores does not move them and the
        // pointer captured below stays good.
        m_structuredFileStore.push_back(std::make_unique<StructuredLogFile>(
            path, m_headPrefix(record), m_headColumns(record),
            QStringLiteral("DravinLog: Can't open log file: ")));
        StructuredLogFile *file = m_structuredFileStore.back().get();
        m_structuredPasses.push_back(std::make_unique<PassLineWriter>(
            [this, file](const QByteArray &lines, int count) {
                m_writeStructuredPass(file, lines, count);
            }));
        slot = m_structuredFiles.insert(path, {file, m_structuredPasses.back().get()});
    }
    // Stamped for every line, not for every write, so the choice of a file to close in
    // m_writeStructuredPass follows the line traffic.
    slot->file->lastUse = ++m_useCounter;
    slot->pass->append(line);
}

void DravinLog::m_writeStructuredPass(StructuredLogFile *file, const QByteArray &lines, int count)
{
    // write() may open or close the file by itself, so the state is noted beforehand and compared
    // afterwards to keep m_openStructuredFiles true.
    const bool wasOpen = file->isOpen();
    // Room is made only if this file will need a new handle: with 64 open, the least recently used
    // one is closed, leaving 63 before write() opens this one. A closed file is reopened by its
    // next write.
    if (!wasOpen && m_openStructuredFiles.size() >= kMaxOpenFiles) {
        const auto oldest = std::min_element(
            m_openStructuredFiles.begin(), m_openStructuredFiles.end(),
            [](const StructuredLogFile *a, const StructuredLogFile *b) {
                return a->lastUse < b->lastUse;
            });
        (*oldest)->close();
        m_openStructuredFiles.erase(oldest);
    }

    file->write(lines, count);

    if (file->isOpen() && !wasOpen) {
        m_openStructuredFiles.push_back(file);
    } else if (!file->isOpen() && wasOpen) {
        // A write that ended with the file closed must also remove its entry, or the closed file
        // would go on counting against the limit.
        const auto it =
            std::find(m_openStructuredFiles.begin(), m_openStructuredFiles.end(), file);
        if (it != m_openStructuredFiles.end())
            m_openStructuredFiles.erase(it);
    }
}

void DravinLog::addDravinToStructuredLogParallel(const QByteArray &line, const QString &path,
                                                 const QString &devAddr, uint pacId,
                                                 const DravinTableRecord &record)
{
    // The first line for a pair inserts a null pointer here, which is filled in place through the
    // reference.
    QSharedPointer<LogWorker> &worker = logWorkers[qMakePair(devAddr, pacId)];
    if (!worker)
        worker = QSharedPointer<LogWorker>::create(path, m_headPrefix(record),
                                                   m_headColumns(record));
    // post() returns true only for an idle worker; starting it at other times could put two runs
    // on one file. The pool gets a plain pointer, so logWorkers must keep the worker alive until
    // its run has ended.
    if (worker->post(line))
        threadPool->start(worker.data());
}
