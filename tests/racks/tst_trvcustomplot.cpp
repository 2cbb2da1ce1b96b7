/*
 * Exercises the plot of a rack: time axis, readout of a pressed point, context menu, export to CSV
 * and pictures, edit dialogs, and removal of data and graphs. The tests call the plot's slots and
 * mouse handlers directly and then look at the plot, at its settings, and at the rack's maps and
 * modified flag. Modal dialogs block their caller, so the answer to one is prepared before the
 * call that opens it. Helpers above the test class flatten menus, select graphs, switch the time
 * zone, read axis ticks and measure how dark parts of a picture are. Exported files mostly go to
 * the current directory under relative names.
 */
#include "rackfixtures.h"

#include "racks/mainwindowrack.h"
#include "racks/msdatetimeticker.h"

#include "common/fileanswers.h"
#include "common/modaldialogs.h"
#include "common/qtmessages.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace rackfixtures;

Q_DECLARE_METATYPE(QCPRange)
using testsupport::FileAnswers;
using testsupport::answerInputDialog;

namespace {

// Flattens a menu into lines that can be compared as one list. A submenu gives its own title with
// " >" and then its entries, each moved in by two spaces; as the method calls itself, deeper
// levels are moved in further. A separator becomes "-".
QStringList entries(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << a->text() + QStringLiteral(" >") << entries(a->menu()).replaceInStrings(QRegularExpression("^"), QStringLiteral("  "));
        else
            out << a->text();
    }
    return out;
}

// Searches depth first and returns the first action whose text matches exactly. The result is null
// when there is none, and the callers below use it unchecked, so a renamed entry crashes the test
// instead of failing a comparison.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = entry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// Selects the points the graph holds now. The selection is a range of indices, so points added
// afterwards are not part of it.
void select(QCPGraph *graph)
{
    graph->setSelection(QCPDataSelection(graph->data()->dataRange()));
}

// Sets the process's time zone for the life of the object.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
        : m_previous(qgetenv("TZ"))
    {
        // The C library reads TZ again on tzset, so the two calls belong together.
        qputenv("TZ", zone);
        tzset();
    }
    // This runs on every way out of a test, including the early return of a failed QCOMPARE, so
    // the zone of one test does not reach the next.
    ~TimeZone()
    {
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

// The two vectors run in parallel: labels[i] belongs to the tick at[i].
struct Ticks {
    QVector<double> at;
    QVector<QString> labels;
};

// Asks the axis's ticker directly, so no replot is needed and the axis keeps its own range. The
// null pointer leaves out the sub-ticks.
Ticks ticksOf(QCPAxis *axis, const QCPRange &range)
{
    Ticks t;
    axis->ticker()->generate(range, QLocale::c(), QLatin1Char('g'), 6, t.at, nullptr, &t.labels);
    return t;
}

// The share of dark pixels in each cell of a grid of columns x rows over the image.
QVector<double> inkPerCell(const QImage &image, int columns, int rows)
{
    QVector<double> ink(columns * rows, 0.0);
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        // Lines of a QImage may be padded at their end, so each is fetched by itself instead of
        // walking one pointer through the picture.
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (line[x] < 128)
                ink[(y * rows / gray.height()) * columns + x * columns / gray.width()] += 1;
        }
    }
    // This is the mean cell size, 490 * 167 / 21 or about 3897 pixels in the same example. Real
    // cells are 56 or 55 pixels high there, so a share can come out slightly above 1.
    const double cell = double(gray.width()) * gray.height() / (columns * rows);
    for (double &share : ink)
        share /= cell;
    return ink;
}

} // namespace

// Each test builds a rack of its own, so neither plots nor the modified flag carry over from one
// test to the next.
class TestTrvCustomPlot : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void keyAxisTicks_data();
    void keyAxisTicks();
    void keyAxisLabelsInUtcInAnyZone();
    void readoutOfTheSelectedGraph();
    void pressWithoutSelectionOnlySetsDragDirections();
    void contextMenu_data();
    void contextMenu();
    void moveLegendFromTheMenu();
    void csvExport();
    void csvExportWithoutGraphs();
    void csvExportToAnUnwritablePlace();
    void pictureExport_data();
    void pictureExport();
    void pdfShowsWhatThePngShows_data();
    void pdfShowsWhatThePngShows();
    void pictureExportThroughTheDialog();
    void pictureExportTakesTheChosenType_data();
    void pictureExportTakesTheChosenType();
    void editDialogsAreTitled_data();
    void editDialogsAreTitled();
    void dataDepthMarksTheRack_data();
    void dataDepthMarksTheRack();
    void titleEditMarksTheRack();
    void axisLabelEditIsNotStored();
    void clearDataKeepsGraphsAndBindings();
    void removeAllGraphsUnbindsThem();
    void axisSelectionCoversBothSides();
};

