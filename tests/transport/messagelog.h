#pragma once

// Records the Qt messages of the program while it exists, passing each on to the handler
// installed before (the test framework's).

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class MessageLog
{
public:
    MessageLog()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }

    int count(QtMsgType type, const QString &text) const
    {
        return static_cast<int>(m_messages.count(qMakePair(type, text)));
    }
    int countStartingWith(const QString &prefix) const
    {
        int n = 0;
        for (const auto &m : m_messages)
            n += m.second.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The text of the last message that starts with `prefix`; empty when there is none.
    QString lastStartingWith(const QString &prefix) const
    {
        for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it)
            if (it->second.startsWith(prefix))
                return it->second;
        return QString();
    }

private:
    static MessageLog *&instance()
    {
        static MessageLog *current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        MessageLog *self = instance();
        if (!self)
            return;
        self->m_messages.append(qMakePair(type, text));
        if (self->m_previous)
            self->m_previous(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};
