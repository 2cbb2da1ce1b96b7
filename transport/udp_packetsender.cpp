#include "transport/udp_packetsender.h"

#include "model/quotedtext.h"
#include "transport/socketerrorname.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QTimer>
#include <QUdpSocket>

namespace {
constexpr int kMulticastTtl = 128;
} // namespace

UDP_PacketSender::UDP_PacketSender(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_holdTimer(new QTimer(this))
{
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setTimerType(Qt::PreciseTimer);
    m_holdTimer->setInterval(kHoldMs);
    connect(m_holdTimer, &QTimer::timeout, this, &UDP_PacketSender::OnReadyRead);
    connect(m_socket, SIGNAL(connected()), this, SLOT(OnConnected()));
    connect(m_socket, SIGNAL(readyRead()), this, SLOT(OnReadyRead()));
    connect(m_socket, &QUdpSocket::errorOccurred, this, &UDP_PacketSender::error);
}

UDP_PacketSender::~UDP_PacketSender()
{
    // Closing the socket must not reach this half-destroyed object.
    m_socket->disconnect(this);
}

void UDP_PacketSender::Connect(const QString &host, quint16 port)
{
    const QHostAddress group(host);
    // Opening a link that is open already (start-up opens it right after building it) keeps
    // its socket: binding a bound socket again only fails and reports an error.
    if (listening() && m_port == port && m_group == group) {
        m_errorLogged = false;
        emit Connected();
        return;
    }
    // Any other open socket (the send-only one, another port or group) starts afresh.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_port = port;
    m_group = group;
    // A failed bind reports its error (errorOccurred) before it returns.
    if (!m_socket->bind(QHostAddress::AnyIPv4, m_port, QAbstractSocket::DefaultForPlatform)) {
        m_fallBackToSendOnly(m_socket->errorString());
        return;
    }
    m_sendOnly = false;
    m_errorLogged = false;
    m_reportedSendOnlyPort = -1;
    m_socket->joinMulticastGroup(m_group);
    m_setOptions();
    m_checkReceiveBuffer();
    emit Connected();
}

void UDP_PacketSender::m_fallBackToSendOnly(const QString &reason)
{
    m_sendOnly = true;
    // The same port as before where it is still free, so that what the warning said holds.
    bool bound = m_sendOnlyPort != 0
                 && m_socket->bind(QHostAddress::AnyIPv4, m_sendOnlyPort,
                                   QAbstractSocket::DefaultForPlatform);
    if (!bound)
        bound = m_socket->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DefaultForPlatform);
    if (bound) {
        m_sendOnlyPort = m_socket->localPort();
        m_setOptions();
    }
    const int shown = bound ? m_sendOnlyPort : 0;
    if (m_reportedSendOnlyPort == shown)
        return;
    if (m_reportedSendOnlyPort < 0)
        qInfo().noquote() << tr("IPv4 failed. Ready to multicast datagrams to group %1 on "
                                "port %2")
                                 .arg(m_group.toString())
                                 .arg(m_port);
    m_reportedSendOnlyPort = shown;
    if (bound)
        qWarning().noquote() << tr("UDP link: cannot listen on port %1 (%2): nothing sent to "
                                   "port %1 arrives. Until it can, the link listens on port %3 "
                                   "instead and sends from it.")
                                    .arg(QString::number(m_port), reason,
                                         QString::number(m_sendOnlyPort));
    else
        qWarning().noquote() << tr("UDP link: cannot listen on port %1 (%2), and no other port "
                                   "to send from could be bound: the link neither receives nor "
                                   "sends.")
                                    .arg(QString::number(m_port), reason);
}

void UDP_PacketSender::m_setOptions()
{
    m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, kMulticastTtl);
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                              m_receiveBufferAsked);
}

int UDP_PacketSender::receiveBufferGranted() const
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return 0;
    return m_socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

void UDP_PacketSender::m_checkReceiveBuffer()
{
    if (m_receiveBufferCutReported)
        return;
    const int granted = receiveBufferGranted();
#ifdef Q_OS_LINUX
    // Linux keeps twice the size asked (room for its own bookkeeping) and reports that.
    const qint64 full = 2 * qint64(m_receiveBufferAsked);
#else
    const qint64 full = m_receiveBufferAsked;
#endif
    if (granted <= 0 || granted >= full)
        return;
    m_receiveBufferCutReported = true;
    qWarning().noquote() << tr("UDP link: the system granted a receive buffer of %1 bytes only "
                               "(%2 asked for), so datagrams that come faster than they are "
                               "read are lost sooner. The system setting net.core.rmem_max "
                               "limits it; e.g. sysctl -w net.core.rmem_max=%2 raises it.")
                                .arg(granted)
                                .arg(m_receiveBufferAsked);
}

