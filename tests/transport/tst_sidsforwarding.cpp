// Telemetry forwarding of received AX.25 frames to the telemetry services, and the two
// reception logs.

#include "transport/abstract_connector_parms.h"
#include "common/httprecorder.h"
#include "transport/kiss.h"
#include "transport/kiss_connector.h"
#include "transport/receptionlog.h"
#include "common/qtmessages.h"
#include "rxcapture.h"
#include "selfsignedhttps.h"
#include "tcppeer.h"
#include "common/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Drives a KISS link's telemetry forwarding against a local HTTP recorder and checks the posts and
// the two log files written to the working directory's logs folder. Each test builds a connector
// on a local TCP peer, sets it up through SiDS_init or posts directly, then feeds frames through
// SiDS_submit, OnPacketArrived or the socket itself. Forwarded posts land in one recorder shared
// by the tests, so each test that uses it notes the request count first and looks only at what
// comes after. The later tests cover failures: a missing station, unusable log paths, a full disk,
// a silent service and a TLS error.
const QDateTime kTime(QDate(2024, 3, 5), QTime(6, 7, 8, 9), Qt::UTC);
const QString kTimestamp = QStringLiteral("2024-03-05T06:07:08.009Z");

// One address field: six call-sign positions (blank-padded) shifted left, then the SSID byte.
QByteArray address(const QByteArray &callSign, char ssid)
{
    // "AB" gives 82 84 and then four times 40, the shifted blank. A call sign longer than six
    // characters is cut, since the loop stops at six.
    QByteArray a;
    for (int i = 0; i < 6; ++i)
        a += char(uchar(i < callSign.size() ? callSign.at(i) : ' ') << 1);
    a += ssid;
    return a;
}

// A frame as the link hands it on: port byte, destination, source `callSign`, control, PID and
// the payload.
QByteArray frameFrom(const QByteArray &callSign, const QByteArray &payload)
{
    // The prefix is 17 bytes: one port byte, two addresses of seven, control and PID. In the
    // source's SSID byte 63 the lowest bit ends the address list and the next four bits give SSID
    // 1, so each source here is really "SAT1A-1" or the like.
    return QByteArray(1, '\0') + address("GROUND", '\x60') + address(callSign, '\x63')
           + QByteArray::fromHex("00F0") + payload;
}

QString query(const QString &norad, const QByteArray &frame)
{
    // The port byte is dropped before the hex, so the service sees the frame from its destination
    // address on. The three values go into one arg() call, which fills the places in a single
    // pass, so a percent sign in one value is not taken for a place of the next.
    return QStringLiteral("noradID=%1&source=GS1&locator=longLat&longitude=37.6&latitude=55.7"
                          "&version=1.6.6&timestamp=%2&frame=%3")
        .arg(norad, kTimestamp, QString::fromLatin1(frame.mid(1).toHex().toUpper()));
}

AbstractConnectorParms *station(AbstractConnectorParms &parms)
{
    // These three values must all be set for forwarding and logging to be on; offWithoutStation
    // blanks them one at a time. The pointer returned is to the caller's own object.
    parms.sidsCallSign = QStringLiteral("GS1");
    parms.sidsLatitude = QStringLiteral("55.7");
    parms.sidsLongitude = QStringLiteral("37.6");
    return &parms;
}

std::unique_ptr<KISS_connector> makeConnector(const TcpPeer &peer)
{
    return std::make_unique<KISS_connector>("127.0.0.1", peer.port(), "GROUND", "SAT1A", 0, 1);
}

QStringList logFiles()
{
    // The order by name matters to the callers: for one base name ".kss" sorts before
    // ".satnogs.csv", so the first entry is the KISS log and the last the CSV log. A missing
    // directory gives an empty list.
    return QDir(QStringLiteral("logs")).entryList(QDir::Files, QDir::Name);
}

