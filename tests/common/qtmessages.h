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
