#pragma once

// An in-test TCP peer on 127.0.0.1 standing in for the packet engine or the TNC: it accepts
// connections, keeps what the current client sent and writes bytes back.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TcpPeer
{
public:
    TcpPeer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                if (m_client)
                    m_client->deleteLater();
                m_client = s;
                ++connections;
                received.clear();
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == m_client)
                        received += s->readAll();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket *client() const { return m_client; }

    bool waitForConnections(int n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return connections >= n; }, ms);
    }

    bool waitForBytes(int n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return received.size() >= n; }, ms);
    }

    // Writes to the current client and gives the loopback a moment to deliver, so that
    // consecutive calls reach the other side in separate reads.
    void send(const QByteArray &bytes, int settleMs = 30)
    {
        if (!m_client)
            return;
        m_client->write(bytes);
        m_client->flush();
        QTest::qWait(settleMs);
    }

    bool waitForClientGone(int ms = 5000)
    {
        return QTest::qWaitFor(
            [&] { return !m_client || m_client->state() == QAbstractSocket::UnconnectedState; },
            ms);
    }

    // Closes the current client's connection from this side.
    void dropClient()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }

    int connections = 0;
    QByteArray received;

private:
    QTcpServer m_server;
    QTcpSocket *m_client = nullptr;
};

// Waits, within a bound, until the connector reaches the state.
template <class Connector>
bool waitForState(const Connector &connector, decltype(connector.state()) state, int ms = 5000)
{
    return QTest::qWaitFor([&] { return connector.state() == state; }, ms);
}

// The byte arrays a spied signal carried as its first argument, in order (frames a link
// emitted, for instance).
inline QList<QByteArray> frames(const QSignalSpy &spy)
{
    QList<QByteArray> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toByteArray();
    return out;
}