// Checks that the only post to arrive from now on is the marker the test posts itself.
void postMarkerAndCheckNothingElse(AX25_connector &connector, HttpRecorder &http, int before)
{
    // The marker goes to a URL given in the call, so it is posted even where forwarding is off,
    // which shows that the path to the recorder works. `before` must count every post already
    // expected. The pause after its arrival gives a stray post time to show up in the count. A
    // failed check returns from this helper only, and the calling test runs on.
    connector.SiDS_submit(QByteArray("\x01", 1), kTime, http.url("/marker"), "0");
    QVERIFY(http.waitFor(before + 1));
    QTest::qWait(200);
    QCOMPARE(http.requests().size(), before + 1);
    QVERIFY(http.requests().last().target.startsWith("/marker?"));
}

} // namespace

class TestSidsForwarding : public QObject
{
    Q_OBJECT
    RxCapture m_rx;

private slots:
    void initTestCase();
    void init();

    void forwarding_data();
    void forwarding();
    void queryValuesArriveUnchanged();
    void receptionLogs();
    void receptionLogsOnAFullDisk();
    void offWithoutStation_data();
    void offWithoutStation();
    void logDirectoryUnusable();
    void logOfAnotherKindIsLeftAlone();
    void postGivesUpOnSilentService();
    void sslErrorsAreReported();

private:
    // Started once in initTestCase and kept for the whole run. Its requests are not cleared
    // between tests, which is why positions are taken relative to a `before` count.
    HttpRecorder m_http;
};

void TestSidsForwarding::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so a machine where the recorder cannot
    // listen reports no false failures.
    if (!m_http.start())
        QSKIP(qPrintable(m_http.error()));
}

void TestSidsForwarding::init()
{
    // Runs before each test and each data row. The name "logs" may be left as a directory or,
    // after logDirectoryUnusable, as a plain file; removeRecursively deals only with the first, so
    // both removals are needed. Old log files would upset the counts of two.
    rxCalls().clear();
    QDir(QStringLiteral("logs")).removeRecursively();
    QFile::remove(QStringLiteral("logs"));
}

void TestSidsForwarding::forwarding_data()
{
    QTest::addColumn<QString>("sat0");
    QTest::addColumn<QString>("sat1");
    QTest::addColumn<bool>("mainUrl");
    QTest::addColumn<bool>("reserveUrl");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("expected"); // path + NORAD id, in request order

    QTest::newRow("satellite 0, both services")
        << "SAT1A" << "SAT2B" << true << true << QByteArray("SAT1A")
        << QStringList{"/main 11111", "/reserve 11111"};
    QTest::newRow("satellite 1, both services")
        << "SAT1A" << "SAT2B" << true << true << QByteArray("SAT2B")
        << QStringList{"/main 22222", "/reserve 22222"};
    QTest::newRow("reserve service only") << "SAT1A" << "" << false << true
                                          << QByteArray("SAT1A") << QStringList{"/reserve 11111"};
    // Fills the whole address field, so there is no blank padding to strip before the comparison;
    // the next row is the opposite case, with four blanks.
    QTest::newRow("six characters") << "SATONE" << "" << true << false << QByteArray("SATONE")
                                    << QStringList{"/main 11111"};
    QTest::newRow("short call sign") << "AB" << "" << true << false << QByteArray("AB")
                                     << QStringList{"/main 11111"};
    QTest::newRow("not listed") << "SAT1A" << "SAT2B" << true << true << QByteArray("OTHER")
                                << QStringList{};
    // The frame's source does carry SSID 1, yet the entry does not match: the comparison is with
    // the bare call sign, so a listed name with a suffix matches nothing.
    QTest::newRow("listed with an SSID") << "SAT1A-1" << "" << true << true
                                         << QByteArray("SAT1A") << QStringList{};
    QTest::newRow("case differs") << "sat1a" << "" << true << true << QByteArray("SAT1A")
                                  << QStringList{};
    QTest::newRow("no service") << "SAT1A" << "" << false << false << QByteArray("SAT1A")
                                << QStringList{};
}

