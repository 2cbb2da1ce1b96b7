/*
 * Accepts TCP connections, registers the applications that send a client info frame, and relays
 * messages among them. Each connection has an entry in m_connections with its unparsed bytes and
 * unsent byte count; m_clients holds the registrations, which refer to the same sockets. Bytes go
 * from m_readChunk through m_processReceived to a handler for the frame's kind, and outgoing
 * frames pass through m_write, which applies the limits on waiting data. Dropping a slow client
 * runs slotDisconnected within the write, so loops that send work on copies of the client list. A
 * message is relayed only for a connection that has registered.
 */
#include "transport/DravinTcpServer.h"

#include "transport/dravin_ba.h"
#include "model/quotedtext.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtDebug>
#include <QtEndian>

#include <cstring>

namespace {

// At most this much is taken from a socket in one pass of the event loop, so a connection's
// buffer holds no more than one unfinished frame and one chunk, and what a pass relays goes
// out to the clients before the next pass reads more.
constexpr qint64 kReadChunk = 65536;
// Most bytes a socket takes from the system before the server has read them: a client that
// sends faster than the server relays is held back by the connection, not buffered here.
constexpr qint64 kReadBufferBytes = 4 * kReadChunk;

uint32_t u32At(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

DravinTCPserver::SrvRxState rxStateFor(uint32_t command)
{
    switch (command) {
    case CMD_APP_INFO:
        return DravinTCPserver::RxAppInfo;
    case CMD_APP_MESSAGE:
        return DravinTCPserver::RxMsg2Sat;
    case CMD_SRV_MESSAGE:
        return DravinTCPserver::RxMsg2App;
    default:
        return DravinTCPserver::RxIdle;
    }
}

// The message whose head is at `head` and whose data follow at `data` (`bytes` keeps them).
dravin_message messageAt(const char *head, const char *data, QByteArray &bytes)
{
    dravin_message msg = dravin::unpackHead(reinterpret_cast<const uint8_t *>(head));
    // msg.data points into bytes, so the caller has to keep bytes alive and unchanged while it
    // uses msg. With length 0 the pointer is null.
    bytes = QByteArray(data, msg.length);
    msg.data = msg.length > 0 ? reinterpret_cast<uint8_t *>(bytes.data()) : nullptr;
    return msg;
}

} // namespace

DravinTCPserver::DravinTCPserver(quint16 port, QObject *parent, const QHostAddress &address)
    : QObject(parent), m_port(port), m_address(address)
{
    qRegisterMetaType<dravin_message>("dravin_message");
    qRegisterMetaType<dcd_client_info_t>("dcd_client_info_t");
    m_listener = new QTcpServer(this);
}

// The sockets are children of the listener and are deleted by the QObject base, after
// m_connections and m_clients are gone; a signal from one of them would then reach destroyed
// members.
DravinTCPserver::~DravinTCPserver()
{
    // The connections go with the listening socket; none may call back into this server.
    for (QTcpSocket *socket : m_connections.keys())
        socket->disconnect(this);
}

bool DravinTCPserver::start()
{
    if (!m_listener->listen(m_address, m_port)) {
        qCritical().noquote() << tr("Unable to start the server: ") + m_listener->errorString();
        m_listener->close();
        return false;
    }
    // restart() gets here again with the same listener; a second connection would call
    // slotNewConnection twice for each signal.
    connect(m_listener, &QTcpServer::newConnection, this, &DravinTCPserver::slotNewConnection,
            Qt::UniqueConnection);
    return true;
}

bool DravinTCPserver::startWithState(uint32_t state)
{
    if (!start())
        return false;
    slotHardwareStatusHandler(state);
    return true;
}

void DravinTCPserver::stop()
{
    // The list is emptied before the signals go out, so receivers see no clients left, and
    // slotDisconnected, finding no record for the socket, does not announce anyone a second time.
    const QList<dcd_client_info_t> clients = m_clients;
    m_clients.clear();
    for (const dcd_client_info_t &client : clients)
        emit signalDisconnected(client.id);
    // Their sockets are released when they report the disconnection.
    for (QTcpSocket *socket : m_connections.keys())
        socket->disconnectFromHost();
    m_listener->close();
}

bool DravinTCPserver::restart()
{
    stop();
    return start();
}

quint16 DravinTCPserver::serverPort() const
{
    return m_listener->isListening() ? m_listener->serverPort() : 0;
}

void DravinTCPserver::slotCloseServer()
{
}

void DravinTCPserver::slotHardwareStatusHandler(quint32 newState)
{
    m_hwState = newState;
    sendStateToAllClients();
}

void DravinTCPserver::slotIncrementStampID()
{
    ++m_stampId;
}

void DravinTCPserver::sendStateToAllClients()
{
    // m_write may drop a client, which removes its record from m_clients in the middle of the
    // loop, so the loop runs over a copy. A socket pointer in that copy may be out of date;
    // m_write looks it up in m_connections before using it.
    const QList<dcd_client_info_t> clients = m_clients;
    for (const dcd_client_info_t &client : clients)
        sendStateToClient(client.socket);
}

void DravinTCPserver::sendInfoToClient(QTcpSocket *socket)
{
    if (socket)
        m_write(socket, InfoToByteArrayServer());
}

void DravinTCPserver::sendStateToClient(QTcpSocket *socket)
{
    if (socket)
        m_write(socket, StateToByteArrayServer(m_hwState, m_secondStateWord));
}

void DravinTCPserver::sendDravinToClient(QTcpSocket *socket, const dravin_message *msg,
                                         quint64 stampId, quint32 status, quint32 dir,
                                         quint32 tag, const AX25Header *hdr)
{
    if (!socket || !msg)
        return;
    m_write(socket, DravinToByteArrayServer(msg, stampId, status, dir, tag, hdr));
}

void DravinTCPserver::m_write(QTcpSocket *socket, const QByteArray &frame)
{
    // Only the server's open connections are written to: one dropped meanwhile (a second
    // record of it further on in the list being sent to) gets nothing more.
    if (!m_connections.contains(socket))
        return;
    if (socket->write(frame) != frame.size()) {
        qWarning().noquote() << tr("TCP server: could not write to a client: ") +
                                    socket->errorString();
        return;
    }
    // Handed to the system at once, as far as it takes it: only what a client has not read
    // stays here (the socket would otherwise hand over one block a pass of the event loop,
    // less than one read relays).
    socket->flush();
    // Counted after the flush, so only what the system did not take is held against the client.
    // The count must be current before the total is compared with its bound.
    m_notePending(socket);
    if (socket->bytesToWrite() > m_maxPending)
        m_dropSlowReader(socket);
    else
        m_boundTotalPending();
}

void DravinTCPserver::setPendingWriteBounds(qint64 perConnection, qint64 total)
{
    m_maxPending = perConnection;
    m_maxPendingTotal = total;
}

void DravinTCPserver::m_notePending(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    const qint64 now = socket->bytesToWrite();
    // Only the difference is applied, which keeps the total equal to the sum of the pending values
    // without walking the map: a connection going from 1000 to 400 waiting bytes lowers it by 600.
    m_pendingTotal += now - it->pending;
    it->pending = now;
}

bool DravinTCPserver::m_boundTotalPending()
{
    QPointer<DravinTCPserver> self(this);
    // Each drop takes one connection's bytes out of the total, so the loop comes to an end. With
    // the default bounds of 4 MiB each and 64 MiB together, it takes at least 17 connections with
    // data waiting to exceed the total.
    while (m_pendingTotal > m_maxPendingTotal) {
        QTcpSocket *most = nullptr;
        qint64 mostPending = 0;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
            if (it->pending > mostPending) {
                most = it.key();
                mostPending = it->pending;
            }
        if (!most)
            break;
        m_dropSlowReader(most);
        if (!self)
            return false;
    }
    return true;
}

void DravinTCPserver::m_dropSlowReader(QTcpSocket *socket)
{
    QString who = socket->peerAddress().toString() + QLatin1Char(':')
                  + QString::number(socket->peerPort());
    const int index = m_senderIndex(socket);
    if (index >= 0)
        who += QStringLiteral(" (\"%1\")")
                   .arg(quotedText(m_clients.at(index).name.toLatin1()));
    qWarning().noquote() << tr("TCP server: client %1 does not read what it is sent (%2 bytes "
                               "waiting); disconnecting it.")
                                .arg(who)
                                .arg(socket->bytesToWrite());
    // Its disconnected signal announces the client gone and releases the socket. What waited
    // is discarded with the connection.
    QPointer<DravinTCPserver> self(this);
    socket->abort();
    if (self)
        m_notePending(socket);
}

int DravinTCPserver::broadcastMsgWithStatus(const dcd_client_info_t &sender,
                                            const dravin_message *msg, quint32 status,
                                            quint32 recId)
{
    const quint32 dir = 1u - (sender.simulator ? 1u : 0u);
    const QList<dcd_client_info_t> clients = m_clients;
    for (const dcd_client_info_t &client : clients)
        sendDravinToClient(client.socket, msg, m_stampId, status, dir,
                           client.id == sender.id ? recId : 0, nullptr);
    return 1;
}

int DravinTCPserver::broadcastMsgFromFakeSat(const dcd_client_info_t &sender,
                                             const dravin_message *msg, quint32 dir,
                                             quint32 status, quint32 tag)
{
    const QList<dcd_client_info_t> clients = m_clients;
    for (const dcd_client_info_t &client : clients)
        if (client.id != sender.id)
            sendDravinToClient(client.socket, msg, m_stampId, status, dir, tag, nullptr);
    return 1;
}

int DravinTCPserver::getClientInfoAt(int index, dcd_client_info_t &rec) const
{
    if (index < 0 || index >= m_clients.size())
        return -1;
    rec = m_clients.at(index);
    return index;
}

void DravinTCPserver::addClient(const dcd_client_info_t &rec)
{
    // Appended before the signal, so a receiver can already find the client through
    // getClientInfoAt. A socket that sends client info twice has two records here; m_senderIndex
    // then takes the later one.
    m_clients.append(rec);
    emit newClientAdded(rec);
}

void DravinTCPserver::slotNewConnection()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket->setReadBufferSize(kReadBufferBytes);
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::disconnected, this, &DravinTCPserver::slotDisconnected,
                Qt::UniqueConnection);
        connect(socket, &QTcpSocket::readyRead, this, &DravinTCPserver::slotReadClient,
                Qt::UniqueConnection);
        connect(socket, &QTcpSocket::bytesWritten, this,
                [this, socket] { m_notePending(socket); });
        qInfo().noquote() << tr("New TCP connection");
    }
}

