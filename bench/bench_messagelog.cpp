// The message log on the sample packets: every sent record goes to the regular and the
// structured log, every received one to the structured log. The records come in passes of the
// event loop of the size given (1, as at a low rate, up to the 500 a pass takes at most from the
// link); each pass's records must be in their files (handed to the operating system) once the
// event loop has gone round after it, and that turn is timed with them.

#include "model/dravindatamodel.h"
#include "benchsupport.h"
#include "log/dravinlog.h"
#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "model/treemodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

constexpr int kRecords = 200000;

using Record = QSharedPointer<DravinTableRecord>;

struct Sample {
    std::unique_ptr<DravinDataModel> data;
    std::unique_ptr<TreeModel> tree;
    QList<Record> sent;
    QList<Record> received;
};

Sample *sample = nullptr;

void collect(TreeModel *tree, const QModelIndex &parent, Sample &s)
{
    for (int row = 0; row < tree->rowCount(parent); ++row) {
        const QModelIndex index = tree->index(row, 0, parent);
        auto *item = static_cast<TreeItem *>(index.internalPointer());
        if (item && item->packet) {
            Record record(new DravinTableRecord(item));
            if (!record->composeDravinMessage())
                continue;
            if (item->packet->PacType == DravinPacketRecord::COMMAND) {
                record->status = DravinTableRecord::SENTOK;
                s.sent << record;
            } else {
                // As received: the head and bytes from the unit, resolved against the map.
                Record in(new DravinTableRecord);
                in->message.msgId = record->message.msgId;
                in->message.source = quint16(item->mapTag.DevAddress);
                in->message.destination = quint16(item->mapTag.CenterAddr);
                in->message.length = quint16(record->dataBytes.size());
                in->dataBytes = record->dataBytes;
                in->fillFromDravinMsg(tree, true);
                if (in->packet)
                    s.received << in;
            }
        }
        collect(tree, index, s);
    }
}

bool loadSample(Sample &s)
{
    const QString resources = QStringLiteral(DRAVIN_SOURCE_DIR "/resources");
    s.data.reset(new DravinDataModel);
    if (!bench::loadSampleDevices(*s.data, resources))
        return false;
    s.tree.reset(new TreeModel(s.data.get(), {resources + QStringLiteral("/maps/map.xml")}));
    collect(s.tree.get(), QModelIndex(), s);
    return !s.sent.isEmpty() && !s.received.isEmpty();
}

// A log in a fresh history directory, for one timed pass.
struct Pass {
    QTemporaryDir dir;
    DravinLog log{sample->tree.get(), dir.path() + QStringLiteral("/history"), true, true, 0};
};

// Times kRecords records, taken round from `records`, through `feed` into a log, state.range(0)
// records to a pass of the event loop, each timed run into a fresh log.
template <class Feed>
void timePasses(benchmark::State &state, const QList<Record> &records, Feed feed)
{
    const int perPass = int(state.range(0));
    std::unique_ptr<Pass> pass;
    for (auto _ : state) {
        state.PauseTiming();
        pass.reset();
        pass.reset(new Pass);
        state.ResumeTiming();
        for (int i = 0; i < kRecords;) {
            for (const int end = qMin(kRecords, i + perPass); i < end; ++i)
                feed(pass->log, records.at(i % records.size()));
            QCoreApplication::processEvents();
        }
    }
    pass.reset();
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["packets"] = records.size();
}

void BM_SentRecords(benchmark::State &state)
{
    timePasses(state, sample->sent, [](DravinLog &log, const Record &record) {
        log.slotAddDravinToRegularLog(record);
        log.slotAddDravinToStructuredLog(record);
    });
}

void BM_ReceivedRecords(benchmark::State &state)
{
    timePasses(state, sample->received, [](DravinLog &log, const Record &record) {
        log.slotAddDravinToStructuredLog(record);
    });
}

} // namespace

BENCHMARK(BM_SentRecords)->Arg(1)->Arg(20)->Arg(500)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedRecords)
    ->Arg(1)
    ->Arg(20)
    ->Arg(500)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sample s;
    if (!loadSample(s)) {
        std::cerr << "the sample packets could not be loaded\n";
        return EXIT_FAILURE;
    }
    sample = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sample = nullptr;
    return EXIT_SUCCESS;
}
