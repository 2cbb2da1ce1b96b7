// The program run headless from outside, as a user runs it, on the UDP link on 127.0.0.1:
// datagrams sent to its port become lines of decoded values in the structured log, a cut
// datagram is dropped without harm, and a configuration naming no known link leaves the
// program running without one. Runs in a network namespace of its own when one can be made.
#include "common/privatenetwork.h"
#include "programfixture.h"

#include <QDirIterator>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString kHistoryDir = QStringLiteral("hist");

// The record lines of a structured log (its two head lines left out).
QStringList recordLines(const QString &text)
{
    return text.split('\n', Qt::SkipEmptyParts).mid(2);
}

QStringList structuredLogs(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, {QStringLiteral("*.ssv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestProgramLink : public QObject
{
    Q_OBJECT
private slots:
    void udpDatagrams_data();
    void udpDatagrams();
    void unknownInterfaceRunsWithoutLink();
};

void TestProgramLink::udpDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QList<int>>("voltages"); // bus voltages of the lines it gives

    QTest::newRow("one message") << housekeepingWire(7400) << QList<int>{7400};
    QTest::newRow("three messages")
        << housekeepingWire(7401) + housekeepingWire(7402) + housekeepingWire(7403)
        << QList<int>{7401, 7402, 7403};
    QTest::newRow("cut short") << housekeepingWire(7404).chopped(1) << QList<int>{};
    QTest::newRow("head only, data missing") << housekeepingWire(7405).left(8) << QList<int>{};
}

void TestProgramLink::udpDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QList<int>, voltages);

    const quint16 port = testsupport::freeUdpPort();
    ProgramRun run;
    QVERIFY2(startHeadlessOnUdp(run, port, kHistoryDir), qPrintable(run.output()));

    QUdpSocket peer;
    QCOMPARE(peer.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(datagram.size()));
    // Every datagram is logged as it arrives, whatever it holds.
    QVERIFY2(run.waitForText(QStringLiteral("err.log"),
                             QStringLiteral("Received IPv4 datagram: ")),
             qPrintable(run.output()));

    // A whole message afterwards still arrives: the program went on.
    const QByteArray after = housekeepingWire(7499);
    QCOMPARE(peer.writeDatagram(after, QHostAddress::LocalHost, port), qint64(after.size()));
    voltages << 7499;
    const QString ssv = housekeepingLog(kHistoryDir);
    QVERIFY2(QTest::qWaitFor([&] { return recordLines(run.read(ssv)).size() >= voltages.size(); },
                             10000),
             qPrintable(run.read(ssv) + run.output()));
    QVERIFY(run.running());

    const QStringList lines = recordLines(run.read(ssv));
    QCOMPARE(lines.size(), voltages.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(housekeepingLineEnd(quint16(voltages.at(i)))),
                 qPrintable(lines.at(i)));
    // Only that unit's report was written.
    QCOMPARE(structuredLogs(run.path(kHistoryDir)), QStringList{run.path(ssv)});
}

void TestProgramLink::unknownInterfaceRunsWithoutLink()
{
    const quint16 port = testsupport::freeUdpPort();
    ProgramRun run;
    QVERIFY(run.start({"DisableGUI", "1", "ErrorLogFile", "err.log", "Interface", "agwpe",
                       "UdpPortName", QString::number(port)}));
    QVERIFY2(run.waitForText(QStringLiteral("err.log"),
                             QStringLiteral("Incorrect HW interface selected!")),
             qPrintable(run.output()));
    // Headless: the warning is logged, nothing waits for anyone to close a box.
    QVERIFY(run.waitForText(QStringLiteral("err.log"),
                            QStringLiteral("WARNING: Warning: Incorrect HW interface selected!")));
    QTest::qWait(1000);
    QVERIFY2(run.running(), qPrintable(run.output()));
    QVERIFY(!run.read(QStringLiteral("err.log")).contains(QStringLiteral("will be used")));
    QVERIFY(!udpPortBound(port));
}

int main(int argc, char **argv)
{
    testsupport::enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestProgramLink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programlink.moc"