void DravinTCPserver::slotDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    // All records of the socket go, since it may have registered more than once. i advances only
    // when nothing was removed, because removeAt moves the next record to the same index.
    for (int i = 0; i < m_clients.size();) {
        if (m_clients.at(i).socket == socket) {
            const quint32 id = m_clients.at(i).id;
            m_clients.removeAt(i);
            emit signalDisconnected(id);
        } else {
            ++i;
        }
    }
    const auto it = m_connections.find(socket);
    if (it != m_connections.end()) {
        m_pendingTotal -= it->pending;
        m_connections.erase(it);
        socket->disconnect(this);
        socket->deleteLater();
    }
    qInfo().noquote() << tr("TCP client disconnected");
}

void DravinTCPserver::slotReadClient()
{
    m_readChunk(qobject_cast<QTcpSocket *>(sender()));
}

void DravinTCPserver::m_readChunk(QTcpSocket *socket)
{
    if (!socket || !m_connections.contains(socket))
        return;
    // With 200000 bytes waiting, three passes take 65536 each and a fourth the last 3392; other
    // sockets and outgoing data get their turn in between.
    const QByteArray chunk = socket->read(kReadChunk);
    if (chunk.isEmpty())
        return;
    m_connections[socket].buffer += chunk;
    if (!m_processReceived(socket))
        return;
    // The socket announces nothing more while what it announced is unread.
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->readPosted || socket->bytesAvailable() <= 0)
        return;
    it->readPosted = true;
    QPointer<QTcpSocket> guarded(socket);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            // The socket may have been deleted between posting and running; guarded is then null,
            // and null is never a key in the map.
            auto posted = m_connections.find(guarded.data());
            if (!guarded || posted == m_connections.end())
                return;
            // Cleared before the read, so that the read can post the one after it.
            posted->readPosted = false;
            m_readChunk(guarded.data());
        },
        Qt::QueuedConnection);
}

