/*
 * Exercises an instrument rack from loading to drawing. A test builds and loads its own Rack, adds
 * plots and graphs through it, then feeds records to slotNewData or single points to
 * addPoint2Graph. New points land in the graphs bound to the record's message and field, may move
 * the axis ranges, and mark the plot with replotPending; the drawing itself is left to
 * handleTimeoutReplot, which a timer runs. The binding maps, the modified mark and the pending
 * flags are shared state, so the tests read them directly, and some clear or set them by hand
 * before the step under test.
 */
#include "rackfixtures.h"
#include "common/tablefixtures.h"

#include "racks/mainwindowrack.h"

#include "tables/readonlytablemodel.h"
#include "common/qtmessages.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <limits>

using namespace rackfixtures;

// QTest::addColumn and QFETCH pass values through QVariant, so a range can be a table column only
// once its type is declared here, outside the unnamed namespace.
Q_DECLARE_METATYPE(QCPRange)

namespace {

// Separators come out as "-", so comparing the list with expected strings checks the grouping and
// order of a menu as well as its texts.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// A popup menu is a window of its own, so it is looked for among the top-level widgets rather than
// below the rack. The result is null while no menu is shown, which lets a caller poll with
// QTRY_VERIFY. With two menus open the answer would depend on the order of Qt's list, so a test
// should close its menu when done.
QMenu *visibleMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

// The plot is drawn the right way round with room for its data: a data area at least the
// plot's minimum data size, the value axis running upwards and the key axis to the right, the
// title above the axes, and the legend whole inside the data area.
bool isReadable(const TrvCustomPlot *plot)
{
    const QCPAxisRect *area = plot->axisRect();
    const QCPRange values = plot->yAxis->range();
    const QCPRange keys = plot->xAxis->range();
    // Pixel rows count downwards, so an upright value axis has its lower bound at the larger
    // pixel: a range of 0 to 10 drawn from row 200 up to row 50 passes as 200 > 50. The key axis
    // is tested the other way, since columns count to the right. A hidden legend passes without a
    // look at its rectangle.
    return area->height() >= TrvCustomPlot::minimumDataHeight
           && area->width() >= TrvCustomPlot::minimumDataWidth
           && plot->yAxis->coordToPixel(values.lower) > plot->yAxis->coordToPixel(values.upper)
           && plot->xAxis->coordToPixel(keys.lower) < plot->xAxis->coordToPixel(keys.upper)
           && plot->titleElement()->outerRect().bottom() <= area->outerRect().top()
           && (!plot->legend->visible() || area->rect().contains(plot->legend->outerRect()));
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data is no test:
// it fills the table for the slot with the same name before the suffix, which then runs once per
// row.
class TestInstrumentRackDock : public QObject
{
    Q_OBJECT
private slots:
    void newRack();
    void firstPlotStartsTheReplotTick();
    void recordReachesEveryGraphOfItsBinding();
    void receivedMessageFromTheHistoryModel();
    void recordsThatAddNothing_data();
    void recordsThatAddNothing();
    void enableToggles();
    void firstPointCentresTheKeyRange();
    void autoscale_data();
    void autoscale();
    void clearedPlotCentresAgain();
    void negativeLimitCentresEveryPoint();
    void graphStyle_data();
    void graphStyle();
    void removedGraphsLowerTheStyleNumber();
    void graphTakesThePlotsLimitAndName();
    void unresolvedBindings_data();
    void unresolvedBindings();
    void unbindKeepsASharedBindingUntilItsLastGraph();
    void removePlotThroughItsMenu();
    void backgroundRackDoesNotReplot();
    void tickOverItsBudgetGoesOnAtTheNextTick();
    void plotsStayReadable_data();
    void plotsStayReadable();
};

// Pins the state that the other tests start from: enabled, autoscaling, with no groups shown and
// no timer running.
void TestInstrumentRackDock::newRack()
{
    Rack r;
    QVERIFY(r.load());
    QCOMPARE(r.rack->objectName(), QStringLiteral("Power"));
    QCOMPARE(r.rack->widget(), r.rack->rackWindow);
    // The last entry reads "Disable" because it names what a click would do to a rack that is now
    // enabled.
    QCOMPARE(texts(r.rack->ui->menubar->actions()),
             (QStringList{"Add", "Panel", "Plots", "Disable"}));
    QVERIFY(r.rack->ui->actionAutoscale->isChecked());
    QVERIFY(r.rack->autoscale);
    QVERIFY(r.rack->rackEnabled);
    // The rack is not on screen here, so isVisible would be false for every widget in it. isHidden
    // tells whether the group itself was hidden, which is the point of the check.
    QVERIFY(r.rack->ui->groupWatch->isHidden());
    QVERIFY(r.rack->ui->groupActions->isHidden());
    QVERIFY(!r.rack->replotTimer->isActive());
    QVERIFY(r.rack->rackWindow->statusBar() == r.rack->ui->statusbar);

    // The rack keeps its own autoscale flag beside the action. Toggling the action must reach that
    // flag, or the menu would show one state and the rack act on the other.
    r.rack->ui->actionAutoscale->toggle();
    QVERIFY(!r.rack->autoscale);
}

void TestInstrumentRackDock::firstPlotStartsTheReplotTick()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    // newRack finds the timer stopped, so adding the plot is what starts it. An interval of 50 ms
    // means at most 20 ticks a second, however fast records arrive.
    QVERIFY(r.rack->replotTimer->isActive());
    QCOMPARE(r.rack->replotTimer->interval(), 50);
    QCOMPARE(r.rack->plotList, QList<TrvCustomPlot *>{plot});
    QCOMPARE(plot->parentWidget(), r.rack->ui->groupPlots);
    // Adding a plot this way leaves the modified mark off, while the next test finds it on once
    // graphs have been added.
    QVERIFY(!r.rack->isWindowModified());
}

// One field in two plots, and twice in one plot, plus another field: every graph gets exactly
// one point per record.
void TestInstrumentRackDock::recordReachesEveryGraphOfItsBinding()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *a = r.plot(QStringLiteral("A"));
    TrvCustomPlot *b = r.plot(QStringLiteral("B"));
    LimitedGraph *v1 = r.graph(a);
    LimitedGraph *v2 = r.graph(b);
    LimitedGraph *v3 = r.graph(a);
    LimitedGraph *current = r.graph(b, kCurrent);
    QVERIFY(v1 && v2 && v3 && current);
    // Both maps have one entry per graph, even for equal bindings: kTelemetry has voltage three
    // times and current once. A walk over those entries that served every matching graph for each
    // entry would give the three voltage graphs three points per record, so equal bindings must be
    // served once.
    QCOMPARE(r.rack->graphPlotMap.size(), 4);
    QCOMPARE(r.rack->msgSettingsMap.values(kTelemetry).size(), 4);
    QVERIFY(r.rack->isWindowModified());