void TestTrvCustomPlot::construction()
{
    Rack r;
    QVERIFY(r.load());
    // The name given here becomes the object name and also the first title; editing the title
    // later changes only the title.
    TrvCustomPlot *plot = r.plot(QStringLiteral("Temp"));
    QCOMPARE(plot->objectName(), QStringLiteral("Temp"));
    QCOMPARE(plot->titleElement()->text(), QStringLiteral("Temp"));
    QCOMPARE(plot->xAxis->label(), QStringLiteral("Time"));
    QCOMPARE(plot->yAxis->label(), QStringLiteral("C"));
    // A new plot shows one minute, 60000 milliseconds, from kMorning.
    QCOMPARE(plot->xAxis->range(), QCPRange(kMorning, kMorning + 60000));
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 10));
    QVERIFY(plot->legend->visible());
    QVERIFY(plot->xAxis2->visible() && !plot->xAxis2->tickLabels());
    QVERIFY(plot->yAxis2->visible() && !plot->yAxis2->tickLabels());
    // Layouts give the plot at least room for its data, axes and title.
    const QSize least = static_cast<QWidget *>(plot)->minimumSizeHint();
    QVERIFY(least.width() >= TrvCustomPlot::minimumDataWidth);
    QVERIFY(least.height() >= TrvCustomPlot::minimumDataHeight);
    QVERIFY(!plot->replotPending);

    // The top and right axes have to follow the bottom and left ones, and sharing the ticker
    // object keeps the ticks on opposite sides at the same keys.
    plot->xAxis->setRange(5, 6);
    plot->yAxis->setRange(-1, 1);
    QCOMPARE(plot->xAxis2->range(), QCPRange(5, 6));
    QCOMPARE(plot->yAxis2->range(), QCPRange(-1, 1));
    QCOMPARE(plot->xAxis2->ticker(), plot->xAxis->ticker());
}

// Keys are milliseconds: steps and day alignment must come out as they would for seconds.
void TestTrvCustomPlot::keyAxisTicks_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("step");  // every tick a multiple of it, from 1970
    QTest::addColumn<qint64>("instant");
    QTest::addColumn<QString>("label");

    // Steps of 15 seconds cut the minute into four, giving five ticks. The label has three lines:
    // time, milliseconds and date.
    QTest::newRow("a minute")
        << kMorning << kMorning + 60000 << qint64(15000) << kMorning + 30000
        << QStringLiteral("10:00:30\n000\n01-03-2024");
    // Half-second steps show why the milliseconds have a line of their own: kMorning + 1500 reads
    // 10:00:01 and, below it, 500.
    QTest::newRow("two seconds") << kMorning << kMorning + 2000 << qint64(500) << kMorning + 1500
                                 << QStringLiteral("10:00:01\n500\n01-03-2024");
    // kMorning is 10:00, so a day later less ten hours (36000000 ms) is midnight of 2 March. The
    // range up to 11 March, 10:00, holds ten midnights.
    QTest::newRow("ten days, at midnight")
        << kMorning << kMorning + 10 * 86400000LL << qint64(86400000)
        << kMorning + 86400000LL - 36000000 << QStringLiteral("00:00:00\n000\n02-03-2024");
}

void TestTrvCustomPlot::keyAxisTicks()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(qint64, step);
    QFETCH(qint64, instant);
    QFETCH(QString, label);

    Rack r;
    QVERIFY(r.load());
    const Ticks t = ticksOf(r.plot()->xAxis, QCPRange(from, to));
    // The bounds leave the ticker some freedom in its count but catch a step that is far too fine
    // or too coarse.
    QVERIFY2(t.at.size() >= 3 && t.at.size() <= 12, qPrintable(QString::number(t.at.size())));
    // Keys are doubles, so a tick is rounded to whole milliseconds before the remainder is taken.
    // A zero remainder shows that ticks are aligned from 1970 and not from the start of the range.
    for (double tick : t.at)
        QVERIFY2(qRound64(tick) % step == 0, qPrintable(QStringLiteral("tick %1 of %2").arg(qint64(tick)).arg(QStringList(t.labels.toList()).join(", ").replace("\n", " "))));
    // Searching for an equal double works here because milliseconds of this size, around 1.7e12,
    // are whole numbers that a double holds exactly.
    const int index = t.at.indexOf(double(instant));
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no tick at %1").arg(instant)));
    QCOMPARE(t.labels.at(index), label);
}

