#include "racks/instrumentrackdock.h"

#include "racks/limitedgraph.h"
#include "racks/mainwindowrack.h"
#include "racks/trvcustomplot.h"

#include "model/quotedtext.h"
#include "model/treeitem.h"
#include "model/treemodel.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include <algorithm>

InstrumentRackDockWidget::InstrumentRackDockWidget(const QString &title, QWidget *parent,
                                                   Qt::WindowFlags flags)
    : TADockWidget(title, parent, flags)
{
    replotTimer = new QTimer(this);
    connect(replotTimer, &QTimer::timeout, this, &InstrumentRackDockWidget::handleTimeoutReplot);
    assembleLayout();
}

InstrumentRackDockWidget::~InstrumentRackDockWidget()
{
    replotTimer->stop();
    // An add-plot dialog still open (or closed and not yet deleted) goes first: its end resets
    // members of this rack.
    delete plotDialog;
    plotList.clear();
    graphPlotMap.clear();
    settingsGraphMap.clear();
    msgSettingsMap.clear();
    delete ui;
}

void InstrumentRackDockWidget::assembleLayout()
{
    rackWindow = new QMainWindow(parentWidget());
    ui = new Ui_MainWindowRack;
    ui->setupUi(rackWindow);

    watchLayout = new QVBoxLayout;
    watchLayout->addStretch();
    ui->groupWatch->setLayout(watchLayout);
    ui->groupWatch->hide();

    buttonLayout = new QVBoxLayout;
    buttonLayout->addStretch();
    ui->groupActions->setLayout(buttonLayout);
    ui->groupActions->hide();

    plotLayout = new QVBoxLayout;
    ui->groupPlots->setLayout(plotLayout);

    actionEnable = ui->menubar->addAction(tr("Disable"));
    ui->menubar->show();
    ui->menubar->setEnabled(true);

    connect(ui->actionAutoscale, &QAction::toggled, this,
            &InstrumentRackDockWidget::slotAutoscaleChange);
    connect(actionEnable, &QAction::triggered, this, &InstrumentRackDockWidget::slotEnableRack);
    connect(ui->actionCustomPlot, &QAction::triggered, this,
            &InstrumentRackDockWidget::slotAddCustomPlot);
    connect(ui->actionExport, &QAction::triggered, this,
            &InstrumentRackDockWidget::slotExportRackToFile);

    setWidget(rackWindow);
}

void InstrumentRackDockWidget::setRackName(const QString &name)
{
    setObjectName(name);
    setWindowTitle(name + QStringLiteral(" [*]"));
    actionShow->setText(name);
    contextMenu->setTitle(name);
}

// ---------------------------------------------------------------------------------------------
// Plots and graphs

TrvCustomPlot *InstrumentRackDockWidget::addCustomPlot(CustomPlotSettings settings)
{
    auto *plot = new TrvCustomPlot(std::move(settings), this);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this,
            &InstrumentRackDockWidget::contextMenuRequestPlot);
    plotLayout->addWidget(plot);
    plotList.append(plot);
    replotTimer->start(replotInterval);
    return plot;
}

void InstrumentRackDockWidget::m_unbindPlotGraphs(TrvCustomPlot *plot)
{
    QVector<LimitedGraph *> graphs;
    graphs.reserve(plot->graphCount());
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (LimitedGraph *graph = plot->limitedGraph(i))
            graphs.append(graph);
    }
    unbindGraphs(graphs);
}

void InstrumentRackDockWidget::removeCustomPlot(TrvCustomPlot *plot)
{
    if (!plot)
        return;
    plotLayout->removeWidget(plot);
    m_unbindPlotGraphs(plot);
    plotList.removeAll(plot);
    plot->clearItems();
    plot->tracers.clear();
    plot->replot(QCustomPlot::rpRefreshHint);
    plot->hide();
    plot->deleteLater();
    setWindowModified(true);
}

void InstrumentRackDockWidget::slotRemoveCustomPlot()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    bool ok = false;
    const int index = action->data().toInt(&ok);
    if (ok && index >= 0 && index < plotList.size())
        removeCustomPlot(plotList.at(index));
}

void InstrumentRackDockWidget::contextMenuRequestPlot(QPoint)
{
    auto *plot = qobject_cast<TrvCustomPlot *>(sender());
    if (!plot)
        return;
    QMenu *menu = plot->createStandardContextMenu();
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Remove Custom Plot element"), this,
                                      &InstrumentRackDockWidget::slotRemoveCustomPlot);
    remove->setData(plotList.indexOf(plot));
    menu->popup(QCursor::pos());
}