    QSignalSpy forwarded(r.rack, &InstrumentRackDockWidget::signalNewFieldData);
    const Record first = received(r.telemetry(), kMorning + 1000, {{kVoltage, 7}, {kCurrent, -2}});
    r.rack->slotNewData(first);
    r.rack->slotNewData(received(r.telemetry(), kMorning + 2000, {{kVoltage, 8}, {kCurrent, -3}}));

    // The key of a point is the record's time in milliseconds, held as a double, and the value is
    // that of the bound field.
    const QVector<QPointF> voltage{{double(kMorning + 1000), 7}, {double(kMorning + 2000), 8}};
    QCOMPARE(pointsOf(v1), voltage);
    QCOMPARE(pointsOf(v2), voltage);
    QCOMPARE(pointsOf(v3), voltage);
    QCOMPARE(pointsOf(current),
             (QVector<QPointF>{{double(kMorning + 1000), -2}, {double(kMorning + 2000), -3}}));
    // The records only mark the plots. The signal goes out once per record and not once per graph,
    // hence 2 for two records and four graphs, and it carries the very record that came in.
    QVERIFY(a->replotPending && b->replotPending);
    QCOMPARE(forwarded.count(), 2);
    QCOMPARE(forwarded.first().first().value<Record>(), first);
}

// The hub's announcement of a received message reaches the rack's graph.
void TestInstrumentRackDock::receivedMessageFromTheHistoryModel()
{
    Rack r;
    QVERIFY(r.load());
    LimitedGraph *graph = r.graph(r.plot());
    ReadOnlyTableModel history(r.craft.tree.get());
    connect(&history, &DravinTableModel::signalIncomingMsg, r.rack,
            &InstrumentRackDockWidget::slotNewData);

    // The test gives no time for the message, so the key of its point cannot be known beforehand.
    // It can only be bracketed by clock readings taken right before and right after the call.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    history.slotNewFromDravin(tablefixtures::telemetryHead(), tablefixtures::telemetryData(1234));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QCOMPARE(graph->dataCount(), 1);
    const QPointF point = pointsOf(graph).first();
    QCOMPARE(point.y(), 1234.0);
    QVERIFY(point.x() >= before && point.x() <= after);
}

