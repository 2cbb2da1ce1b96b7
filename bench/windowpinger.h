#pragma once

// How long a program's GUI thread leaves its window waiting, measured from outside: a thread
// sends the program's main window the window manager's ping (_NET_WM_PING, a client message
// every X client with a window is asked to echo to the root window) every 10 ms and records
// when each answer comes. Qt answers it in the thread that runs the window's event loop, so
// the time to an answer is how long that loop was busy elsewhere.
//
// Needs libxcb (DRAVIN_BENCH_XCB); without it start() is false and nothing is measured.

#include "benchsupport.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

#ifdef DRAVIN_BENCH_XCB
#include <xcb/xcb.h>
#endif

namespace bench {

// Answer times of the pings sent within a stretch of time, in ms (-1: none sent).
struct PingTimes {
    double p99Ms = -1;
    double maxMs = -1;
    int unanswered = 0; // never answered before the pinging stopped
};

class WindowPinger
{
public:
    static constexpr qint64 kIntervalNs = 10 * 1000 * 1000;

    WindowPinger() = default;
    WindowPinger(const WindowPinger &) = delete;
    WindowPinger &operator=(const WindowPinger &) = delete;
    ~WindowPinger() { stop(); }

    static bool available()
    {
#ifdef DRAVIN_BENCH_XCB
        return true;
#else
        return false;
#endif
    }

#ifdef DRAVIN_BENCH_XCB
    // Connects to the display, waits (at most `ms`) for a viewable top-level window of the
    // process `pid` and starts pinging it.
    bool start(const QString &display, qint64 pid, int ms)
    {
        stop();
        m_quit = false;
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        // The answers go to the root window, to the clients that listen to its structure.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        if (!waitFor(ms, [&] { return (m_window = findWindow(pidAtom, pid)) != 0; }))
            return false;
        m_sent.clear();
        m_answered.clear();
        m_thread = std::thread([this] { run(); });
        return true;
    }
#else
    bool start(const QString &, qint64, int) { return false; }
#endif

    void stop()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
#ifdef DRAVIN_BENCH_XCB
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
#endif
    }

    // After stop(): the answer times of the pings sent in [fromNs, toNs] (bench::nowNs()); a
    // ping never answered counts with the time it waited until the pinging stopped.
    PingTimes times(qint64 fromNs, qint64 toNs) const
    {
        PingTimes t;
        std::vector<double> waits;
        for (size_t i = 0; i < m_sent.size(); ++i) {
            if (m_sent[i] < fromNs || m_sent[i] > toNs)
                continue;
            if (m_answered[i] < 0)
                ++t.unanswered;
            const qint64 end = m_answered[i] >= 0 ? m_answered[i] : m_stopped;
            waits.push_back(double(end - m_sent[i]) / 1e6);
        }
        if (waits.empty())
            return t;
        std::sort(waits.begin(), waits.end());
        t.p99Ms = waits[size_t(double(waits.size() - 1) * 0.99)];
        t.maxMs = waits.back();
        return t;
    }

private:
#ifdef DRAVIN_BENCH_XCB
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // The largest viewable top-level window whose _NET_WM_PID is the process, or 0.
    xcb_window_t findWindow(xcb_atom_t pidAtom, qint64 pid)
    {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return 0;
        xcb_window_t best = 0;
        quint64 bestArea = 0;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            xcb_get_property_reply_t *prop = xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = prop && xcb_get_property_value_length(prop) == 4
                              && *static_cast<const uint32_t *>(xcb_get_property_value(prop))
                                     == uint32_t(pid);
            std::free(prop);
            xcb_get_window_attributes_reply_t *attrs = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, w), nullptr);
            const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attrs);
            xcb_get_geometry_reply_t *geo = xcb_get_geometry_reply(
                m_connection, xcb_get_geometry(m_connection, w), nullptr);
            const quint64 area = geo ? quint64(geo->width) * geo->height : 0;
            std::free(geo);
            if (ours && viewable && area > bestArea) {
                best = w;
                bestArea = area;
            }
        }
        std::free(tree);
        return best;
    }

    void run()
    {
        const int fd = xcb_get_file_descriptor(m_connection);
        qint64 next = nowNs();
        while (!m_quit.load() && !xcb_connection_has_error(m_connection)) {
            const qint64 now = nowNs();
            if (now >= next) {
                xcb_client_message_event_t ping{};
                ping.response_type = XCB_CLIENT_MESSAGE;
                ping.format = 32;
                ping.window = m_window;
                ping.type = m_protocols;
                ping.data.data32[0] = m_ping;
                // The time stamp field carries the ping's number (from 1); the answer echoes it.
                ping.data.data32[1] = uint32_t(m_sent.size() + 1);
                ping.data.data32[2] = m_window;
                m_sent.push_back(now);
                m_answered.push_back(-1);
                // No event mask: the event goes to the client that made the window.
                xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&ping));
                xcb_flush(m_connection);
                next = std::max(next + kIntervalNs, now + kIntervalNs / 2);
            }
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto *answer = reinterpret_cast<xcb_client_message_event_t *>(event);
                    const size_t number = answer->data.data32[1];
                    if (answer->type == m_protocols && answer->data.data32[0] == m_ping
                        && answer->window == m_root && number >= 1
                        && number <= m_answered.size() && m_answered[number - 1] < 0)
                        m_answered[number - 1] = nowNs();
                }
                std::free(event);
            }
            pollfd p{fd, POLLIN, 0};
            const qint64 wait = next - nowNs();
            ::poll(&p, 1, wait > 0 ? int(wait / 1000000) + 1 : 0);
        }
        m_stopped = nowNs();
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
#endif
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::vector<qint64> m_sent;
    std::vector<qint64> m_answered;
    qint64 m_stopped = 0;
};

} // namespace bench
