#include "racks/trvcustomplot.h"

#include "racks/instrumentrackdock.h"
#include "racks/limitedgraph.h"
#include "racks/msdatetimeticker.h"

#include "app/frame/titlefit.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QStatusBar>

#include <cmath>
#include <cstdlib>

namespace {

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A single-line text dialog preset with `text`; false (and `text` unchanged) when cancelled.
bool askText(QWidget *parent, const QString &title, const QString &label, QString &text)
{
    return titlefit::askText(parent, title, label, &text);
}

// A random number in [from, to] from the C library's generator.
double randomIn(double from, double to)
{
    return from + (to - from) * (std::rand() / double(RAND_MAX));
}

} // namespace

TrvCustomPlot::TrvCustomPlot(CustomPlotSettings plotSettings, InstrumentRackDockWidget *rack)
    : QCustomPlot(rack), settings(std::move(plotSettings)), m_rack(rack)
{
    setObjectName(settings.title);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables
                    | QCP::iSelectAxes | QCP::iSelectLegend);

    QSharedPointer<MsDateTimeTicker> ticker(new MsDateTimeTicker);
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss\nzzz\ndd-MM-yyyy"));
    ticker->setDateTimeSpec(Qt::UTC);
    xAxis->setTicker(ticker);
    xAxis->setRange(double(settings.xMin), double(settings.xMax));
    yAxis->setRange(double(settings.yMin), double(settings.yMax));

    axisRect()->setupFullAxesBox(false);
    // The top axis shares the key ticker, so its ticks stand where the bottom axis has them.
    xAxis2->setTicker(ticker);

    plotLayout()->insertRow(0);
    m_title = new QCPTextElement(this, settings.title);
    plotLayout()->addElement(0, 0, m_title);

    xAxis->setLabel(settings.xName);
    yAxis->setLabel(settings.yName);

    legend->setVisible(settings.legend);
    QFont legendFont = font();
    legendFont.setPointSize(10);
    legend->setFont(legendFont);
    legend->setSelectedFont(legendFont);
    legend->setSelectableParts(QCPLegend::spItems);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    setNoAntialiasingOnDrag(true);
    setNotAntialiasedElements(QCP::aeAll);

    connect(this, &QCustomPlot::selectionChangedByUser, this, &TrvCustomPlot::selectionChanged);
    connect(this, &QCustomPlot::mousePress, this, &TrvCustomPlot::mousePress);
    connect(this, &QCustomPlot::mouseWheel, this, &TrvCustomPlot::mouseWheel);
    connect(xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), xAxis2,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    connect(yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), yAxis2,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    connect(m_title, &QCPTextElement::doubleClicked, this,
            [this](QMouseEvent *event) { titleDoubleClick(event, m_title); });
    connect(this, &QCustomPlot::axisDoubleClick, this, &TrvCustomPlot::axisLabelDoubleClick);
    connect(this, &QCustomPlot::legendDoubleClick, this, &TrvCustomPlot::legendDoubleClick);
    connect(this, &QCustomPlot::plottableClick, this, &TrvCustomPlot::graphClicked);
    // The widget's minimum size is left to its layout's minimumSizeHint: see m_keepReadableSize.
    axisRect()->setMinimumSize(minimumDataWidth, minimumDataHeight);
    connect(this, &QCustomPlot::afterLayout, this, &TrvCustomPlot::m_keepReadableSize);
}

// A plot smaller than its title, axes and tick labels take would get a data area of negative
// size, drawn upside down (or mirrored) under labels that run over the title. The data area
// keeps its minimum size, and the legend's size with the gaps around it while the legend is
// shown. The widget's minimum size hint is what the plot's layout needs for that; the margins
// that the axes take are known only after a layout pass, so each pass checks whether the hint
// has changed and then tells the widget's layout. The rack's scroll area scrolls plots that
// do not fit.
void TrvCustomPlot::m_keepReadableSize()
{
    QSize data(minimumDataWidth, minimumDataHeight);
    if (legend && legend->visible()) {
        const QMargins gaps = axisRect()->insetLayout()->margins();
        data = data.expandedTo(legend->minimumOuterSizeHint()
                               + QSize(gaps.left() + gaps.right(), gaps.top() + gaps.bottom()));
    }
    if (axisRect()->minimumSize() != data)
        axisRect()->setMinimumSize(data);
    const QSize hint = minimumSizeHint();
    if (hint != m_minimumHint) {
        m_minimumHint = hint;
        updateGeometry();
    }
}