// In Moscow the same instant is 13:00:30 local time, so a label of 10:00:30 can come only from
// UTC. The readout in the status bar differs: it gives local time.
void TestTrvCustomPlot::keyAxisLabelsInUtcInAnyZone()
{
    TimeZone moscow("Europe/Moscow");  // UTC+3 all year
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    const Ticks t = ticksOf(plot->xAxis, QCPRange(kMorning, kMorning + 60000));
    QVERIFY(t.labels.contains(QStringLiteral("10:00:30\n000\n01-03-2024")));
}

void TestTrvCustomPlot::readoutOfTheSelectedGraph()
{
    TimeZone moscow("Europe/Moscow");
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *voltage = r.graph(plot);
    LimitedGraph *current = r.graph(plot, kCurrent);
    QVERIFY(r.show());
    for (int i = 0; i < 5; ++i) {
        // Each point has a value of its own, so the readout tells which one was hit: voltage is 20
        // + 0.25 * 3 = 20.75 at index 3, and current is -4 at index 4.
        voltage->addData(kMorning + 10000 * i, 20 + 0.25 * i);
        current->addData(kMorning + 10000 * i, -i);
    }
    // coordToPixel needs the geometry of the axes, which a replot works out.
    plot->replot();
    select(voltage);

    // Turns a key into a pixel and hands the press to the plot's handler. Calling the handler
    // directly keeps QCustomPlot's own click handling from changing the selection.
    auto press = [plot](qint64 key) {
        const double x = plot->xAxis->coordToPixel(double(key));
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, 100), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        plot->mousePress(&event);
    };
    // The key lies 2 seconds after the point at 30000 and 8 seconds before the one at 40000, so
    // the tracer goes to the former.
    press(kMorning + 30000 + 2000);  // snaps to the nearest point
    QCOMPARE(plot->tracers.size(), 1);
    QCPItemTracer *tracer = plot->tracers.value(voltage);
    QVERIFY(tracer);
    QCOMPARE(tracer->position->key(), double(kMorning + 30000));
    // The time is local: 10:00:30 UTC is 13:00:30 in the zone set above. The value is that of the
    // point, not of the pressed height.
    QCOMPARE(r.rack->rackWindow->statusBar()->currentMessage(),
             QStringLiteral("Power: Telemetry - voltage: Time = 13:00:30.000, C = 20.75"));

    // A second press moves the graph's tracer instead of adding another, hence the comparison of
    // pointers.
    press(kMorning + 10000);
    QCOMPARE(plot->tracers.size(), 1);
    QCOMPARE(plot->tracers.value(voltage), tracer);
    QCOMPARE(tracer->position->key(), double(kMorning + 10000));

    // Voltage is deselected first so that the press concerns the current graph alone. The tracer
    // of the voltage graph stays, which makes two.
    voltage->setSelection(QCPDataSelection());
    select(current);
    press(kMorning + 40000);
    QCOMPARE(plot->tracers.size(), 2);
    QCOMPARE(r.rack->rackWindow->statusBar()->currentMessage(),
             QStringLiteral("Power: Telemetry - current: Time = 13:00:40.000, C = -4"));
}

void TestTrvCustomPlot::pressWithoutSelectionOnlySetsDragDirections()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    r.graph(plot)->addData(kMorning, 1);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A selected axis limits dragging to its own direction; with neither selected, as in the third
    // press, both directions are free.
    plot->xAxis->setSelectedParts(QCPAxis::spAxis);
    plot->mousePress(&event);
    QCOMPARE(plot->axisRect()->rangeDrag(), Qt::Horizontal);
    plot->xAxis->setSelectedParts(QCPAxis::spNone);
    plot->yAxis->setSelectedParts(QCPAxis::spAxis);
    plot->mousePress(&event);
    QCOMPARE(plot->axisRect()->rangeDrag(), Qt::Vertical);
    plot->yAxis->setSelectedParts(QCPAxis::spNone);
    plot->mousePress(&event);
    QCOMPARE(plot->axisRect()->rangeDrag(), Qt::Horizontal | Qt::Vertical);
    // The graph does hold a point, so the missing tracer and message are due to the missing
    // selection and not to missing data.
    QVERIFY(plot->tracers.isEmpty());
    QVERIFY(r.rack->rackWindow->statusBar()->currentMessage().isEmpty());
}

