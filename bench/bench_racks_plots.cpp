// Instrument racks under load, on a generated unit with 8 telemetry packets of 8 fields each.
//
// - Binding: InstrumentRackDockWidget::slotNewData with 64 bound fields over 8 message ids
//   (8 plots of 8 graphs, point limit 3000, autoscale on), per record.
// - Replot: one 800 x 300 plot of 8 graphs in the racks' style (lines and size-6 scatter
//   markers) holding 3 000, 30 000 or 300 000 points each, one point per 100 ms; drawn with the
//   key axis showing the last minute ("window") and the whole data ("all").
// - Load: InstrumentRackDockWidget::importRackFromFile of a rack file holding one plot of 500,
//   2 000 or 10 000 graphs (bound round robin to the unit's 64 fields), up to the plot drawn
//   from the event loop; reports the draws per load ("replots", one per plot).
// - Soak (after the benchmarks; skipped with --no-soak, length in seconds with --soak=N): a
//   shown rack of 6 plots of 8 graphs, each graph full at its 3000-point limit, fed 100 records
//   a second (--soak-rate=R, given more than once for one soak per rate); reports the replot
//   tick's period and drawing time, the binding time per record and how late a 10 ms
//   heartbeat timer fires. The drawing per tick must not grow with the rate.

#include "racks/instrumentrackdock.h"
#include "racks/limitedgraph.h"
#include "racks/mainwindowrack.h"
#include "racks/trvcustomplot.h"

#include "model/dravindatamodel.h"
#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "model/treemodel.h"

#include <QApplication>
#include <QChildEvent>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Must equal the DevAddress that mapFile() spells out as 0x40. Tree lookups and the bindings in
// the rack file use this constant, so changing one alone makes the check in Unit's constructor end
// the program.
constexpr quint32 kUnit = 0x40;
// The packets' ids run on from here, one each: with 8 packets 0x100 to 0x107, which deviceFile()
// writes in decimal as 256 to 263.
constexpr quint32 kFirstId = 0x100;
constexpr int kPackets = 8;
constexpr int kFields = 8;

// The fields lie back to back without gaps. Offsets and lengths are in bits and DataLen is in
// bytes: field 3 starts at bit 48, and 8 fields of 16 bits fill the 16 bytes given by 2 * kFields.
QByteArray deviceFile()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n"
                     "<Device><DevModel>BNC</DevModel>\n";
    for (int p = 0; p < kPackets; ++p) {
        xml += "<Packet><PacType>datain</PacType><PacId>" + QByteArray::number(kFirstId + p)
               + "</PacId><PacName>Tm" + QByteArray::number(p) + "</PacName><DataLen>"
               + QByteArray::number(2 * kFields) + "</DataLen>";
        for (int f = 0; f < kFields; ++f)
            xml += "<Field><FldType>uint</FldType><FldName>f" + QByteArray::number(f)
                   + "</FldName><FldOffset>" + QByteArray::number(16 * f)
                   + "</FldOffset><FldLen>16</FldLen><FldByteOrder>LE</FldByteOrder>"
                     "<FldValue>0</FldValue></Field>";
        xml += "</Packet>\n";
    }
    return xml + "</Device>\n</Devices>\n";
}

// Places one device of the model described in deviceFile() at address kUnit. DevModel has to stay
// the same text in both files.
QByteArray mapFile()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Korvel>\n"
           " <KorvelName>Bench</KorvelName><KorvelDesc>Bench</KorvelDesc>"
           "<CenterAddr>0x05</CenterAddr>\n"
           " <System><SysName>S</SysName><SysDesc>S</SysDesc>\n"
           "  <Module><ModName>M</ModName><ModDesc>M</ModDesc>\n"
           "   <Device><DevModel>BNC</DevModel><DevName>Bench</DevName><DevDesc>B</DevDesc>"
           "<DevAddress>0x40</DevAddress></Device>\n"
           "  </Module>\n </System>\n</Korvel>\n";
}

// The tree is built on a raw pointer to the data model, so the order of the members matters: they
// are destroyed from the last to the first, the tree before the data and the directory with the
// files last.
struct Unit {
    QTemporaryDir dir;
    std::unique_ptr<DravinDataModel> data;
    std::unique_ptr<TreeModel> tree;