bool DravinTCPserver::m_processReceived(QTcpSocket *socket)
{
    QPointer<DravinTCPserver> self(this);
    for (;;) {
        // Looked up anew on each round: handling a frame may change the hash, which would leave an
        // earlier iterator or reference dangling.
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return false;
        Connection &c = it.value();
        dravin_ba::FrameInfo info;
        const dravin_ba::Front front = dravin_ba::checkFront(
            c.buffer.constData(), c.buffer.size(), dravin_ba::Reader::Server, &info);
        if (front == dravin_ba::Front::NotAFrame) {
            c.buffer.remove(0, dravin_ba::nextCandidate(c.buffer, 0));
            continue;
        }
        c.state = rxStateFor(info.command);
        c.expectedLength = int(info.total);
        if (front == dravin_ba::Front::NeedMore) {
            if (c.buffer.size() < dravin_ba::kFrameHeadSize) {
                c.state = RxIdle;
                c.expectedLength = 0;
            }
            return true;
        }
        // The frame leaves the buffer before it is handled: its receivers may close the
        // connection or stop the server.
        const QByteArray frame = c.buffer.left(c.expectedLength);
        const SrvRxState state = c.state;
        c.buffer.remove(0, c.expectedLength);
        c.state = RxIdle;
        c.expectedLength = 0;
        m_handleFrame(socket, state, frame);
        if (!self)
            return false;
    }
}