void TestTrvCustomPlot::contextMenu_data()
{
    QTest::addColumn<bool>("legend");
    QTest::addColumn<int>("graphs");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("tail");  // after the legend submenu and the fixed entries

    QTest::newRow("no graph, legend shown") << true << 0 << false << QStringList();
    QTest::newRow("a graph") << true << 1 << false << QStringList{"Remove all graphs"};
    // The entry for the selected graph comes before the one for all graphs, and it appears once
    // although both graphs are selected.
    QTest::newRow("a selected graph, legend hidden")
        << false << 2 << true << QStringList{"Remove selected graph", "Remove all graphs"};
}

void TestTrvCustomPlot::contextMenu()
{
    QFETCH(bool, legend);
    QFETCH(int, graphs);
    QFETCH(bool, selected);
    QFETCH(QStringList, tail);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    // The first entry of the submenu depends on this: it offers Hide for a visible legend and Show
    // for a hidden one.
    plot->legend->setVisible(legend);
    for (int i = 0; i < graphs; ++i) {
        LimitedGraph *g = r.graph(plot);
        g->addData(kMorning, i);
        if (selected)
            select(g);
    }
    QMenu *menu = plot->createStandardContextMenu();
    const QStringList expected = QStringList{"Legend >", legend ? "  Hide" : "  Show",
                                             "  Move to top left",    "  Move to top center",
                                             "  Move to top right",   "  Move to bottom right",
                                             "  Move to bottom left", "Save plot...",
                                             "Save plot data...",     "Refresh plot",
                                             "Clear data",            "Change data depth"}
                                 + tail;
    QCOMPARE(entries(menu), expected);
    // The attribute frees the menu when it closes after being shown. It is not shown here, so the
    // test deletes it itself.
    QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
    for (QAction *a : menu->actions())
        QVERIFY(a->shortcut().isEmpty());
    delete menu;
}

void TestTrvCustomPlot::moveLegendFromTheMenu()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    QMenu *menu = plot->createStandardContextMenu();
    QAction *move = entry(menu, QStringLiteral("Move to bottom right"));
    // The action carries the alignment as a number: Qt::AlignBottom is 0x40 and Qt::AlignRight is
    // 0x02, together 0x42.
    QCOMPARE(move->data().toInt(), 0x42);
    move->trigger();
    QCOMPARE(plot->axisRect()->insetLayout()->insetAlignment(0), Qt::AlignBottom | Qt::AlignRight);
    entry(menu, QStringLiteral("Hide"))->trigger();
    QVERIFY(!plot->legend->visible());
    // Hiding from the menu changes only what is seen; the stored setting still says that the plot
    // has a legend.
    QVERIFY(plot->settings.legend);
    delete menu;
}

void TestTrvCustomPlot::csvExport()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot(QStringLiteral("Temp"));
    LimitedGraph *graph = r.graph(plot);
    graph->setName(QStringLiteral("BMS: Status - T1"));
    const qint64 at = 1709287198120LL;  // 2024-03-01 09:59:58.120 UTC
    graph->addData(at, 21.5);
    graph->addData(at + 1000, 21.75);
    LimitedGraph *second = r.graph(plot, kCurrent);
    second->setName(QStringLiteral("I"));
    second->addData(at, 0.1);

    // The first line of the file holds the time of writing to the second. The clock may step on
    // during the save, so the times before and after it are both accepted.
    const QString before = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd hh:mm:ss");
    QVERIFY(plot->savePlotData(QStringLiteral("temp.csv")));
    const QString after = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd hh:mm:ss");
    const QStringList lines = QString::fromUtf8(testsupport::readFile("temp.csv")).split('\n');
    QVERIFY(lines.first() == "Plot Temp data from rack Power " + before
            || lines.first() == "Plot Temp data from rack Power " + after);
    // Each graph writes a heading and then its points, one block after the other with no blank
    // line between. Both headings end in the value axis label, C. The last empty string is what
    // split leaves after the final newline.
    QCOMPARE(lines.mid(1), (QStringList{"",
                                        "BMS: Status - T1 - Time;BMS: Status - T1 - C",
                                        "24-03-01 09:59:58:120;21.5",
                                        "24-03-01 09:59:59:120;21.75",
                                        "I - Time;I - C",
                                        "24-03-01 09:59:58:120;0.1",
                                        ""}));
}

