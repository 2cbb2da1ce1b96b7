/*
 * Keeps one TCP connection to the message server and turns its byte stream into signals. Once the
 * socket connects, a client info frame goes out; the server's info frame in reply sets the state
 * to ConnOk, and message and hardware state frames are passed on as signals. Outgoing frames wait
 * in a queue whose front entry is the one in the socket, and handleBytesWritten moves the queue
 * on. Incoming bytes collect in one buffer that m_processReceived cuts into frames. Receivers of
 * the signals may restart or delete the client, so the receive path checks for both after each
 * frame.
 */
#include "transport/DravinTcpClient.h"

#include "transport/dravin_ba.h"
#include "model/quotedtext.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>
#include <QtDebug>

QString AX25_CallSignToStr(const uint8_t *address)
{
    QString text;
    for (int i = 0; i < 6; ++i) {
        const uint8_t b = address[i];
        // Mask 0xBF ignores bit 6, so 0x40, a blank (0x20) shifted left, ends the text just as
        // 0x00 does. A byte such as 0x82 passes and yields 0x41, the letter A.
        if ((b & 0xBF) == 0)
            break;
        text.append(QChar(b >> 1));
    }
    return text;
}

DravinTCPclient::DravinTCPclient(const QString &host, quint16 port, bool simulator,
                                 QObject *parent)
    : QObject(parent), m_host(host), m_port(port), m_simulator(simulator)
{
    qRegisterMetaType<dravin_message>("dravin_message");
    qRegisterMetaType<dcs_dravin_to_app_t>("dcs_dravin_to_app_t");
    qRegisterMetaType<DravinTCPclient::ConnState>("DravinTCPclient::ConnState");
    qRegisterMetaType<DravinTCPclient::HwConnState>("DravinTCPclient::HwConnState");

    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &DravinTCPclient::slotConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &DravinTCPclient::slotReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &DravinTCPclient::slotError);
    connect(m_socket, &QTcpSocket::disconnected, this, &DravinTCPclient::slotDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &DravinTCPclient::handleBytesWritten);

    changeStatus(ConnNone);
    changeHwStatus(HwConnUnknown);
}

DravinTCPclient::~DravinTCPclient()
{
    // Closing must not call back into a client that is going away.
    m_socket->disconnect(this);
    if (m_socket->isOpen()) {
        m_socket->close();
        m_socket->deleteLater();
    }
    m_writeQueue.clear();
}

void DravinTCPclient::changeStatus(ConnState newState)
{
    m_connState = newState;
    emit connChanged(newState);
}

void DravinTCPclient::changeHwStatus(HwConnState newState)
{
    m_hwState = newState;
    emit hw_connStateChanged(newState);
}

void DravinTCPclient::start()
{
    // A new connection starts from a clean slate: nothing of the last one is sent or parsed.
    m_resetWrite();
    m_resetReceive();
    const QAbstractSocket::SocketState s = m_socket->state();
    if (s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState)
        return;
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite,
                            QAbstractSocket::AnyIPProtocol);
}

void DravinTCPclient::slotReconnect_toServer()
{
    if (m_connState != ConnNone && m_connState != ConnError) {
        m_socket->disconnectFromHost();
        changeStatus(ConnNone);
    }
    start();
}

void DravinTCPclient::slotConnected()
{
    // Sends small frames at once instead of letting the system gather them (Nagle's algorithm).
    // The state is not ConnOk yet: that waits for the server's info frame in m_handleFrame.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    slotSendInfoToServer();
}

void DravinTCPclient::slotSendInfoToServer()
{
    sendToServer(InfoToByteArray(dravin_ba::clientInfoRecord(m_simulator), CMD_APP_INFO), true);
}

void DravinTCPclient::slotDisconnected()
{
    emit clientDisconnected();
    // Frames still queued belong to the lost connection and are not carried over to the next one.
    // m_connState is left alone here; slotError sets ConnError when the remote side closes.
    m_resetWrite();
    m_resetReceive();
}

void DravinTCPclient::slotError(QAbstractSocket::SocketError err)
{
    changeStatus(ConnError);
    changeHwStatus(HwConnUnknown);
    if (err == QAbstractSocket::RemoteHostClosedError)
        qCritical().noquote() << tr("TCP error: ") + tr("remote host is closed");
    else if (err == QAbstractSocket::HostNotFoundError)
        qCritical().noquote() << tr("TCP error: ") + tr("host not found");
}

