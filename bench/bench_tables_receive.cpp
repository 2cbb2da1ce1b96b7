// Received messages through the history model at a steady depth: every message of a sample
// telemetry packet becomes a record, is announced, is stored as a row and pushes the oldest row
// out. Model only, no view. Measured row by row and with the rows applied in blocks of 100 (as
// the delayed mode's tick does), at depths 1 000 and 1 000 000; the run ends with the cost ratio
// between the depths. Before, the memory per stored row: 1 000 000 rows of "Radio status" and
// 100 000 rows of the power unit's "Housekeeping", each received message with bytes of its own.

#include "model/dravindatamodel.h"
#include "benchsupport.h"
#include "tables/readonlytablemodel.h"
#include "model/treemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

// "Radio status" of the UHF radio at 0x20 to the ground station at 0x01: 22 bytes, 9 fields.
constexpr quint16 kRadio = 0x20;
constexpr quint16 kGround = 0x01;
constexpr quint16 kRadioStatus = 0x0381;
// "Housekeeping" of the power unit at 0x10: 14 bytes, 13 fields.
constexpr quint16 kPower = 0x10;
constexpr quint16 kHousekeeping = 0x0181;
constexpr int kBlock = 100;

// The repository's sample resources: DRAVIN_SOURCE_DIR, else the folder above this file.
QString resourcesDir()
{
    const QByteArray env = qgetenv("DRAVIN_SOURCE_DIR");
    const QString top = env.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                                            + QStringLiteral("/..")
                                      : QString::fromLocal8Bit(env);
    return QDir(top).absoluteFilePath(QStringLiteral("resources"));
}

struct Sample {
    std::unique_ptr<DravinDataModel> data;
    std::unique_ptr<TreeModel> tree;
    dravin_message head;
    QByteArray bytes;

    explicit Sample(quint16 source = kRadio, quint16 msgId = kRadioStatus)
    {
        const QString dir = resourcesDir();
        data.reset(new DravinDataModel);
        bench::loadSampleDevices(*data, dir);
        tree.reset(new TreeModel(data.get(), {dir + QStringLiteral("/maps/map.xml")}));
        TreeItem *item = tree->findDevMsg(source, msgId);
        if (!item || !item->packet) {
            std::cerr << "sample packet not found under " << dir.toStdString() << std::endl;
            std::exit(1);
        }
        head.msgId = msgId;
        head.source = source;
        head.destination = kGround;
        head.length = quint16(item->packet->DataLen);
        bytes = QByteArray(int(head.length), '\x11');
    }

    // One received message; its first bytes vary with n.
    void receive(ReadOnlyTableModel &model, quint32 n)
    {
        bytes[0] = char(n);
        bytes[1] = char(n >> 8);
        model.slotNewFromDravin(head, bytes);
    }

    QString packetName() const { return tree->findDevMsg(head.source, head.msgId)->packet->PacName; }
    int fieldCount() const
    {
        return int(tree->findDevMsg(head.source, head.msgId)->packet->fields.size());
    }
};

Sample &sample()
{
    static Sample s;
    return s;
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void receive(benchmark::State &state, bool blocks)
{
    Sample &s = sample();
    const quint32 depth = quint32(state.range(0));
    ReadOnlyTableModel model(s.tree.get());
    model.setMaxDepth(depth);
    if (blocks)
        model.setEnableDelayedDDS(true, 1 << 30);  // the benchmark applies the blocks itself

    // Fill to the steady state (depth + 1 rows); only what follows is timed.
    quint32 n = 0;
    for (; n <= depth; ++n)
        s.receive(model, n);
    if (model.getRecordCount() != depth + 1)
        state.SkipWithError("the table did not reach its depth");

    for (auto _ : state) {
        s.receive(model, ++n);
        if (blocks && n % kBlock == 0)
            model.applyPendingRows();
    }
    model.applyPendingRows();
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = double(model.getRecordCount());
}

void BM_ReceiveRowByRow(benchmark::State &state)
{
    receive(state, false);
}

void BM_ReceiveInBlocks(benchmark::State &state)
{
    receive(state, true);
}

// One run each, every row of the deepest table replaced once.
constexpr int kMessages = 1000000;
BENCHMARK(BM_ReceiveRowByRow)->Arg(1000)->Arg(1000000)->Iterations(kMessages);
BENCHMARK(BM_ReceiveInBlocks)->Arg(1000)->Arg(1000000)->Iterations(kMessages);

// The console output, and afterwards per variant the cost ratio of depth 1 000 000 to 1 000.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = double(it->second);
        }
    }

    void printRatios() const
    {
        for (const char *variant : {"BM_ReceiveRowByRow", "BM_ReceiveInBlocks"}) {
            const auto small = rates.find(std::string(variant) + "/1000/iterations:1000000");
            const auto large = rates.find(std::string(variant) + "/1000000/iterations:1000000");
            if (small == rates.end() || large == rates.end() || large->second <= 0)
                continue;
            std::printf("%s: %.0f messages/s at depth 1000, %.0f at depth 1000000, "
                        "cost ratio %.2f\n",
                        variant, small->second, large->second, small->second / large->second);
        }
    }

private:
    std::map<std::string, double> rates;
};

} // namespace

// Resident and heap memory per stored row: a history of `rows` received rows of the sample's
// packet, measured in a fresh process before the timed runs.
void reportMemoryPerRow(Sample &s, quint32 rows)
{
    const long residentBefore = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks;
    {
        ReadOnlyTableModel model(s.tree.get());
        for (quint32 n = 0; n < rows; ++n)
            s.receive(model, n);
        const double resident = double(residentBytes() - residentBefore) / rows;
        const double heap = double(mallinfo2().uordblks - heapBefore) / rows;
        std::printf("Memory per stored row (%u rows of \"%s\", %d fields): "
                    "%.0f bytes resident, %.0f bytes of heap\n",
                    rows, qPrintable(s.packetName()), s.fieldCount(), resident, heap);
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Sample housekeeping(kPower, kHousekeeping);
        reportMemoryPerRow(housekeeping, 100000);
    }
    reportMemoryPerRow(sample(), 1000000);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