void TestTrvCustomPlot::csvExportWithoutGraphs()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot(QStringLiteral("Empty"));
    // Stands in for the file dialog with this one answer. The name is kept as given, without a CSV
    // suffix being added.
    FileAnswers answers(QStringLiteral("empty.data"));
    plot->savePlotToCSV();
    const QStringList lines = QString::fromUtf8(testsupport::readFile("empty.data")).split('\n');
    // Without graphs there are the heading, the blank line and the empty piece after the last
    // newline.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("Plot Empty data from rack Power "));
    QCOMPARE(lines.mid(1), (QStringList{"", ""}));
}

void TestTrvCustomPlot::csvExportToAnUnwritablePlace()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    // Has to exist before the save so that the message is caught. The expected text has quotes
    // inside it because Qt's debug stream quotes a QString.
    QtMessages messages;
    QVERIFY(!plot->savePlotData(QStringLiteral("no/such/dir/x.csv")));
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{"\"Plot data file creation failed: no/such/dir/x.csv\""});
}

void TestTrvCustomPlot::pictureExport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("png, upper case") << "Plot1.PNG" << "Plot1.PNG" << QByteArray("png");
    QTest::newRow("no suffix") << "Plot1" << "Plot1.png" << QByteArray("png");
    // A suffix that is not a known picture type is treated as part of the name, so .png is added
    // and not put in its place. Known suffixes match in either case and keep their spelling.
    QTest::newRow("unknown suffix") << "Plot1.gif" << "Plot1.gif.png" << QByteArray("png");
    QTest::newRow("jpg") << "Plot1.jpg" << "Plot1.jpg" << QByteArray("jpeg");
    QTest::newRow("bmp") << "Plot1.Bmp" << "Plot1.Bmp" << QByteArray("bmp");
    QTest::newRow("pdf") << "Plot1.pdf" << "Plot1.pdf" << QByteArray("pdf");
}

void TestTrvCustomPlot::pictureExport()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    r.graph(plot)->addData(kMorning + 1000, 5);
    plot->resize(400, 200);
    // The name returned is the one really written, which can differ from the one asked for.
    QCOMPARE(plot->savePlotImage(name), written);
    QVERIFY(QFile::exists(written));
    // A PDF is checked by its opening and closing marks, and the image checks below are left out
    // for it.
    if (format == "pdf") {
        const QByteArray bytes = testsupport::readFile(written);
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("%%EOF"));
        return;
    }
    QImageReader reader(written);
    // Without this the reader could go by the suffix, and a picture of the wrong format under the
    // right name might pass.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(400, 200));
}

void TestTrvCustomPlot::pdfShowsWhatThePngShows_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("plot on screen") << true;
    // A plot in a rack tab behind another, resized meanwhile.
    QTest::newRow("plot hidden") << false;
}

