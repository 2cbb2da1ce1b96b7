#pragma once

// Counts what is handed on in each pass of the event loop: a zero-time timer starts a new
// count whenever the loop comes round, and the largest count is kept. The receiver under
// observation calls count() for every message, as it starts.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

class PassCounter
{
public:
    PassCounter()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { m_inPass = 0; });
        m_tick.start(0);
    }

    void count()
    {
        most = qMax(most, ++m_inPass);
    }

    // The largest count of one pass so far.
    int most = 0;

private:
    QTimer m_tick;
    int m_inPass = 0;
};

// Keeps the processor busy for `ns` nanoseconds: a receiver slower than the link.
inline void spinFor(qint64 ns)
{
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < ns) {
    }
}