// Ways in which a record can fail to add a point. The first two are still forwarded through
// signalNewFieldData, as another listener may want them; the other three stop before that signal.
enum class Feed { OtherDevice, FieldMissing, Disabled, NoDescription, Null };
Q_DECLARE_METATYPE(Feed)

void TestInstrumentRackDock::recordsThatAddNothing_data()
{
    // The forwarded column is the number of signalNewFieldData emissions expected from one call,
    // which tells a record ignored by the graph from one dropped by the rack.
    QTest::addColumn<Feed>("feed");
    QTest::addColumn<int>("forwarded");
    QTest::newRow("same message id from another device") << Feed::OtherDevice << 1;
    QTest::newRow("record without the bound field") << Feed::FieldMissing << 1;
    QTest::newRow("disabled rack") << Feed::Disabled << 0;
    QTest::newRow("record without description") << Feed::NoDescription << 0;
    QTest::newRow("null record") << Feed::Null << 0;
}

void TestInstrumentRackDock::recordsThatAddNothing()
{
    QFETCH(Feed, feed);
    QFETCH(int, forwarded);

    Rack r;
    QVERIFY(r.load());
    LimitedGraph *graph = r.graph(r.plot());
    QSignalSpy spy(r.rack, &InstrumentRackDockWidget::signalNewFieldData);

    // This record would add a point if left alone. Each case changes one thing about the record or
    // the rack, so an empty graph can be put down to that one change.
    Record rec = received(r.telemetry(), kMorning, {{kVoltage, 5}});
    switch (feed) {
    case Feed::OtherDevice:
        rec = received(r.telemetry(kCam), kMorning, {{kVoltage, 5}});
        break;
    case Feed::FieldMissing:
        rec = received(r.telemetry(), kMorning, {{kCurrent, 5}});
        break;
    case Feed::Disabled:
        r.rack->actionEnable->trigger();
        break;
    case Feed::NoDescription:
        // The shared record stays valid and loses only its description, unlike the Null case,
        // where there is no record to read at all.
        rec->treeItem = nullptr;
        break;
    case Feed::Null:
        rec.reset();
        break;
    }
    r.rack->slotNewData(rec);
    QCOMPARE(graph->dataCount(), 0);
    QCOMPARE(spy.count(), forwarded);

    // The same record counts once the rack is enabled again, so it was the switch that held it
    // back. One point and one signal in total show that the earlier delivery was not queued up for
    // later.
    if (feed == Feed::Disabled) {
        r.rack->actionEnable->trigger();
        r.rack->slotNewData(rec);
        QCOMPARE(graph->dataCount(), 1);
        QCOMPARE(spy.count(), 1);
    }
}

void TestInstrumentRackDock::enableToggles()
{
    Rack r;
    QVERIFY(r.load());
    // Mind the sense of the argument: true switches the rack off and turns the action's text to
    // "Enable", false switches it on again. Passing the wanted state of the rack would do the
    // opposite.
    r.rack->slotEnableRack(true);
    QVERIFY(!r.rack->rackEnabled);
    QCOMPARE(r.rack->actionEnable->text(), QStringLiteral("Enable"));
    r.rack->slotEnableRack(false);
    QVERIFY(r.rack->rackEnabled);
    QCOMPARE(r.rack->actionEnable->text(), QStringLiteral("Disable"));
}

void TestInstrumentRackDock::firstPointCentresTheKeyRange()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *graph = r.graph(plot);
    plot->yAxis->setRange(-4, 4);
    // The fraction is cut before the range is built: 1700000000123.7 becomes 1700000000123, and
    // 5000 ms on either side give 1699999995123 and 1700000005123. Rounding to the nearest would
    // make both bounds 1 higher.
    const double t = 1700000000123.7;
    r.rack->addPoint2Graph(graph, t, 100);
    QCOMPARE(plot->xAxis->range().lower, 1699999995123.0);
    QCOMPARE(plot->xAxis->range().upper, 1700000005123.0);
    // The opposite key axis must follow, or the two would show different times for the same place
    // in the plot.
    QCOMPARE(plot->xAxis2->range(), plot->xAxis->range());
    // The first point only centres the keys. Its value of 100 lies far outside -4 to 4, yet the
    // value axis stays put although autoscale is on.
    QCOMPARE(plot->yAxis->range(), QCPRange(-4, 4));
    QVERIFY(plot->replotPending);
}