void TestSidsForwarding::forwarding()
{
    QFETCH(QString, sat0);
    QFETCH(QString, sat1);
    QFETCH(bool, mainUrl);
    QFETCH(bool, reserveUrl);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, expected);

    TcpPeer peer;
    auto connector = makeConnector(peer);
    AbstractConnectorParms parms;
    parms.sidsSatCallSign[0] = sat0;
    parms.sidsNoradId[0] = QStringLiteral("11111");
    parms.sidsSatCallSign[1] = sat1;
    parms.sidsNoradId[1] = sat1.isEmpty() ? QString() : QStringLiteral("22222");
    parms.sidsUrlMain = mainUrl ? m_http.url("/main") : QString();
    parms.sidsUrlReserve = reserveUrl ? m_http.url("/reserve") : QString();
    connector->SiDS_init(station(parms));

    const int before = m_http.requests().size();
    // The payload ends in C0, the KISS frame delimiter. SiDS_submit takes the frame unescaped, so
    // the byte must show up in the hex as a plain C0.
    const QByteArray frame = frameFrom(source, QByteArray::fromHex("0100 0200 0300 0100 C0"));
    const QByteArray frameBefore = frame;
    // Forwarded when posted to any service.
    QCOMPARE(connector->SiDS_submit(frame, kTime), !expected.isEmpty());
    QCOMPARE(frame, frameBefore);
    QVERIFY(m_http.waitFor(before + expected.size()));

    QStringList got;
    for (int i = before; i < before + expected.size(); ++i) {
        const HttpRecorder::Request &r = m_http.requests().at(i);
        const QString path = r.target.section('?', 0, 0);
        // Both entries of a row name the same id, so taking it by position is right whichever
        // service was reached first.
        const QString norad = expected.at(i - before).section(' ', 1);
        QCOMPARE(r.method, QStringLiteral("POST"));
        // The same query string is sent twice, in the URL and as the form body, and both are
        // compared in full.
        QCOMPARE(r.target, path + "?" + query(norad, frame));
        QCOMPARE(r.body, query(norad, frame).toUtf8());
        QCOMPARE(r.contentType, QStringLiteral("application/x-www-form-urlencoded"));
        got << path + " " + norad;
    }
    // The two services are posted at once; they may answer in either order.
    got.sort();
    // "/main" sorts before "/reserve", so after sorting both lists the comparison no longer
    // depends on the order of arrival.
    expected.sort();
    QCOMPARE(got, expected);
    postMarkerAndCheckNothingElse(*connector, m_http, before + expected.size());
}

void TestSidsForwarding::queryValuesArriveUnchanged()
{
    TcpPeer peer;
    auto connector = makeConnector(peer);
    AbstractConnectorParms parms;
    // Each value holds characters with a meaning of their own in a form. A bare "+" would be
    // decoded as a blank, "&" and "=" would split the field, and "37.6%41" would turn into "37.6A"
    // unless its percent sign is sent as %25.
    parms.sidsCallSign = QString::fromUtf8("GS 1&2=\xD0\x96");
    parms.sidsLatitude = QStringLiteral("+55.75");
    parms.sidsLongitude = QStringLiteral("37.6%41");
    parms.sidsSatCallSign[0] = QStringLiteral("SAT1A");
    parms.sidsNoradId[0] = QStringLiteral("1+1");
    parms.sidsUrlMain = m_http.url("/main");
    connector->SiDS_init(&parms);

    const int before = m_http.requests().size();
    const QByteArray frame = frameFrom("SAT1A", QByteArray());
    connector->SiDS_submit(frame, kTime);
    QVERIFY(m_http.waitFor(before + 1));
    const HttpRecorder::Request &r = m_http.requests().at(before);

    const QString encoded = QStringLiteral(
        "noradID=1%2B1&source=GS%201%262%3D%D0%96&locator=longLat&longitude=37.6%2541"
        "&latitude=%2B55.75&version=1.6.6&timestamp=2024-03-05T06:07:08.009Z&frame=")
        + QString::fromLatin1(frame.mid(1).toHex().toUpper());
    QCOMPARE(r.target, "/main?" + encoded);
    QCOMPARE(QString::fromLatin1(r.body), encoded);
    const QList<QPair<QString, QString>> form{
        {"noradID", "1+1"},
        {"source", QString::fromUtf8("GS 1&2=\xD0\x96")},
        {"locator", "longLat"},
        {"longitude", "37.6%41"},
        {"latitude", "+55.75"},
        {"version", "1.6.6"},
        {"timestamp", kTimestamp},
        {"frame", QString::fromLatin1(frame.mid(1).toHex().toUpper())}};
    // The recorder's decoded fields must give back the values as they were set, in the order sent;
    // this is the check the percent-encoding exists for.
    QCOMPARE(r.form, form);
}

