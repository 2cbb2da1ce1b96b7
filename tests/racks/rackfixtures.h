#pragma once

// A rack on the small test spacecraft (ground station 0x05, power unit EPS at 0x1A and camera
// CAM at 0x20, both sending telemetry 0x10; EPS's carries the fields voltage 0 and current 1),
// held by a main window as the program holds it, and the received records that feed it.

#include "common/recordfixtures.h"

#include "racks/instrumentrackdock.h"
#include "racks/limitedgraph.h"
#include "racks/trvcustomplot.h"

#include "model/dravintablerecord.h"
#include "model/treeitem.h"

#include <QChildEvent>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointF>
#include <QSharedPointer>
#include <QVariant>
#include <QVector>
#include <QtTest>

namespace rackfixtures {

constexpr quint32 kEps = 0x1A;
constexpr quint32 kCam = 0x20;
constexpr quint32 kTelemetry = 0x10;
constexpr quint32 kSetMode = 0x2B;  // EPS commands
constexpr quint32 kReset = 0x01;
constexpr uint kVoltage = 0;
constexpr uint kCurrent = 1;

// 2024-03-01 10:00:00.000 UTC
constexpr qint64 kMorning = 1709287200000LL;

using Record = QSharedPointer<DravinTableRecord>;
using Values = QMap<quint32, QVariant>;

// A received record of the item's message, stamped `ms` since 1970 UTC, holding `values`.
inline Record received(TreeItem *item, qint64 ms, const Values &values)
{
    Record rec(new DravinTableRecord(item));
    rec->fieldValues = values;
    rec->created = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    rec->direction = DravinTableRecord::DIR_IN;
    rec->status = DravinTableRecord::RXOK;
    return rec;
}

// A command record of EPS, ready to be sent.
inline Record command(TreeModel *tree, quint32 id)
{
    Record rec(new DravinTableRecord(tree->findDevMsg(kEps, id)));
    rec->status = DravinTableRecord::WAITSEND;
    rec->composeDravinMessage();
    return rec;
}

inline QVector<QPointF> pointsOf(const QCPGraph *graph)
{
    QVector<QPointF> points;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        points << QPointF(it->key, it->value);
    return points;
}

struct Rack {
    recordfixtures::Spacecraft craft;
    QMainWindow window;
    InstrumentRackDockWidget *rack = nullptr;

    bool load(const QString &name = QStringLiteral("Power"))
    {
        if (!craft.load())
            return false;
        window.setCentralWidget(new QWidget);
        window.resize(1000, 800);
        rack = new InstrumentRackDockWidget(name, &window);
        rack->setTreeModel(craft.tree.get());
        window.addDockWidget(Qt::RightDockWidgetArea, rack);
        return true;
    }

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    TreeItem *telemetry(quint32 device = kEps) const
    {
        return craft.tree->findDevMsg(device, kTelemetry);
    }

    // A plot showing the minute from kMorning and values 0 to 10.
    TrvCustomPlot *plot(const QString &title = QStringLiteral("Temp"), double maxPoints = 0)
    {
        CustomPlotSettings s;
        s.title = title;
        s.xName = QStringLiteral("Time");
        s.yName = QStringLiteral("C");
        s.xMin = kMorning;
        s.xMax = kMorning + 60000;
        s.yMin = 0;
        s.yMax = 10;
        s.maxPoints = maxPoints;
        return rack->addCustomPlot(s);
    }

    LimitedGraph *graph(TrvCustomPlot *plot, uint field = kVoltage, quint32 device = kEps)
    {
        return rack->addGraphFromField(plot, telemetry(device), field);
    }
};

// Counts the draws of every plot put into a rack's plot box from the moment it is put there,
// before its graphs are added. Install on the rack's ui->groupPlots.
class ReplotCounter : public QObject
{
public:
    QHash<const QCustomPlot *, int> replots;

    int total() const
    {
        int sum = 0;
        for (int n : replots)
            sum += n;
        return sum;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            auto *plot = qobject_cast<QCustomPlot *>(static_cast<QChildEvent *>(event)->child());
            if (plot) {
                replots.insert(plot, 0);
                connect(plot, &QCustomPlot::afterReplot, this, [this, plot] { ++replots[plot]; });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace rackfixtures
