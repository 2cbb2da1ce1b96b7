// The program on a real AX.25 packet engine (B of the direwolf pair: what goes into A comes
// out of B) that is stopped and started again under it: the program logs the broken link,
// connects again within a few seconds of the engine's return and receives the frames sent
// after it. Run from outside, headless. Runs in a network namespace of its own when one can be
// made.
#include "transport/ax25_interface.h"
#include "common/direwolfpair.h"
#include "common/privatenetwork.h"
#include "programfixture.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

namespace {

const char kFend = '\xC0';

// A housekeeping report from the satellite to the ground station as an AX.25 frame with its
// port byte.
QByteArray telemetryFrame(quint16 busVoltage)
{
    AX25Header hdr;
    AX25_interface::fill_ax25_header(hdr, "Q3ZXV", "Q3GRS", 1, 0);
    return QByteArray(reinterpret_cast<const char *>(&hdr), int(sizeof hdr))
           + housekeepingWire(busVoltage);
}

} // namespace

class TestLinkRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reconnectsAfterEngineRestart_data();
    void reconnectsAfterEngineRestart();

private:
    // Writes the frame into A until the structured log holds a line ending as `lineEnd` (the
    // modem may miss a burst on a loaded machine); true when it does.
    bool deliver(ProgramRun &run, const QByteArray &frame, const QString &lineEnd);

    testsupport::DirewolfPair m_pair;
};

void TestLinkRecovery::initTestCase()
{
    if (testsupport::DirewolfPair::direwolf().isEmpty())
        QSKIP("direwolf is not installed (Debian package direwolf)");
    if (!m_pair.start())
        QSKIP(qPrintable(m_pair.error()));
}

void TestLinkRecovery::cleanupTestCase()
{
    m_pair.stop();
}

bool TestLinkRecovery::deliver(ProgramRun &run, const QByteArray &frame, const QString &lineEnd)
{
    const QString ssv = housekeepingLog(QStringLiteral("hist"));
    auto received = [&] { return run.read(ssv).contains(lineEnd); };
    QTcpSocket tnc;
    tnc.connectToHost(QHostAddress::LocalHost, m_pair.a().kissPort);
    if (!tnc.waitForConnected(5000))
        return false;
    for (int attempt = 0; attempt < 3 && !received(); ++attempt) {
        tnc.write(kFend + frame + kFend);
        if (!tnc.waitForBytesWritten(5000))
            return false;
        (void)QTest::qWaitFor(received, 10000);
    }
    return received();
}

void TestLinkRecovery::reconnectsAfterEngineRestart_data()
{
    QTest::addColumn<QString>("interface");
    QTest::newRow("KISSTCP") << "KISSTCP";
    QTest::newRow("AGWPE") << "AGWPE";
}

void TestLinkRecovery::reconnectsAfterEngineRestart()
{
    QFETCH(QString, interface);

    const quint16 port = interface == "AGWPE" ? m_pair.b().agwPort : m_pair.b().kissPort;
    ProgramRun run;
    QVERIFY(run.start({"DisableGUI", "1", "ErrorLogFile", "err.log", "Interface", interface,
                       "KISSTCP_Port", QString::number(m_pair.b().kissPort), "AGWPE_Port",
                       QString::number(m_pair.b().agwPort), "EnableStructuredLog", "1",
                       "HistoryLog", "hist"}));
    QVERIFY2(QTest::qWaitFor([&] { return tcpConnectedTo(port); }, 20000),
             qPrintable(run.output()));
    QTest::qWait(500); // lets the engine take the raw-mode request first
    QVERIFY2(deliver(run, telemetryFrame(7400), housekeepingLineEnd(7400)),
             "no frame reached the program before the restart");

    const QString errors = QStringLiteral("err.log");
    const int errorsBefore = run.read(errors).count(QStringLiteral("Socket error"));
    QVERIFY2(m_pair.restartB(), qPrintable(m_pair.error()));
    QElapsedTimer back;
    back.start();
    // The broken link was reported.
    QVERIFY2(run.waitForText(errors, QStringLiteral("Socket error"), errorsBefore + 1, 10000),
             qPrintable(run.read(errors) + run.output()));
    // Connected again within a few seconds of the engine's return.
    QVERIFY2(QTest::qWaitFor([&] { return tcpConnectedTo(port); }, 10000),
             qPrintable(run.read(errors) + run.output()));
    QVERIFY2(back.elapsed() < 5000, qPrintable(QString::number(back.elapsed())));
    QTest::qWait(500);

    QVERIFY2(deliver(run, telemetryFrame(7401), housekeepingLineEnd(7401)),
             qPrintable(run.read(errors) + run.output()));
    QVERIFY(run.running());
}

int main(int argc, char *argv[])
{
    testsupport::enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestLinkRecovery tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_linkrecovery.moc"
