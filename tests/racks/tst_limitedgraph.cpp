/*
 * Checks how a graph with a limit drops old points. Points added one by one are limited by their
 * number, while points added as vectors are limited by the span of keys behind the newest. A row
 * first fills the graph while it has no limit, then sets the limit, adds more and compares the
 * keys left. Setting the limit removes nothing by itself; trimming comes with the next addition.
 */
#include "racks/limitedgraph.h"

#include "common/widgettestmain.h"

#include <QVector>
#include <QtTest>

#include <cmath>
#include <limits>

using Keys = QVector<double>;
Q_DECLARE_METATYPE(Keys)

namespace {

// The data container is sorted by key, so the result is in key order and not in the order of
// adding.
Keys keysOf(const LimitedGraph &graph)
{
    Keys keys;
    for (auto it = graph.data()->constBegin(); it != graph.data()->constEnd(); ++it)
        keys << it->key;
    return keys;
}

// Both ends are included, and from above to gives an empty list.
Keys range(int from, int to)
{
    Keys keys;
    for (int k = from; k <= to; ++k)
        keys << k;
    return keys;
}

} // namespace

class TestLimitedGraph : public QObject
{
    Q_OBJECT
private slots:
    void newGraphHasNoLimit();
    void singlePoints_data();
    void singlePoints();
    void throughBaseTypeTheLimitDoesNotApply();
    void vectors_data();
    void vectors();
};

void TestLimitedGraph::newGraphHasNoLimit()
{
    QCustomPlot plot;
    // The constructor registers the graph with the plot of its axes, which then owns it, so the
    // tests never delete it.
    auto *graph = new LimitedGraph(plot.xAxis, plot.yAxis);
    QCOMPARE(graph->dataMaxSize(), 0.0);
    QCOMPARE(plot.graphCount(), 1);
    QCOMPARE(plot.graph(0), graph);
}

// `held` are added without limit, then the limit is set and `added` are added one by one.
void TestLimitedGraph::singlePoints_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<double>("limit");
    QTest::addColumn<Keys>("added");
    QTest::addColumn<Keys>("expected");

    // Room is made before the new point goes in: with limit 3, the fifth point finds four held,
    // one is dropped, and 2 to 5 remain. Only whole points of the excess go: with limit 100.5, 101
    // held are 0.5 over and lose none, 102 are 1.5 over and lose one, so the graph stays at 102,
    // here 199 to 300. A comparison with NaN is false, so that limit never trims.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("no limit") << Keys() << 0.0 << range(1, 50) << range(1, 50);
    QTest::newRow("limit 3, four points") << Keys() << 3.0 << range(1, 4) << range(1, 4);
    QTest::newRow("limit 3, five points") << Keys() << 3.0 << range(1, 5) << range(2, 5);
    QTest::newRow("limit 3, many points") << Keys() << 3.0 << range(1, 40) << range(37, 40);
    QTest::newRow("fractional limit settles one above")
        << Keys() << 100.5 << range(1, 300) << range(199, 300);
    QTest::newRow("negative limit keeps the newest") << Keys() << -1.0 << range(1, 7) << Keys{7};
    QTest::newRow("NaN never trims") << Keys() << nan << range(1, 20) << range(1, 20);
    QTest::newRow("equal keys are all kept")
        << Keys() << 5.0 << Keys{1, 1, 2, 2, 2} << Keys{1, 1, 2, 2, 2};
    QTest::newRow("lowered limit trims at the next point, all at once")
        << range(1, 10) << 3.0 << Keys{11} << Keys{8, 9, 10, 11};
    QTest::newRow("lowered limit leaves the points until a point comes")
        << range(1, 10) << 3.0 << Keys() << range(1, 10);
    // The lowest key held, 10, goes before 1 is added, so the late low point survives its own
    // addition. In the next row it is the lowest itself and makes way for 20.
    QTest::newRow("a low key in a full graph becomes the lowest")
        << range(10, 13) << 3.0 << Keys{1} << Keys{1, 11, 12, 13};
    QTest::newRow("and is the first to go next time")
        << range(10, 13) << 3.0 << Keys{1, 20} << Keys{11, 12, 13, 20};
}

