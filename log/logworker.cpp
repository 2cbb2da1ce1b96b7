/*
 * Lines pass from post() to run() through the queue, and the flag guarded by the same mutex
 * decides whether a post has to start a run.
 */
#include "log/logworker.h"

#include <QObject>

LogWorker::LogWorker(const QString &path, const QByteArray &headPrefix,
                     const QByteArray &headColumns)
    : filePath(path),
      file(path, headPrefix, headColumns,
           QObject::tr("Dravin Messages log file creation failed: %1").arg(QString()))
{
    setAutoDelete(false);
}

LogWorker::~LogWorker() = default;

bool LogWorker::post(const QByteArray &line)
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(line);
    // The pending run will still find this line: it clears the flag only under this lock and with
    // the queue empty.
    if (scheduled)
        return false;
    scheduled = true;
    handOver.fetch_add(1, std::memory_order_release);
    return true;
}

void LogWorker::run()
{
    handOver.load(std::memory_order_acquire);
    for (;;) {
        std::deque<QByteArray> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty()) {
                // The file is closed before the next post may start another run.
                scheduled = false;
                return;
            }
            // Taking the whole queue keeps the lock short, so posts do not wait for the file.
            batch.swap(queue);
        }
        // The batch with one write (cut to the file's pages).
        int size = 0;
        for (const QByteArray &line : batch)
            size += line.size();
        QByteArray lines;
        lines.reserve(size);
        for (const QByteArray &line : batch)
            lines += line;
        // The line count lets the file report how many lines a failure lost.
        file.write(lines, int(batch.size()));
        file.close();
    }
}