void TestInstrumentRackDock::autoscale_data()
{
    QTest::addColumn<bool>("autoscale");
    QTest::addColumn<QCPRange>("x");
    QTest::addColumn<QCPRange>("y");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("v");
    QTest::addColumn<QCPRange>("xAfter");
    QTest::addColumn<QCPRange>("yAfter");

    // With keys 0 to 100, a key past the upper bound moves the range on by half its width, to 50
    // to 150. The step is the same however far the key lies, so after 1000 the new point is still
    // out of view. Only a key strictly above the bound counts; 100 changes nothing.
    const QCPRange x(0, 100), y(0, 10);
    QTest::newRow("key beyond: half a width on") << true << x << y << 101.0 << 5.0
                                                 << QCPRange(50, 150) << y;
    QTest::newRow("key far beyond: still half a width")
        << true << x << y << 1000.0 << 5.0 << QCPRange(50, 150) << y;
    QTest::newRow("key on the bound: nothing") << true << x << y << 100.0 << 5.0 << x << y;
    // The bounds 0.9 and 101.7 are cut to 0 and 101. Half the width of 101 is 50 in whole numbers,
    // so the result is 50 and 151.
    QTest::newRow("fractional bounds are cut to whole ms")
        << true << QCPRange(0.9, 101.7) << y << 200.0 << 5.0 << QCPRange(50, 151) << y;
    // The bound that was passed goes beyond the value, not just up to it: in a range 10 wide, 12
    // moves the upper bound to 14 and -1, in the next row, moves the lower one to -3. The opposite
    // bound stays where it was.
    QTest::newRow("value above widens up") << true << x << y << 50.0 << 12.0 << x
                                           << QCPRange(0, 14);
    QTest::newRow("value below widens down") << true << x << y << 50.0 << -1.0 << x
                                             << QCPRange(-3, 10);
    QTest::newRow("value on the bound: nothing") << true << x << y << 50.0 << 10.0 << x << y;
    QTest::newRow("both at once") << true << x << y << 101.0 << 12.0 << QCPRange(50, 150)
                                  << QCPRange(0, 14);
    QTest::newRow("autoscale off") << false << x << y << 101.0 << 12.0 << x << y;
}

void TestInstrumentRackDock::autoscale()
{
    QFETCH(bool, autoscale);
    QFETCH(QCPRange, x);
    QFETCH(QCPRange, y);
    QFETCH(double, t);
    QFETCH(double, v);
    QFETCH(QCPRange, xAfter);
    QFETCH(QCPRange, yAfter);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *graph = r.graph(plot);
    graph->addData(0, 5);  // not the graph's first point
    // The ranges are set after the seed point, so the next point meets exactly the ranges of the
    // row.
    plot->xAxis->setRange(x);
    plot->yAxis->setRange(y);
    // Setting the action to the state it already has emits nothing, so the rows with true rely on
    // a rack that starts with autoscale on.
    r.rack->ui->actionAutoscale->setChecked(autoscale);

    r.rack->addPoint2Graph(graph, t, v);
    QCOMPARE(plot->xAxis->range(), xAfter);
    QCOMPARE(plot->yAxis->range(), yAfter);
    QCOMPARE(plot->yAxis2->range(), yAfter);
}

void TestInstrumentRackDock::clearedPlotCentresAgain()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *graph = r.graph(plot);
    r.rack->slotNewData(received(r.telemetry(), kMorning, {{kVoltage, 1}}));
    // The first record centres the keys at kMorning; this one, 100000 ms later, moves them on by
    // half of 10000 only, to kMorning up to kMorning + 10000.
    r.rack->slotNewData(received(r.telemetry(), kMorning + 100000, {{kVoltage, 2}}));

    // Resetting empties the graphs but keeps them bound, so the next record still finds its graph
    // and counts as a first point. It centres at kMorning + 500000; a half-width step would have
    // ended at kMorning + 5000 to kMorning + 15000.
    plot->slotResetPlotData();
    QCOMPARE(graph->dataCount(), 0);
    QCOMPARE(r.rack->graphPlotMap.size(), 1);

    r.rack->slotNewData(received(r.telemetry(), kMorning + 500000, {{kVoltage, 3}}));
    QCOMPARE(plot->xAxis->range(), QCPRange(kMorning + 495000, kMorning + 505000));
}