void TestLimitedGraph::singlePoints()
{
    QFETCH(Keys, held);
    QFETCH(double, limit);
    QFETCH(Keys, added);
    QFETCH(Keys, expected);

    QCustomPlot plot;
    auto *graph = new LimitedGraph(plot.xAxis, plot.yAxis);
    // Each value is ten times its key, so the check at the end would notice a value that came
    // apart from its key.
    for (double key : held)
        graph->addData(key, key * 10);
    graph->setDataMaxSize(limit);
    for (double key : added)
        graph->addData(key, key * 10);

    QCOMPARE(keysOf(*graph), expected);
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        QCOMPARE(it->value, it->key * 10);
}

// The library's own adding forms ignore the limit: the rack must never add through them.
void TestLimitedGraph::throughBaseTypeTheLimitDoesNotApply()
{
    QCustomPlot plot;
    auto *graph = new LimitedGraph(plot.xAxis, plot.yAxis);
    graph->setDataMaxSize(2);
    // addData is not virtual, so the static type of the pointer picks the form that runs. Through
    // the base type all six points stay; the next addition through LimitedGraph drops four of them
    // to reach 2 and then adds its own.
    QCPGraph *base = graph;
    for (int k = 1; k <= 6; ++k)
        base->addData(k, k);
    QCOMPARE(graph->dataCount(), 6);
    graph->addData(7, 7);
    QCOMPARE(keysOf(*graph), (Keys{5, 6, 7}));
}

void TestLimitedGraph::vectors_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<double>("limit");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("values");  // length of the value vector
    QTest::addColumn<Keys>("expected");

    // The last new key is 5000, so keys below 5000 - 1000 = 4000 go and 4000 itself stays. The key
    // 5000 appears twice, once held and once new.
    QTest::newRow("limit is a key span below the last key")
        << range(3001, 5000) << 1000.0 << Keys{4999.5, 5000} << 2
        << (range(4000, 4999) + Keys{4999.5, 5000, 5000});
    // Here 5000.5 - 1000 = 4000.5, so 4001 is the lowest key left.
    QTest::newRow("the span reaches back from the last new key")
        << range(1, 5000) << 1000.0 << Keys{5000.5} << 1 << (range(4001, 5000) + Keys{5000.5});
    // The number held before adding decides whether to trim. Ten are not more than 10, so all
    // stay, although a span of 10 below key 100 would have removed every one of them.
    QTest::newRow("no trimming at or below the limit")
        << range(1, 10) << 10.0 << Keys{100} << 1 << (range(1, 10) + Keys{100});
    // Ten points are more than the limit of 1, but without a new key there is no end to measure
    // the span from.
    QTest::newRow("empty keys add and remove nothing")
        << range(1, 10) << 1.0 << Keys() << 3 << range(1, 10);
    QTest::newRow("the shorter vector counts") << Keys() << 0.0 << Keys{1, 2, 3} << 2 << Keys{1, 2};
}

void TestLimitedGraph::vectors()
{
    QFETCH(Keys, held);
    QFETCH(double, limit);
    QFETCH(Keys, keys);
    QFETCH(int, values);
    QFETCH(Keys, expected);

    QCustomPlot plot;
    auto *graph = new LimitedGraph(plot.xAxis, plot.yAxis);
    for (double key : held)
        graph->addData(key, 0);
    graph->setDataMaxSize(limit);
    graph->addData(keys, QVector<double>(values, 1.0));
    QCOMPARE(keysOf(*graph), expected);
}

DRAVIN_WIDGET_TEST_MAIN(TestLimitedGraph)
#include "tst_limitedgraph.moc"