void DravinTCPclient::sendDravinToServer(dravin_message *msg, quint32 recId)
{
    if (!msg)
        return;
    // The server sends recId back as the tag in this client's own copy of the message, while the
    // copies for other clients carry 0, so a sender can match the echo to what it sent.
    sendToServer(DravinToByteArrayClient(msg, recId), true);
}

void DravinTCPclient::sendDravinToServerFake(dravin_message *msg, quint64 stampId,
                                             quint32 status, quint32 dir, quint32 tag)
{
    if (!msg)
        return;
    // The frame has the server's own layout, without an AX.25 header. The server relays the tag
    // but puts in its own stamp, status 1 and direction 0, so the other three values do not reach
    // the applications.
    sendToServer(DravinToByteArrayServer(msg, stampId, status, dir, tag, nullptr), true);
}

void DravinTCPclient::sendToServer(const QByteArray &arr, bool isNew)
{
    // An empty frame must stay out of the queue: its 0 bytes would count as fully taken, no
    // bytesWritten would follow, and everything behind it would keep waiting. The test also
    // applies when isNew is false.
    if (arr.isEmpty())
        return;
    if (isNew)
        m_writeQueue.append(arr);
    if (m_writeInFlight)
        return;
    m_writeFront();
}

// Hands the queue's first frame to the socket. A frame the socket refuses is reported and
// dropped, and the next one is tried, so one failure never holds up the frames behind it.
void DravinTCPclient::m_writeFront()
{
    while (!m_writeInFlight && !m_writeQueue.isEmpty()) {
        const QByteArray &frame = m_writeQueue.first();
        m_writeInFlight = true;
        m_inFlightWritten = 0;
        const qint64 n = m_socket->write(frame);
        if (n == frame.size()) {
            m_inFlightSize = n;
            return;
        }
        if (n > 0) {
            // The socket took part of the frame: it goes out as far as it was taken, and the
            // frame is done when that part has been written.
            qCritical().noquote()
                << QStringLiteral("DravinTCPclient: failed to write all the data to host %1, "
                                  "error: %2")
                       .arg(quotedText(m_host), m_socket->errorString());
            m_inFlightSize = n;
            return;
        }
        qCritical().noquote()
            << QStringLiteral("DravinTCPclient: failed to write the data to host %1, error: %2")
                   .arg(quotedText(m_host), m_socket->errorString());
        // Reached when write returns 0 or less. On a socket that is not open each queued frame
        // fails in turn, so the loop empties the queue with one message per frame.
        m_writeQueue.removeFirst();
        m_writeInFlight = false;
    }
}

void DravinTCPclient::handleBytesWritten(qint64 bytes)
{
    // A report that comes in with nothing in flight, as after m_resetWrite, has no frame to count
    // against and is ignored.
    if (m_writeQueue.isEmpty() || !m_writeInFlight)
        return;
    // Large frames are reported written in several pieces.
    m_inFlightWritten += bytes;
    // A frame of 100000 bytes reported as 65536 and then 34464 returns here the first time and is
    // finished the second.
    if (m_inFlightWritten < m_inFlightSize)
        return;
    if (m_inFlightWritten > m_inFlightSize)
        qCritical("Error: DravinTCPclient::handleBytesWritten: length of data and written bytes "
                  "isn't the same.");
    m_writeQueue.removeFirst();
    m_writeInFlight = false;
    m_inFlightWritten = 0;
    m_inFlightSize = 0;
    m_writeFront();
}

void DravinTCPclient::m_resetWrite()
{
    m_writeQueue.clear();
    m_writeInFlight = false;
    m_inFlightSize = 0;
    m_inFlightWritten = 0;
}

void DravinTCPclient::m_resetReceive()
{
    m_rxBuffer.clear();
    m_rxState = RxIdle;
    m_expectedLength = 0;
    // A pass of m_processReceived further up the stack may hold an offset into the buffer just
    // cleared; the new number makes it stop before using that offset.
    ++m_rxGeneration;
}

void DravinTCPclient::slotReadyRead()
{
    m_rxBuffer += m_socket->readAll();
    // Bytes that arrive while the receivers of a frame run raise no new readyRead: take them
    // here until the socket holds no more.
    for (;;) {
        if (!m_processReceived())
            return;
        if (m_socket->bytesAvailable() <= 0)
            return;
        m_rxBuffer += m_socket->readAll();
    }
}