void TestInstrumentRackDock::negativeLimitCentresEveryPoint()
{
    Rack r;
    QVERIFY(r.load());
    // With a negative limit the graph never holds more than the newest point, so each point
    // arrives as if it were the first and centres the keys.
    TrvCustomPlot *plot = r.plot(QStringLiteral("Last"), -1);
    LimitedGraph *graph = r.graph(plot);
    for (int i = 0; i < 3; ++i) {
        // The records lie 100000 ms apart while the range is 10000 wide, so a half-width step
        // could not pass for centring.
        const qint64 t = kMorning + i * 100000;
        r.rack->slotNewData(received(r.telemetry(), t, {{kVoltage, 100 * (i + 1)}}));
        QCOMPARE(graph->dataCount(), 1);
        QCOMPARE(plot->xAxis->range(), QCPRange(t - 5000, t + 5000));
    }
    // The values 100, 200 and 300 all lie above this range, which shows that centring skips the
    // value axis each time.
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 10));
}

void TestInstrumentRackDock::graphStyle_data()
{
    // n is the zero-based number of the graph in the rack. Shapes repeat after 14 graphs and
    // colours after 11: number 11 is red again but has a new shape, and number 14 has the dot of
    // number 0 in cyan, the colour of place 3 (14 - 11). As the lengths share no factor, a pair of
    // shape and colour comes back only after 154 graphs.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first") << 0 << int(QCPScatterStyle::ssDot) << QColor(Qt::red);
    QTest::newRow("second") << 1 << int(QCPScatterStyle::ssCross) << QColor(Qt::green);
    QTest::newRow("eleventh") << 10 << int(QCPScatterStyle::ssCrossSquare)
                              << QColor(Qt::darkMagenta);
    QTest::newRow("twelfth") << 11 << int(QCPScatterStyle::ssPlusSquare) << QColor(Qt::red);
    QTest::newRow("fourteenth") << 13 << int(QCPScatterStyle::ssPlusCircle) << QColor(Qt::blue);
    QTest::newRow("fifteenth") << 14 << int(QCPScatterStyle::ssDot) << QColor(Qt::cyan);
}

// Graphs are counted across the whole rack, not per plot.
void TestInstrumentRackDock::graphStyle()
{
    QFETCH(int, n);
    QFETCH(int, shape);
    QFETCH(QColor, colour);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *first = r.plot(QStringLiteral("A"));
    TrvCustomPlot *second = r.plot(QStringLiteral("B"));
    // Graphs go to the two plots in turn and the last one made is checked. Number 1 is the first
    // graph of plot B; counting per plot would make it a red dot instead of a green cross.
    LimitedGraph *graph = nullptr;
    for (int i = 0; i <= n; ++i)
        graph = r.graph(i % 2 ? second : first);
    QVERIFY(graph);
    QCOMPARE(int(graph->scatterStyle().shape()), shape);
    QCOMPARE(graph->scatterStyle().size(), 6.0);
    QCOMPARE(graph->pen().color(), colour);
    QCOMPARE(graph->pen().widthF(), 1.0);
    QCOMPARE(graph->lineStyle(), QCPGraph::lsLine);
}

void TestInstrumentRackDock::removedGraphsLowerTheStyleNumber()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    r.graph(plot);
    LimitedGraph *second = r.graph(plot);
    // removeSelectedGraph goes by selection, and a selection is a range of data points, so the
    // graph needs a point before it can be selected.
    second->addData(1, 1);
    second->setSelection(QCPDataSelection(second->data()->dataRange()));
    plot->removeSelectedGraph();
    // One graph is left, so the new one is number 1 again and gets the style of the removed graph.
    // A counter that only went up would give it the third style.
    LimitedGraph *again = r.graph(plot);
    QCOMPARE(again->pen().color(), QColor(Qt::green));
    QCOMPARE(again->scatterStyle().shape(), QCPScatterStyle::ssCross);
}

