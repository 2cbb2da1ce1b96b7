#pragma once

// Collects the program's Qt messages while it exists, instead of letting them reach the test
// log; the handler installed before is restored afterwards.

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class QtMessages
{
public:
    QtMessages()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&QtMessages::handler);
    }
    ~QtMessages()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QtMessages(const QtMessages &) = delete;
    QtMessages &operator=(const QtMessages &) = delete;

    QStringList texts(QtMsgType type) const
    {
        QStringList out;
        for (const auto &m : m_messages) {
            if (m.first == type)
                out << m.second;
        }
        return out;
    }
    int size() const { return m_messages.size(); }

    // Every message in order, as "W: text" (a warning), "C: text" (a critical message) or
    // "D: text" (any other kind).
    QStringList tagged() const
    {
        QStringList out;
        for (const auto &m : m_messages) {
            const char *kind = m.first == QtWarningMsg    ? "W: "
                               : m.first == QtCriticalMsg ? "C: "
                                                          : "D: ";
            out << QLatin1String(kind) + m.second;
        }
        return out;
    }

    void clear() { m_messages.clear(); }

private:
    static QtMessages *&current()
    {
        static QtMessages *instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (QtMessages *self = current())
            self->m_messages.append(qMakePair(type, text));
    }

    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};
