// The timed sender of a command queue, sending through the real history model to a simulated
// on-board unit that answers with acknowledgement telemetry.

#include "common/dockfixtures.h"
#include "common/qtmessages.h"
#include "common/simulatedunit.h"

#include "tables/dravinqueue.h"
#include "tables/editabletablemodel.h"
#include "tables/readonlytablemodel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace dockfixtures;

namespace {

constexpr quint16 kEps = 0x1A;
constexpr quint16 kCam = 0x20;
constexpr quint16 kSetMode = 0x2B;
constexpr quint16 kTelemetry = 0x10;

// Starts the sender's run and waits, under the event loop, until the run has ended.
bool runToEnd(DravinQueue &sender, int timeoutMs = 15000)
{
    QSignalSpy ended(&sender, &DravinQueue::signalRunEnded);
    if (sender.runQueue() != 0)
        return false;
    return QTest::qWaitFor([&] { return ended.count() > 0; }, timeoutMs) && ended.count() == 1
           && !sender.isRunning();
}

} // namespace

class TestDravinQueue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entriesFromRows();
    void emptyTableReturnsAtOnce();
    void runGoesOnUnderTheEventLoop();
    void nextEntryArmedWhenTheHeadLeaves_data();
    void nextEntryArmedWhenTheHeadLeaves();
    void oneCommandWithoutAcknowledgement();
    void resentUntilAcknowledged();
    void acknowledgementFromAnotherDevice();
    void acknowledgementFirst();
    void rowsLeaveByTheirIds();
    void overdueCalendarEntries();

private:
    // A queue row; `shift` in seconds, or a calendar time when `calendar` is set.
    Record addRow(quint16 msgId, double shift = 0.1, bool calendar = false,
                  const QString &notes = QString());
    // A sender on the queue model, wired to the history and the unit.
    std::unique_ptr<DravinQueue> makeSender();

    recordfixtures::Spacecraft m_craft;
    std::unique_ptr<ReadOnlyTableModel> m_history;
    std::unique_ptr<EditableTableModel> m_queue;
    std::unique_ptr<testsupport::SimulatedUnit> m_unit;
};

void TestDravinQueue::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestDravinQueue::init()
{
    m_history.reset(new ReadOnlyTableModel(m_craft.tree.get()));
    m_queue.reset(new EditableTableModel(m_craft.tree.get()));
    m_unit.reset(new testsupport::SimulatedUnit(m_history.get()));
    m_unit->answerCommand(kSetMode, kTelemetry, QByteArray::fromHex("01020304"));
}

void TestDravinQueue::cleanup()
{
    m_unit.reset();
    m_queue.reset();
    m_history.reset();
}

Record TestDravinQueue::addRow(quint16 msgId, double shift, bool calendar, const QString &notes)
{
    Record rec = packetRecord(m_craft.tree.get(), kEps, msgId);
    if (calendar) {
        rec->isAbsTime = true;
        rec->absTime = shift;
    } else {
        rec->timeShift = shift;
    }
    rec->notes = notes;
    m_queue->insertPacket(rec);
    return m_queue->recordPtrAtRow(m_queue->getRecordCount() - 1);
}

std::unique_ptr<DravinQueue> TestDravinQueue::makeSender()
{
    std::unique_ptr<DravinQueue> sender(
        new DravinQueue(nullptr, m_queue.get(), DEFAULT_MIN_TIMEGAP, 250));
    connect(sender.get(), &DravinQueue::signalSendFromQueue, m_history.get(),
            &DravinTableModel::slotInsertFromQue);
    connect(m_history.get(), &DravinTableModel::signalIncomingMsg, sender.get(),
            &DravinQueue::analyzeMsgForProperACK);
    return sender;
}

void TestDravinQueue::entriesFromRows()
{
    addRow(kTelemetry);  // waited for first
    addRow(kSetMode);
    addRow(kTelemetry);
    addRow(kSetMode);
    addRow(kSetMode);
    const std::unique_ptr<DravinQueue> sender = makeSender();
    const QList<DravinQueue::Entry> &entries = sender->entries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].command, Record());
    QCOMPARE(entries[0].ack, m_queue->recordPtrAtRow(0));
    QCOMPARE(entries[1].command, m_queue->recordPtrAtRow(1));
    QCOMPARE(entries[1].ack, m_queue->recordPtrAtRow(2));
    QCOMPARE(entries[1].ackId, m_queue->idAtRow(2));
    QCOMPARE(entries[2].command, m_queue->recordPtrAtRow(3));
    QCOMPARE(entries[2].ack, Record());
    QCOMPARE(entries[3].command, m_queue->recordPtrAtRow(4));
    QCOMPARE(entries[3].commandId, m_queue->idAtRow(4));
}

void TestDravinQueue::emptyTableReturnsAtOnce()
{
    const std::unique_ptr<DravinQueue> sender = makeSender();
    QSignalSpy stopped(sender.get(), &DravinQueue::signalStopQueue);
    QSignalSpy ended(sender.get(), &DravinQueue::signalRunEnded);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(sender->runQueue(), -1);
    QVERIFY(clock.elapsed() < 100);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!sender->isRunning());
    QCOMPARE(ended.count(), 0);  // no run took place
}