void TestInstrumentRackDock::graphTakesThePlotsLimitAndName()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot(QStringLiteral("Temp"), 3);
    LimitedGraph *graph = r.graph(plot, kCurrent);
    QCOMPARE(graph->name(), QStringLiteral("Power: Telemetry - current"));
    QCOMPARE(graph->dataMaxSize(), 3.0);
    QCOMPARE(graph->keyAxis(), plot->xAxis);
    QCOMPARE(graph->valueAxis(), plot->yAxis);
    for (int i = 0; i < 10; ++i)
        r.rack->slotNewData(received(r.telemetry(), kMorning + i, {{kCurrent, i}}));
    // A limit of 3 lets the graph settle at four points, because room is made before a point is
    // added and not after. TestLimitedGraph covers this rule in detail.
    QCOMPARE(graph->dataCount(), 4);
}

void TestInstrumentRackDock::unresolvedBindings_data()
{
    // The type streamed into a row must match its column exactly, hence the quint32 casts. The
    // messages print ids in decimal: 0x99 is 153 and 0x77 is 119. An unknown device is reported as
    // a message that can't be found for it, without a text of its own.
    QTest::addColumn<quint32>("device");
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quint32>("field");
    QTest::addColumn<QString>("critical");

    // An empty text marks the row in which binding must succeed without any message.
    QTest::newRow("bound") << kEps << kTelemetry << quint32(kCurrent) << QString();
    QTest::newRow("unknown message")
        << kEps << quint32(0x99) << quint32(0) << "Can't find message 153 for device 26. "
                                                  "Maybe invalid satellite device map.";
    QTest::newRow("unknown device")
        << quint32(0x77) << kTelemetry << quint32(0) << "Can't find message 16 for device 119. "
                                                        "Maybe invalid satellite device map.";
    QTest::newRow("unknown field")
        << kEps << kTelemetry << quint32(9)
        << "Can't find field 9 in message 16 for device 26. Maybe invalid satellite device map.";
}

void TestInstrumentRackDock::unresolvedBindings()
{
    QFETCH(quint32, device);
    QFETCH(quint32, message);
    QFETCH(quint32, field);
    QFETCH(QString, critical);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    // The mark is cleared first, so that finding it unset at the end says something about the
    // failed call alone.
    r.rack->setWindowModified(false);
    QtMessages messages;
    LimitedGraph *graph = r.rack->addGraphFromSettings(plot, CPGraphSettings{device, message, field});
    if (critical.isEmpty()) {
        QVERIFY(graph);
        QCOMPARE(messages.size(), 0);
        QCOMPARE(r.rack->settingsGraphMap.value(CPGraphSettings{device, message, field}), graph);
        QCOMPARE(r.rack->pendingFieldNum, field);
        return;
    }
    // A failed binding leaves no trace: no graph in the plot, no map entry and no modified mark. A
    // graph left behind without a binding would stay in the legend and never get data.
    QVERIFY(!graph);
    QCOMPARE(messages.texts(QtCriticalMsg), QStringList{critical});
    QCOMPARE(plot->graphCount(), 0);
    QVERIFY(r.rack->graphPlotMap.isEmpty());
    QVERIFY(!r.rack->isWindowModified());
}

void TestInstrumentRackDock::unbindKeepsASharedBindingUntilItsLastGraph()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *first = r.graph(plot);
    LimitedGraph *second = r.graph(plot);
    LimitedGraph *other = r.graph(plot, kCurrent);
    const CPGraphSettings voltage{kEps, kTelemetry, kVoltage};
    const CPGraphSettings current{kEps, kTelemetry, kCurrent};

    r.rack->setWindowModified(false);
    // The three graphs start with two voltage entries and one current entry in msgSettingsMap.
    // Unbinding the first voltage graph takes it out of the two graph maps but leaves both voltage
    // entries, as the second graph still needs the binding.
    r.rack->unbindGraph(first);
    QVERIFY(r.rack->isWindowModified());
    QCOMPARE(r.rack->graphPlotMap.size(), 2);
    QCOMPARE(r.rack->settingsGraphMap.values(voltage), QList<LimitedGraph *>{second});
    QCOMPARE(r.rack->msgSettingsMap.values(kTelemetry).count(voltage), 2);

    r.rack->slotNewData(received(r.telemetry(), kMorning, {{kVoltage, 1}, {kCurrent, 2}}));
    // The unbound graph still belongs to its plot, so it can be read here. The second graph gets
    // one point although its binding is listed twice.
    QCOMPARE(first->dataCount(), 0);
    QCOMPARE(second->dataCount(), 1);

    // With its last graph gone, the binding loses both entries in one go, and only the current
    // entry stays.
    r.rack->unbindGraph(second);
    QCOMPARE(r.rack->msgSettingsMap.values(kTelemetry), QList<CPGraphSettings>{current});
    QCOMPARE(r.rack->settingsGraphMap.size(), 1);
    QCOMPARE(r.rack->graphPlotMap.keys(), QList<LimitedGraph *>{other});

    // A graph the rack does not hold leaves the mark alone.
    r.rack->setWindowModified(false);
    r.rack->unbindGraph(first);
    QVERIFY(!r.rack->isWindowModified());
}

