// The program on real AX.25 packet engines (the direwolf pair: what goes into A comes out of
// B), one direction per case. Sending: the program, started in-process on A's KISS or AGWPE
// port, sends a command prepared in the Fields dock; the frame is read at B's KISS port.
// Receiving: the program itself, run from outside on B's port with telemetry forwarding set
// up, receives a telemetry frame written into A's KISS port: the structured log, the two
// reception logs and the two forwarding requests to a local recorder. Runs in a network
// namespace of its own when one can be made.
#include "transport/abstract_connector.h"
#include "transport/ax25_interface.h"
#include "common/direwolfpair.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravintablemodel.h"
#include "common/httprecorder.h"
#include "app/mainwindow.h"
#include "common/privatenetwork.h"
#include "programfixture.h"
#include "startupfixture.h"
#include "model/treemodel.h"
#include "common/widgettestmain.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

namespace {

const char kFend = '\xC0';
const char kFesc = '\xDB';

// The call signs of the sample configuration (ground, satellite) and of the satellite whose
// telemetry is forwarded.
const QByteArray kGround = "Q3GRS";
const QByteArray kBoard = "Q3ZXV";
const QByteArray kForwarded = "SATEL";

// The frames of a KISS byte stream: command byte and AX.25 frame, escapes undone.
QList<QByteArray> kissFrames(const QByteArray &stream)
{
    QList<QByteArray> out;
    for (const QByteArray &part : stream.split(kFend)) {
        if (part.isEmpty())
            continue;
        QByteArray frame;
        for (int i = 0; i < part.size(); ++i) {
            if (part.at(i) == kFesc && i + 1 < part.size())
                frame += part.at(++i) == '\xDC' ? kFend : kFesc;
            else
                frame += part.at(i);
        }
        out << frame;
    }
    return out;
}

// An AX.25 frame with its leading port byte, as the links carry it.
QByteArray ax25Frame(const QByteArray &source, quint8 sourceSsid, const QByteArray &destination,
                     quint8 destinationSsid, const QByteArray &payload)
{
    AX25Header hdr;
    AX25_interface::fill_ax25_header(hdr, source, destination, sourceSsid, destinationSsid);
    return QByteArray(reinterpret_cast<const char *>(&hdr), int(sizeof hdr)) + payload;
}

QString onlyFile(const QString &dir, const QString &pattern)
{
    const QStringList files = QDir(dir).entryList({pattern}, QDir::Files);
    return files.size() == 1 ? dir + QLatin1Char('/') + files.front() : QString();
}

} // namespace

class TestLinkDirewolf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandReachesTheOtherEngine_data();
    void commandReachesTheOtherEngine();
    void telemetryIsLoggedAndForwarded_data();
    void telemetryIsLoggedAndForwarded();

private:
    testsupport::DirewolfPair m_pair;
};

void TestLinkDirewolf::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    if (testsupport::DirewolfPair::direwolf().isEmpty())
        QSKIP("direwolf is not installed (Debian package direwolf)");
    if (!m_pair.start())
        QSKIP(qPrintable(m_pair.error()));
}

void TestLinkDirewolf::cleanupTestCase()
{
    m_pair.stop();
}

void TestLinkDirewolf::commandReachesTheOtherEngine_data()
{
    QTest::addColumn<QString>("interface");
    QTest::newRow("KISSTCP") << "KISSTCP";
    QTest::newRow("AGWPE") << "AGWPE";
}