// While a rack is being built its layout can be short of room and squeeze a plot to nothing:
// the plot keeps drawing at its last size instead of drawing into an empty buffer, which only
// prints painter warnings.
void TrvCustomPlot::resizeEvent(QResizeEvent *event)
{
    if (event->size().isEmpty())
        return;
    QCustomPlot::resizeEvent(event);
}

TrvCustomPlot::~TrvCustomPlot()
{
    tracers.clear();
    // The library removes the graphs one by one, each re-arranging the whole legend.
    m_dropLegendItems();
}

// The library's own way to give a new graph its legend item looks through the whole legend for
// an item of that graph and for the first free cell, which makes building a plot of n graphs
// take n * n steps. A new graph has no item, and in a legend filled row by row in one column
// its item goes below the last one.
LimitedGraph *TrvCustomPlot::addLimitedGraph()
{
    const bool toLegend = autoAddPlottableToLegend();
    setAutoAddPlottableToLegend(false);
    auto *graph = new LimitedGraph(xAxis, yAxis);
    setAutoAddPlottableToLegend(toLegend);
    if (!toLegend)
        return graph;
    const int rows = legend->rowCount();
    if (legend->fillOrder() == QCPLayoutGrid::foRowsFirst && legend->wrap() == 0
        && legend->columnCount() <= 1 && (rows == 0 || legend->hasElement(rows - 1, 0)))
        legend->addElement(rows, 0, new QCPPlottableLegendItem(legend, graph));
    else
        graph->addToLegend();
    return graph;
}

// Empties the legend in one pass: QCPLegend::removeItem re-arranges all remaining items after
// each removal, so removing the items of n graphs one by one takes n * n * n steps.
void TrvCustomPlot::m_dropLegendItems()
{
    if (!legend)
        return;
    for (int i = legend->elementCount() - 1; i >= 0; --i)
        delete legend->takeAt(i);
    legend->simplify();
}

LimitedGraph *TrvCustomPlot::limitedGraph(int index) const
{
    return qobject_cast<LimitedGraph *>(graph(index));
}

void TrvCustomPlot::removeTracers(QCPGraph *graph)
{
    if (QCPItemTracer *tracer = tracers.take(graph))
        removeItem(tracer);
}

QMenu *TrvCustomPlot::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);

    QMenu *legendMenu = menu->addMenu(tr("Legend"));
    if (legend->visible())
        legendMenu->addAction(tr("Hide"), this, &TrvCustomPlot::slotHideLegend);
    else
        legendMenu->addAction(tr("Show"), this, &TrvCustomPlot::slotShowLegend);
    const struct {
        const char *text;
        Qt::Alignment alignment;
    } places[] = {
        {QT_TR_NOOP("Move to top left"), Qt::AlignTop | Qt::AlignLeft},
        {QT_TR_NOOP("Move to top center"), Qt::AlignTop | Qt::AlignHCenter},
        {QT_TR_NOOP("Move to top right"), Qt::AlignTop | Qt::AlignRight},
        {QT_TR_NOOP("Move to bottom right"), Qt::AlignBottom | Qt::AlignRight},
        {QT_TR_NOOP("Move to bottom left"), Qt::AlignBottom | Qt::AlignLeft},
    };
    for (const auto &place : places) {
        QAction *action = legendMenu->addAction(tr(place.text), this, &TrvCustomPlot::moveLegend);
        action->setData(int(place.alignment));
    }

    menu->addAction(tr("Save plot..."), this, &TrvCustomPlot::savePlotToFile);
    menu->addAction(tr("Save plot data..."), this, &TrvCustomPlot::savePlotToCSV);
    menu->addAction(tr("Refresh plot"), this, &TrvCustomPlot::slotReplot);
    menu->addAction(tr("Clear data"), this, &TrvCustomPlot::slotResetPlotData);
    menu->addAction(tr("Change data depth"), this, &TrvCustomPlot::slotSetMaxSize);
    if (!selectedGraphs().isEmpty())
        menu->addAction(tr("Remove selected graph"), this, &TrvCustomPlot::removeSelectedGraph);
    if (graphCount() > 0)
        menu->addAction(tr("Remove all graphs"), this, &TrvCustomPlot::removeAllGraphs);
    return menu;
}