// The PDF picture, rendered at one pixel a point, shows what the PNG of the same plot shows:
// texts, axes and legend in the same places at the same sizes.
void TestTrvCustomPlot::pdfShowsWhatThePngShows()
{
    QFETCH(bool, shown);
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot(QStringLiteral("Bus voltage"));
    LimitedGraph *volts = r.graph(plot);
    LimitedGraph *amps = r.graph(plot, kCurrent);
    for (int i = 0; i < 60; ++i) {
        // Sixty points a second apart fill the minute on show. Voltage moves between 1 and 9 and
        // current between 1 and 3, so the two curves leave ink in different cells.
        volts->addData(kMorning + i * 1000, 5 + 4 * std::sin(i / 6.0));
        amps->addData(kMorning + i * 1000, 2 + std::cos(i / 9.0));
    }
    if (shown) {
        // As a window of its own the plot takes the size asked for and not one that a layout gives
        // it.
        plot->setWindowFlags(Qt::Window);
        plot->resize(490, 167);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        QTRY_COMPARE(plot->viewport(), QRect(0, 0, 490, 167));
    } else {
        // Qt puts off the resize event of a hidden widget until it is shown, so an export that
        // relied on the viewport of the last event would use the old size.
        plot->resize(490, 167);
    }
    QCOMPARE(plot->savePlotImage(QStringLiteral("plot.png")), QStringLiteral("plot.png"));
    QCOMPARE(plot->savePlotImage(QStringLiteral("plot.pdf")), QStringLiteral("plot.pdf"));

    QProcess render;
    // At 72 dots an inch one pixel is one point, so the page can be compared with the PNG without
    // scaling. With -singlefile the output is page.png, with no page number in the name.
    render.start(QStringLiteral("pdftoppm"),
                 {"-r", "72", "-png", "-singlefile", "plot.pdf", "page"});
    QVERIFY2(render.waitForStarted(10000), "pdftoppm (package poppler-utils) is needed");
    QVERIFY(render.waitForFinished(30000));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(QStringLiteral("page.png"));
    const QImage png(QStringLiteral("plot.png"));
    // Both pictures need the same size, or cells with the same number would cover different parts
    // of the plot.
    QCOMPARE(page.size(), QSize(490, 167));
    QCOMPARE(png.size(), QSize(490, 167));

    // Comparing ink by cells of about 70 x 56 pixels ignores small differences in drawing but
    // notices a text or legend that moved or changed size. A cell with a PNG share of 0.10 may
    // differ by 0.03 + 0.4 * 0.10 = 0.07, an empty one by 0.03.
    const QVector<double> pdfInk = inkPerCell(page, 7, 3);
    const QVector<double> pngInk = inkPerCell(png, 7, 3);
    QString table;  // ink of the PDF / of the PNG, cell by cell
    for (int i = 0; i < pdfInk.size(); ++i)
        table += QStringLiteral(" %1/%2").arg(pdfInk.at(i), 0, 'f', 3).arg(pngInk.at(i), 0, 'f', 3);
    // The two renderers differ by a few pixels at the edges of lines and glyphs.
    for (int i = 0; i < pdfInk.size(); ++i)
        QVERIFY2(std::abs(pdfInk.at(i) - pngInk.at(i)) <= 0.03 + 0.4 * pngInk.at(i),
                 qPrintable(QStringLiteral("cell %1:%2").arg(i).arg(table)));
}

void TestTrvCustomPlot::pictureExportThroughTheDialog()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    // The answers are used in order: first a path without a suffix, then an empty name, which
    // stands for a cancelled dialog.
    FileAnswers answers({QDir::current().filePath(QStringLiteral("chosen")), QString()});
    plot->savePlotToFile();
    QVERIFY(QFile::exists(QStringLiteral("chosen.png")));

    plot->savePlotToFile();
    // Two questions show that the second dialog did open, and the listing shows that cancelling it
    // wrote nothing under a similar name.
    QCOMPARE(answers.questions.size(), 2);
    QCOMPARE(QDir::current().entryList({"chosen*"}, QDir::Files), QStringList{"chosen.png"});
}

void TestTrvCustomPlot::pictureExportTakesTheChosenType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");  // chosen in the dialog
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("magic");

    // The length is given so that all eight bytes of the PNG signature are compared.
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QByteArray pdf("%PDF");
    QTest::newRow("PDF chosen") << "battery2" << "PDF(*.pdf)" << "battery2.pdf" << pdf;
    QTest::newRow("PNG chosen") << "battery2" << "PNG(*.png)" << "battery2.png" << png;
    QTest::newRow("JPG chosen") << "battery2" << "JPG(*.jpg)" << "battery2.jpg"
                                << QByteArray("\xff\xd8\xff");
    QTest::newRow("BMP chosen") << "battery2" << "BMP(*.bmp)" << "battery2.bmp"
                                << QByteArray("BM");
    // A known suffix typed by the operator wins over the type chosen in the dialog.
    QTest::newRow("PDF chosen, PNG named") << "battery2.png" << "PDF(*.pdf)" << "battery2.png"
                                           << png;
    QTest::newRow("PNG chosen, PDF named") << "Battery2.PDF" << "PNG(*.png)" << "Battery2.PDF"
                                           << pdf;
    // With an unknown suffix the chosen type decides, and its suffix is added behind the typed
    // one.
    QTest::newRow("PDF chosen, unknown suffix") << "battery2.gif" << "PDF(*.pdf)"
                                                << "battery2.gif.pdf" << pdf;
    // This filter names no type, so the picture falls back to PNG.
    QTest::newRow("all files") << "battery2" << "All Files(*)" << "battery2.png" << png;
}