void TestSidsForwarding::receptionLogs()
{
    TcpPeer peer;
    auto connector = makeConnector(peer);
    // The frames go over the real socket in this test, so the link must be connected before the
    // peer can send to it.
    QVERIFY(peer.waitForConnections(1));
    AbstractConnectorParms parms;
    parms.sidsSatCallSign[0] = QStringLiteral("SAT1A");
    parms.sidsNoradId[0] = QStringLiteral("11111");
    parms.sidsUrlMain = m_http.url("/main");
    parms.sidsUrlReserve = m_http.url("/reserve");

    QVERIFY(!QFileInfo::exists("logs"));
    const QDateTime initFrom = QDateTime::currentDateTimeUtc();
    // Opening the logs is part of this call: the directory is absent just before it, and the times
    // taken on either side bound the time in the file names.
    connector->SiDS_init(station(parms));
    const QDateTime initTo = QDateTime::currentDateTimeUtc();

    // A listed satellite's frame holding both KISS specials, an unlisted one, and a frame
    // that is only a prefix.
    const QList<QByteArray> frames{
        frameFrom("SAT1A", QByteArray::fromHex("0100 0200 0300 0300 C0DBDC")),
        frameFrom("OTHER", QByteArray::fromHex("0400 0500 0600 0000")),
        frameFrom("SAT1A", QByteArray())};
    const int before = m_http.requests().size();
    const QDateTime receiveFrom = QDateTime::currentDateTimeUtc();
    for (const QByteArray &frame : frames) {
        QByteArray kiss = frame;
        // The port byte stays in front and serves as the KISS command byte. Escaping comes before
        // the delimiters are added, otherwise they would be escaped too.
        KISS::escape(kiss, 0);
        peer.send(KISS::FEND + kiss + KISS::FEND);
    }
    // Two calls are awaited for three frames, because the last frame has no payload and so no
    // message to hand on. The short wait after it leaves time for that frame to be processed
    // before the end time is taken.
    QVERIFY(QTest::qWaitFor([] { return rxCalls().size() >= 2; }, 3000));
    QTest::qWait(100);
    const QDateTime receiveTo = QDateTime::currentDateTimeUtc();

    // Two posts for each frame of the listed satellite, each with the whole frame.
    QVERIFY(m_http.waitFor(before + 4));
    QTest::qWait(200);
    QCOMPARE(m_http.requests().size(), before + 4);
    QStringList posted;
    for (int i = before; i < before + 4; ++i)
        posted << QString::fromLatin1(m_http.requests().at(i).body.split('=').last());
    posted.sort();
    QStringList expectedPosts{QString::fromLatin1(frames[0].mid(1).toHex().toUpper()),
                              QString::fromLatin1(frames[2].mid(1).toHex().toUpper())};
    // Doubles the list: each of the two frames is expected once from each service.
    expectedPosts += expectedPosts;
    expectedPosts.sort();
    QCOMPARE(posted, expectedPosts);

    // One pair of files named by the time the logs were opened.
    const QStringList files = logFiles();
    QCOMPARE(files.size(), 2);
    // The time in the name has hyphens where a clock time has colons. Both files must share the
    // same base.
    const QRegularExpression name(QStringLiteral(
        R"(^(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d)\.(kss|satnogs\.csv)$)"));
    const QString base = name.match(files[0]).captured(1);
    QVERIFY2(!base.isEmpty(), qPrintable(files[0]));
    QCOMPARE(files, (QStringList{base + ".kss", base + ".satnogs.csv"}));
    QDateTime opened = QDateTime::fromString(base, "yyyy-MM-dd'T'hh-mm-ss");
    // fromString yields a local time; this relabels it as UTC without shifting the clock value.
    opened.setTimeSpec(Qt::UTC);
    // The name holds whole seconds, so the lower bound is cut to its second as well. With a start
    // at 05.700 and logs opened at 05.900 the name says 05, which would seem too early against the
    // uncut bound.
    QVERIFY(opened >= initFrom.addMSecs(-initFrom.time().msec()) && opened <= initTo);

    // Every record carries the time the frame was received, the frame without its port byte.
    const QByteArray csv = testsupport::readFile("logs/" + base + ".satnogs.csv");
    const QByteArray kss = testsupport::readFile("logs/" + base + ".kss");
    const QRegularExpression csvTime(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\|)",
                                     QRegularExpression::MultilineOption);
    const QRegularExpression kssTime(R"(\xC0\x09(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) UTC\xC0)");
    QStringList csvTimes;
    for (auto m = csvTime.globalMatch(QString::fromLatin1(csv)); m.hasNext();)
        csvTimes << m.next().captured(1);
    QStringList kssTimes;
    // The size is passed because the log holds zero bytes, and text ended at the first of them
    // would hide the later records.
    const QString kssText = QString::fromLatin1(kss.constData(), kss.size());
    for (auto m = kssTime.globalMatch(kssText); m.hasNext();)
        kssTimes << m.next().captured(1);
    QCOMPARE(csvTimes.size(), 3);
    QCOMPARE(kssTimes.size(), 3);

    QByteArray expectedCsv;
    QByteArray expectedKss;
    for (int i = 0; i < 3; ++i) {
        QDateTime received = QDateTime::fromString(kssTimes[i], "yyyy-MM-dd hh:mm:ss.zzz");
        received.setTimeSpec(Qt::UTC);
        QVERIFY(received >= receiveFrom && received <= receiveTo);
        // Both logs stamp a frame with the same time: the first 19 characters of the KISS log's
        // time, without its milliseconds, are the CSV's.
        QCOMPARE(csvTimes[i], kssTimes[i].left(19));

        const QByteArray ax25 = frames[i].mid(1);
        expectedCsv += csvTimes[i].toLatin1() + '|' + ax25.toHex().toUpper() + '\n';
        QByteArray escaped = ax25;
        KISS::escape(escaped, 0);
        // A record is two KISS frames: the time behind command byte 09, then the data behind
        // command byte 00, which takes the place of the dropped port byte. The C0 C0 in the middle
        // closes the first and opens the second.
        expectedKss += QByteArray::fromHex("C009") + kssTimes[i].toLatin1() + " UTC"
                       + QByteArray::fromHex("C0C000") + escaped + QByteArray::fromHex("C0");
    }
    QCOMPARE(csv, expectedCsv);
    QCOMPARE(kss.toHex(' '), expectedKss.toHex(' '));
    // The payload C0 DB DC becomes DB DC, DB DD, DC: the two specials are escaped and the DC,
    // being no special by itself, stays.
    QVERIFY(kss.contains(QByteArray::fromHex("DBDCDBDDDC")));

    // Read back, both logs give every frame as it was received, port byte first, at its time.
    QBuffer csvFile;
    csvFile.setData(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    // The logs leave the port byte out, so the readers have to put it back for the frames to equal
    // the ones sent. The CSV time comes back only to the second, the KISS time to the millisecond.
    const QVector<ReceptionLogEntry> fromCsv = receptionlog::readCsv(csvFile);
    const QVector<ReceptionLogEntry> fromKss = receptionlog::readKiss(kss);
    QCOMPARE(fromCsv.size(), 3);
    QCOMPARE(fromKss.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fromKss[i].frame.toHex(), frames[i].toHex());
        QCOMPARE(fromCsv[i].frame.toHex(), frames[i].toHex());
        QCOMPARE(fromKss[i].time.toUTC().toString(Qt::ISODateWithMs),
                 kssTimes[i].replace(' ', 'T') + 'Z');
        QCOMPARE(fromCsv[i].time.toUTC().toString(Qt::ISODate), csvTimes[i].replace(' ', 'T') + 'Z');
    }
}

