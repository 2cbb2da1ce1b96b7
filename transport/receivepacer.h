#pragma once

#include "model/dravinmessage.h"
#include "transport/ax25header.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <deque>

// Hands received messages on to the exchange interface (dravin_RX_message, or
// dravin_RX_message_ex for AX.25 frames) in bounded batches: at most kMessagesPerPass in one
// pass of the event loop, and (past its first kCountUpTo) none more once kPassBudgetMs have
// gone by in the pass, so that a
// datagram or frame of many messages (or messages that take long, with the window shown) never
// holds the loop for long. Messages a pass cannot take wait, in order, with the bytes they
// point into, and go on in the next passes; a link stops reading while any wait (busy), so
// that what it has not read stays in the system's queue (or, on TCP, with the sender), and
// reads again on drained. Everything runs in the thread the pacer lives in.
class ReceivePacer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMessagesPerPass = 500;
    static constexpr int kPassBudgetMs = 5;

    explicit ReceivePacer(QObject *parent = nullptr);
    ~ReceivePacer() override;

    // Takes the messages cut from `bytes` (their data point into it) and hands on as many as
    // this pass allows, after any that wait already. Messages of an AX.25 frame go on with the
    // frame's prefix (dravin_RX_message_ex), others without (dravin_RX_message).
    void take(const QByteArray &bytes, const QVector<tag_dravin_message> &messages);
    void take(const QByteArray &bytes, const QVector<tag_dravin_message> &messages,
              const AX25Header &header);

    // Whether messages wait for a later pass.
    bool busy() const { return !m_units.empty(); }
    // How many messages wait.
    int waiting() const;

signals:
    // The last waiting message has been handed on.
    void drained();

private:
    struct Unit {
        QByteArray bytes;
        QVector<tag_dravin_message> messages;
        int next = 0;
        bool hasHeader = false;
        AX25Header header;
    };

    // Below this many messages the count goes on into the next passes.
    static constexpr int kCountUpTo = 64;

    void enqueue(Unit unit);
    void deliver();
    void nextPass();

    std::deque<Unit> m_units;
    int m_passCount = 0;          // messages handed on in this pass
    QElapsedTimer m_passClock;    // since this pass handed on its first message
    bool m_passScheduled = false; // the start of the next pass is posted
    bool m_delivering = false;
};