void TestLinkDirewolf::commandReachesTheOtherEngine()
{
    QFETCH(QString, interface);

    QTcpSocket tnc;
    tnc.connectToHost(QHostAddress::LocalHost, m_pair.b().kissPort);
    QVERIFY(tnc.waitForConnected(5000));

    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    Args args({"DisableGUI", "1", "HistoryLog", "logs/h", "Interface", interface,
               "KISSTCP_Port", QString::number(m_pair.a().kissPort), "AGWPE_Port",
               QString::number(m_pair.a().agwPort)});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();
    QVERIFY(s->connector());
    QTRY_COMPARE_WITH_TIMEOUT(s->connector()->state(), AbstractConnector::HW_READY, 10000);
    QTest::qWait(200); // lets the engine take the raw-mode request first

    QSharedPointer<DravinTableRecord> sent;
    connect(w->historyModel().data(), &DravinTableModel::signalSendFromHistory, this,
            [&sent](const QSharedPointer<DravinTableRecord> &rec) { sent = rec; });
    // The frame passes through a modem: as on air, a burst may be missed on a loaded machine.
    // The command is sent up to three times; what arrives must be byte-identical.
    QByteArray stream;
    for (int attempt = 0; attempt < 3 && kissFrames(stream).isEmpty(); ++attempt) {
        w->fieldsDock()->slotUpdateFromTreeItem(s->treeModel()->findDevMsg(0x10, 0x0102));
        w->fieldsDock()->slotPrepareCmd2Que();
        QVERIFY(sent);
        QCOMPARE(sent->status, DravinTableRecord::SENTOK);
        (void)QTest::qWaitFor(
            [&] {
                stream += tnc.readAll();
                return !kissFrames(stream).isEmpty();
            },
            10000);
    }
    const QList<QByteArray> frames = kissFrames(stream);
    QVERIFY2(!frames.isEmpty(), "no frame came out of the receiving engine");
    dravin_message head = sent->message;
    // From the ground station (SSID 0) to the satellite (SSID 1).
    const QByteArray expected =
        ax25Frame(kGround, 0, kBoard, 1, dravin::toWire(head, sent->dataBytes));
    QCOMPARE(frames.front().toHex(' '), expected.toHex(' '));
    QCOMPARE(runAndQuit(*s), 0);
}

void TestLinkDirewolf::telemetryIsLoggedAndForwarded_data()
{
    QTest::addColumn<QString>("interface");
    QTest::newRow("KISSTCP") << "KISSTCP";
    QTest::newRow("AGWPE") << "AGWPE";
}