void TestSidsForwarding::receptionLogsOnAFullDisk()
{
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    auto connector = makeConnector(peer);
    QVERIFY(peer.waitForConnections(1));
    AbstractConnectorParms parms;
    connector->SiDS_init(station(parms));
    const QStringList files = logFiles();
    QCOMPARE(files.size(), 2);

    QByteArray kiss = frameFrom("OTHER", QByteArray::fromHex("0400 0500 0600 0000"));
    KISS::escape(kiss, 0);
    auto receive = [&](int frames) {
        // The target is relative to the messages so far, so the helper can be called again; it
        // returns true once the whole batch has been handed on.
        const std::size_t until = rxCalls().size() + std::size_t(frames);
        for (int i = 0; i < frames; ++i)
            peer.send(KISS::FEND + kiss + KISS::FEND, 0);
        return QTest::qWaitFor([&] { return rxCalls().size() >= until; }, 5000);
    };
    QVERIFY(receive(1));
    {
        testsupport::FileSizeLimit full(1); // both logs are longer already
        QVERIFY(full.active());
        // Reception must go on while neither log can be written: the five messages still have to
        // arrive.
        QVERIFY(receive(5));
    }
    // The limit went with the block above, so this frame is written again, which ends the episode.
    QVERIFY(receive(1));

    // One report per log and episode, then the count of what the episode lost.
    QCOMPARE(log.count(QtCriticalMsg, "AX25_connector: error while writing CSV log!"), 1);
    QCOMPARE(log.count(QtCriticalMsg, "AX25_connector: error while writing KSS log!"), 1);
    for (const QString &file : files) {
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("AX25_connector: 5 frame(s) could not be "
                                                        "written to logs/%1")
                                             .arg(file)),
                 1);
    }
    // The last name is the CSV log. Of seven frames the first and the seventh were written and the
    // five between were lost, so two lines remain and no piece of a failed one.
    QCOMPARE(testsupport::readFile("logs/" + files.last()).count('\n'), 2); // whole lines only
}

