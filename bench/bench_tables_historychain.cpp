// The whole receive chain under load: received messages enter the history model, which puts
// their rows aside and applies them in blocks; the History dock is shown and repaints every
// 100 ms; when the message log library is part of the build, every received record is written
// to its structured log as well. Messages arrive one per pass of the event loop, as a link
// delivers them. Reported per history depth: messages per second, the 99th percentile and the
// worst of the time per message (one pass of the event loop), repaints of the table, resident
// memory and the worst lateness of a 10 ms heartbeat timer; then the mean time inside the
// receive slot per message and the number and mean cost of the row blocks the table took.
//
// Usage: bench_tables_historychain [messages [depth ...]]  (default 200000 messages; depths 1000,
// 100000 and 1000000). Run from a Release build without sanitizers.

#include "model/dravindatamodel.h"
#include "benchsupport.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"
#include "tables/readonlytablemodel.h"
#include "model/treemodel.h"

#include "log/dravinlog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Housekeeping telemetry of the sample satellite's power unit (0x10) to the ground (0x01).
constexpr quint16 kMsgId = 0x0181;
constexpr quint16 kSource = 0x10;
constexpr quint16 kDestination = 0x01;
constexpr quint16 kLength = 14;
constexpr int kRepaintMs = 100;
constexpr int kHeartbeatMs = 10;

// Runs the event loop for `ms` milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Result {
    uint depth = 0;
    int messages = 0;
    double seconds = 0;
    double p99Us = 0;
    double worstMs = 0;
    long repaints = 0;
    long rssMb = 0;
    double heartbeatLateMs = 0;
    quint32 counted = 0;
    quint32 rows = 0;
    double slotUs = 0;       // mean time inside the receive slot, per message
    long blocks = 0;         // row blocks inserted into the table
    double blockMs = 0;      // mean time per block: insertion and trimming, view included
};