void TestLinkDirewolf::telemetryIsLoggedAndForwarded()
{
    QFETCH(QString, interface);

    HttpRecorder recorder;
    if (!recorder.start())
        QSKIP(qPrintable(recorder.error()));

    const quint16 port = interface == "AGWPE" ? m_pair.b().agwPort : m_pair.b().kissPort;
    ProgramRun run;
    QVERIFY(run.start({"DisableGUI", "1", "ErrorLogFile", "err.log", "Interface", interface,
                       "KISSTCP_Port", QString::number(m_pair.b().kissPort), "AGWPE_Port",
                       QString::number(m_pair.b().agwPort), "EnableStructuredLog", "1",
                       "HistoryLog", "hist", "SiDS_CallSign", "GS-TEST", "SiDS_latitude",
                       "55.75", "SiDS_longitude", "37.61", "SiDS_SatCallSign0", kForwarded,
                       "SiDS_NORAD_id0", "99999", "SiDS_URL_main", recorder.url("/main"),
                       "SiDS_URL_reserve", recorder.url("/reserve")}));
    QVERIFY2(run.waitForText(QStringLiteral("err.log"), QStringLiteral("hw-interface will be used.")),
             qPrintable(run.output()));
    QVERIFY2(QTest::qWaitFor([&] { return tcpConnectedTo(port); }, 20000),
             qPrintable(run.output()));
    QTest::qWait(500); // lets the engine take the raw-mode request first

    // Telemetry of the forwarded satellite, written into A as its KISS data frame.
    const QByteArray frame = ax25Frame(kForwarded, 1, kGround, 0, housekeepingWire(7400));
    QVERIFY(!frame.contains(kFend) && !frame.contains(kFesc)); // travels unescaped
    QTcpSocket tnc;
    tnc.connectToHost(QHostAddress::LocalHost, m_pair.a().kissPort);
    QVERIFY(tnc.waitForConnected(5000));
    const QString ssv = housekeepingLog(QStringLiteral("hist"));
    auto received = [&] { return run.read(ssv).count('\n') >= 3; };
    for (int attempt = 0; attempt < 3 && !received(); ++attempt) {
        tnc.write(kFend + frame + kFend);
        QVERIFY(tnc.waitForBytesWritten(5000));
        (void)QTest::qWaitFor(received, 10000);
    }
    QVERIFY2(received(), "no frame reached the program through the engines");
    QVERIFY(recorder.waitFor(2, 10000));
    QTest::qWait(300); // nothing more may come

    // The structured log: one line of decoded values.
    const QStringList lines = run.read(ssv).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(2).endsWith(housekeepingLineEnd(7400)), qPrintable(lines.at(2)));

    // The AX.25 frame as logged and forwarded: without its port byte.
    const QByteArray ax25 = frame.mid(1);
    const QString hex = QString::fromLatin1(ax25.toHex().toUpper());

    const QString csv = onlyFile(run.path("logs"), QStringLiteral("*.satnogs.csv"));
    QVERIFY2(!csv.isEmpty(), qPrintable(run.output()));
    const QStringList csvLines =
        QString::fromLatin1(testsupport::readFile(csv)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(csvLines.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\|")
                                + hex + QStringLiteral("$"))
                 .match(csvLines.front())
                 .hasMatch(),
             qPrintable(csvLines.front()));

    // The KISS reception log: a time record, then the frame record.
    const QString kss = onlyFile(run.path("logs"), QStringLiteral("*.kss"));
    QVERIFY(!kss.isEmpty());
    const QByteArray kssBytes = testsupport::readFile(kss);
    const QByteArray frameRecord = QByteArray(1, kFend) + '\0' + ax25 + kFend;
    QVERIFY2(kssBytes.startsWith(QByteArray(1, kFend) + '\x09'), kssBytes.toHex(' ').constData());
    QVERIFY2(kssBytes.endsWith(frameRecord), kssBytes.toHex(' ').constData());
    const QByteArray time = kssBytes.mid(2, kssBytes.size() - 2 - frameRecord.size() - 1);
    QVERIFY2(QRegularExpression(QStringLiteral(
                                    "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} UTC$"))
                 .match(QString::fromLatin1(time))
                 .hasMatch(),
             time.constData());
    QCOMPARE(kssBytes.at(kssBytes.size() - frameRecord.size() - 1), kFend);

    // Two forwarding requests, main then reserve, each the same form.
    const QList<HttpRecorder::Request> &requests = recorder.requests();
    QCOMPARE(requests.size(), 2);
    QStringList paths;
    for (const HttpRecorder::Request &r : requests) {
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.contentType, QStringLiteral("application/x-www-form-urlencoded"));
        paths << r.target.section('?', 0, 0);
        QCOMPARE(r.target.section('?', 1), QString::fromLatin1(r.body));
        QStringList keys;
        for (const auto &pair : r.form)
            keys << pair.first;
        QCOMPARE(keys, (QStringList{"noradID", "source", "locator", "longitude", "latitude",
                                    "version", "timestamp", "frame"}));
        QCOMPARE(r.form.at(0).second, QStringLiteral("99999"));
        QCOMPARE(r.form.at(1).second, QStringLiteral("GS-TEST"));
        QCOMPARE(r.form.at(3).second, QStringLiteral("37.61"));
        QCOMPARE(r.form.at(4).second, QStringLiteral("55.75"));
        QCOMPARE(r.form.at(7).second, hex);
    }
    paths.sort();
    QCOMPARE(paths, (QStringList{"/main", "/reserve"}));
    QVERIFY(run.running());
}

int main(int argc, char *argv[])
{
    testsupport::enterPrivateNetwork(argv);
    QApplication app(argc, argv);
    testsupport::keepScreensReachable();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLinkDirewolf tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_linkdirewolf.moc"
