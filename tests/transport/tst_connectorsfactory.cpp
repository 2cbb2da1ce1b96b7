// The link settings read from the configuration, and the connector factory.

#include "transport/agwpe_connector.h"
#include "transport/connectors_factory.h"
#include "model/dravinconfigdata.h"
#include "transport/kiss.h"
#include "transport/kiss_connector.h"
#include "common/qtmessages.h"
#include "common/privatenetwork.h"
#include "rxcapture.h"
#include "tcppeer.h"
#include "common/testsupport.h"
#include "transport/udp_connector.h"
#include "common/widgettestmain.h"

#include <QDir>
#include <QUdpSocket>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using testsupport::freeUdpPort;

// A configuration store holding only the NAME VALUE pairs given.
std::unique_ptr<DravinConfigData> store(const QStringList &pairs)
{
    // The file holds nothing but its version, so a setting seen by a test comes either from the
    // pairs or from a default in the code under test.
    testsupport::writeFile(QStringLiteral("config.xml"),
                           "<?xml version=\"1.0\"?>\n<Config><ConfigVer>2</ConfigVer></Config>\n");
    auto config = std::make_unique<DravinConfigData>(QStringLiteral("config.xml"));
    // The first entry takes the place of the program name in a main() argument list; the pairs
    // start at index 1.
    QList<QByteArray> bytes{QByteArray("dravin")};
    for (const QString &a : pairs)
        bytes.append(a.toLocal8Bit());
    QVector<char *> argv;
    // The pointers lead into the arrays held by bytes, so the list has to be complete before this
    // loop and has to outlive the call to appendFromArgs().
    for (QByteArray &b : bytes)
        argv.append(b.data());
    // The closing null pointer is not counted: one NAME VALUE pair gives a count of 3 and an argv
    // of 4 entries.
    argv.append(nullptr);
    config->appendFromArgs(bytes.size(), argv.data());
    return config;
}

// Builds the link by one of the two factory overloads: straight from the store, or from settings
// read first with read_connector_parms(). The caller owns the result, which is null when the
// interface is not recognised. On the second path parms ends with this function, so the connector
// must not go on referring to it.
std::unique_ptr<AbstractConnector> build(const DravinConfigData &config, bool viaStore)
{
    if (viaStore)
        return std::unique_ptr<AbstractConnector>(connectors_factory(config));
    AbstractConnectorParms parms;
    read_connector_parms(config, &parms);
    return std::unique_ptr<AbstractConnector>(connectors_factory(&parms));
}

// Names and values alternate, as store() expects. With the station set like this,
// builtLinkUsesSettings() finds reception logs open for the AGWPE and KISSTCP links.
const QStringList kStation{"SiDS_CallSign", "GS1", "SiDS_latitude", "55.7", "SiDS_longitude",
                           "37.6"};

} // namespace

// Some tests stop at the settings and open no link; classify() and builtLinkUsesSettings() go on
// to build one, and they do it through both factory overloads so that the two cannot drift apart.
class TestConnectorsFactory : public QObject
{
    Q_OBJECT
    RxCapture m_rx;

private slots:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init();

    void classify_data();
    void classify();
    void hostAndPort_data();
    void hostAndPort();
    void callSigns_data();
    void callSigns();
    void forwardingSettings();
    void builtLinkUsesSettings_data();
    void builtLinkUsesSettings();
    void devicesDialog_data();
    void devicesDialog();
};

void TestConnectorsFactory::init()
{
    // builtLinkUsesSettings() looks at the front of this list, which must therefore be the current
    // row's own message.
    rxCalls().clear();
    // The UDP rows require that logs does not exist and the others count exactly two files in it,
    // so a directory left by an earlier row would spoil both checks.
    QDir(QStringLiteral("logs")).removeRecursively();
}

// The rows pin down three different matching rules. AGWPE counts only in capitals, KISSTCP is
// found in any case and anywhere in the text, and UDP is taken in any case but not after a blank.
void TestConnectorsFactory::classify_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name"); // empty: no connector

    QTest::newRow("AGWPE") << "AGWPE" << "AGWPE";
    QTest::newRow("agwpe") << "agwpe" << "";
    QTest::newRow("Agwpe") << "Agwpe" << "";
    QTest::newRow("KISSTCP") << "KISSTCP" << "KISSTCP";
    QTest::newRow("kisstcp") << "kisstcp" << "KISSTCP";
    QTest::newRow("KissTcp") << "KissTcp" << "KISSTCP";
    QTest::newRow("myKISSTCPlink") << "myKISSTCPlink" << "KISSTCP";
    // The part "KISS" is not enough; the whole of "KISSTCP" has to occur.
    QTest::newRow("KISS") << "KISS" << "";
    QTest::newRow("UDP") << "UDP" << "UDP";
    QTest::newRow("udp") << "udp" << "UDP";
    QTest::newRow("Udp") << "Udp" << "UDP";
    QTest::newRow("leading blank") << " UDP" << "";
    QTest::newRow("empty") << "" << "";
}