bool UDP_PacketSender::listening() const
{
    return !m_sendOnly && m_socket->state() == QAbstractSocket::BoundState;
}

void UDP_PacketSender::Disconnect()
{
    // Datagrams that arrived before the close go on like those read before it.
    m_readPending(true);
    m_holdTimer->stop();
    m_socket->disconnectFromHost();
    m_sendOnly = false;
    m_errorLogged = false;
    m_reportedSendOnlyPort = -1;
}

qint64 UDP_PacketSender::send_packet(const QByteArray &bytes)
{
    // A closed link sends nothing (the socket would otherwise bind itself anew, without the
    // link's settings).
    if (m_socket->state() != QAbstractSocket::BoundState)
        return -1;
    return m_socket->writeDatagram(bytes, m_group, m_port);
}

void UDP_PacketSender::OnConnected()
{
    emit Connected();
}

void UDP_PacketSender::error(QAbstractSocket::SocketError err)
{
    // While the configured port stays taken, every attempt fails the same way.
    if (!m_errorLogged)
        qInfo().noquote() << tr("Socket error %1").arg(socketErrorName(err));
    m_errorLogged = true;
    emit Error(err);
}

void UDP_PacketSender::OnReadyRead()
{
    m_readPending(false);
}

void UDP_PacketSender::m_readPending(bool whilePaused)
{
    // The read through the socket goes into one buffer that stays (room for the largest IPv4
    // datagram), then is copied to a datagram of its own size.
    if (m_readBuffer.size() < kLargestDatagram)
        m_readBuffer.resize(kLargestDatagram);
    // A close reads what the system holds, which is at most twice the buffer asked for; a
    // peer that goes on sending meanwhile does not keep it reading.
    qint64 budget = whilePaused ? 2 * qint64(m_receiveBufferAsked) : -1;
    // Whether a batch may find more: not after one that found fewer than it asked for, until
    // the read through the socket finds another datagram.
    bool batchMayFindMore = m_batchReading;
    bool batchFound = false;
    for (;;) {
        // The socket's signals stay quiet while it is read and what it read is handed on: the
        // read that finds nothing (also when the datagram announced was read already, by the
        // call that resumed reading in the same pass) is no error of the link, nor are read
        // errors of a UDP socket (an ICMP answer to a datagram sent).
        const QSignalBlocker quiet(m_socket);
        // A batch goes on whole, whether a receiver paused reading or closed the link
        // meanwhile: every datagram read is handed on, in the order read.
        while (!m_readAhead.empty()) {
            const QByteArray datagram = m_readAhead.front();
            m_readAhead.pop_front();
            m_handOn(datagram);
        }
        // A closed socket has nothing to read (the link may have been closed while a receiver
        // ran, or before a resume queued earlier comes round).
        if ((!whilePaused && m_readingPaused) || budget == 0
            || m_socket->state() != QAbstractSocket::BoundState)
            break;
        if (batchMayFindMore) {
            int most = qBound(1, kBatchBytes / qMax(1, m_largestRead), DatagramBatch::kCapacity);
            if (budget > 0)
                most = int(qBound<qint64>(1, budget / DatagramBatch::kSlotBytes, most));
            const int got = m_batch.receive(m_socket->socketDescriptor(), most);
            batchMayFindMore = got == most;
            if (got > 0) {
                batchFound = true;
                m_largestRead = m_batch.largestRead();
                if (budget > 0)
                    budget = qMax<qint64>(0, budget - qMax<qint64>(m_batch.bytesRead(), got));
                for (int i = 0; i < got; ++i)
                    m_readAhead.push_back(m_batch.at(i));
                continue;
            }
        }
        // The socket stays quiet until the hold ends, which reads what came meanwhile.
        if (batchFound && !whilePaused) {
            m_holdTimer->start();
            break;
        }
        // One datagram through the socket: none waits (the pass ends), or one came meanwhile.
        const qint64 read = m_socket->readDatagram(m_readBuffer.data(), m_readBuffer.size());
        if (read < 0)
            break;
        if (budget > 0)
            budget = qMax<qint64>(0, budget - qMax<qint64>(read, 1));
        batchMayFindMore = m_batchReading;
        m_handOn(QByteArray(m_readBuffer.constData(), static_cast<int>(read)));
    }
}

void UDP_PacketSender::m_handOn(const QByteArray &datagram)
{
    qInfo().noquote() << tr("Received IPv4 datagram: \"%1\"").arg(quotedText(datagram));
    emit PacketArrived(datagram);
}

void UDP_PacketSender::resumeReading()
{
    m_readingPaused = false;
    // The socket announces nothing more while a datagram it announced is unread.
    QMetaObject::invokeMethod(this, &UDP_PacketSender::OnReadyRead, Qt::QueuedConnection);
}
