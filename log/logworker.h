#pragma once

// The parallel structured-log writer: one worker per structured log file, run on the log's
// thread pool. The GUI thread posts lines into the worker's queue; a run writes every queued
// line in order and goes on until the queue is empty, so that at most one run of a worker is
// active and no line is lost, doubled or torn. Auto-delete is off: the log holds the worker and
// releases it only after its pool has finished.

#include "log/structuredlogfile.h"

#include <QByteArray>
#include <QRunnable>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>

class LogWorker : public QRunnable
{
public:
    LogWorker(const QString &filePath, const QByteArray &headPrefix,
              const QByteArray &headColumns);
    ~LogWorker() override;

    // Queues one line. True when the worker was idle: the caller then starts it on the pool.
    bool post(const QByteArray &line);

    // Writes the queued lines, a batch at a time with one write (cut to the file's pages),
    // opening the file for each batch and closing it afterwards (so the workers hold no files
    // while idle; a file removed meanwhile comes back with its head).
    void run() override;

    const QString filePath;

private:
    // Stores with release when a post schedules a run, loaded with acquire as the run begins:
    // the pool's own hand-over already orders the two, this states it in terms that a race
    // checker sees even when Qt is not built for it.
    std::atomic<unsigned> handOver{0};
    std::mutex mutex;
    std::deque<QByteArray> queue;  // guarded by mutex
    bool scheduled = false;        // guarded by mutex: a run is queued or active
    StructuredLogFile file;        // used only inside run
};