void TestConnectorsFactory::classify()
{
    QFETCH(QString, interface);
    QFETCH(QString, name);

    // Gives the two TCP links something real to connect to. Both port settings carry the same
    // number, so a row need not know which of them its link will read.
    TcpPeer peer;
    const QString port = QString::number(peer.port());
    const QStringList pairs{"Interface", interface, "AGWPE_Port", port, "KISSTCP_Port", port,
                            "UdpPortName", QString::number(freeUdpPort())};
    const auto config = store(pairs);
    const QMap<QString, QString> announced{{"AGWPE", "AGWPE hw-interface will be used.\n"},
                                           {"KISSTCP", "KISSTCP hw-interface will be used.\n"},
                                           {"UDP", "UDP connection will be used.\n"}};

    // The log and the connector are made anew in each round, so a count of 1 means one message per
    // build. The connector is declared last and so is destroyed first, while the log is still
    // there.
    for (const bool viaStore : {false, true}) {
        QtMessages log(QtMessages::PassOn);
        std::unique_ptr<AbstractConnector> connector = build(*config, viaStore);
        if (name.isEmpty()) {
            QVERIFY(!connector);
            QCOMPARE(log.count(QtCriticalMsg, "Incorrect HW interface selected!\n"), 1);
            // There is no connector to look at here, and the checks below would dereference null.
            continue;
        }
        QVERIFY(connector);
        QCOMPARE(connector->name(), name);
        QCOMPARE(log.count(QtInfoMsg, announced.value(name)), 1);
        QCOMPARE(log.countStartingWith("Incorrect HW interface"), 0);
        // The name is only text the connector reports; the cast proves which class the factory
        // really made.
        if (name == "AGWPE")
            QVERIFY(qobject_cast<AGWPE_connector *>(connector.get()));
        else if (name == "KISSTCP")
            QVERIFY(qobject_cast<KISS_connector *>(connector.get()));
        else
            QVERIFY(qobject_cast<UDP_Connector *>(connector.get()));
    }
}

void TestConnectorsFactory::hostAndPort_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("AGWPE defaults") << QStringList{"Interface", "AGWPE"} << "127.0.0.1" << 8000;
    QTest::newRow("AGWPE port 0") << QStringList{"Interface", "AGWPE", "AGWPE_Port", "0"}
                                  << "127.0.0.1" << 8000;
    QTest::newRow("AGWPE port abc") << QStringList{"Interface", "AGWPE", "AGWPE_Port", "abc"}
                                    << "127.0.0.1" << 8000;
    // 70000 does not fit into 16 bits. Cut down it would become 4464, so expecting 8000 shows that
    // the value is rejected and not truncated.
    QTest::newRow("AGWPE port 70000")
        << QStringList{"Interface", "AGWPE", "AGWPE_Port", "70000"} << "127.0.0.1" << 8000;
    // The names are written in other cases than in the rows around, because the lookup of a
    // setting ignores case.
    QTest::newRow("AGWPE set")
        << QStringList{"Interface", "AGWPE", "agwpe_hostname", "engine.lan", "AGWPE_PORT", "8100"}
        << "engine.lan" << 8100;
    QTest::newRow("AGWPE ignores the KISS keys")
        << QStringList{"Interface", "AGWPE", "KISSTCP_Hostname", "tnc", "KISSTCP_Port", "9001"}
        << "127.0.0.1" << 8000;
    QTest::newRow("KISS defaults") << QStringList{"Interface", "KISSTCP"} << "127.0.0.1" << 8001;
    QTest::newRow("KISS empty port") << QStringList{"Interface", "kisstcp", "KISSTCP_Port", ""}
                                     << "127.0.0.1" << 8001;
    QTest::newRow("KISS set")
        << QStringList{"Interface", "myKISSTCP", "KISSTCP_Hostname", "10.0.0.2", "KISSTCP_Port",
                       "9001"}
        << "10.0.0.2" << 9001;
    QTest::newRow("UDP defaults") << QStringList{"Interface", "udp", "UdpPortName", ""}
                                  << "127.0.0.1" << 8000;
    QTest::newRow("UDP set")
        << QStringList{"Interface", "UDP", "UdpHostName", "239.1.2.3", "UdpPortName", "52001"}
        << "239.1.2.3" << 52001;
    // For an unrecognised link the host stays empty and the port 0, even though settings for other
    // links are present.
    QTest::newRow("unknown link")
        << QStringList{"Interface", "KISS", "KISSTCP_Hostname", "tnc", "KISSTCP_Port", "9001",
                       "AGWPE_Port", "8100"}
        << "" << 0;
}