void DravinTCPserver::m_handleFrame(QTcpSocket *socket, SrvRxState state, const QByteArray &frame)
{
    switch (state) {
    case RxAppInfo:
        m_handleClientInfo(socket, frame);
        break;
    case RxMsg2Sat:
        m_handleAppMessage(socket, frame);
        break;
    case RxMsg2App:
        m_handleInjected(socket, frame);
        break;
    case RxIdle:
        break;
    }
}

void DravinTCPserver::m_handleClientInfo(QTcpSocket *socket, const QByteArray &frame)
{
    const char *p = frame.constData();
    // The frame has to end in the trailer, read as a little-endian 16-bit word; without it the
    // client is neither registered nor answered.
    if (qFromLittleEndian<quint16>(p + frame.size() - 2) != dravin_ba::kTrailer)
        return;
    const char *info = p + dravin_ba::kFrameHeadSize;

    dcd_client_info_t rec;
    // Ids count on from the last record: with 0, 1 and 2 registered the next is 3, even if 1 has
    // left by then. After 0xFFFFFFFE counting starts at 0 again.
    if (m_clients.isEmpty())
        rec.id = 0;
    else if (m_clients.last().id >= 0xFFFFFFFEu)
        rec.id = 0;
    else
        rec.id = m_clients.last().id + 1;
    rec.version = u32At(info);
    // Any bit set among bits 16 to 23 marks the client as unknown: 0x00010002 does, while
    // 0x00000102 gives the control app text with version 258.
    rec.description = (rec.version & 0x00FF0000u) ? tr("Unknown client! (ver: %2)")
                                                  : tr("Dravin control app (ver: %2)");
    rec.description = rec.description.arg(rec.version);
    const char *name = info + 4;
    // The name field is 32 bytes at offset 4 and need not end in a zero byte: a first zero at
    // position 5 gives five characters, none gives all 32. The simulator byte follows at offset
    // 36.
    const void *zero = std::memchr(name, 0, 32);
    rec.name = QString::fromLatin1(name, zero ? int(static_cast<const char *>(zero) - name) : 32);
    rec.active = 1;
    rec.simulator = info[36] == 1 ? 1 : 0;
    rec.connected = QDateTime::currentDateTimeUtc();
    rec.socket = socket;

    QPointer<DravinTCPserver> self(this);
    // Server info goes out before registration, so that no broadcast can reach the client ahead of
    // it. A client dropped by this very write must not be registered, hence the test that follows.
    sendInfoToClient(socket);
    if (!m_connections.contains(socket))
        return;
    addClient(rec);
    // Receivers of newClientAdded may have closed the connection or destroyed the server, so both
    // are checked before the state is sent.
    if (self && m_connections.contains(socket))
        sendStateToClient(socket);
}