void TestDravinQueue::runGoesOnUnderTheEventLoop()
{
    // An acknowledgement that never comes: the run would last for ever.
    addRow(kSetMode, 0.1, false, "again");
    addRow(kTelemetry);
    m_unit->noAnswer(kSetMode);
    const std::unique_ptr<DravinQueue> sender = makeSender();
    QSignalSpy ended(sender.get(), &DravinQueue::signalRunEnded);
    // Only a safety net: a run that held the caller would be let go here.
    QTimer::singleShot(3000, sender.get(), &DravinQueue::stopQueue);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(sender->runQueue(), 0);
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(sender->isRunning());
    QCOMPARE(ended.count(), 0);

    // The caller's event loop drives the run: the command goes out and is resent.
    QTRY_VERIFY_WITH_TIMEOUT(m_unit->sentIds.size() >= 3, 2500);
    QVERIFY(sender->isRunning());
    sender->stopQueue();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!sender->isRunning());
    sender->stopQueue();
    QCOMPARE(ended.count(), 1);  // once per run
    // Both rows stay: the acknowledgement never came.
    QCOMPARE(m_queue->getRecordCount(), 2u);
}

void TestDravinQueue::nextEntryArmedWhenTheHeadLeaves_data()
{
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<double>("nextShift");

    // The head leaves with its acknowledgement, which comes just after a tick.
    QTest::newRow("after an acknowledgement") << true << 0.2;
    // The head leaves as it is sent.
    QTest::newRow("after a command without acknowledgement") << false << 0.3;
}

void TestDravinQueue::nextEntryArmedWhenTheHeadLeaves()
{
    QFETCH(bool, acknowledged);
    QFETCH(double, nextShift);

    addRow(kSetMode, 0.1, false, "head");
    if (acknowledged) {
        addRow(kTelemetry);
        m_unit->delayMs = 1050;
    } else {
        m_unit->noAnswer(kSetMode);
    }
    addRow(kSetMode, nextShift, false, "next");
    // When the head left the queue: taken before the sender sees the acknowledgement (this
    // receiver is connected first), so that a loaded machine's delay between the two cannot
    // make the next send look early.
    qint64 leftAt = 0;
    connect(m_history.get(), &DravinTableModel::signalIncomingMsg, m_history.get(), [&leftAt] {
        if (leftAt == 0)
            leftAt = QDateTime::currentMSecsSinceEpoch();
    });
    const std::unique_ptr<DravinQueue> sender = makeSender();
    QVERIFY(runToEnd(*sender));

    QCOMPARE(m_unit->sentNotes.filter("next").size(), 1);
    if (!acknowledged)
        leftAt = m_unit->sentAtMs.at(0);
    QVERIFY(leftAt > 0);
    // Due nextShift after the head left, by the precise send timer: the next tick, up to a
    // second later, would be far later.
    const qint64 after = m_unit->sentAtMs.last() - leftAt;
    const qint64 due = qint64(1000 * nextShift);
    QVERIFY2(after >= due - 2 && after < due + 250,
             qPrintable(QStringLiteral("%1 ms, due after %2 ms").arg(after).arg(due)));
    QCOMPARE(m_queue->getRecordCount(), 0u);
}

void TestDravinQueue::oneCommandWithoutAcknowledgement()
{
    addRow(kSetMode, 0.3, false, "only");
    m_unit->noAnswer(kSetMode);
    const std::unique_ptr<DravinQueue> sender = makeSender();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(runToEnd(*sender));
    const qint64 end = QDateTime::currentMSecsSinceEpoch();

    QCOMPARE(m_unit->sentNotes, QStringList("only"));
    QCOMPARE(m_queue->getRecordCount(), 0u);
    QCOMPARE(m_history->getRecordCount(), 1u);
    const qint64 sentAfter = m_unit->sentAtMs.at(0) - start;
    QVERIFY2(sentAfter >= 295 && sentAfter < 600, qPrintable(QString::number(sentAfter)));
    // The run ends at the next tick.
    QVERIFY2(end - start >= 900 && end - start < 1600, qPrintable(QString::number(end - start)));
}

void TestDravinQueue::resentUntilAcknowledged()
{
    addRow(kSetMode, 0.1);
    addRow(kTelemetry);
    addRow(kSetMode, 5);  // left for the stop below
    m_unit->dropFirst = 3;
    const std::unique_ptr<DravinQueue> sender = makeSender();
    QTimer::singleShot(1500, sender.get(), &DravinQueue::stopQueue);
    QVERIFY(runToEnd(*sender));

    QCOMPARE(m_unit->sentIds, (QList<quint16>{kSetMode, kSetMode, kSetMode, kSetMode}));
    for (int i = 1; i < 4; ++i) {
        const qint64 gap = m_unit->sentAtMs.at(i) - m_unit->sentAtMs.at(i - 1);
        QVERIFY2(gap >= 240 && gap < 500, qPrintable(QString::number(gap)));
    }
    QCOMPARE(m_unit->answersSent, 1);
    // The command and its acknowledgement left the table; the last command stays.
    QCOMPARE(m_queue->getRecordCount(), 1u);
    QCOMPARE(m_queue->itemAtRow(0)->timeShift, 5.0);
    // The history holds the four sends and the acknowledgement.
    QCOMPARE(m_history->getRecordCount(), 5u);
}