void TrvCustomPlot::contextMenuRequest(QPoint pos)
{
    createStandardContextMenu()->popup(mapToGlobal(pos));
}

void TrvCustomPlot::moveLegend()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    bool ok = false;
    const int alignment = action->data().toInt(&ok);
    if (!ok)
        return;
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::Alignment(alignment));
    replot();
}

void TrvCustomPlot::slotShowLegend()
{
    legend->setVisible(true);
}

void TrvCustomPlot::slotHideLegend()
{
    legend->setVisible(false);
}

void TrvCustomPlot::titleDoubleClick(QMouseEvent *, QCPTextElement *title)
{
    if (!title)
        return;
    QString text = title->text();
    if (!askText(this, tr("Plot title"), tr("New plot title:"), text))
        return;
    title->setText(text);
    settings.title = text;
    // The rack file stores the title: the rack now differs from its file.
    m_rack->setWindowModified(true);
    replot();
}

void TrvCustomPlot::axisLabelDoubleClick(QCPAxis *axis, QCPAxis::SelectablePart part)
{
    if (!axis || part != QCPAxis::spAxisLabel)
        return;
    QString text = axis->label();
    if (!askText(this, tr("Axis label"), tr("New axis label:"), text))
        return;
    axis->setLabel(text);
    replot();
}

void TrvCustomPlot::legendDoubleClick(QCPLegend *, QCPAbstractLegendItem *item)
{
    auto *graphItem = qobject_cast<QCPPlottableLegendItem *>(item);
    if (!graphItem)
        return;
    QCPAbstractPlottable *plottable = graphItem->plottable();
    QString text = plottable->name();
    if (!askText(this, tr("Graph name"), tr("New graph name:"), text))
        return;
    plottable->setName(text);
    replot();
}

void TrvCustomPlot::selectionChanged()
{
    const QCPAxis::SelectableParts both = QCPAxis::spAxis | QCPAxis::spTickLabels;
    auto syncPair = [both](QCPAxis *a, QCPAxis *b) {
        if (a->selectedParts().testFlag(QCPAxis::spAxis)
            || a->selectedParts().testFlag(QCPAxis::spTickLabels)
            || b->selectedParts().testFlag(QCPAxis::spAxis)
            || b->selectedParts().testFlag(QCPAxis::spTickLabels)) {
            a->setSelectedParts(both);
            b->setSelectedParts(both);
        }
    };
    syncPair(xAxis, xAxis2);
    syncPair(yAxis, yAxis2);

    for (int i = 0; i < graphCount(); ++i) {
        QCPGraph *g = graph(i);
        QCPPlottableLegendItem *item = legend->itemWithPlottable(g);
        if (!item)
            continue;
        if (item->selected() || g->selected()) {
            item->setSelected(true);
            g->setSelection(QCPDataSelection(g->data()->dataRange()));
        }
    }
}

void TrvCustomPlot::mousePress(QMouseEvent *evt)
{
    if (xAxis->selectedParts().testFlag(QCPAxis::spAxis))
        axisRect()->setRangeDrag(xAxis->orientation());
    else if (yAxis->selectedParts().testFlag(QCPAxis::spAxis))
        axisRect()->setRangeDrag(yAxis->orientation());
    else
        axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);

    const QList<QCPGraph *> selected = selectedGraphs();
    if (selected.isEmpty() || !evt)
        return;
    QCPGraph *g = selected.first();
    const double key = xAxis->pixelToCoord(std::floor(evt->localPos().x() + 0.5));

    QCPItemTracer *tracer = tracers.value(g);
    if (!tracer) {
        tracer = new QCPItemTracer(this);
        tracer->setObjectName(g->objectName() + QStringLiteral("tr"));
        tracers.insert(g, tracer);
    }
    tracer->setGraph(g);
    tracer->setGraphKey(key);
    tracer->setInterpolating(false);
    tracer->setStyle(QCPItemTracer::tsCircle);
    tracer->setSize(7);
    tracer->setPen(QPen(Qt::red));
    tracer->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    tracer->updatePosition();

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qRound64(tracer->position->key()));
    const QString text = tr("%1: %2 = %3, %4 = %5")
                             .arg(g->name(), xAxis->label(),
                                  at.toLocalTime().toString(QStringLiteral("hh:mm:ss.zzz")),
                                  yAxis->label(), shortest(tracer->position->value()));
    m_rack->rackWindow->statusBar()->showMessage(text);
}

