// The message server's memory with clients that never read. The server (DravinTCPserver,
// in this process's main thread) listens on 127.0.0.1; clients, each a plain socket, register
// with it:
//   - N that never read (1 unless --clients N), with the smallest receive buffer the system
//     gives;
//   - one, driven by threads of its own, that sends 1 KiB messages as fast as the server takes
//     them and reads everything the server relays back to it.
// Every message the reading client sends is relayed to all of them. At each mark (MiB of messages
// relayed, counted by what the reading client got back) the process's resident memory is
// printed, with its peak so far and how many clients are still registered.
// The client threads hold fixed buffers only, so the growth is the server's.
//
// Usage: bench_msgserver_slowreader [--clients N] [MARK_MIB ...]   (default: 1; 20 60 120)
// Run from a Release build without sanitizers (their quarantine keeps freed memory resident).

#include "benchsupport.h"
#include "transport/DravinTcpServer.h"
#include "transport/dravin_ba.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kDataBytes = 1024;

// A "VmRSS" (resident now) or "VmHWM" (resident at most so far) figure of this process.
long statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

int connectTo(quint16 port, bool smallReceiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (smallReceiveBuffer) {
        int small = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray registration(const char *name)
{
    QByteArray rec(dravin_ba::kClientInfoSize, '\0');
    qToLittleEndian<quint32>(dravin_ba::kProtocolVersion, rec.data());
    std::memcpy(rec.data() + 4, name, std::strlen(name));
    return InfoToByteArray(rec, CMD_APP_INFO);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    std::vector<qint64> marks;
    int slowCount = 1;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--clients" && i + 1 < argc)
            slowCount = QByteArray(argv[++i]).toInt();
        else
            marks.push_back(QByteArray(argv[i]).toLongLong());
    }
    if (marks.empty())
        marks = {20, 60, 120};

    DravinTCPserver server(0);
    if (!server.start())
        return 1;
    const quint16 port = server.serverPort();

    // One relayed message as the reading client gets it back.
    QByteArray data(kDataBytes, '\x5A');
    dravin_message msg;
    msg.msgId = 0x0101;
    msg.source = 3;
    msg.destination = 4;
    msg.length = kDataBytes;
    msg.data = reinterpret_cast<uint8_t *>(data.data());
    const qint64 relayedFrame = DravinToByteArrayServer(&msg, 0, 0, 0, 0, nullptr).size();
    const QByteArray sentFrame = DravinToByteArrayClient(&msg, 0);
    const qint64 total = marks.back() * 1024 * 1024 / kDataBytes;

    std::vector<int> slow;
    for (int i = 0; i < slowCount; ++i) {
        slow.push_back(connectTo(port, true));
        if (slow.back() < 0 || !bench::sendAll(slow.back(), registration("never reads")))
            return 1;
        // The server takes each connection before the next comes (its backlog is short).
        QCoreApplication::processEvents();
    }
    const int reader = connectTo(port, false);
    if (reader < 0 || !bench::sendAll(reader, registration("reads")))
        return 1;
    // Every client registered before the flood starts.
    QElapsedTimer registering;
    registering.start();
    while (server.clientCount() < slowCount + 1) {
        if (registering.elapsed() > 30000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    std::atomic<qint64> received{0};
    std::atomic<bool> stop{false};
    std::thread readThread([&] {
        std::vector<char> buf(1 << 16);
        while (!stop) {
            const ssize_t n = ::recv(reader, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            received += n;
        }
    });
    std::thread sendThread([&] {
        // Batches of 64 messages, so that the sending end is not what limits the rate.
        QByteArray batch;
        for (int i = 0; i < 64; ++i)
            batch += sentFrame;
        for (qint64 sent = 0; sent < total && !stop; sent += 64)
            if (!bench::sendAll(reader, batch))
                break;
    });

    std::printf("clients that never read: %d; resident at start: %ld KiB\n", slowCount,
                statusKiB("VmRSS"));
    std::size_t next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Info, state and the other client's state frames come first; they are few bytes.
        const qint64 relayedMiB = received / relayedFrame * kDataBytes / (1024 * 1024);
        while (next < marks.size() && relayedMiB >= marks[next]) {
            std::printf("relayed %4lld MiB: resident %6ld KiB (peak so far %6ld KiB), "
                        "clients registered %d\n",
                        static_cast<long long>(marks[next]), statusKiB("VmRSS"),
                        statusKiB("VmHWM"), server.clientCount());
            std::fflush(stdout);
            ++next;
        }
        if (next == marks.size())
            app.quit();
    });
    poll.start(20);
    app.exec();

    stop = true;
    ::shutdown(reader, SHUT_RDWR);
    sendThread.join();
    readThread.join();
    ::close(reader);
    for (const int fd : slow)
        ::close(fd);
    return 0;
}