void TestDravinQueue::acknowledgementFromAnotherDevice()
{
    addRow(kSetMode, 0.1);
    addRow(kTelemetry);
    m_unit->answerFrom = kCam;  // CAM's telemetry has the same message id
    const std::unique_ptr<DravinQueue> sender = makeSender();
    QTimer::singleShot(1300, sender.get(), &DravinQueue::stopQueue);
    QVERIFY(runToEnd(*sender));
    QVERIFY(m_unit->answersSent >= 3);
    QVERIFY(m_unit->sentIds.size() >= 4);
    QCOMPARE(m_queue->getRecordCount(), 2u);
}

void TestDravinQueue::acknowledgementFirst()
{
    addRow(kTelemetry);
    addRow(kSetMode, 0.1, false, "after");
    m_unit->noAnswer(kSetMode);
    const std::unique_ptr<DravinQueue> sender = makeSender();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QTimer::singleShot(300, m_history.get(), [this] {
        // Our own command of that id releases nothing; the unit's telemetry does.
        dravin_message out;
        out.msgId = kTelemetry;
        out.source = 0x05;
        out.destination = kEps;
        QSharedPointer<DravinTableRecord> echo(new DravinTableRecord);
        echo->header.PacId = kTelemetry;
        echo->direction = DravinTableRecord::DIR_OUT;
        emit m_history->signalIncomingMsg(echo);
        QCOMPARE(m_queue->getRecordCount(), 2u);
        dravin_message in;
        in.msgId = kTelemetry;
        in.source = kEps;
        in.destination = 0x05;
        in.length = 4;
        m_history->slotNewFromDravin(in, QByteArray(4, '\0'));
    });
    QVERIFY(runToEnd(*sender));
    QCOMPARE(m_unit->sentNotes, QStringList("after"));
    QVERIFY(m_unit->sentAtMs.at(0) - start >= 300);
    QCOMPARE(m_queue->getRecordCount(), 0u);
}

void TestDravinQueue::rowsLeaveByTheirIds()
{
    // The history numbers from 3: an id it wrote into a queue record would show.
    m_history->insertPacket(textRecord("P1", QString(), QString()));
    m_history->insertPacket(textRecord("P2", QString(), QString()));
    addRow(kSetMode, 0.1, false, "A");
    addRow(kTelemetry);
    addRow(kSetMode, 30, false, "B");
    const quint32 idA = m_queue->idAtRow(0);
    const quint32 idB = m_queue->idAtRow(2);
    m_unit->delayMs = 400;
    const std::unique_ptr<DravinQueue> sender = makeSender();
    // While the acknowledgement is awaited, B moves to the top: B, A, acknowledgement.
    bool keysKept = false;
    QTimer::singleShot(250, m_queue.get(), [&] {
        m_queue->swapRows(idB, idA);
        m_queue->swapRows(m_queue->idAtRow(1), m_queue->idAtRow(2));
        keysKept = m_queue->itemAtRow(1)->recId == idA;
    });
    QTimer::singleShot(1500, sender.get(), &DravinQueue::stopQueue);
    QVERIFY(runToEnd(*sender));

    QVERIFY(keysKept);
    QCOMPARE(m_queue->getRecordCount(), 1u);
    QCOMPARE(m_queue->itemAtRow(0)->notes, QStringLiteral("B"));
}

void TestDravinQueue::overdueCalendarEntries()
{
    m_unit->noAnswer(kSetMode);
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    addRow(kSetMode, now - 7.3, true, "first");
    addRow(kSetMode, now - 2.3, true, "second");
    addRow(kSetMode, now + 2.7, true, "third");
    const std::unique_ptr<DravinQueue> sender = makeSender();
    QtMessages messages;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(runToEnd(*sender));

    QCOMPARE(m_unit->sentNotes, QStringList({"second", "third"}));
    QVERIFY(m_unit->sentAtMs.at(0) - start < 300);
    // Sent by the send timer, not by a tick. Due within 50 ms; the margin beyond is for a
    // loaded test machine, far below the second a tick would add.
    const qint64 late = m_unit->sentAtMs.at(1) - qint64(1000 * (now + 2.7));
    QVERIFY2(late >= -2 && late <= 250, qPrintable(QString::number(late)));
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.at(0).contains("overdue"));
    QVERIFY(warnings.at(0).contains("MSGID=0X2B"));
    QCOMPARE(m_queue->getRecordCount(), 0u);
}

QTEST_GUILESS_MAIN(TestDravinQueue)
#include "tst_dravinqueue.moc"
