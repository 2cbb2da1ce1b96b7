// Opening a queue file (".que") in a shown queue dock, as the Open menu does: the file is read,
// its rows enter the queue model and the table is validated and shown. Reported per file size:
// the time to open it, and the time the queue model alone takes to load it. Then the growth check: the best of three openings of 20 000 rows against
// the best of three of 2 000 rows. Work that grows linearly gives a ratio near 10, work that
// grows with the square of the rows near 100; the program fails (exit code 1) at 25 or more.
//
// Usage: bench_tables_queuefile [benchmark options]. Run from a Release build without
// sanitizers.

#include "model/dravindatamodel.h"
#include "benchsupport.h"
#include "model/treemodel.h"
#include "tables/dravinquedock.h"
#include "tables/editabletablemodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kMaxGrowth = 25.0;

TreeModel *tree = nullptr;
QString workDir;

// A queue file of `rows` lines: commands of the sample power unit, each followed every third
// line by its acknowledgement, relative send times of 0.1 s and a note.
QString queueFile(int rows)
{
    const QString path = workDir + QStringLiteral("/rows-%1.que").arg(rows);
    if (QFile::exists(path))
        return path;
    QByteArray text;
    text.reserve(rows * 80);
    for (int i = 0; i < rows; ++i) {
        if (i % 3 == 2)
            text += "SRC=0X10, DST=0X1, MSGID=0X181, DLEN=0XE, "
                    "data:0000ff06154060000057a55a0300, time:0, notes:ack\n";
        else
            text += "SRC=0X1, DST=0X10, MSGID=0X101, DLEN=0X0, time:0.1, notes:row "
                    + QByteArray::number(i) + '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
    return path;
}

// Opens the file in a fresh shown queue dock; returns the seconds it took.
double openOnce(const QString &path, int rows)
{
    QMainWindow window;
    QSharedPointer<DravinTableModel> model(new EditableTableModel(tree));
    auto *dock = new DravinQueDockWidget(QStringLiteral("Queue.2"), model, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    const bool opened = dock->slotOpenQueueFromFile(path);
    QCoreApplication::processEvents();  // the table is painted
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!opened || model->getRecordCount() != quint32(rows)) {
        std::fprintf(stderr, "%s: %u of %d rows\n", qPrintable(path), model->getRecordCount(),
                     rows);
        std::abort();
    }
    return seconds;
}

double bestOfThree(int rows)
{
    const QString path = queueFile(rows);
    double best = openOnce(path, rows);
    for (int i = 0; i < 2; ++i)
        best = std::min(best, openOnce(path, rows));
    return best;
}

void BM_OpenQueueFile(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QString path = queueFile(rows);
    for (auto _ : state)
        state.SetIterationTime(openOnce(path, rows));
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadIntoModel(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QString path = queueFile(rows);
    for (auto _ : state) {
        EditableTableModel model(tree);
        QElapsedTimer clock;
        clock.start();
        const bool loaded = model.loadFromFile(path);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!loaded || model.getRecordCount() != quint32(rows))
            std::abort();
    }
}

} // namespace

BENCHMARK(BM_LoadIntoModel)
    ->ArgName("rows")
    ->Arg(65535)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQueueFile)
    ->ArgName("rows")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(65535)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The sample satellite of the source tree.
    const QString resources = QStringLiteral(DRAVIN_SOURCE_DIR "/resources");
    QTemporaryDir work;
    workDir = work.path();
    DravinDataModel devices;
    bench::loadSampleDevices(devices, resources);
    TreeModel sample(&devices, {resources + QStringLiteral("/maps/map.xml")});
    if (!sample.findDevMsg(0x10, 0x0101) || !sample.findDevMsg(0x10, 0x0181)) {
        std::fprintf(stderr, "sample packets not found\n");
        return EXIT_FAILURE;
    }
    tree = &sample;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double small = bestOfThree(2000);
    const double large = bestOfThree(20000);
    const double ratio = large / small;
    std::printf("growth: 20000 rows %.1f ms, 2000 rows %.1f ms, ratio %.1f (linear ~10, "
                "quadratic ~100, limit %.0f)\n",
                large * 1e3, small * 1e3, ratio, kMaxGrowth);
    tree = nullptr;
    return ratio < kMaxGrowth ? EXIT_SUCCESS : EXIT_FAILURE;
}