// Only the settings are read, no link is opened, so hosts such as engine.lan need not exist.
void TestConnectorsFactory::hostAndPort()
{
    QFETCH(QStringList, pairs);
    QFETCH(QString, host);
    QFETCH(int, port);

    const auto config = store(pairs);
    AbstractConnectorParms parms;
    read_connector_parms(*config, &parms);
    // This takes the value at index 1 as the interface, so each row has to begin its pairs with
    // "Interface".
    QCOMPARE(parms.interface, pairs.at(1));
    QCOMPARE(parms.host, host);
    QCOMPARE(int(parms.port), port);
}

// The two call signs fall back independently of each other: the last row sets only the board and
// still expects the default for the ground.
void TestConnectorsFactory::callSigns_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QByteArray>("board");
    QTest::addColumn<QByteArray>("ground");

    QTest::newRow("absent") << QStringList{} << QByteArray("Q3ZXV") << QByteArray("Q3ZXV");
    QTest::newRow("empty") << QStringList{"CALLSIGN_BRD", "", "CALLSIGN_GND", ""}
                           << QByteArray("Q3ZXV") << QByteArray("Q3ZXV");
    QTest::newRow("any length, as it stands")
        << QStringList{"callsign_brd", "SAT1234567", "CALLSIGN_GND", "G"}
        << QByteArray("SAT1234567") << QByteArray("G");
    // The bytes D0 96 are one Cyrillic letter in UTF-8, so the four characters make five bytes.
    // store() sends them through toLocal8Bit(), so the row needs a local encoding that has this
    // letter.
    QTest::newRow("UTF-8") << QStringList{"CALLSIGN_BRD", QString::fromUtf8("\xD0\x96SAT")}
                           << QByteArray("\xD0\x96SAT") << QByteArray("Q3ZXV");
}

void TestConnectorsFactory::callSigns()
{
    QFETCH(QStringList, pairs);
    QFETCH(QByteArray, board);
    QFETCH(QByteArray, ground);

    // "none" names no known link; the call signs are read all the same.
    const auto config = store(QStringList{"Interface", "none"} + pairs);
    AbstractConnectorParms parms;
    read_connector_parms(*config, &parms);
    QCOMPARE(parms.callsignBoard, board);
    QCOMPARE(parms.callsignGround, ground);
}

// Three satellites are configured, but only those numbered 0 and 1 are taken over.
void TestConnectorsFactory::forwardingSettings()
{
    const auto config = store(kStation
                              + QStringList{"SiDS_SatCallSign0", "SAT1A", "SiDS_NORAD_id0", "1",
                                            "sids_satcallsign1", "SAT2B", "SiDS_NORAD_id1", "2",
                                            "SiDS_SatCallSign2", "SAT3C", "SiDS_NORAD_id2", "3",
                                            "SiDS_URL_main", "http://a/x", "SiDS_URL_reserve",
                                            "http://b/y", "Interface", "UDP"});
    AbstractConnectorParms parms;
    read_connector_parms(*config, &parms);
    QCOMPARE(parms.sidsCallSign, QStringLiteral("GS1"));
    QCOMPARE(parms.sidsLatitude, QStringLiteral("55.7"));
    QCOMPARE(parms.sidsLongitude, QStringLiteral("37.6"));
    QCOMPARE(parms.sidsSatCallSign[0], QStringLiteral("SAT1A"));
    QCOMPARE(parms.sidsNoradId[0], QStringLiteral("1"));
    QCOMPARE(parms.sidsSatCallSign[1], QStringLiteral("SAT2B"));
    QCOMPARE(parms.sidsNoradId[1], QStringLiteral("2"));
    // SAT3C and 3 were given for this place above, yet it stays empty.
    QVERIFY(parms.sidsSatCallSign[2].isEmpty());
    QVERIFY(parms.sidsNoradId[2].isEmpty());
    QCOMPARE(parms.sidsUrlMain, QStringLiteral("http://a/x"));
    QCOMPARE(parms.sidsUrlReserve, QStringLiteral("http://b/y"));
}

void TestConnectorsFactory::builtLinkUsesSettings_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<bool>("viaStore");

    for (const QString interface : {"AGWPE", "KISSTCP", "UDP"}) {
        QTest::newRow(qPrintable(interface + " from the settings")) << interface << false;
        QTest::newRow(qPrintable(interface + " from the store")) << interface << true;
    }
}

