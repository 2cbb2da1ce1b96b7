#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Helpers shared by the test programs. Tests run in a temporary working directory
// (see run-in-tmpdir.sh); these helpers bring the sample data into it.
namespace testsupport {

// The repository's top directory (from DRAVIN_SOURCE_DIR in the environment, else the
// directory the build was configured from).
QString sourceDir();

// The repository's sample resources directory ("<source>/resources").
QString sampleResourcesDir();

// Copies the sample resources tree into <destDir>/resources (the current working directory
// by default) and returns true when every file was copied.
bool copySampleResources(const QString &destDir = QString());

// Recursively copies a directory tree; existing files are replaced.
bool copyTree(const QString &from, const QString &to);

// Writes bytes to a file, creating its directory; returns true on success.
bool writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// How many write calls the calling thread has made so far (its "syscw" count of
// /proc/thread-self/io), or -1 where the system does not count them.
qint64 writeCallsOfThisThread();

// Puts the process into the time zone of a POSIX TZ rule such as "XST-3" (no zone database
// needed) and returns true. Call it before the application object exists, e.g. from the
// initialiser of a static variable: times read or shown as local time then differ from UTC.
bool setTimeZone(const char *rule);

// Waits, handling events, until `done()` holds; gives up only when `progress()` (a count that
// grows while the work goes on, e.g. the lines received) has not changed for `stallMs`. A
// loaded machine slows the work down without stopping it; a fixed total time would fail there.
template <typename Done, typename Progress>
bool waitWhileProgressing(Done done, Progress progress, int stallMs = 30000)
{
    auto last = progress();
    QElapsedTimer still;
    still.start();
    while (!done()) {
        QTest::qWait(10);
        const auto now = progress();
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > stallMs) {
            return done();
        }
    }
    return true;
}

// While it lives, files this process writes may grow to at most `bytes` (RLIMIT_FSIZE) and a
// write past that fails as it would on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // True when the limit is in force.
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};

} // namespace testsupport