    Unit()
    {
        const QString devices = dir.filePath(QStringLiteral("devices.xml"));
        const QString map = dir.filePath(QStringLiteral("map.xml"));
        QFile d(devices), m(map);
        if (!d.open(QIODevice::WriteOnly) || d.write(deviceFile()) < 0 || !m.open(QIODevice::WriteOnly)
            || m.write(mapFile()) < 0) {
            std::cerr << "cannot write the unit's files" << std::endl;
            std::exit(1);
        }
        // Closing flushes what QFile still buffers. The models open the files by path just below
        // and could otherwise read them empty or cut short.
        d.close();
        m.close();
        data.reset(new DravinDataModel);
        // fromXMLFile() takes a pointer to a non-const string, hence this copy of the const path.
        QString path = devices;
        data->fromXMLFile(&path);
        tree.reset(new TreeModel(data.get(), {map}));
        // Looks up the last id only, 0x107, the one missing first if the files and the constants
        // disagree on the packet count. The callers of packet() use its result without a null
        // check, so a bad unit has to stop the program here.
        if (!tree->findDevMsg(kUnit, kFirstId + kPackets - 1)) {
            std::cerr << "the unit's packets are not in the tree" << std::endl;
            std::exit(1);
        }
    }

    TreeItem *packet(int p) const { return tree->findDevMsg(kUnit, kFirstId + quint32(p)); }

    // The values are keyed by field index, 0, 100, ... 700, inside the plots' 0 to 1000 value
    // axis. Callers keep the record and overwrite field 0 and the creation time before each use.
    QSharedPointer<DravinTableRecord> record(int p) const
    {
        QSharedPointer<DravinTableRecord> rec(new DravinTableRecord(packet(p)));
        for (int f = 0; f < kFields; ++f)
            rec->fieldValues[quint32(f)] = 100 * f;
        return rec;
    }
};

// Built at the first call rather than at program start, so after main() has created the
// QApplication. The benchmarks and soaks share this one unit.
Unit &unit()
{
    static Unit u;
    return u;
}

// The key axis is in milliseconds since the epoch and at first shows the minute after `now`. The
// 3000 in maxPoints is the limit soak() fills its graphs up to; rackFileOfOnePlot() repeats these
// limits as text.
CustomPlotSettings plotSettings(const QString &title, qint64 now)
{
    CustomPlotSettings s;
    s.title = title;
    s.xName = QStringLiteral("Time, ms");
    s.yName = QStringLiteral("Value");
    s.xMin = now;
    s.xMax = now + 60000;
    s.yMin = 0;
    s.yMax = 1000;
    s.maxPoints = 3000;
    s.maxVisible = 500;
    return s;
}

// A plot of the rack with one graph per field of packet p.
TrvCustomPlot *plotOfPacket(InstrumentRackDockWidget &rack, int p, qint64 now)
{
    TrvCustomPlot *plot = rack.addCustomPlot(plotSettings(QStringLiteral("P%1").arg(p), now));
    for (int f = 0; f < kFields; ++f)
        rack.addGraphFromField(plot, unit().packet(p), uint(f));
    return plot;
}

// Replaces the graph's data with `points` points in ascending key order, the last one at `last`:
// 3000 points 60 ms apart start 179 940 ms earlier. The wave stays between 100 and 900, and
// `phase` shifts it so that the graphs of a plot do not hide each other.
void fill(LimitedGraph *graph, int points, qint64 last, double stepMs, int phase)
{
    QVector<double> keys(points), values(points);
    for (int i = 0; i < points; ++i) {
        keys[i] = double(last) - (points - 1 - i) * stepMs;
        values[i] = 500 + 400 * std::sin(i * 0.01 + phase);
    }
    graph->data()->clear();
    graph->addData(keys, values);
}

// The event loop does not run inside the timed loop, so no timer fires there and the racks'
// periodic redraw stays out of the figure.
void BM_Binding(benchmark::State &state)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    InstrumentRackDockWidget rack(QStringLiteral("Bench"));
    rack.setTreeModel(unit().tree.get());
    for (int p = 0; p < kPackets; ++p)
        plotOfPacket(rack, p, now);
    std::vector<QSharedPointer<DravinTableRecord>> records;
    for (int p = 0; p < kPackets; ++p)
        records.push_back(unit().record(p));

    QDateTime at = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    qint64 n = 0;
    for (auto _ : state) {
        // Reuses 8 prepared records, so that creating them is not timed. Record 9 goes to packet
        // 1; as the creation time moves 1 ms per record, the records of one packet are 8 ms apart.
        const auto &rec = records[size_t(n % kPackets)];
        rec->created = at.addMSecs(n);
        rec->fieldValues[0] = double(n % 1000);
        rack.slotNewData(rec);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["graphs"] = rack.graphPlotMap.size();
    // Shows whether the run was long enough to work at the point limit: a graph gets one record in
    // 8, so 3000 points take 24 000 iterations.
    state.counters["points/graph"] = rack.plotList.first()->graph(0)->dataCount();
}
BENCHMARK(BM_Binding)->MinTime(2.0);

