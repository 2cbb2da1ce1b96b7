#pragma once

// The UDP datagrams that cross the loopback interface to or from one port, as tcpdump (Debian's
// tcpdump) captures them. Meant for a test inside its own network namespace
// (privatenetwork.h), where nothing else uses the port.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QtEndian>

namespace testsupport {

struct CapturedDatagram {
    int ttl = -1;
    QHostAddress destination;
    quint16 port = 0;
    QByteArray payload;
};

// The IPv4 UDP datagrams of a pcap stream (as tcpdump writes it on this machine).
inline QList<CapturedDatagram> parsePcap(const QByteArray &pcap)
{
    QList<CapturedDatagram> out;
    if (pcap.size() < 24 || qFromLittleEndian<quint32>(pcap.constData()) != 0xA1B2C3D4u)
        return out;
    const auto *p = reinterpret_cast<const uchar *>(pcap.constData());
    int linkHeader = 0;
    switch (qFromLittleEndian<quint32>(p + 20)) {
    case 1: linkHeader = 14; break;   // Ethernet
    case 113: linkHeader = 16; break; // Linux cooked capture
    case 276: linkHeader = 20; break; // Linux cooked capture v2
    default: return out;
    }
    int pos = 24;
    while (pos + 16 <= pcap.size()) {
        const int length = int(qFromLittleEndian<quint32>(p + pos + 8));
        pos += 16;
        if (pos + length > pcap.size())
            break;
        const uchar *ip = p + pos + linkHeader;
        const int ipLength = length - linkHeader;
        pos += length;
        if (ipLength < 28 || (ip[0] >> 4) != 4 || ip[9] != 17)
            continue;
        const int ihl = (ip[0] & 0x0F) * 4;
        const int udpLength = qFromBigEndian<quint16>(ip + ihl + 4);
        if (ihl + udpLength > ipLength || udpLength < 8)
            continue;
        CapturedDatagram d;
        d.ttl = ip[8];
        d.destination = QHostAddress(qFromBigEndian<quint32>(ip + 16));
        d.port = qFromBigEndian<quint16>(ip + ihl + 2);
        d.payload = QByteArray(reinterpret_cast<const char *>(ip + ihl + 8), udpLength - 8);
        out << d;
    }
    return out;
}

class UdpWireCapture
{
public:
    ~UdpWireCapture()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    static QString tcpdump()
    {
        return QStandardPaths::findExecutable(QStringLiteral("tcpdump"),
                                              {QStringLiteral("/usr/bin"),
                                               QStringLiteral("/usr/sbin")});
    }

    // Starts capturing and waits until tcpdump listens; false (with the reason in error())
    // when tcpdump is missing or does not start.
    bool start(quint16 port)
    {
        const QString program = tcpdump();
        if (program.isEmpty()) {
            m_error = QStringLiteral("tcpdump is not installed (Debian package tcpdump)");
            return false;
        }
        m_process.start(program, {"-i", "lo", "-n", "--immediate-mode", "-U", "-w", "-", "udp",
                                  "and", "port", QString::number(port)});
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        QByteArray status;
        const bool listening = QTest::qWaitFor(
            [&] {
                status += m_process.readAllStandardError();
                return status.contains("listening on")
                       || m_process.state() == QProcess::NotRunning;
            },
            5000);
        if (!listening || !status.contains("listening on")) {
            m_error = QString::fromLocal8Bit(status);
            return false;
        }
        return true;
    }

    QString error() const { return m_error; }

    // Lets the last packets through, stops tcpdump and returns what it captured.
    QList<CapturedDatagram> finish()
    {
        QTest::qWait(200);
        m_process.terminate();
        m_process.waitForFinished(5000);
        return parsePcap(m_process.readAllStandardOutput());
    }

private:
    QProcess m_process;
    QString m_error;
};

} // namespace testsupport