Result run(TreeModel *tree, uint depth, int messages)
{
    Result result;
    result.depth = depth;
    result.messages = messages;

    auto *rows = new ReadOnlyTableModel(tree);
    QSharedPointer<DravinTableModel> model(rows);
    model->setMaxDepth(depth);

    dravin_message msg;
    msg.msgId = kMsgId;
    msg.source = kSource;
    msg.destination = kDestination;
    msg.length = kLength;
    QByteArray data(kLength, '\0');

    // Prefill to the depth with received records of their own, before any view shows them.
    {
        QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
        rec->message.msgId = kMsgId;
        rec->message.source = kSource;
        rec->message.destination = kDestination;
        rec->message.length = kLength;
        rec->direction = DravinTableRecord::DIR_IN;
        rec->dataBytes = data;
        rec->fillFromDravinMsg(tree, true);
        rec->created = QDateTime::currentDateTimeUtc();
        for (uint i = 0; i < depth; ++i)
            rows->appendPacket(QSharedPointer<DravinTableRecord>(new DravinTableRecord(*rec)));
    }

    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1400, 900);
    auto *dock = new DravinHistoryDockWidget(QStringLiteral("History"), model, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    spin(100);
    dock->setEnableDelayedRepaint(true, kRepaintMs);

    DravinLog log(tree, QStringLiteral("history"), true, true, 0);
    QObject::connect(model.data(), &DravinTableModel::signalIncomingMsg, &log,
                     &DravinLog::slotAddDravinToStructuredLog);

    spin(200);
    PaintCounter counter(dock->m_pTableView->viewport());

    QElapsedTimer clock;
    QElapsedTimer heartbeatClock;
    qint64 lastBeat = 0;
    qint64 worstLateNs = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(kHeartbeatMs);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = heartbeatClock.nsecsElapsed();
        worstLateNs = std::max(worstLateNs, now - lastBeat - qint64(kHeartbeatMs) * 1000000);
        lastBeat = now;
    });

    // Time inside the receive slot, and per block of rows (the model's change and the view's
    // bookkeeping, measured from the announcement before to the one after).
    qint64 slotNs = 0;
    qint64 blockNs = 0;
    qint64 changeStart = 0;
    long blocks = 0;
    auto startChange = [&] { changeStart = clock.nsecsElapsed(); };
    auto endChange = [&] { blockNs += clock.nsecsElapsed() - changeStart; };
    QObject::connect(model.data(), &QAbstractItemModel::rowsAboutToBeInserted, startChange);
    QObject::connect(model.data(), &QAbstractItemModel::rowsInserted, [&] {
        endChange();
        ++blocks;
    });
    QObject::connect(model.data(), &QAbstractItemModel::rowsAboutToBeRemoved, startChange);
    QObject::connect(model.data(), &QAbstractItemModel::rowsRemoved, endChange);

    std::vector<qint64> passNs;
    passNs.reserve(size_t(messages));
    QEventLoop loop;
    QTimer feed;
    feed.setInterval(0);
    int fed = 0;
    qint64 lastFeed = 0;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (fed > 0)
            passNs.push_back(now - lastFeed);
        lastFeed = now;
        if (fed == messages) {
            feed.stop();
            loop.quit();
            return;
        }
        data[0] = char(fed);
        data[1] = char(fed >> 8);
        const qint64 before = clock.nsecsElapsed();
        model->slotNewFromDravin(msg, data);
        slotNs += clock.nsecsElapsed() - before;
        ++fed;
    });

    clock.start();
    heartbeatClock.start();
    heartbeat.start();
    feed.start();
    loop.exec();
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    heartbeat.stop();
    result.slotUs = double(slotNs) / 1e3 / messages;
    result.blocks = blocks;
    result.blockMs = blocks ? double(blockNs) / 1e6 / blocks : 0;

    // Let the last block, counters and repaint through.
    spin(3 * kRepaintMs);

    std::sort(passNs.begin(), passNs.end());
    if (!passNs.empty()) {
        result.p99Us = double(passNs[passNs.size() * 99 / 100]) / 1e3;
        result.worstMs = double(passNs.back()) / 1e6;
    }
    result.repaints = counter.paints;
    result.rssMb = statusKb("VmRSS:") / 1024;
    result.heartbeatLateMs = double(worstLateNs) / 1e6;
    result.counted = dock->inCount();
    result.rows = model->getRecordCount();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int messages = 200000;
    std::vector<uint> depths{1000, 100000, 1000000};
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        messages = args.at(1).toInt();
    if (args.size() > 2) {
        depths.clear();
        for (int i = 2; i < args.size(); ++i)
            depths.push_back(args.at(i).toUInt());
    }

    // The sample satellite of the source tree (this file lives in its bench folder).
    const QString resources =
        QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../resources"));
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    DravinDataModel devices;
    bench::loadSampleDevices(devices, resources);
    TreeModel tree(&devices, {resources + QStringLiteral("/maps/map.xml")});
    if (!tree.findDevMsg(kSource, kMsgId)) {
        std::fprintf(stderr, "sample telemetry packet not found\n");
        return 1;
    }

    std::printf("receive chain: %d messages, one per event-loop pass; repaint every %d ms; "
                "structured log on\n",
                messages, kRepaintMs);
    std::printf("%9s %9s %8s %9s %9s %8s %8s %9s %9s %8s\n", "depth", "msgs/s", "p99 us",
                "worst ms", "repaints", "RSS MB", "late ms", "slot us", "blocks", "block ms");
    for (uint depth : depths) {
        const Result r = run(&tree, depth, messages);
        std::printf("%9u %9.0f %8.1f %9.2f %9ld %8ld %8.2f %9.2f %9ld %8.2f\n", r.depth,
                    r.messages / r.seconds, r.p99Us, r.worstMs, r.repaints, r.rssMb,
                    r.heartbeatLateMs, r.slotUs, r.blocks, r.blockMs);
        if (r.counted != quint32(r.messages))
            std::printf("  counted %u of %d messages\n", r.counted, r.messages);
        std::fflush(stdout);
    }
    return 0;
}