void TestSidsForwarding::offWithoutStation_data()
{
    QTest::addColumn<QString>("callSign");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");

    // Each row leaves out just one of the three values, so each is shown to switch the service off
    // by itself.
    QTest::newRow("no call sign") << "" << "55.7" << "37.6";
    QTest::newRow("no latitude") << "GS1" << "" << "37.6";
    QTest::newRow("no longitude") << "GS1" << "55.7" << "";
}

void TestSidsForwarding::offWithoutStation()
{
    QFETCH(QString, callSign);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);

    TcpPeer peer;
    auto connector = makeConnector(peer);
    AbstractConnectorParms parms;
    parms.sidsCallSign = callSign;
    parms.sidsLatitude = latitude;
    parms.sidsLongitude = longitude;
    parms.sidsSatCallSign[0] = QStringLiteral("SAT1A");
    parms.sidsNoradId[0] = QStringLiteral("11111");
    parms.sidsUrlMain = m_http.url("/main");
    parms.sidsUrlReserve = m_http.url("/reserve");
    connector->SiDS_init(&parms);

    const int before = m_http.requests().size();
    // The frame goes straight into the link's slot, so the message has been handed on by the time
    // the call returns. Satellite and services are set up, which leaves the incomplete station as
    // the only reason for no post and no log directory.
    connector->OnPacketArrived(frameFrom("SAT1A", QByteArray::fromHex("0100 0200 0300 0000")));
    QCOMPARE(int(rxCalls().size()), 1);
    postMarkerAndCheckNothingElse(*connector, m_http, before);
    QVERIFY(!QFileInfo::exists("logs"));
}

