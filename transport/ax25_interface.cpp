#include "transport/ax25_interface.h"

#include "transport/socketerrorname.h"
#include "model/quotedtext.h"

#include <QDebug>
#include <QTcpSocket>

AX25_interface::AX25_interface(const QByteArray &groundCallSign, const QByteArray &boardCallSign,
                               quint8 groundSsid, quint8 boardSsid, QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket())
    , m_groundCallSign(groundCallSign)
    , m_boardCallSign(boardCallSign)
    , m_groundSsid(groundSsid)
    , m_boardSsid(boardSsid)
{
    connect(socket, &QTcpSocket::connected, this, &AX25_interface::OnConnected);
    connect(socket, &QTcpSocket::readyRead, this, &AX25_interface::OnReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &AX25_interface::error);
    connect(socket, &QTcpSocket::disconnected, this, &AX25_interface::m_streamEnded);
    socket->setReadBufferSize(kReadBufferBytes);
}

AX25_interface::~AX25_interface()
{
    // The socket may still report while it closes; nothing of this object may run then.
    socket->disconnect(this);
    delete socket;
}

void AX25_interface::Connect(const QString &host, quint16 port)
{
    switch (socket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::ConnectedState:
        return;
    default:
        break;
    }
    // While a link stays down, the tool bar re-opens it every second: only the first attempt
    // after a working connection (or the very first) is logged.
    if (!m_failureLogged)
        qInfo().noquote() << QStringLiteral("Connecting to ") + quotedText(host)
                                 + QStringLiteral(":") + QString::number(port)
                                 + QStringLiteral("...\n");
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void AX25_interface::Disconnect()
{
    socket->disconnectFromHost();
}

void AX25_interface::error(QAbstractSocket::SocketError socketError)
{
    if (!m_failureLogged)
        qInfo().noquote() << tr("Socket error %1").arg(socketErrorName(socketError));
    m_failureLogged = true;
    emit Error(socketError);
}

void AX25_interface::OnConnected()
{
    m_failureLogged = false;
    emit Connected();
}

qint64 AX25_interface::m_write(const QByteArray &bytes)
{
    if (!socket->isWritable())
        return -1;
    const qint64 written = socket->write(bytes);
    socket->flush();
    return written == bytes.size() ? written : -1;
}

qint64 AX25_interface::bufferedBytes() const
{
    return socket->bytesAvailable();
}

void AX25_interface::resumeReading()
{
    m_readingPaused = false;
    // The socket announces nothing more while what it announced is unread.
    QMetaObject::invokeMethod(this, &AX25_interface::m_readStream, Qt::QueuedConnection);
}

void AX25_interface::m_readStream()
{
    // A receiver that runs an event loop of its own (a modal box) may bring the next
    // notification here again: the outer call goes on with it.
    if (m_reading)
        return;
    m_reading = true;
    while (!m_readingPaused || m_draining) {
        if (m_inputPos >= m_input.size()) {
            m_input.clear();
            m_inputPos = 0;
            // Reading an emptied socket re-arms its notification; a closed one has nothing.
            if (socket->bytesAvailable() <= 0)
                break;
            m_input = socket->read(kReadChunkBytes);
            if (m_input.isEmpty())
                break;
        }
        const int taken = m_takeBytes(m_input.constData() + m_inputPos,
                                      m_input.size() - m_inputPos);
        if (taken < 0) {
            m_input.clear();
            m_inputPos = 0;
            break;
        }
        m_inputPos += taken;
    }
    m_reading = false;
    if (m_draining) {
        m_draining = false;
        m_restartStream();
    }
}

void AX25_interface::m_restartStream()
{
    m_input.clear();
    m_inputPos = 0;
    m_resetReceive();
}

void AX25_interface::m_streamEnded()
{
    m_draining = true;
    m_readStream();
}

void AX25_interface::fill_ax25_header(AX25Header &hdr, const QByteArray &source,
                                      const QByteArray &destination, quint8 sourceSsid,
                                      quint8 destinationSsid)
{
    auto callSignByte = [](const QByteArray &callSign, int i) {
        const char c = i < callSign.size() ? callSign.at(i) : ' ';
        return static_cast<uint8_t>(static_cast<uint8_t>(c) << 1);
    };
    hdr.port = 0x00;
    for (int i = 0; i < 5; ++i)
        hdr.destination[i] = callSignByte(destination, i);
    hdr.destination[5] = 0x40;
    hdr.destinationSsid = static_cast<uint8_t>(0x60 | ((destinationSsid & 0x0F) << 1));
    for (int i = 0; i < 5; ++i)
        hdr.source[i] = callSignByte(source, i);
    hdr.source[5] = 0x40;
    hdr.sourceSsid = static_cast<uint8_t>(0x61 | ((sourceSsid & 0x0F) << 1));
    hdr.control = 0x00;
    hdr.pid = 0xF0;
}