namespace {

DravinTCPclient::ClientRxState rxStateFor(uint32_t command)
{
    switch (command) {
    case CMD_SRV_MESSAGE:
        return DravinTCPclient::RxMsgFromSat;
    case CMD_SRV_INFO:
        return DravinTCPclient::RxSrvInfo;
    case CMD_SRV_STATE:
        return DravinTCPclient::RxSrvState;
    // Frames with another command become RxIdle, which m_handleFrame consumes without any effect.
    default:
        return DravinTCPclient::RxIdle;
    }
}

} // namespace

bool DravinTCPclient::m_processReceived()
{
    QPointer<DravinTCPclient> self(this);
    const quint64 generation = m_rxGeneration;
    int pos = 0;
    for (;;) {
        dravin_ba::FrameInfo info;
        const dravin_ba::Front front =
            dravin_ba::checkFront(m_rxBuffer.constData() + pos, m_rxBuffer.size() - pos,
                                  dravin_ba::Reader::Application, &info);
        if (front == dravin_ba::Front::NotAFrame) {
            pos = dravin_ba::nextCandidate(m_rxBuffer, pos);
            continue;
        }
        m_rxState = rxStateFor(info.command);
        m_expectedLength = int(info.total);
        if (front == dravin_ba::Front::NeedMore)
            break;

        // The frame is handled from a copy: receivers may reset the receive buffer.
        const QByteArray frame = m_rxBuffer.mid(pos, m_expectedLength);
        const ClientRxState state = m_rxState;
        // Two frames of 60 and 70 bytes at the front of 150 received ones move pos to 60 and then
        // 130; the 20 bytes of an unfinished third frame stay for the next read.
        pos += m_expectedLength;
        m_rxState = RxIdle;
        m_expectedLength = 0;
        m_handleFrame(state, frame.constData(), frame.size());
        // self is tested first, because m_rxGeneration is a member and cannot be read once the
        // client is gone. A changed generation means pos no longer fits the buffer.
        if (!self)
            return false;
        if (generation != m_rxGeneration)
            return false;
    }
    // The consumed bytes leave the buffer once per pass.
    m_rxBuffer.remove(0, pos);
    return true;
}

void DravinTCPclient::m_handleFrame(ClientRxState state, const char *frame, int total)
{
    const auto *record = reinterpret_cast<const uint8_t *>(frame + dravin_ba::kFrameHeadSize);
    switch (state) {
    case RxSrvInfo: {
        const dravin_ba::ServerInfo info = dravin_ba::unpackServerInfo(record);
        const QString time =
            QDateTime::fromMSecsSinceEpoch(info.serverTime, Qt::UTC).toString(Qt::TextDate);
        qInfo().noquote() << tr("Connected to server %1 (%2:%3). Server time is %4.")
                                 .arg(quotedText(info.name.toLatin1()), m_host,
                                      QString::number(m_port), time);
        changeStatus(ConnOk);
        break;
    }
    case RxMsgFromSat: {
        const dcs_dravin_to_app_t dcd = dravin_ba::unpackServerRecord(record);
        dravin_message msg;
        msg.msgId = dcd.msgId;
        msg.source = dcd.source;
        msg.destination = dcd.destination;
        msg.length = dcd.length;
        // The head goes out without a pointer because the frame lives only as long as its
        // handling; receivers, queued ones included, get the bytes from the copy in data.
        msg.data = nullptr;
        const QByteArray data(frame + dravin_ba::kFrameHeadSize + dravin_ba::kServerRecordSize,
                              dcd.length);
        dravin_ba::FrameInfo info;
        info.command = CMD_SRV_MESSAGE;
        info.total = uint32_t(total);
        AX25Header hdr;
        QPointer<DravinTCPclient> self(this);
        if (dravin_ba::ax25HeaderOf(frame, info, &hdr)) {
            emit signal_callsign_received(AX25_CallSignToStr(hdr.source));
            if (!self)
                return;
        }
        emit signal_dravin_RX_message(msg, data, dcd);
        break;
    }
    case RxSrvState:
        changeHwStatus(static_cast<HwConnState>(dravin_ba::stateOf(record)));
        break;
    case RxIdle:
        break;
    }
}