void BM_Replot(benchmark::State &state)
{
    const int points = int(state.range(0));
    const bool window = state.range(1) == 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    InstrumentRackDockWidget rack(QStringLiteral("Bench"));
    rack.setTreeModel(unit().tree.get());
    TrvCustomPlot *plot = plotOfPacket(rack, 0, now);
    for (int g = 0; g < plot->graphCount(); ++g) {
        // The limit has to change before fill(), as the plot was created with a limit of 3000 and
        // the larger runs put in 30 000 and 300 000 points.
        plot->limitedGraph(g)->setDataMaxSize(0);
        fill(plot->limitedGraph(g), points, now, 100, g);
    }
    // Without a parent the plot is a window of its own, so the 800 x 300 size holds and no dock
    // layout changes it. The rack still lists the plot until the end of the function.
    plot->setParent(nullptr);
    plot->resize(800, 300);
    plot->show();
    // Gets the showing, the resizing and the first paint done before timing starts.
    QApplication::processEvents();
    // The last minute covers about 600 points per graph whatever the total, while the other range
    // grows with it: 300 000 points span 30 000 seconds.
    if (window)
        plot->xAxis->setRange(double(now - 60000), double(now));
    else
        plot->xAxis->setRange(double(now - 100LL * points), double(now));
    plot->yAxis->setRange(0, 1000);

    // An immediate refresh repaints within the call; a queued one would leave the painting to an
    // event loop that does not run here.
    for (auto _ : state)
        plot->replot(QCustomPlot::rpImmediateRefresh);
    state.SetLabel(window ? "window" : "all");
    // The plot has no parent to delete it, so it is deleted by hand. It leaves the rack's lists
    // first, because the rack is destroyed after it and must not find a dangling pointer there.
    // Clearing the whole map is right only because this is the rack's one plot.
    rack.plotList.removeAll(plot);
    rack.graphPlotMap.clear();
    delete plot;
}
BENCHMARK(BM_Replot)
    ->ArgsProduct({{3000, 30000, 300000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// A rack file of one plot with `graphs` bindings, round robin over the unit's fields.
QByteArray rackFileOfOnePlot(int graphs)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InstrumentRack>\n"
                     "<RackName>Load</RackName>\n<CustomPlot><Title>Many</Title>"
                     "<Legend>1</Legend><XName>t</XName><XMin>0</XMin><XMax>60000</XMax>"
                     "<YName>v</YName><YMin>0</YMin><YMax>1000</YMax>"
                     "<MaxPoints>3000</MaxPoints><MaxVisible>500</MaxVisible>\n";
    for (int g = 0; g < graphs; ++g) {
        // Steps through the 8 fields of a packet, then on to the next packet: graph 75 is field 3
        // of packet 1 (75 / 8 = 9, 9 % 8 = 1). From graph 64 on the bindings repeat, so one field
        // feeds several graphs.
        const int p = (g / kFields) % kPackets;
        const int f = g % kFields;
        xml += "<CPGraph><CPGDevAddr>" + QByteArray::number(kUnit) + "</CPGDevAddr><CPGMsgId>"
               + QByteArray::number(kFirstId + quint32(p)) + "</CPGMsgId><CPGFieldRecId>"
               + QByteArray::number(f) + "</CPGFieldRecId></CPGraph>\n";
    }
    return xml + "</CustomPlot>\n</InstrumentRack>";
}

// Counts the draws of every plot put into the rack's plot box from the moment it is put there,
// before its graphs are added.
class ReplotCounter : public QObject
{
public:
    int replots = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast succeeds only for a fully constructed plot. A child announced from within its
        // base class constructor is not yet a QCustomPlot to qobject_cast, so plots are counted
        // when they are put into the box after construction.
        if (event->type() == QEvent::ChildAdded) {
            auto *plot = qobject_cast<QCustomPlot *>(static_cast<QChildEvent *>(event)->child());
            if (plot)
                connect(plot, &QCustomPlot::afterReplot, this, [this] { ++replots; });
        }
        // Passes the event on, so that the box still handles its new child as usual.
        return QObject::eventFilter(watched, event);
    }
};

void BM_LoadRack(benchmark::State &state)
{
    const int graphs = int(state.range(0));
    const QString path = unit().dir.filePath(QStringLiteral("load%1.tir").arg(graphs));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rackFileOfOnePlot(graphs)) < 0) {
        state.SkipWithError("cannot write the rack file");
        return;
    }
    file.close();

    // Both are overwritten in each iteration; the counters report the last load, not a sum.
    int replots = 0;
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rack = std::make_unique<InstrumentRackDockWidget>(QStringLiteral("Bench"));
        rack->setTreeModel(unit().tree.get());
        ReplotCounter counter;
        // Has to be in place before the import, since the plot is noticed only at the moment it
        // enters the box.
        rack->ui->groupPlots->installEventFilter(&counter);
        state.ResumeTiming();

        rack->importRackFromFile(path);
        // A plot is drawn from the event loop once its graphs are in.
        QApplication::processEvents();

        // Reading the results and destroying the rack with its up to 10 000 graphs are kept out of
        // the load time. The counts must be read before the reset.
        state.PauseTiming();
        loaded = rack->graphPlotMap.size();
        replots = counter.replots;
        rack.reset();
        state.ResumeTiming();
    }
    state.counters["graphs"] = loaded;
    state.counters["replots"] = replots;
}
BENCHMARK(BM_LoadRack)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Takes a copy, so sorting leaves the caller's samples in order. The index is cut off at the last
// element: of 100 values, 0.5 picks index 50 and 0.99 index 99, the largest.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Runs the rack, the feeder and the heartbeat in one thread, so that time spent drawing or binding
// shows up as lateness of the others. Each call builds its own window and data, so soaks at
// several rates do not affect each other.
int soak(int seconds, double rate)
{
    const int plots = 6;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1000, 900);
    auto *rack = new InstrumentRackDockWidget(QStringLiteral("Soak"), &window);
    rack->setTreeModel(unit().tree.get());
    window.addDockWidget(Qt::RightDockWidgetArea, rack);
    for (int p = 0; p < plots; ++p) {
        TrvCustomPlot *plot = plotOfPacket(*rack, p, start);
        plot->setMinimumHeight(300);
        // Full at the limit: 3000 points at the pace each graph gets live (100/6 a second).
        for (int g = 0; g < plot->graphCount(); ++g)
            fill(plot->limitedGraph(g), 3000, start, 60, g);
        // Shows the last minute of the 3 minutes filled in, about 1000 of the 3000 points.
        plot->xAxis->setRange(double(start - 60000), double(start));
    }
    window.show();
    QApplication::processEvents();

    std::vector<QSharedPointer<DravinTableRecord>> records;
    for (int p = 0; p < plots; ++p)
        records.push_back(unit().record(p));

    QElapsedTimer clock;
    clock.start();
    std::vector<double> tickPeriods, tickWork, heartbeatLate;
    qint64 lastTick = -1;
    // The tick, timed: its period and the time its drawing takes.
    QObject::disconnect(rack->replotTimer, &QTimer::timeout, rack,
                        &InstrumentRackDockWidget::handleTimeoutReplot);
    // Stands in for the rack's own connection, removed just above; with both in place every tick
    // would draw twice. The period is taken from start to start and so includes the drawing.
    QObject::connect(rack->replotTimer, &QTimer::timeout, [&] {
        const qint64 t = clock.nsecsElapsed();
        if (lastTick >= 0)
            tickPeriods.push_back((t - lastTick) / 1e6);
        lastTick = t;
        rack->handleTimeoutReplot();
        tickWork.push_back((clock.nsecsElapsed() - t) / 1e6);
    });
    rusage usageBefore;
    getrusage(RUSAGE_SELF, &usageBefore);

    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    qint64 lastBeat = clock.nsecsElapsed();
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 t = clock.nsecsElapsed();
        // Lateness is the gap between two beats less the 10 ms asked for: a gap of 45 ms counts as
        // 35. Beats that come early count as 0.
        heartbeatLate.push_back(std::max(0.0, (t - lastBeat) / 1e6 - 10.0));
        lastBeat = t;
    });
    heartbeat.start(10);

    // `rate` records a second, round robin over the plots' packets, due by the clock.
    qint64 sent = 0;
    qint64 bindingNs = 0;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // Works from the total due rather than a number per firing, so records held up by a long
        // draw are made up at the next one. At 100 a second, 25 are due after 250 ms, and many of
        // the 5 ms firings send nothing.
        const qint64 due = qint64(double(clock.elapsed()) * rate / 1000.0);
        const qint64 from = clock.nsecsElapsed();
        for (; sent < due; ++sent) {
            const auto &rec = records[size_t(sent % plots)];
            rec->created = QDateTime::currentDateTimeUtc();
            rec->fieldValues[0] = 500 + 400 * std::sin(sent * 0.05);
            rack->slotNewData(rec);
        }
        // Covers the whole loop, so the time per record includes setting the time stamp and the
        // value besides slotNewData().
        bindingNs += clock.nsecsElapsed() - from;
    });
    feeder.start(5);

    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    rusage usageAfter;
    getrusage(RUSAGE_SELF, &usageAfter);
    auto cpu = [](const rusage &u) {
        // User plus system time in seconds, summed over all threads of the process.
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };

    const double maxPeriod = tickPeriods.empty() ? 0 : *std::max_element(tickPeriods.begin(), tickPeriods.end());
    const double maxLate = heartbeatLate.empty() ? 0 : *std::max_element(heartbeatLate.begin(), heartbeatLate.end());
    std::printf("soak: %d s, %d plots x %d graphs, %lld records (%.1f/s), %d points per graph\n",
                seconds, plots, kFields, sent, sent / double(seconds),
                rack->plotList.first()->graph(0)->dataCount());
    std::printf("soak: replot tick period ms: median %.1f, p99 %.1f, max %.1f over %zu ticks (limit 60)\n",
                percentile(tickPeriods, 0.5), percentile(tickPeriods, 0.99), maxPeriod,
                tickPeriods.size());
    // The clock counts milliseconds, hence the factor 1000: 3 s of CPU time over 30 000 ms gives
    // 10 %.
    std::printf("soak: drawing per tick ms: median %.1f, p99 %.1f, max %.1f; process CPU %.0f%% of one core\n",
                percentile(tickWork, 0.5), percentile(tickWork, 0.99),
                tickWork.empty() ? 0 : *std::max_element(tickWork.begin(), tickWork.end()),
                100 * (cpu(usageAfter) - cpu(usageBefore)) / clock.elapsed() * 1000);
    std::printf("soak: binding per record us: %.2f\n", sent > 0 ? bindingNs / 1e3 / sent : 0.0);
    std::printf("soak: 10 ms heartbeat late ms: median %.1f, p99 %.1f, max %.1f over %zu beats (limit 100)\n",
                percentile(heartbeatLate, 0.5), percentile(heartbeatLate, 0.99), maxLate,
                heartbeatLate.size());
    // Only the worst tick period and the worst heartbeat decide; the medians, percentiles and
    // drawing times are printed for information.
    const bool ok = maxPeriod <= 60 && maxLate <= 100;
    std::printf("soak: %s\n", ok ? "within limits" : "OUT OF LIMITS");
    // 2 tells a missed limit apart from the exit code 1 of a unit that could not be set up.
    return ok ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform when constructed. A platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int soakSeconds = 30;
    std::vector<double> soakRates;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // The soak options are taken out here, and the rest, program name included, goes to the
        // benchmark library. "--soak-rate=" does not match "--soak=", as the seventh character
        // differs.
        if (std::strcmp(argv[i], "--no-soak") == 0)
            soakSeconds = 0;
        else if (std::strncmp(argv[i], "--soak=", 7) == 0)
            soakSeconds = std::atoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--soak-rate=", 12) == 0)
            soakRates.push_back(std::atof(argv[i] + 12));
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (soakRates.empty())
        soakRates.push_back(100);
    int result = 0;
    for (double rate : soakRates) {
        // Keeps the worst result, so one soak out of limits decides the exit code even when later
        // ones pass. A length or rate of 0, which is also what unreadable numbers become, skips
        // the soak.
        if (soakSeconds > 0 && rate > 0)
            result = std::max(result, soak(soakSeconds, rate));
    }
    return result;
}