LimitedGraph *InstrumentRackDockWidget::addGraphFromField(TrvCustomPlot *plot, TreeItem *item,
                                                          uint fieldNum)
{
    if (!plot || !item || !item->packet)
        return nullptr;
    const DravinPacketRecord &packet = *item->packet;
    const DravinFieldRecord *field = packet.fields.value(fieldNum);
    if (!field) {
        qCritical().noquote()
            << tr("field %1 not found in %2").arg(fieldNum).arg(quotedText(packet.PacName));
        return nullptr;
    }

    LimitedGraph *graph = plot->addLimitedGraph();
    graph->setName(tr("%1: %2 - %3").arg(item->mapTag.DevName, packet.PacName, field->FldName));

    // Style by the number of graphs in the whole rack before this one.
    const int n = graphPlotMap.size();
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ScatterShape(n % 14 + 1), 6));
    graph->setPen(QPen(QColor(Qt::GlobalColor(n % 11 + 7)), 1));
    graph->setDataMaxSize(plot->settings.maxPoints);
    // Drawing a plot takes time in proportion to its graphs and legend: while a file loads,
    // the plot is drawn once, after its last graph, from the event loop.
    plot->replot(m_loadingFile ? QCustomPlot::rpQueuedReplot : QCustomPlot::rpRefreshHint);

    const CPGraphSettings binding{item->mapTag.DevAddress, packet.PacId, fieldNum};
    graphPlotMap.insert(graph, plot);
    settingsGraphMap.insert(binding, graph);
    msgSettingsMap.insert(binding.msgId, binding);
    setWindowModified(true);
    return graph;
}

LimitedGraph *InstrumentRackDockWidget::addGraphFromSettings(TrvCustomPlot *plot,
                                                             CPGraphSettings settings)
{
    TreeItem *item = treeModel ? treeModel->findDevMsg(settings.devAddr, settings.msgId) : nullptr;
    if (!item || !item->packet) {
        qCritical().noquote() << tr("Can't find message %1 for device %2. Maybe invalid satellite device map.")
                           .arg(settings.msgId)
                           .arg(settings.devAddr);
        return nullptr;
    }
    if (!item->packet->fields.contains(settings.fieldRecId)) {
        qCritical().noquote() << tr("Can't find field %1 in message %2 for device %3. Maybe invalid "
                          "satellite device map.")
                           .arg(settings.fieldRecId)
                           .arg(settings.msgId)
                           .arg(settings.devAddr);
        return nullptr;
    }
    pendingItem = item;
    pendingFieldNum = settings.fieldRecId;
    return addGraphFromField(plot, item, settings.fieldRecId);
}

void InstrumentRackDockWidget::unbindGraph(LimitedGraph *graph)
{
    graphPlotMap.remove(graph);
    for (auto it = settingsGraphMap.begin(); it != settingsGraphMap.end(); ++it) {
        if (it.value() != graph)
            continue;
        const CPGraphSettings binding = it.key();
        settingsGraphMap.erase(it);
        if (!settingsGraphMap.contains(binding))
            msgSettingsMap.remove(binding.msgId, binding);
        setWindowModified(true);
        return;
    }
}

// One pass over the bindings for all the graphs, where unbinding them one by one would search
// the bindings once per graph.
void InstrumentRackDockWidget::unbindGraphs(const QVector<LimitedGraph *> &graphs)
{
    if (graphs.isEmpty())
        return;
    QSet<LimitedGraph *> gone;
    gone.reserve(graphs.size());
    for (LimitedGraph *graph : graphs) {
        graphPlotMap.remove(graph);
        gone.insert(graph);
    }
    bool erased = false;
    QVector<CPGraphSettings> touched;
    for (auto it = settingsGraphMap.begin(); it != settingsGraphMap.end();) {
        if (!gone.contains(it.value())) {
            ++it;
            continue;
        }
        const CPGraphSettings binding = it.key();
        it = settingsGraphMap.erase(it);
        erased = true;
        // The entries of one binding stand together: each binding is noted once, at the last
        // entry erased from its run.
        if (it == settingsGraphMap.end() || !(it.key() == binding))
            touched.append(binding);
    }
    for (const CPGraphSettings &binding : qAsConst(touched)) {
        if (!settingsGraphMap.contains(binding))
            msgSettingsMap.remove(binding.msgId, binding);
    }
    if (erased)
        setWindowModified(true);
}

