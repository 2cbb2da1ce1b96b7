#pragma once

// The live plot of an instrument rack: a date-time key axis in milliseconds since 1970 UTC, a
// title, mirrored top and right axes, a legend, selection, dragging and zooming, a tracer that
// reads a graph's value under the mouse into the rack's status bar, and a context menu with
// legend placement, picture and CSV export, refresh, clearing, data depth and graph removal.
// Every graph of the plot is a LimitedGraph.

#include "racks/racksettings.h"

#include <qcustomplot.h>

#include <QMap>
#include <QString>

class InstrumentRackDockWidget;
class LimitedGraph;
class QMenu;

class TrvCustomPlot : public QCustomPlot
{
    Q_OBJECT
public:
    // A child of the rack. The rack sets the context-menu policy and handles the request.
    TrvCustomPlot(CustomPlotSettings settings, InstrumentRackDockWidget *rack);
    ~TrvCustomPlot() override;

    // The plot's menu (deleted when closed); the caller adds its entries and shows it.
    QMenu *createStandardContextMenu();

    // Deletes the graph's tracer item and forgets it.
    void removeTracers(QCPGraph *graph);

    // A new graph on the primary axes. The plot owns it.
    LimitedGraph *addLimitedGraph();
    // The graph at `index` (graph order); null out of range.
    LimitedGraph *limitedGraph(int index) const;

    // Writes the picture: PNG, JPG, PDF or BMP by the name's ending (any case); any other name
    // gets ".png" appended. Returns the name written, empty when the file could not be written.
    QString savePlotImage(const QString &fileName);
    // Writes the graphs' points as text lines (see savePlotToCSV); false when the file cannot
    // be written.
    bool savePlotData(const QString &fileName);

    // The least size of the data area between the axes. The plot asks its layout for that size
    // plus its title, axes and tick labels, and for the room its legend needs, so that a rack
    // too small for its plots scrolls them instead of squeezing them.
    static constexpr int minimumDataWidth = 200;
    static constexpr int minimumDataHeight = 120;

    InstrumentRackDockWidget *rack() const { return m_rack; }
    QCPTextElement *titleElement() const { return m_title; }

    // The settings the plot was made from; title edits and the data depth follow here.
    CustomPlotSettings settings;
    // At most one tracer per graph; the items belong to the plot.
    QMap<QCPGraph *, QCPItemTracer *> tracers;
    // Set by the rack when a point arrives; cleared by its replot tick and by slotReplot.
    bool replotPending = false;

public slots:
    void savePlotToFile();
    void savePlotToCSV();
    void titleDoubleClick(QMouseEvent *event, QCPTextElement *title);
    void axisLabelDoubleClick(QCPAxis *axis, QCPAxis::SelectablePart part);
    void legendDoubleClick(QCPLegend *legend, QCPAbstractLegendItem *item);
    void selectionChanged();
    void mousePress(QMouseEvent *evt);
    void mouseWheel();
    void addRandomGraph();
    void slotShowLegend();
    void slotHideLegend();
    void slotResetPlotData();
    void contextMenuRequest(QPoint pos);
    void removeAllGraphs();
    void removeSelectedGraph();
    void slotReplot();
    void moveLegend();
    void graphClicked(QCPAbstractPlottable *plottable);
    void slotSetMaxSize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_savePdf(QIODevice *device);
    void m_keepReadableSize();
    void m_dropLegendItems();

    InstrumentRackDockWidget *m_rack;
    QCPTextElement *m_title = nullptr;
    // The minimum size hint last reported to the widget's layout (see m_keepReadableSize).
    QSize m_minimumHint;
};