void TestInstrumentRackDock::removePlotThroughItsMenu()
{
    Rack r;
    QVERIFY(r.load());
    QVERIFY(r.show());
    TrvCustomPlot *kept = r.plot(QStringLiteral("Kept"));
    TrvCustomPlot *removed = r.plot(QStringLiteral("Removed"));
    LimitedGraph *keptGraph = r.graph(kept);
    r.graph(removed);
    r.graph(removed, kCurrent);
    r.rack->setWindowModified(false);
    // The plot leaves the rack's list at once, but the object may live on until the event loop
    // runs. The guarded pointer turns null when it is deleted, which the last line waits for.
    QPointer<TrvCustomPlot> watch(removed);

    // Emitting the signal stands in for a right click and needs no real mouse event; the menu is
    // then polled for, as it may open later.
    emit removed->customContextMenuRequested(QPoint(10, 10));
    QTRY_VERIFY(visibleMenu());
    QMenu *menu = visibleMenu();
    const QStringList entries = texts(menu->actions());
    // Only the two ends of the menu are compared, so entries in between can change without
    // breaking this test.
    QCOMPARE(entries.mid(entries.size() - 2), (QStringList{"-", "Remove Custom Plot element"}));
    QCOMPARE(entries.first(), QStringLiteral("Legend"));
    menu->actions().last()->trigger();
    // Triggering an action from code does not close the menu, and one left open could be found by
    // a later visibleMenu.
    menu->close();

    QCOMPARE(r.rack->plotList, QList<TrvCustomPlot *>{kept});
    QCOMPARE(r.rack->graphPlotMap.keys(), QList<LimitedGraph *>{keptGraph});
    // The kept graph shares the voltage binding: both of its entries stay.
    const CPGraphSettings voltage{kEps, kTelemetry, kVoltage};
    QCOMPARE(r.rack->msgSettingsMap.values(kTelemetry), (QList<CPGraphSettings>{voltage, voltage}));
    QVERIFY(r.rack->isWindowModified());
    QTRY_VERIFY(watch.isNull());
}

// Points that arrive while the rack lies in a background tab are drawn on the first tick after
// it comes to the front.
void TestInstrumentRackDock::backgroundRackDoesNotReplot()
{
    Rack r;
    QVERIFY(r.load());
    auto *front = new QDockWidget(QStringLiteral("Other"), &r.window);
    front->setObjectName(QStringLiteral("Other"));
    front->setWidget(new QWidget);
    // Both docks now share one place, so raising one hides the other. dockVisible follows through
    // events, which is why the test waits for it after each raise.
    r.window.tabifyDockWidget(r.rack, front);
    TrvCustomPlot *plot = r.plot();
    r.graph(plot);
    QVERIFY(r.show());
    front->raise();
    QTRY_VERIFY(!r.rack->dockVisible);

    r.rack->slotNewData(received(r.telemetry(), kMorning, {{kVoltage, 1}}));
    r.rack->slotNewData(received(r.telemetry(), kMorning + 10, {{kVoltage, 2}}));
    QVERIFY(plot->replotPending);
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    // The tick is called by hand, so the check does not hang on the timer. The flag must survive
    // it: clearing it without drawing would lose the points from view until another record came.
    r.rack->handleTimeoutReplot();
    QVERIFY(plot->replotPending);
    QCOMPARE(replots.count(), 0);

    // From here on the rack's own timer does the work; the test only waits for the flag to fall.
    r.rack->raise();
    QTRY_VERIFY(r.rack->dockVisible);
    QTRY_VERIFY(!plot->replotPending);
    QVERIFY(replots.count() >= 1);
    QCOMPARE(plot->graph(0)->dataCount(), 2);
}

