#pragma once

// A failure that may repeat many times in a row (a log file that cannot be written on a full
// disk) is reported once per episode: the first failure is reported, the following ones are
// only counted, and the first success after them reports how many were lost.

#include <QtGlobal>

class FailureEpisode
{
public:
    // Counts `count` failures (lines lost together); true when they start an episode, i.e. the
    // caller reports it.
    bool failed(quint64 count = 1)
    {
        m_lost += count;
        if (m_failing)
            return false;
        m_failing = true;
        return true;
    }

    // Ends an episode after a success: the number of failures it counted, 0 when there was none.
    quint64 recovered()
    {
        const quint64 lost = m_failing ? m_lost : 0;
        m_failing = false;
        m_lost = 0;
        return lost;
    }

private:
    bool m_failing = false;
    quint64 m_lost = 0;
};
