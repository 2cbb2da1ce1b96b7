// The route of a sender's records into the history model and the History counters, without
// any dock: what reaches the model, in which order, and that routing again keeps one route.

#include "tables/historyroute.h"
#include "tables/readonlytablemodel.h"
#include "common/tablefixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tablefixtures;

namespace {

// A sender that hands records over by a signal, as the Fields, queue and schedule docks and
// the rack command buttons do.
class Sender : public QObject
{
    Q_OBJECT
signals:
    void handOver(const QSharedPointer<DravinTableRecord> &rec);
};

} // namespace

class TestHistoryRoute : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void routedRecordIsStoredSentThenCounted_data();
    void routedRecordIsStoredSentThenCounted();
    void routingAgainKeepsOneRoute();
    void unroutedSenderReachesNothing();
    void calledSendMakesRoomCountsAndSends();

private:
    Spacecraft m_craft;
};

void TestHistoryRoute::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestHistoryRoute::routedRecordIsStoredSentThenCounted_data()
{
    QTest::addColumn<bool>("fromTree");  // the Fields dock's insert slot
    QTest::newRow("queue, schedule, rack button") << false;
    QTest::newRow("fields dock") << true;
}

// The model keeps a row, hands the record on to the link and only then announces it to the
// counters; the counters get the sender's own record, carrying the row's id.
void TestHistoryRoute::routedRecordIsStoredSentThenCounted()
{
    QFETCH(bool, fromTree);
    ReadOnlyTableModel model(m_craft.tree.get());
    Sender sender;
    if (fromTree)
        routeToHistory(&sender, &Sender::handOver, &model, &DravinTableModel::slotSentFromTree);
    else
        routeToHistory(&sender, &Sender::handOver, &model);

    QStringList order;
    QList<QSharedPointer<DravinTableRecord>> counted;
    connect(&model, &DravinTableModel::signalSendFromHistory, [&] { order << "sent"; });
    connect(&model, &DravinTableModel::signalCountSent,
            [&](const QSharedPointer<DravinTableRecord> &rec) {
                order << QStringLiteral("counted, %1 rows").arg(model.getRecordCount());
                counted << rec;
            });
    QSignalSpy prepared(&model, &DravinTableModel::signalPrepareInsert);

    const auto cmd = setModeCommand(m_craft.tree.get());
    emit sender.handOver(cmd);

    QCOMPARE(order, (QStringList{"sent", "counted, 1 rows"}));
    QCOMPARE(counted, QList<QSharedPointer<DravinTableRecord>>{cmd});
    QCOMPARE(cmd->recId, 1u);
    QCOMPARE(prepared.count(), 0);  // signalling senders make no room around a current row
}

void TestHistoryRoute::routingAgainKeepsOneRoute()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    Sender sender;
    routeToHistory(&sender, &Sender::handOver, &model);
    routeToHistory(&sender, &Sender::handOver, &model);
    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);
    QSignalSpy counted(&model, &DravinTableModel::signalCountSent);

    emit sender.handOver(setModeCommand(m_craft.tree.get()));

    QCOMPARE(model.getRecordCount(), 1u);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(counted.count(), 1);
}

void TestHistoryRoute::unroutedSenderReachesNothing()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    Sender sender;
    routeToHistory(&sender, &Sender::handOver, &model, &DravinTableModel::slotSentFromTree);
    unrouteFromHistory(&sender, &Sender::handOver, &model, &DravinTableModel::slotSentFromTree);
    QSignalSpy sent(&model, &DravinTableModel::signalSendFromHistory);
    QSignalSpy counted(&model, &DravinTableModel::signalCountSent);

    emit sender.handOver(setModeCommand(m_craft.tree.get()));

    QCOMPARE(model.getRecordCount(), 0u);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(counted.count(), 0);
}

// A sender that calls (the firmware manager) first has room made around the current row, then
// its record is counted, stored and sent; without a model nothing happens.
void TestHistoryRoute::calledSendMakesRoomCountsAndSends()
{
    ReadOnlyTableModel model(m_craft.tree.get());
    QStringList order;
    connect(&model, &DravinTableModel::signalPrepareInsert,
            [&] { order << QStringLiteral("room, %1 rows").arg(model.getRecordCount()); });
    connect(&model, &DravinTableModel::signalCountSent,
            [&] { order << QStringLiteral("counted, %1 rows").arg(model.getRecordCount()); });
    connect(&model, &DravinTableModel::signalSendFromHistory, [&] { order << "sent"; });

    const auto cmd = setModeCommand(m_craft.tree.get());
    sendThroughHistory(&model, cmd);
    sendThroughHistory(nullptr, cmd);

    QCOMPARE(order, (QStringList{"room, 0 rows", "counted, 0 rows", "sent"}));
    QCOMPARE(cmd->recId, 1u);
    QCOMPARE(model.getRecordCount(), 1u);
}

QTEST_GUILESS_MAIN(TestHistoryRoute)
#include "tst_historyroute.moc"