// ---------------------------------------------------------------------------------------------
// Binding received records

void InstrumentRackDockWidget::slotNewData(const QSharedPointer<DravinTableRecord> &rec)
{
    if (!rackEnabled || rec.isNull() || !rec->treeItem)
        return;
    const uint msgId = rec->header.PacId;
    const quint32 device = rec->treeItem->mapTag.DevAddress;

    // A binding shared by several graphs stands here once per graph: handle each once. The
    // bindings handled are those of one packet's fields, a few, however many graphs share them.
    QVarLengthArray<CPGraphSettings, 16> handled;
    for (auto at = msgSettingsMap.constFind(msgId);
         at != msgSettingsMap.constEnd() && at.key() == msgId; ++at) {
        const CPGraphSettings &binding = at.value();
        if (binding.devAddr != device
            || std::find(handled.cbegin(), handled.cend(), binding) != handled.cend())
            continue;
        handled.append(binding);
        const auto value = rec->fieldValues.constFind(binding.fieldRecId);
        if (value == rec->fieldValues.constEnd())
            continue;
        const double key = double(rec->created.toMSecsSinceEpoch());
        const double v = value->toDouble();
        for (auto it = settingsGraphMap.constFind(binding);
             it != settingsGraphMap.constEnd() && it.key() == binding; ++it)
            addPoint2Graph(it.value(), key, v);
    }
    emit signalNewFieldData(rec);
}

// The first point of a graph (also the first after its data were cleared) centres the x range
// on itself, 5 s either side. With autoscale on, a later point beyond the x range moves the
// range on by half its width, and a value beyond the y range widens it by a fifth of its span.
void InstrumentRackDockWidget::addPoint2Graph(LimitedGraph *graph, double key, double value)
{
    graph->addData(key, value);
    TrvCustomPlot *plot = graphPlotMap.value(graph);
    if (!plot)
        return;
    plot->replotPending = true;

    QCPAxis *x = plot->xAxis;
    if (graph->dataCount() == 1) {
        x->setRange(double(qint64(key - 5000)), double(qint64(key + 5000)));
        return;
    }
    if (!autoscale)
        return;
    const QCPRange xRange = x->range();
    if (key > xRange.upper) {
        const qint64 lo = qint64(xRange.lower);
        const qint64 up = qint64(xRange.upper);
        const qint64 half = (up - lo) / 2;
        x->setRange(double(lo + half), double(up + half));
    }
    QCPAxis *y = plot->yAxis;
    const QCPRange yRange = y->range();
    const double widen = (yRange.upper - yRange.lower) / 5.0;
    if (value > yRange.upper)
        y->setRange(yRange.lower, value + widen);
    else if (value < yRange.lower)
        y->setRange(value - widen, yRange.upper);
}

void InstrumentRackDockWidget::slotEnableRack(bool)
{
    rackEnabled = !rackEnabled;
    actionEnable->setText(rackEnabled ? tr("Disable") : tr("Enable"));
}

void InstrumentRackDockWidget::slotAutoscaleChange(bool toggled)
{
    autoscale = toggled;
}

// ---------------------------------------------------------------------------------------------
// Replot tick

bool InstrumentRackDockWidget::isRackShown() const
{
    return (dockVisible || isFloating()) && isVisible();
}

// Drawing a plot of several thousand points takes milliseconds, so one tick redraws pending
// plots only until replotBudgetMs have passed (at least one plot), and the next tick goes on
// with the plot after the last one drawn: the event loop, with received messages and timers,
// is never held for more than the budget and one plot, and every plot gets its turn.
void InstrumentRackDockWidget::handleTimeoutReplot()
{
    if (!isRackShown() || plotList.isEmpty())
        return;
    const QList<TrvCustomPlot *> plots = plotList;
    const int count = plots.size();
    const int first = m_nextReplot % count;
    QElapsedTimer spent;
    spent.start();
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
        const int index = (first + i) % count;
        TrvCustomPlot *plot = plots.at(index);
        if (!plot->isVisible() || !plot->replotPending)
            continue;
        if (drawn > 0 && spent.elapsed() >= replotBudgetMs) {
            m_nextReplot = index;
            return;
        }
        plot->replot(QCustomPlot::rpRefreshHint);
        plot->replotPending = false;
        ++drawn;
    }
    m_nextReplot = first;
}