void TestSidsForwarding::logDirectoryUnusable()
{
    // A plain file takes the directory's name, so the directory cannot be created.
    QVERIFY(testsupport::writeFile("logs", "not a directory"));
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    auto connector = makeConnector(peer);
    AbstractConnectorParms parms;
    parms.sidsSatCallSign[0] = QStringLiteral("SAT1A");
    parms.sidsNoradId[0] = QStringLiteral("11111");
    parms.sidsUrlMain = m_http.url("/main");
    connector->SiDS_init(station(parms));

    const QString reported = QStringLiteral("AX25_connector: cannot create the reception log "
                                            "directory ")
                             + QDir().absoluteFilePath("logs");
    QCOMPARE(log.count(QtCriticalMsg, reported), 1);

    // Reception and forwarding go on; the failure is not reported again.
    const int before = m_http.requests().size();
    connector->OnPacketArrived(frameFrom("SAT1A", QByteArray::fromHex("0100 0200 0300 0000")));
    connector->OnPacketArrived(frameFrom("SAT1A", QByteArray::fromHex("0100 0200 0300 0000")));
    QCOMPARE(int(rxCalls().size()), 2);
    // Only the main service is set, so two frames make two posts although no log is open.
    QVERIFY(m_http.waitFor(before + 2));
    QCOMPARE(log.countStartingWith(QStringLiteral("AX25_connector:")), 1);
    // The file in the way must be neither replaced nor written to.
    QCOMPARE(testsupport::readFile("logs"), QByteArray("not a directory"));
}

// A named pipe nobody reads at a reception log's name would hold the link in open() for good:
// it is left alone, said once, and reception goes on.
void TestSidsForwarding::logOfAnotherKindIsLeftAlone()
{
    QVERIFY(QDir().mkdir("logs"));
    // The names the logs take in the next seconds.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The log names depend on the second in which the logs are opened, so pipes are laid for 30
    // seconds ahead, two for each second, in UTC like the names themselves.
    for (int s = 0; s < 30; ++s) {
        const QString base = "logs/" + now.addSecs(s).toString("yyyy-MM-dd'T'hh-mm-ss");
        for (const char *suffix : {receptionlog::kCsvSuffix, receptionlog::kKissSuffix})
            QCOMPARE(::mkfifo(QFile::encodeName(base + QLatin1String(suffix)).constData(), 0600), 0);
    }
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    auto connector = makeConnector(peer);
    AbstractConnectorParms parms;
    parms.sidsSatCallSign[0] = QStringLiteral("SAT1A");
    parms.sidsNoradId[0] = QStringLiteral("11111");
    parms.sidsUrlMain = m_http.url("/main");
    QElapsedTimer timer;
    timer.start();
    connector->SiDS_init(station(parms));
    // Shows that the opening fell within the prepared names: 25 seconds from here, with 5 left for
    // the setup between taking the time and starting the timer.
    QVERIFY(timer.elapsed() < 25000);

    // One message for each of the two logs, each giving the kind of file as the reason.
    QCOMPARE(log.countStartingWith(QStringLiteral("AX25_connector: cannot open the reception log ")),
             2);
    QCOMPARE(log.countContaining(QtCriticalMsg, QStringLiteral(": not a regular file")), 2);
    const int before = m_http.requests().size();
    connector->OnPacketArrived(frameFrom("SAT1A", QByteArray::fromHex("0100 0200 0300 0000")));
    QCOMPARE(int(rxCalls().size()), 1);
    QVERIFY(m_http.waitFor(before + 1));
    // QDir::System makes the listing include the pipes. An entry that is a regular file would mean
    // that a log had been created after all.
    for (const QFileInfo &entry : QDir("logs").entryInfoList(QDir::System | QDir::Files))
        QVERIFY2(!entry.isFile(), qPrintable(entry.fileName()));
}