// What the operator typed in the save dialog with a type chosen: the file written and its
// format, told by its first bytes.
void TestTrvCustomPlot::pictureExportTakesTheChosenType()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, magic);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    r.graph(plot)->addData(kMorning + 1000, 5);
    plot->resize(400, 200);
    // Each row gets a fresh directory, so the listing below shows exactly what this save created,
    // stray files included.
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("saveXXXXXX")));
    QVERIFY(dir.isValid());
    {
        // The block ends the life of the prepared answers before the results are checked.
        FileAnswers answers(QList<FileChoice>{{dir.filePath(typed), filter}});
        plot->savePlotToFile();
        QCOMPARE(answers.questions.size(), 1);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(testsupport::readFile(dir.filePath(written)).startsWith(magic));
}

void TestTrvCustomPlot::editDialogsAreTitled_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("title");
    QTest::newRow("plot title") << "title" << "Plot title";
    QTest::newRow("axis label") << "axis" << "Axis label";
    QTest::newRow("graph name") << "legend" << "Graph name";
}

// The dialogs of a double click say what they edit, and show their titles whole.
void TestTrvCustomPlot::editDialogsAreTitled()
{
    QFETCH(QString, what);
    QFETCH(QString, title);
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *graph = r.graph(plot);
    QString seen;
    bool whole = false;
    // Prepared first, since the double click handlers return only when their dialog is closed.
    // Rejecting it lets them return without an edit.
    testsupport::answerDialog<QInputDialog>([&](QInputDialog *dialog) {
        seen = dialog->windowTitle();
        // This must be measured while the dialog is open, as it is gone once the handler returns.
        whole = testsupport::titleShowsWhole(dialog);
        dialog->reject();
    });
    if (what == QLatin1String("title"))
        plot->titleDoubleClick(nullptr, plot->titleElement());
    else if (what == QLatin1String("axis"))
        plot->axisLabelDoubleClick(plot->xAxis, QCPAxis::spAxisLabel);
    else
        plot->legendDoubleClick(plot->legend, plot->legend->itemWithPlottable(graph));
    // If no dialog had opened, the text would still be empty and the comparison would fail.
    QCOMPARE(seen, title);
    QVERIFY(whole);
}

void TestTrvCustomPlot::dataDepthMarksTheRack_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<double>("limit");
    QTest::newRow("decimal") << "2.5" << 2.5;
    QTest::newRow("not a number: unlimited") << "abc" << 0.0;
}

// Data depth is stored in the rack file: a changed depth leaves the rack to be saved.
void TestTrvCustomPlot::dataDepthMarksTheRack()
{
    QFETCH(QString, answer);
    QFETCH(double, limit);

    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot(QStringLiteral("Temp"), 3000);
    LimitedGraph *a = r.graph(plot);
    LimitedGraph *b = r.graph(plot, kCurrent);
    for (int i = 0; i < 10; ++i)
        a->addData(i, i);
    // Building the plot and graphs may already have marked the rack, so the flag is cleared to
    // make the later checks speak only of the edit.
    r.rack->setWindowModified(false);

    // The false answer cancels the dialog: the depth stays 3000 and the rack stays unmarked.
    answerInputDialog(QString(), false);
    plot->slotSetMaxSize();
    QCOMPARE(plot->settings.maxPoints, 3000.0);
    QVERIFY(!r.rack->isWindowModified());

    answerInputDialog(answer);
    plot->slotSetMaxSize();
    // One answer sets the limit on all graphs of the plot and in the settings that are saved, and
    // the three must agree.
    QCOMPARE(a->dataMaxSize(), limit);
    QCOMPARE(b->dataMaxSize(), limit);
    QCOMPARE(plot->settings.maxPoints, limit);
    // Setting a new depth drops no points by itself; all ten are still there even with a limit of
    // 2.5.
    QCOMPARE(a->dataCount(), 10);
    QVERIFY(r.rack->isWindowModified());
}

// The title is stored in the rack file: an edited title leaves the rack to be saved.
void TestTrvCustomPlot::titleEditMarksTheRack()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot(QStringLiteral("Temp"));
    r.rack->setWindowModified(false);

    answerInputDialog(QStringLiteral("ignored"), false);
    // The slot is called directly for the cancelled edit, while the accepted edit below goes
    // through the title's signal and so checks the connection as well.
    plot->titleDoubleClick(nullptr, plot->titleElement());
    QCOMPARE(plot->settings.title, QStringLiteral("Temp"));
    QVERIFY(!r.rack->isWindowModified());

    answerInputDialog(QStringLiteral("Battery"));
    emit plot->titleElement()->doubleClicked(nullptr);
    QCOMPARE(plot->titleElement()->text(), QStringLiteral("Battery"));
    QCOMPARE(plot->settings.title, QStringLiteral("Battery"));
    // The object name stays the one given at creation, so title and name differ from here on.
    QCOMPARE(plot->objectName(), QStringLiteral("Temp"));
    QVERIFY(r.rack->isWindowModified());
}

