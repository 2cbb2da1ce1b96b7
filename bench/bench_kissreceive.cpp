// Receiving over the KISS link: 100 000 frames of three messages each, from the bytes arriving
// on the link's TCP socket, through the KISS framing, the AX.25 connector's cutting and the
// receive callback, to the exchange interface's announcement and the slot connected to it the
// way the history model is. A second thread writes the frames into the other end of a
// loopback connection.

#include "transport/dravinexchangeinterface.h"
#include "transport/kiss.h"
#include "transport/kiss_connector.h"
#include "transport/nullreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr int kFrames = 100000;
constexpr int kMessagesPerFrame = 3;
constexpr int kMessages = kFrames * kMessagesPerFrame;
constexpr int kDataLengths[kMessagesPerFrame] = {12, 32, 4};

// Stands in for the history model at the receiving end.
class Sink : public QObject
{
    Q_OBJECT
public slots:
    void slotNewFromDravin(dravin_message msg, QByteArray data)
    {
        ++count;
        bytes += data.size();
        ids += msg.msgId;
        if (count == target && loop)
            loop->quit();
    }

public:
    void reset(QEventLoop *l)
    {
        count = 0;
        bytes = 0;
        ids = 0;
        loop = l;
    }
    int target = kMessages;
    int count = 0;
    qint64 bytes = 0;
    quint64 ids = 0;
    QEventLoop *loop = nullptr;
};

// The unescaped AX.25 frames (port byte first) and their KISS stream.
struct Traffic {
    std::vector<QByteArray> frames;
    QByteArray stream;
    qint64 dataBytes = 0;
};

const Traffic &traffic()
{
    static const Traffic t = [] {
        Traffic out;
        AX25Header hdr;
        AX25_interface::fill_ax25_header(hdr, "Q3ZXV", "Q3ZXV", 0, 1);
        const QByteArray prefix(reinterpret_cast<const char *>(&hdr), sizeof hdr);
        uint32_t seed = 0x2545F491u;
        out.frames.reserve(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            QByteArray frame = prefix;
            for (int m = 0; m < kMessagesPerFrame; ++m) {
                QByteArray data(kDataLengths[m], '\0');
                for (char &c : data) {
                    seed = seed * 1664525u + 1013904223u;
                    c = static_cast<char>(seed >> 24); // now and then a byte KISS escapes
                }
                dravin_message msg;
                msg.msgId = static_cast<uint16_t>(0x100 + m);
                msg.source = 0x1A;
                msg.destination = 1;
                msg.length = static_cast<uint16_t>(data.size());
                frame += dravin::toWire(msg, data);
                out.dataBytes += data.size();
            }
            QByteArray kiss = KISS::FEND + frame;
            KISS::escape(kiss, 2);
            kiss += KISS::FEND;
            out.stream += kiss;
            out.frames.push_back(frame);
        }
        return out;
    }();
    return t;
}

// Writes every byte to the non-blocking socket, waiting while it is full, until `stop` is set.
void writeAll(qintptr fd, const QByteArray &bytes, const std::atomic<bool> &stop)
{
    const char *p = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0 && !stop) {
        const ssize_t n = ::send(static_cast<int>(fd), p, left, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd pfd{static_cast<int>(fd), POLLOUT, 0};
            ::poll(&pfd, 1, 1000);
        } else {
            return;
        }
    }
}

// The receiving end as the program builds it: the exchange interface (the receive callback's
// target while this lives) announcing to the sink, and a KISS connector dialling a local server.
struct ReceivePath {
    ReceivePath()
    {
        dravinIF = &iface;
        QObject::connect(&iface, SIGNAL(dravin_RX_message(dravin_message,QByteArray)), &sink,
                         SLOT(slotNewFromDravin(dravin_message,QByteArray)));
        server.listen(QHostAddress::LocalHost, 0);
        connector.reset(
            new KISS_connector("127.0.0.1", server.serverPort(), "Q3ZXV", "Q3ZXV", 0, 1));
    }
    ~ReceivePath() { dravinIF = nullptr; }
    ReceivePath(const ReceivePath &) = delete;
    ReceivePath &operator=(const ReceivePath &) = delete;

    // True when the sink has every message of the traffic with all its bytes.
    bool intact(const Traffic &t) const
    {
        return sink.count == kMessages && sink.bytes == t.dataBytes;
    }

    NullReader reader;
    DravinExchangeInterface iface{&reader};
    Sink sink;
    QTcpServer server;
    std::unique_ptr<KISS_connector> connector;
};

void reportFrames(benchmark::State &state, double seconds)
{
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations())
                                                    / seconds);
    state.counters["msgs/s"] = benchmark::Counter(double(kMessages) * double(state.iterations())
                                                  / seconds);
}

void BM_KissSocketToAnnouncement(benchmark::State &state)
{
    const Traffic &t = traffic();
    ReceivePath path;
    QElapsedTimer wait;
    wait.start();
    while ((path.connector->state() != AbstractConnector::HW_READY
            || !path.server.hasPendingConnections())
           && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QTcpSocket *peer = path.server.nextPendingConnection();
    if (!peer) {
        state.SkipWithError("the KISS link did not connect");
        return;
    }
    const qintptr fd = peer->socketDescriptor();

    double seconds = 0;
    for (auto _ : state) {
        QEventLoop loop;
        path.sink.reset(&loop);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        std::atomic<bool> stop{false};
        std::thread writer(writeAll, fd, std::cref(t.stream), std::cref(stop));
        loop.exec();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        stop = true;
        writer.join();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (!path.intact(t)) {
            state.SkipWithError("not every message arrived intact");
            break;
        }
    }
    reportFrames(state, seconds);
    delete peer;
}

// The same path from the de-escaped frame on: the connector's cutting, the callback and the
// announcement, without the socket and the KISS framing; the passes of the event loop that hand
// the messages on are part of the time.
void BM_FrameToAnnouncement(benchmark::State &state)
{
    const Traffic &t = traffic();
    ReceivePath path;

    double seconds = 0;
    for (auto _ : state) {
        path.sink.reset(nullptr);
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &frame : t.frames)
            path.connector->OnPacketArrived(frame);
        // The link hands messages on in bounded batches, one batch a pass of the event loop.
        QElapsedTimer bound;
        bound.start();
        while (!path.intact(t) && bound.elapsed() < 60000)
            QCoreApplication::processEvents();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (!path.intact(t)) {
            state.SkipWithError("not every message arrived intact");
            break;
        }
    }
    reportFrames(state, seconds);
}

} // namespace

BENCHMARK(BM_KissSocketToAnnouncement)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameToAnnouncement)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false")); // the links' progress lines
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_kissreceive.moc"
