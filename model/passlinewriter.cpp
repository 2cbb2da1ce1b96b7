#include "model/passlinewriter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

// The end of the passes of one thread's event loop, for the writers of that thread: the loop is
// about to wait (every pass of an event loop run by exec), or else a zero timer comes round
// (a loop driven by processEvents, which does not announce that it would wait). Lives as long
// as writers know it.
class PassEnd
{
public:
    // The calling thread's, made on first use; null when the thread has no event loop.
    static PassEnd *acquire()
    {
        if (!t_current) {
            if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance())
                return nullptr;
            t_current = new PassEnd;
        }
        ++t_current->m_users;
        return t_current;
    }

    static PassEnd *current() { return t_current; }

    void release()
    {
        if (--m_users == 0 && m_flushing == 0)
            destroy();
    }

    // `writer` got its first lines of the pass. False when the thread's event loop is gone.
    bool schedule(PassLineWriter *writer)
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || !QCoreApplication::instance())
            return false;
        if (dispatcher != m_dispatcher) {
            QObject::disconnect(m_blockConnection);
            m_dispatcher = dispatcher;
            m_blockConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                                 &m_timer, [this] { flushAll(); });
        }
        m_pending.push_back(writer);
        if (!m_timer.isActive())
            m_timer.start();
        return true;
    }

    void forget(PassLineWriter *writer)
    {
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), writer), m_pending.end());
    }

    // Commits every writer with lines waiting, in the order they got their first line. A commit
    // may append to a writer again (a diagnostic about a failed write goes to the error log):
    // that writer commits in the same round.
    void flushAll()
    {
        ++m_flushing;
        while (!m_pending.empty()) {
            PassLineWriter *writer = m_pending.front();
            m_pending.erase(m_pending.begin());
            writer->m_scheduled = false;
            writer->flush();
        }
        m_timer.stop();
        if (--m_flushing == 0 && m_users == 0)
            destroy();
    }

private:
    PassEnd()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { flushAll(); });
    }
    ~PassEnd() = default;

    void destroy()
    {
        if (t_current == this)
            t_current = nullptr;
        delete this;
    }

    static thread_local PassEnd *t_current;

    std::vector<PassLineWriter *> m_pending;
    QTimer m_timer;
    QPointer<QAbstractEventDispatcher> m_dispatcher;
    QMetaObject::Connection m_blockConnection;
    int m_users = 0;
    int m_flushing = 0;
};

thread_local PassEnd *PassEnd::t_current = nullptr;

namespace {

// A pass buffer up to this size is kept for the next pass; a larger one is given back.
constexpr std::size_t kKeptCapacity = 1 << 16;

} // namespace

PassLineWriter::PassLineWriter(Commit commit)
    : m_commit(std::move(commit)), m_home(std::this_thread::get_id())
{
}

PassLineWriter::~PassLineWriter()
{
    flush();
    if (m_passEnd) {
        m_passEnd->forget(this);
        m_passEnd->release();
    }
}

void PassLineWriter::append(const QByteArray &lines)
{
    append(lines.constData(), lines.size());
}

void PassLineWriter::append(const char *data, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_buffer.append(data, std::size_t(size));
    ++m_pieces;
    if (std::this_thread::get_id() == m_home && m_buffer.size() < std::size_t(kMaxPassBytes)) {
        if (m_scheduled)
            return;
        if (!m_passEnd)
            m_passEnd = PassEnd::acquire();
        if (m_passEnd && m_passEnd->schedule(this)) {
            m_scheduled = true;
            return;
        }
    }
    m_commitLocked();
}

void PassLineWriter::flush()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_commitLocked();
}

bool PassLineWriter::pending() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return !m_buffer.empty();
}

void PassLineWriter::endPass()
{
    if (PassEnd *passEnd = PassEnd::current())
        passEnd->flushAll();
}

void PassLineWriter::m_commitLocked()
{
    if (m_buffer.empty())
        return;
    std::string batch;
    batch.swap(m_buffer);
    const int pieces = m_pieces;
    m_pieces = 0;
    m_commit(QByteArray::fromRawData(batch.data(), int(batch.size())), pieces);
    // The buffer's room serves the next pass (unless the commit appended meanwhile).
    if (m_buffer.empty() && batch.capacity() <= kKeptCapacity) {
        batch.clear();
        m_buffer.swap(batch);
    }
}