// A tick stops drawing once its budget is spent; the plots left wait for the next tick, which
// starts with them.
void TestInstrumentRackDock::tickOverItsBudgetGoesOnAtTheNextTick()
{
    Rack r;
    QVERIFY(r.load());
    QList<TrvCustomPlot *> plots{r.plot("A"), r.plot("B"), r.plot("C")};
    QVERIFY(r.show());
    // The timer must not tick between the checks, or plots would be drawn that the expected
    // strings still show as waiting.
    r.rack->replotTimer->stop();
    r.rack->replotBudgetMs = 0;  // one plot per tick
    // Gives one letter per plot in the order A, B, C: "P" for waiting, "-" for drawn.
    auto pending = [&plots] {
        QString out;
        for (TrvCustomPlot *p : plots)
            out += p->replotPending ? QLatin1Char('P') : QLatin1Char('-');
        return out;
    };
    for (TrvCustomPlot *p : plots)
        p->replotPending = true;
    r.rack->handleTimeoutReplot();
    QCOMPARE(pending(), QStringLiteral("-PP"));
    // The tick before drew A and left B and C. Although A waits again, the next two ticks draw B
    // and then C before the turn comes back to A. If every tick began at the first plot, steady
    // data for A would keep the others from ever being drawn.
    plots.at(0)->replotPending = true;  // new points for A meanwhile
    r.rack->handleTimeoutReplot();
    QCOMPARE(pending(), QStringLiteral("P-P"));
    r.rack->handleTimeoutReplot();
    QCOMPARE(pending(), QStringLiteral("P--"));
    r.rack->handleTimeoutReplot();
    QCOMPARE(pending(), QStringLiteral("---"));

    // With a second to spend, a single tick gets through all three plots, so the earlier stops
    // came from the budget.
    r.rack->replotBudgetMs = 1000;
    for (TrvCustomPlot *p : plots)
        p->replotPending = true;
    r.rack->handleTimeoutReplot();
    QCOMPARE(pending(), QStringLiteral("---"));
}

DRAVIN_WIDGET_TEST_MAIN(TestInstrumentRackDock)
void TestInstrumentRackDock::plotsStayReadable_data()
{
    // The graphs column counts per plot. The scrolls column tells whether the plots need more
    // height than the rack has; a long legend adds to that need, as it must fit inside the data
    // area.
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("plots");
    QTest::addColumn<int>("graphs");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("600 px, three plots") << 600 << 3 << 2 << true;
    QTest::newRow("500 px, one plot") << 500 << 1 << 1 << false;
    QTest::newRow("250 px, two plots without graphs") << 250 << 2 << 0 << true;
    QTest::newRow("700 px, a legend of ten") << 700 << 2 << 10 << true;
    QTest::newRow("800 px, one plot") << 800 << 1 << 2 << false;
}

// A rack lower than its plots need scrolls them: every plot keeps a readable data area and
// its legend, where the plots were squeezed until their value axes turned upside down.
void TestInstrumentRackDock::plotsStayReadable()
{
    QFETCH(int, height);
    QFETCH(int, plots);
    QFETCH(int, graphs);
    QFETCH(bool, scrolls);
    Rack r;
    QVERIFY(r.load());
    r.window.resize(1000, height);
    // 700 px is a request that the dock layout may not meet in full, so the check further down
    // accepts 600.
    r.window.resizeDocks({r.rack}, {700}, Qt::Horizontal);
    QVERIFY(r.show());
    for (int p = 0; p < plots; ++p) {
        TrvCustomPlot *plot = r.plot(QStringLiteral("Plot %1").arg(p));
        for (int g = 0; g < graphs; ++g)
            QVERIFY(r.graph(plot, g % 2 ? kCurrent : kVoltage));
    }
    // Makes sure the window really confines the rack. If the rack could grow past the given
    // height, the plots would never be short of room and the test would prove nothing.
    QVERIFY(r.rack->height() <= height);
    QVERIFY(r.rack->width() >= 600);

    auto allReadable = [&r] {
        return std::all_of(r.rack->plotList.cbegin(), r.rack->plotList.cend(), isReadable);
    };
    // Sizes and legends settle over several rounds of events, so the state is polled. The lambda
    // reads the rack's list anew on each try.
    QTRY_VERIFY(allReadable());
    // Settled: another round of layout and drawing changes nothing.
    for (TrvCustomPlot *plot : qAsConst(r.rack->plotList))
        plot->replot();
    QCoreApplication::processEvents();
    QVERIFY(allReadable());
    // The scroll bar has a maximum of 0 when the content fits, so a positive one means there is
    // something to scroll.
    QCOMPARE(r.rack->ui->scrollArea->verticalScrollBar()->maximum() > 0, scrolls);
}

#include "tst_instrumentrackdock.moc"
