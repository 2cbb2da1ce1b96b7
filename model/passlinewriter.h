#pragma once

// Lines gathered over one pass of the event loop and handed on together: a log takes the lines
// of a pass with one write (cut to the file's pages, see model/logappend.h) instead of one write
// a line.
//
// A pass of the thread the writer was made in ends when its event loop is about to wait for
// more events, or, where the loop does not wait (an event loop driven by processEvents), at
// the next turn of its timers. What a pass appended is then committed in the order the writers
// got their first line of the pass. A kill leaves at most the lines of the pass in hand
// unwritten, as a message still in the socket would be.
//
// Lines appended in another thread, or in a thread without an event loop, are committed at
// once, after any lines still waiting (their order is kept). A pass that gathers more than
// kMaxPassBytes commits early. The destructor commits what waits: an owner declares the writer
// after everything its commit uses, and destroys it in the writer's own thread.

#include <QByteArray>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PassEnd;

class PassLineWriter
{
public:
    // Takes the lines of a pass: `bytes` (valid during the call only) holds the pieces appended,
    // in order, each one or more whole lines; `pieces` is how many there were.
    using Commit = std::function<void(const QByteArray &bytes, int pieces)>;

    static constexpr int kMaxPassBytes = 1 << 18;

    explicit PassLineWriter(Commit commit);
    ~PassLineWriter();

    PassLineWriter(const PassLineWriter &) = delete;
    PassLineWriter &operator=(const PassLineWriter &) = delete;

    // Appends one piece of whole lines (ending with a line feed).
    void append(const QByteArray &lines);
    void append(const char *data, int size);

    // Commits the lines waiting now, if any.
    void flush();

    // Whether lines wait for the end of the pass.
    bool pending() const;

    // Ends the pass of the calling thread now: every writer of the thread with lines waiting
    // commits them.
    static void endPass();

private:
    friend class PassEnd;

    void m_commitLocked();

    Commit m_commit;
    const std::thread::id m_home;
    mutable std::recursive_mutex m_mutex;
    std::string m_buffer; // guarded by m_mutex
    int m_pieces = 0;     // guarded by m_mutex
    // Home thread only: the pass end the writer is known to, and whether it waits there.
    PassEnd *m_passEnd = nullptr;
    bool m_scheduled = false;
};