int DravinTCPserver::m_senderIndex(const QTcpSocket *socket) const
{
    for (int i = m_clients.size() - 1; i >= 0; --i)
        if (m_clients.at(i).socket == socket)
            return i;
    return -1;
}

bool DravinTCPserver::m_handOver2HW(const dcd_client_info_t &sender, const dravin_message &msg)
{
    // A simulator's message leaves m_handOver at 0, and m_handleAppMessage relays that as its
    // status. An ordinary application's gets 1, which says the signal was emitted, not that the
    // hardware accepted the message.
    if (sender.simulator)
        return true;
    QPointer<DravinTCPserver> self(this);
    emit signalDravinToHW(msg);
    if (!self)
        return false;
    m_handOver = 1;
    return true;
}

void DravinTCPserver::m_handleAppMessage(QTcpSocket *socket, const QByteArray &frame)
{
    const int index = m_senderIndex(socket);
    if (index < 0)
        return; // not registered: nobody to attribute the message to
    const dcd_client_info_t sender = m_clients.at(index);
    const char *record = frame.constData() + dravin_ba::kFrameHeadSize;
    const quint32 recId = u32At(record);
    QByteArray bytes;
    const dravin_message msg =
        messageAt(record + 4, record + dravin_ba::kAppMessagePrefixSize, bytes);

    if (!m_handOver2HW(sender, msg))
        return;
    const quint32 status = m_handOver;
    // Raised once per message and before the broadcast, so all clients see the same stamp;
    // counting from 0, the first message carries 1 unless slotIncrementStampID ran before.
    ++m_stampId;
    broadcastMsgWithStatus(sender, &msg, status, recId);
    m_handOver = 0;
}

void DravinTCPserver::m_handleInjected(QTcpSocket *socket, const QByteArray &frame)
{
    const int index = m_senderIndex(socket);
    if (index < 0)
        return;
    const dcd_client_info_t sender = m_clients.at(index);
    const char *record = frame.constData() + dravin_ba::kFrameHeadSize;
    const quint32 tag = u32At(record + 24);
    QByteArray bytes;
    const dravin_message msg =
        messageAt(record + 28, record + dravin_ba::kServerRecordSize, bytes);

    // The sender's simulator flag decides here, not the kind of frame: an injected message from an
    // ordinary application is emitted to the hardware side as well.
    if (!m_handOver2HW(sender, msg))
        return;
    ++m_stampId;
    // Direction 0 and status 1 are fixed here, whatever the frame's record said, and the sender
    // gets no copy.
    broadcastMsgFromFakeSat(sender, &msg, 0, 1, tag);
    // Every message starts with the flag clear, whatever came before it.
    m_handOver = 0;
}
