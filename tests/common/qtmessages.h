#pragma once

// Collects the program's Qt messages (kind and text) while an object of this class lives; the
// handler installed before is restored when it goes. Quiet keeps the messages out of the test
// log; PassOn hands each on to the handler installed before, so the test log shows them and
// QTest::ignoreMessage still sees them. Messages may come from any thread. Captures may nest:
// a message reaches the innermost one, and each PassOn capture hands it on outwards.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class QtMessages
{
public:
    enum Forwarding { Quiet, PassOn };

    explicit QtMessages(Forwarding forwarding = Quiet) : m_forwarding(forwarding)
    {
        std::lock_guard<std::mutex> lock(guard());
        m_outer = current();
        current() = this;
        m_previous = qInstallMessageHandler(&QtMessages::handler);
    }
    ~QtMessages()
    {
        std::lock_guard<std::mutex> lock(guard());
        qInstallMessageHandler(m_previous);
        current() = m_outer;
    }
    QtMessages(const QtMessages &) = delete;
    QtMessages &operator=(const QtMessages &) = delete;

    // The texts of the messages of one kind, in order.
    QStringList texts(QtMsgType type) const
    {
        std::lock_guard<std::mutex> lock(guard());
        QStringList out;
        for (const auto &m : m_messages) {
            if (m.first == type)
                out << m.second;
        }
        return out;
    }
    // The texts of all messages, in order.
    QStringList texts() const
    {
        std::lock_guard<std::mutex> lock(guard());
        QStringList out;
        for (const auto &m : m_messages)
            out << m.second;
        return out;
    }
    int size() const
    {
        std::lock_guard<std::mutex> lock(guard());
        return m_messages.size();
    }

    // Every message in order, as "W: text" (a warning), "C: text" (a critical message) or
    // "D: text" (any other kind).
    QStringList tagged() const
    {
        std::lock_guard<std::mutex> lock(guard());
        QStringList out;
        for (const auto &m : m_messages) {
            const char *kind = m.first == QtWarningMsg    ? "W: "
                               : m.first == QtCriticalMsg ? "C: "
                                                          : "D: ";
            out << QLatin1String(kind) + m.second;
        }
        return out;
    }

    // Messages of the kind whose text is exactly `text`.
    int count(QtMsgType type, const QString &text) const
    {
        std::lock_guard<std::mutex> lock(guard());
        return static_cast<int>(m_messages.count(qMakePair(type, text)));
    }
    // Messages of the kind whose text contains `part`.
    int countContaining(QtMsgType type, const QString &part) const
    {
        std::lock_guard<std::mutex> lock(guard());
        int n = 0;
        for (const auto &m : m_messages)
            n += m.first == type && m.second.contains(part) ? 1 : 0;
        return n;
    }
    // Messages of any kind whose text starts with `prefix`.
    int countStartingWith(const QString &prefix) const
    {
        std::lock_guard<std::mutex> lock(guard());
        int n = 0;
        for (const auto &m : m_messages)
            n += m.second.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The text of the last message that starts with `prefix`; empty when there is none.
    QString lastStartingWith(const QString &prefix) const
    {
        std::lock_guard<std::mutex> lock(guard());
        for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
            if (it->second.startsWith(prefix))
                return it->second;
        }
        return QString();
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(guard());
        m_messages.clear();
    }

private:
    static QtMessages *&current()
    {
        static QtMessages *instance = nullptr;
        return instance;
    }
    // Guards the chain of captures and every capture's messages, so that a message from another
    // thread never meets a capture going away.
    static std::mutex &guard()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler next = nullptr;
        {
            std::lock_guard<std::mutex> lock(guard());
            QtMessages *capture = current();
            while (capture) {
                capture->m_messages.append(qMakePair(type, text));
                if (capture->m_forwarding == Quiet)
                    return;
                if (capture->m_previous != &QtMessages::handler) {
                    next = capture->m_previous;
                    break;
                }
                capture = capture->m_outer;
            }
        }
        // Outside the lock: the handler before may take its time or lock on its own.
        if (next)
            next(type, context, text);
    }

    const Forwarding m_forwarding;
    QtMessages *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};
