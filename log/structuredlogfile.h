#pragma once

// One structured log file: opened on demand for appending, given its two-line head when it is
// new (or empty), recreated with the head when it was removed while open, written whole lines
// at a time (the lines of a pass together, see model/logappend.h for how they are cut). Whether
// the file is still in place is looked at once a batch: a removed file is noticed at once, a
// file moved away while open gets the lines of at most kPathCheckMs more (nothing is lost: they
// stand in the moved file) before a new file is started at the path (model/logfileplace.h).
// Failures (the directory cannot be created, the file cannot be opened, a write fails on a full
// disk) are reported once per failure episode; the first batch written after an episode reports
// how many lines the episode lost.
//
// Not thread-safe: one thread at a time uses an object (the GUI thread for the sequential
// writer, the owning worker's run for the parallel one).

#include "model/logfileplace.h"
#include "model/failureepisode.h"
#include "model/logappend.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class StructuredLogFile
{
public:
    // `headPrefix` is the head's first line up to the time ("Dravin message_id 0x2B log
    // started at "), `headColumns` its whole second line with the line feed. `openFailureText`
    // is the diagnostic for a file that cannot be opened; the path follows it.
    StructuredLogFile(const QString &path, const QByteArray &headPrefix,
                      const QByteArray &headColumns, const QString &openFailureText);

    StructuredLogFile(const StructuredLogFile &) = delete;
    StructuredLogFile &operator=(const StructuredLogFile &) = delete;

    // Appends `count` whole lines (head first when the file is new, empty or was removed). True
    // when all were handed to the operating system.
    bool write(const QByteArray &lines, int count = 1);

    bool isOpen() const { return m_file.isOpen(); }
    void close() { m_file.close(); }
    const QString &path() const { return m_path; }

    // Bookkeeping of the owner's bounded set of open files.
    quint64 lastUse = 0;

    static constexpr qint64 kPathCheckMs = LogFilePlace::kPathCheckMs;

private:
    bool m_open(int lines);
    void m_failed(const QString &text, int lines = 1);

    QString m_path;
    QByteArray m_headPrefix;
    QByteArray m_headColumns;
    QString m_openFailureText;
    QFile m_file;
    LogFilePlace m_place;
    // Where the next write lands (the file's size, as its last look and writes tell), and a
    // line end owed to a line a killed run left cut.
    LogTail m_tail;
    bool m_needsHead = false;
    FailureEpisode m_episode;
};
