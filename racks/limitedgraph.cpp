#include "racks/limitedgraph.h"

#include <cmath>

LimitedGraph::LimitedGraph(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPGraph(keyAxis, valueAxis)
{
}

void LimitedGraph::addData(double key, double value)
{
    if (m_dataMaxSize != 0) {
        const double held = double(mDataContainer->size());
        if (held > m_dataMaxSize) {
            // Removing the lowest point moves the container's start, no data is copied.
            double surplus = std::trunc(held - m_dataMaxSize);
            while (surplus >= 1 && !mDataContainer->isEmpty()) {
                const int before = mDataContainer->size();
                mDataContainer->remove(mDataContainer->constBegin()->key);
                if (mDataContainer->size() == before)
                    break;  // a key that compares unequal to itself (NaN) cannot be removed
                surplus -= 1;
            }
        }
    }
    mDataContainer->add(QCPGraphData(key, value));
}

void LimitedGraph::addData(const QVector<double> &keys, const QVector<double> &values)
{
    if (keys.isEmpty())
        return;
    if (m_dataMaxSize != 0 && double(mDataContainer->size()) > m_dataMaxSize)
        mDataContainer->removeBefore(keys.last() - m_dataMaxSize);
    QCPGraph::addData(keys, values);
}
