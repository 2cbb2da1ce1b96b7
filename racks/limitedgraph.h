#pragma once

// A plot graph with a point limit: while new points arrive, the points with the lowest keys are
// dropped so that a live graph does not grow without bound.
//
// QCPGraph::addData is not virtual: the limit holds only for calls made through this type.
// Racks keep and call their graphs as LimitedGraph everywhere.

#include <qcustomplot.h>

#include <QVector>

class LimitedGraph : public QCPGraph
{
    Q_OBJECT
public:
    // Registers itself with the plot of the axes, as QCustomPlot::addGraph does.
    LimitedGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // 0: no limit. The points held are not touched; the limit applies from the next addition.
    void setDataMaxSize(double size) { m_dataMaxSize = size; }
    double dataMaxSize() const { return m_dataMaxSize; }

    // One point. With a limit L != 0 and n points held, n > L first drops the
    // trunc(n - L) points with the lowest keys; so an integral limit L settles at L + 1
    // points, a negative limit keeps only the newest point and a NaN limit never trims.
    void addData(double key, double value);
    // Pairs up to the shorter vector. With a limit L != 0 and more than L points held, the
    // limit is a key span: points with keys below keys.last() - L go first. Empty keys: nothing.
    void addData(const QVector<double> &keys, const QVector<double> &values);

private:
    double m_dataMaxSize = 0;
};