void TestTrvCustomPlot::axisLabelEditIsNotStored()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    r.rack->setWindowModified(false);
    answerInputDialog(QStringLiteral("Volts"));
    plot->axisLabelDoubleClick(plot->yAxis, QCPAxis::spAxisLabel);
    QCOMPARE(plot->yAxis->label(), QStringLiteral("Volts"));
    // Only the axis on screen takes the new text. The stored name stays C, so there is nothing to
    // save and the rack is not marked.
    QCOMPARE(plot->settings.yName, QStringLiteral("C"));
    QVERIFY(!r.rack->isWindowModified());
}

void TestTrvCustomPlot::clearDataKeepsGraphsAndBindings()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *graph = r.graph(plot);
    // The point comes in through the rack, which shows that the graph is bound before the data is
    // cleared.
    r.rack->slotNewData(received(r.telemetry(), kMorning, {{kVoltage, 1}}));
    select(graph);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    plot->mousePress(&event);
    QCOMPARE(plot->itemCount(), 1);

    plot->slotResetPlotData();
    QCOMPARE(graph->dataCount(), 0);
    QCOMPARE(plot->graphCount(), 1);
    // QCustomPlot deletes the items it removes, so the entry in tracers has to go with the item,
    // or the next press would use a dangling pointer.
    QVERIFY(plot->tracers.isEmpty());
    QCOMPARE(plot->itemCount(), 0);
    QCOMPARE(r.rack->graphPlotMap.value(graph), plot);
    // A further record still finds the graph: the count goes from 0 to 1.
    r.rack->slotNewData(received(r.telemetry(), kMorning + 1, {{kVoltage, 2}}));
    QCOMPARE(graph->dataCount(), 1);
}

void TestTrvCustomPlot::removeAllGraphsUnbindsThem()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    TrvCustomPlot *other = r.plot(QStringLiteral("Other"));
    LimitedGraph *a = r.graph(plot);
    r.graph(plot, kCurrent);
    // This graph sits on another plot but shows the same voltage field as the first, so the rack
    // holds that binding twice and the current one once.
    LimitedGraph *kept = r.graph(other);
    a->addData(kMorning, 1);
    select(a);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    plot->mousePress(&event);
    r.rack->setWindowModified(false);

    plot->removeAllGraphs();
    QCOMPARE(plot->graphCount(), 0);
    QCOMPARE(plot->itemCount(), 0);
    // Only graphs of the emptied plot leave the rack's map; the other plot keeps its own.
    QCOMPARE(r.rack->graphPlotMap.keys(), QList<LimitedGraph *>{kept});
    // The kept graph shares the voltage binding: both of its entries stay.
    const CPGraphSettings voltage{kEps, kTelemetry, kVoltage};
    QCOMPARE(r.rack->msgSettingsMap.values(kTelemetry), (QList<CPGraphSettings>{voltage, voltage}));
    QVERIFY(r.rack->isWindowModified());
}

void TestTrvCustomPlot::axisSelectionCoversBothSides()
{
    Rack r;
    QVERIFY(r.load());
    TrvCustomPlot *plot = r.plot();
    LimitedGraph *graph = r.graph(plot);
    graph->addData(kMorning, 1);
    // Selecting just the tick labels of the right axis is enough: the handler selects line and
    // tick labels on both the left and the right axis, so they act as one.
    plot->yAxis2->setSelectedParts(QCPAxis::spTickLabels);
    plot->legend->itemWithPlottable(graph)->setSelected(true);
    plot->selectionChanged();
    const QCPAxis::SelectableParts both = QCPAxis::spAxis | QCPAxis::spTickLabels;
    QCOMPARE(plot->yAxis->selectedParts(), both);
    QCOMPARE(plot->yAxis2->selectedParts(), both);
    QCOMPARE(plot->xAxis->selectedParts(), QCPAxis::SelectableParts(QCPAxis::spNone));
    // The graph was selected only through its legend item, and the handler passes that on to the
    // graph itself.
    QVERIFY(graph->selected());
}

// The test class is defined in a source file and has Q_OBJECT, so the generated moc code is
// included here at the end, after the class is complete.
DRAVIN_WIDGET_TEST_MAIN(TestTrvCustomPlot)
#include "tst_trvcustomplot.moc"