void TestSidsForwarding::postGivesUpOnSilentService()
{
    // A service that takes the connection and the request and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> clients;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // One signal may stand for several connections, so the queue is emptied. Reading and
        // dropping the request leaves the client waiting for an answer that does not come.
        while (QTcpSocket *s = silent.nextPendingConnection()) {
            clients << s;
            QObject::connect(s, &QTcpSocket::readyRead, [s] { s->readAll(); });
        }
    });

    TcpPeer peer;
    auto connector = makeConnector(peer);
    // Found as a child object, so the network manager has to stay a child of the connector for
    // this test to reach it.
    auto *network = connector->findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    // The real limit of 30 seconds is checked first, as it is replaced below by 300 ms to keep the
    // test short.
    QCOMPARE(network->transferTimeout(), AX25_connector::kSidsTransferTimeoutMs);
    QCOMPARE(AX25_connector::kSidsTransferTimeoutMs, 30000);
    network->setTransferTimeout(300); // the same mechanism, sooner

    AbstractConnectorParms parms;
    parms.sidsSatCallSign[0] = QStringLiteral("SAT1A");
    parms.sidsNoradId[0] = QStringLiteral("11111");
    parms.sidsUrlMain = QStringLiteral("http://127.0.0.1:%1/main").arg(silent.serverPort());
    connector->SiDS_init(station(parms));
    QSignalSpy finished(network, &QNetworkAccessManager::finished);
    connector->SiDS_submit(frameFrom("SAT1A", QByteArray()), kTime);

    QVERIFY(QTest::qWaitFor([&] { return !clients.isEmpty(); }, 3000));
    // finished is also emitted for a request that was given up, so one signal means that the post
    // ended by its time limit. The wait after it checks that the connection is closed too and does
    // not stay open at the service.
    QVERIFY(QTest::qWaitFor([&] { return finished.size() == 1; }, 5000));
    QVERIFY(QTest::qWaitFor(
        [&] { return clients.front()->state() == QAbstractSocket::UnconnectedState; }, 3000));
    // The sockets are children of the server; deleting them here takes them out of its child list,
    // so they are not deleted a second time with it.
    qDeleteAll(clients);
}

void TestSidsForwarding::sslErrorsAreReported()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS library");
    SelfSignedHttpsServer https;
    QVERIFY(https.isListening());
    QtMessages log(QtMessages::PassOn);
    TcpPeer peer;
    auto connector = makeConnector(peer);
    // SiDS_init is not called: a post to a URL given in the call needs no station.
    connector->SiDS_submit(QByteArray("\x01", 1), kTime,
                           QStringLiteral("https://127.0.0.1:%1/telemetry").arg(https.serverPort()),
                           "0");
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The heading of the error list is awaited in the log, since the handshake runs in the
            // event loop after SiDS_submit has returned.
            return log.count(QtCriticalMsg,
                             "AX25_connector::handleError: QNetworkReply's error list: ")
                   == 1;
        },
        10000));
    QCOMPARE(https.handshakes, 1);
    // Each error of the list follows as a message of its own.
    QCOMPARE(log.count(QtCriticalMsg, "The certificate is self-signed, and untrusted"), 1);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSidsForwarding)
#include "tst_sidsforwarding.moc"