void TrvCustomPlot::mouseWheel()
{
    if (xAxis->selectedParts().testFlag(QCPAxis::spAxis))
        axisRect()->setRangeZoom(xAxis->orientation());
    else if (yAxis->selectedParts().testFlag(QCPAxis::spAxis))
        axisRect()->setRangeZoom(yAxis->orientation());
    else
        axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
}

void TrvCustomPlot::addRandomGraph()
{
    const int n = 50;
    const double xScale = randomIn(1, 3);
    const double yScale = randomIn(1, 3);
    const double xOffset = randomIn(-2, 2);
    const double yOffset = randomIn(-2.5, 2.5);
    const double r1 = randomIn(-1, 1);
    const double r2 = randomIn(-1, 1);
    const double r3 = randomIn(-1, 1);
    const double r4 = randomIn(-1, 1);
    QVector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = (i / double(n) - 0.5) * 10.0 * xScale + xOffset;
        y[i] = (std::sin(5 * r1 * x[i]) * std::sin(3 * r4 * std::cos(r2 * x[i]))
                + r3 * std::cos(2 * r4 * std::sin(x[i])))
                   * yScale
               + yOffset;
    }
    LimitedGraph *g = addLimitedGraph();
    g->setName(tr("New graph %1").arg(graphCount() - 1));
    g->setData(x, y);
    g->setLineStyle(QCPGraph::LineStyle(std::rand() % 5 + 1));
    if (std::rand() % 100 > 50)
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ScatterShape(std::rand() % 14 + 1), 6));
    QPen pen;
    pen.setColor(QColor(std::rand() % 245 + 10, std::rand() % 245 + 10, std::rand() % 245 + 10));
    pen.setWidthF(randomIn(1, 3));
    g->setPen(pen);
    replot();
}

void TrvCustomPlot::slotResetPlotData()
{
    for (int i = 0; i < graphCount(); ++i) {
        QCPGraph *g = graph(i);
        // A tracer has nothing left to point at; the next press makes a new one.
        removeTracers(g);
        g->data()->clear();
    }
    rescaleAxes(true);
    replot();
}

void TrvCustomPlot::slotReplot()
{
    rescaleAxes(true);
    replot();
    replotPending = false;
}

void TrvCustomPlot::removeSelectedGraph()
{
    const QList<QCPGraph *> selected = selectedGraphs();
    if (selected.isEmpty())
        return;
    QCPGraph *g = selected.first();
    if (auto *limited = qobject_cast<LimitedGraph *>(g))
        m_rack->unbindGraph(limited);
    removeTracers(g);
    removeGraph(g);
    replot();
}

void TrvCustomPlot::removeAllGraphs()
{
    QVector<LimitedGraph *> bound;
    for (int i = 0; i < graphCount(); ++i) {
        if (LimitedGraph *g = limitedGraph(i))
            bound.append(g);
        removeTracers(graph(i));
    }
    m_rack->unbindGraphs(bound);
    m_dropLegendItems();
    clearGraphs();
    replot();
}

void TrvCustomPlot::graphClicked(QCPAbstractPlottable *)
{
}

void TrvCustomPlot::slotSetMaxSize()
{
    QString text = shortest(settings.maxPoints);
    if (!askText(nullptr, tr("Graph data length"), tr("Maximum data size (0 for unlimited):"),
                 text))
        return;
    const double size = text.toDouble();  // not a number: 0, no limit
    for (int i = 0; i < graphCount(); ++i) {
        if (LimitedGraph *g = limitedGraph(i))
            g->setDataMaxSize(size);
    }
    settings.maxPoints = size;
    // The rack file stores the limit: the rack now differs from its file.
    m_rack->setWindowModified(true);
}