// The store holds the settings of all three links at once, so the built link has to pick its own
// host and port from among them.
void TestConnectorsFactory::builtLinkUsesSettings()
{
    QFETCH(QString, interface);
    QFETCH(bool, viaStore);

    // Declared before the connector and so destroyed after it: the link never outlives the peer it
    // is connected to.
    TcpPeer peer;
    const quint16 udpPort = freeUdpPort();
    const QString port = QString::number(peer.port());
    const auto config = store(kStation
                              + QStringList{"Interface", interface, "AGWPE_Hostname", "127.0.0.1",
                                            "AGWPE_Port", port, "KISSTCP_Hostname", "127.0.0.1",
                                            "KISSTCP_Port", port, "UdpHostName", "127.0.0.1",
                                            "UdpPortName", QString::number(udpPort),
                                            "CALLSIGN_GND", "GRND1", "CALLSIGN_BRD", "BOARD"});
    std::unique_ptr<AbstractConnector> connector = build(*config, viaStore);
    QVERIFY(connector);

    if (interface == "UDP") {
        auto *udp = qobject_cast<UDP_Connector *>(connector.get());
        QCOMPARE(connector->linkObject(), udp->sender());
        // The UDP link is ready as soon as it is built, with no wait, unlike the TCP links below.
        QCOMPARE(connector->state(), AbstractConnector::HW_READY);
        QUdpSocket sender;
        // Eight bytes make a message without data: four 16-bit fields, low byte first, so 0700 is
        // id 7, then source 1, destination 2 and length 0.
        sender.writeDatagram(QByteArray::fromHex("0700 0100 0200 0000"),
                             QHostAddress::LocalHost, udpPort);
        QVERIFY(QTest::qWaitFor([] { return !rxCalls().empty(); }, 3000));
        QCOMPARE(int(rxCalls().front().msg.msgId), 7);
        QVERIFY(!QFileInfo::exists("logs")); // the UDP link neither forwards nor logs
        return;
    }

    // The AGWPE and KISSTCP connectors share this base class, so one set of checks serves both.
    auto *ax25 = qobject_cast<AX25_connector *>(connector.get());
    QCOMPARE(connector->linkObject(), ax25->interface());
    QVERIFY(peer.waitForConnections(1));
    // A TCP connection is completed in the event loop, so the state has to be waited for and
    // cannot be compared straight after the build.
    QVERIFY(waitForState(*connector, AbstractConnector::HW_READY));
    // Forwarding is configured: the reception logs are open.
    QCOMPARE(QDir("logs").entryList(QDir::Files).size(), 2);

    if (interface == "KISSTCP") {
        // Frames go from the ground call sign, SSID 0, to the board call sign, SSID 1.
        tag_dravin_message msg;
        msg.msgId = 0x0102;
        QCOMPARE(connector->dravin_send_message(&msg), qint64(0));
        // 27 bytes: one at each end of the frame, 17 of header and 8 of message. The header
        // therefore starts at offset 1 in the comparison below.
        QVERIFY(peer.waitForBytes(2 + 17 + 8));
        AX25Header hdr;
        // The expected header is built separately and compared byte by byte, which also requires
        // AX25Header to be exactly 17 bytes long.
        AX25_interface::fill_ax25_header(hdr, "GRND1", "BOARD", 0, 1);
        QCOMPARE(peer.received.mid(1, 17),
                 QByteArray(reinterpret_cast<const char *>(&hdr), int(sizeof hdr)));
    }
}

// Both numbers are indexes into the list. An empty combo box has the current index -1, which is
// what the dialog then returns.
void TestConnectorsFactory::devicesDialog_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("pick"); // -1: the dialog's own choice
    QTest::addColumn<int>("chosen");
    QTest::newRow("empty list") << QStringList() << -1 << -1;
    QTest::newRow("first by default") << QStringList{"can0", "can1"} << -1 << 0;
    QTest::newRow("second picked") << QStringList{"can0", "can1"} << 1 << 1;
}

void TestConnectorsFactory::devicesDialog()
{
    QFETCH(QStringList, devices);
    QFETCH(int, pick);
    QFETCH(int, chosen);
    QStringList shown;
    // show_devices_dialog() does not return until the dialog is closed, so the answer has to come
    // from a timer that runs in the dialog's own event loop.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        // The timer may fire before the dialog is up; it then simply tries again 10 ms later.
        if (!dialog)
            return;
        // Stopped before the click, so that a further tick cannot answer a second time.
        answer.stop();
        auto *box = dialog->findChild<QComboBox *>();
        // The entries are copied while the dialog still exists; after the click it may be gone.
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        if (pick >= 0)
            box->setCurrentIndex(pick);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // This must come before the next line, which blocks until the timer has pressed OK.
    answer.start(10);
    QCOMPARE(AbstractConnector::show_devices_dialog(devices), chosen);
    QCOMPARE(shown, devices);
}

DRAVIN_WIDGET_TEST_MAIN(TestConnectorsFactory)
#include "tst_connectorsfactory.moc"
