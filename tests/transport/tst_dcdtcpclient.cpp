/*
 * Drives the connection tool bar and checks what it shows, what state it stores and what it sends.
 * Two connections meet in DcdTcpClient: the hardware link given to setConnector(), whose state
 * changes it follows and which it reopens by timer after an error, and its own TCP client to a
 * message server. FakeConnector stands for the link where the test wants to set its state by hand,
 * a real UDP_Connector where binding a port matters, and TcpPeer plays the message server. The
 * sample icons have to be copied before the other tests, since these compare images with files
 * found relative to the current directory.
 */
#include "transport/dcdtcpclient.h"
#include "transport/dravin_ba.h"
#include "transport/udp_connector.h"
#include "model/dravintablerecord.h"
#include "common/qtmessages.h"
#include "rxcapture.h" // the links' receive callback, which the transport library needs
#include "tcppeer.h"
#include "common/testsupport.h"
#include "app/frame/toolbar.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A link whose state the test sets; it counts how often it is opened and closed and, when
// told to, fails every opening at once.
class FakeConnector : public AbstractConnector
{
    Q_OBJECT
public:
    // Without failOnInit the state is left alone, so an opening is only counted and the test
    // itself decides when the link becomes ready.
    void HW_init() override
    {
        ++inits;
        // The state changes inside the call, so a retry has already failed when it returns to its
        // caller.
        if (failOnInit)
            changeState(HW_ERROR);
    }
    void HW_close() override
    {
        // The state set next is the one the tool bar shows as "No connection".
        ++closes;
        changeState(HW_NOTINIT);
    }
    // No message is ever taken; the tests use this link for its state only.
    qint64 dravin_send_message(tag_dravin_message *) override { return -1; }

    int inits = 0;
    int closes = 0;
    bool failOnInit = false;
};

// Returns the first action with exactly this text, or null when there is none. initialState()
// checks both actions for null; the other tests use them directly.
QAction *actionNamed(DcdTcpClient &bar, const QString &text)
{
    const QList<QAction *> actions = bar.toolBar()->actions();
    for (QAction *a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QAction *serverAction(DcdTcpClient &bar)
{
    return actionNamed(bar, "DCD server");
}

QAction *satelliteAction(DcdTcpClient &bar)
{
    return actionNamed(bar, "Satellite connection");
}

// Relies on the tool bar holding a single button of interest: findChild() without a name gives the
// first one it finds.
QPushButton *pushButton(DcdTcpClient &bar)
{
    return bar.toolBar()->findChild<QPushButton *>();
}

// Renders the icon at its first available size and in a fixed pixel format, so that it can be
// compared with imageOfFile(), which converts to the same format.
QImage imageOf(const QIcon &icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    // An icon without sizes gives a null image, and first() must not be called on an empty list.
    if (sizes.isEmpty())
        return QImage();
    return icon.pixmap(sizes.first())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// An unreadable file gives a null image, which would equal that of an empty icon. The comparisons
// therefore mean something only once initTestCase() has copied the resources.
QImage imageOfFile(const QString &name)
{
    return QImage("resources/icons/" + name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the server part of the tool bar shows.
QString serverShown(DcdTcpClient &bar)
{
    // Joins button text, tool tip and check mark, so that one comparison catches any of the three
    // lagging behind the others. The constants below show the resulting form.
    return QString("%1 | %2 | %3")
        .arg(pushButton(bar)->text(), serverAction(bar)->toolTip(),
             serverAction(bar)->isChecked() ? "checked" : "unchecked");
}

// The message only points to data, so the caller's array has to outlive it. Source 3 and
// destination 4 turn up again as 0300 0400 in the bytes expected by messageServerEnd().
dravin_message message(uint16_t msgId, uint16_t length, uint8_t *data)
{
    dravin_message m;
    m.msgId = msgId;
    m.source = 3;
    m.destination = 4;
    m.length = length;
    m.data = data;
    return m;
}

// The button names the action it offers and not the state: it says "Connect" both without a
// connection and after an error.
const QString kNoConnection = "Connect | Server connection status: No connection | unchecked";
const QString kConnected = "Disconnect | Server connection status: Connected | checked";
const QString kError = "Connect | Server connection status: Error! | unchecked";

} // namespace


// Each test that needs a tool bar object makes its own, so no status carries over from one test to
// the next.
class TestDcdTcpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initialState();
    void missingIconsAreEmptyAndQuiet();
    void changeStatus_data();
    void changeStatus();
    void changeHwStatus_data();
    void changeHwStatus();
    void linkConnectedShowsComputerIcon();
    void followsLinkAndReconnectsAfterError();
    void udpLinkRestoredOnlyOnceItsPortIsBound();
    void button_data();
    void button();
    void parmChanged_data();
    void parmChanged();
    void parmChangeReconnectsServerUnlessNoConnection();
    void messageServerEnd();
    void toolBarLeavesWithItsOwner();
};

void TestDcdTcpClient::initTestCase()
{
    // Runs once before the other tests; if the copy fails, Qt Test does not run them.
    QVERIFY(testsupport::copySampleResources());
}

void TestDcdTcpClient::initialState()
{
    DcdTcpClient bar("127.0.0.1", 9000);
    QCOMPARE(bar.serverAddress(), QString("127.0.0.1"));
    QCOMPARE(bar.serverPort(), quint16(9000));
    QCOMPARE(bar.client()->host(), QString("127.0.0.1"));
    QCOMPARE(bar.client()->port(), quint16(9000));
    // Constructing the object stores address and port but opens nothing; messageServerEnd() has to
    // call start() for that.
    QCOMPARE(bar.client()->socket()->state(), QAbstractSocket::UnconnectedState);

    ToolBar *tb = bar.toolBar();
    QVERIFY(tb);
    QCOMPARE(tb->windowTitle(), QString("Dravin server connection tool bar"));
    QCOMPARE(tb->iconSize(), QSize(24, 24));
    QCOMPARE(tb->height(), 36);
    QVERIFY(serverAction(bar));
    QVERIFY(serverAction(bar)->isCheckable());
    QCOMPARE(serverShown(bar), kNoConnection);
    QCOMPARE(imageOf(serverAction(bar)->icon()), imageOfFile("server_stop.png"));

    QAction *sat = satelliteAction(bar);
    QVERIFY(sat);
    QCOMPARE(sat->toolTip(), QString("Satellite connection status: Unknown"));
    // The satellite action is disabled as long as its status is unknown, and this is the status at
    // the start.
    QVERIFY(!sat->isEnabled());
    QCOMPARE(imageOf(sat->icon()), imageOfFile("satellite_refreshmark_24x24.png"));
}

void TestDcdTcpClient::missingIconsAreEmptyAndQuiet()
{
    QTemporaryDir elsewhere;
    const QString home = QDir::currentPath();
    // The icons are looked up relative to the current directory, so moving to an empty one makes
    // them missing without touching the copied files.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QtMessages log(QtMessages::PassOn);
    {
        // The inner block destroys the tool bar before the directory is changed back and the log
        // is counted, so messages from its destruction count as well.
        DcdTcpClient bar("127.0.0.1", 9000);
        QVERIFY(serverAction(bar)->icon().isNull());
        QVERIFY(satelliteAction(bar)->icon().isNull());
        QCOMPARE(serverShown(bar), kNoConnection);
    }
    QVERIFY(QDir::setCurrent(home));
    QCOMPARE(log.countStartingWith(""), 0);
}

void TestDcdTcpClient::changeStatus_data()
{
    // Each row starts from ConnOk.
    QTest::addColumn<int>("status");
    // Columns after the status: the text from serverShown(), the icon file and the number expected
    // from connState(). Pending is the one state in which the button offers "Disconnect" while the
    // action is unchecked.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("stored");

    QTest::newRow("pending") << 0 << "Disconnect | Server connection status: Pending... | unchecked"
                             << "server_remove.png" << 0;
    QTest::newRow("none") << 1 << kNoConnection << "server_stop.png" << 1;
    QTest::newRow("ok") << 2 << kConnected << "server_accept.png" << 2;
    QTest::newRow("error") << 3 << kError << "server_cancel.png" << 3;
    // 4 is none of the states above, so text, icon and stored value must all remain those of
    // ConnOk.
    QTest::newRow("4 changes nothing") << 4 << kConnected << "server_accept.png" << 2;
}

void TestDcdTcpClient::changeStatus()
{
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(QString, icon);
    QFETCH(int, stored);

    DcdTcpClient bar("127.0.0.1", 9000);
    // A new tool bar already shows "No connection", so without this step the row "none" would pass
    // even if the slot did nothing.
    bar.slotChangeStatus(DravinTCPclient::ConnOk);
    bar.slotChangeStatus(static_cast<DravinTCPclient::ConnState>(status));
    QCOMPARE(serverShown(bar), shown);
    QCOMPARE(imageOf(serverAction(bar)->icon()), imageOfFile(icon));
    QCOMPARE(int(bar.connState()), stored);
}

void TestDcdTcpClient::changeHwStatus_data()
{
    // Each row starts from HwConnError.
    QTest::addColumn<uint>("status");
    // Only the unknown status, 100, disables the action; an error leaves it enabled.
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<uint>("stored");

    QTest::newRow("ok") << 2u << "Satellite connection status: Connected"
                        << "satellite_checkmark_24x24.png" << true << 2u;
    QTest::newRow("pending") << 1u << "Satellite connection status: Pending..."
                             << "satellite_refreshmark_24x24.png" << true << 1u;
    QTest::newRow("error") << 0u << "Satellite connection status: Error!"
                           << "satellite_blockmark_24x24.png" << true << 0u;
    // The tool bar starts with the refresh mark for an unknown status. Finding the block mark here
    // shows that the icon of the preceding error was kept and not set back.
    QTest::newRow("unknown keeps the icon")
        << 100u << "Satellite connection status: Unknown" << "satellite_blockmark_24x24.png"
        << false << 100u;
    QTest::newRow("3 changes nothing") << 3u << "Satellite connection status: Error!"
                                       << "satellite_blockmark_24x24.png" << true << 0u;
}

void TestDcdTcpClient::changeHwStatus()
{
    QFETCH(uint, status);
    QFETCH(QString, toolTip);
    QFETCH(QString, icon);
    QFETCH(bool, enabled);
    QFETCH(uint, stored);

    DcdTcpClient bar("127.0.0.1", 9000);
    // Moves away from the initial unknown status, so that each row, including the one that changes
    // nothing, has a definite state to be compared with.
    bar.slotChangeHwStatus(DravinTCPclient::HwConnError);
    bar.slotChangeHwStatus(static_cast<DravinTCPclient::HwConnState>(status));
    QAction *sat = satelliteAction(bar);
    QCOMPARE(sat->toolTip(), toolTip);
    QCOMPARE(imageOf(sat->icon()), imageOfFile(icon));
    QCOMPARE(sat->isEnabled(), enabled);
    QCOMPARE(uint(bar.hwConnState()), stored);
}

void TestDcdTcpClient::linkConnectedShowsComputerIcon()
{
    DcdTcpClient bar("127.0.0.1", 9000);
    // This slot gives the same text and state as slotChangeStatus(ConnOk), but the icon comes from
    // the widget style and not from server_accept.png.
    bar.slotConnected();
    QCOMPARE(serverShown(bar), kConnected);
    QCOMPARE(bar.connState(), DravinTCPclient::ConnOk);
    const QIcon computer = bar.toolBar()->style()->standardIcon(QStyle::SP_ComputerIcon);
    // If the style had no such icon, two null images would compare equal and the last check would
    // prove nothing.
    QVERIFY(!computer.isNull());
    QCOMPARE(imageOf(serverAction(bar)->icon()), imageOf(computer));
}

// One long scenario in which each stage starts from the state left by the one before: error,
// failed retries, recovery, second error, closing. The stages cannot be reordered.
void TestDcdTcpClient::followsLinkAndReconnectsAfterError()
{
    QtMessages log(QtMessages::PassOn);
    const QString failed = "Link AGWPE: connection failed, retrying every second.";
    const QString restored = "Link AGWPE: connection restored.";
    DcdTcpClient bar("127.0.0.1", 9000);
    FakeConnector link;
    link.setName("AGWPE");
    bar.setConnector(&link);
    QCOMPARE(serverShown(bar), kNoConnection);

    link.changeState(AbstractConnector::HW_READY);
    QCOMPARE(serverShown(bar), kConnected);

    link.changeState(AbstractConnector::HW_ERROR);
    QCOMPARE(serverShown(bar), kError);
    QCOMPARE(imageOf(serverAction(bar)->icon()), imageOfFile("server_cancel.png"));
    QCOMPARE(log.count(QtWarningMsg, failed), 1);
    // The error itself does not reopen the link; that is left to the timer, whose first try is due
    // within the 1.5 s below.
    QCOMPARE(link.inits, 0);
    QVERIFY2(QTest::qWaitFor([&] { return link.inits >= 1; }, 1500),
             "no reconnect within 1.5 s of the error");

    // The link stays down: the timer keeps trying, the failure is logged once.
    link.failOnInit = true;
    // At least one opening was counted before, so this normally waits for two more, about a second
    // apart. Each of them fails and reports the error again, which makes the single warning below
    // meaningful.
    QVERIFY(QTest::qWaitFor([&] { return link.inits >= 3; }, 3500));
    QCOMPARE(serverShown(bar), kError);
    QCOMPARE(log.count(QtWarningMsg, failed), 1);
    QCOMPARE(log.count(QtInfoMsg, restored), 0);

    // Back up: shown once, logged once, and the retries stop.
    link.changeState(AbstractConnector::HW_READY);
    QCOMPARE(serverShown(bar), kConnected);
    QCOMPARE(log.count(QtInfoMsg, restored), 1);
    // Reporting ready twice is not a second recovery.
    link.changeState(AbstractConnector::HW_READY);
    QCOMPARE(log.count(QtInfoMsg, restored), 1);
    const int inits = link.inits;
    // Longer than the retry interval of one second, so a timer still running would open the link
    // again and change the count.
    QTest::qWait(1300);
    QCOMPARE(link.inits, inits);

    // A new failure after the recovery is reported again.
    link.failOnInit = false;
    link.changeState(AbstractConnector::HW_ERROR);
    // The count goes from 1 to 2: one warning for each outage, however many retries it takes.
    QCOMPARE(log.count(QtWarningMsg, failed), 2);

    // Closed: no connection shown, no retries.
    link.changeState(AbstractConnector::HW_NOTINIT);
    // The error just above had started the retries again, so this checks that closing the link
    // stops a running timer.
    QCOMPARE(serverShown(bar), kNoConnection);
    const int closedInits = link.inits;
    QTest::qWait(1300);
    QCOMPARE(link.inits, closedInits);

    // A tool bar given a link that is up already shows it.
    link.changeState(AbstractConnector::HW_READY);
    DcdTcpClient second("127.0.0.1", 9000);
    // No state change follows, so setConnector() has to read the link's current state by itself.
    second.setConnector(&link);
    QCOMPARE(serverShown(second), kConnected);
}

// Opening alone changes nothing on display: the text stays as it was until the link reports its
// new state.
void TestDcdTcpClient::button_data()
{
    // linkState -1: no connector.
    QTest::addColumn<int>("linkState");
    QTest::addColumn<int>("inits");
    QTest::addColumn<int>("closes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no connector") << -1 << 0 << 0 << kNoConnection;
    QTest::newRow("no connection: opens, waits for the link")
        << int(AbstractConnector::HW_NOTINIT) << 1 << 0 << kNoConnection;
    QTest::newRow("error: opens") << int(AbstractConnector::HW_ERROR) << 1 << 0 << kError;
    // The fake link goes to HW_NOTINIT within HW_close(), so the new text is there as soon as the
    // click returns.
    QTest::newRow("connected: closes") << int(AbstractConnector::HW_READY) << 0 << 1
                                       << kNoConnection;
}

void TestDcdTcpClient::button()
{
    QFETCH(int, linkState);
    QFETCH(int, inits);
    QFETCH(int, closes);
    QFETCH(QString, shown);

    DcdTcpClient bar("127.0.0.1", 9000);
    FakeConnector link;
    // The connector is set first, so the tool bar learns the state from the change, as it does in
    // use.
    if (linkState >= 0) {
        bar.setConnector(&link);
        link.changeState(static_cast<AbstractConnector::HWState>(linkState));
    }
    // The event loop does not run between the click and the counts, so in the error row the one
    // opening comes from the button and not from the retry timer.
    pushButton(bar)->click();
    QCOMPARE(link.inits, inits);
    QCOMPARE(link.closes, closes);
    QCOMPARE(serverShown(bar), shown);
}

// Parameter names are matched with their exact case here. An unusable port becomes 0; the old one
// is not kept.
void TestDcdTcpClient::parmChanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");

    QTest::newRow("address") << "serverAddress" << "10.1.2.3" << "10.1.2.3" << 1000;
    QTest::newRow("port") << "serverPort" << "4321" << "127.0.0.1" << 4321;
    QTest::newRow("port not a number") << "serverPort" << "abc" << "127.0.0.1" << 0;
    // 70000 cut to 16 bits would be 4464; the expected 0 shows that it is refused as a whole.
    QTest::newRow("port too large") << "serverPort" << "70000" << "127.0.0.1" << 0;
    QTest::newRow("port in lower case") << "serverport" << "4321" << "127.0.0.1" << 1000;
    QTest::newRow("address in other case") << "ServerAddress" << "10.1.2.3" << "127.0.0.1"
                                           << 1000;
    QTest::newRow("other parameter") << "EnableQueue" << "1" << "127.0.0.1" << 1000;
}

void TestDcdTcpClient::parmChanged()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, address);
    QFETCH(int, port);

    DcdTcpClient bar("127.0.0.1", 1000);
    // The tool bar shows no connection at this point, so the change is only stored. It has to
    // reach the TCP client as well, which the last two checks confirm.
    bar.slotParmChanged(name, value);
    QCOMPARE(bar.serverAddress(), address);
    QCOMPARE(int(bar.serverPort()), port);
    QCOMPARE(bar.client()->host(), address);
    QCOMPARE(int(bar.client()->port()), port);
}

void TestDcdTcpClient::parmChangeReconnectsServerUnlessNoConnection()
{
    TcpPeer peer;
    DcdTcpClient bar("127.0.0.1", 1);
    const QString port = QString::number(peer.port());

    // No connection shown: only the port changes.
    bar.slotParmChanged("serverPort", port);
    // A connection attempt would not be visible at once, so it is given time to show before the
    // count is taken as zero.
    QTest::qWait(200);
    QCOMPARE(peer.connections, 0);

    // Otherwise the message-server client connects to the new place and registers.
    bar.slotChangeStatus(DravinTCPclient::ConnOk);
    bar.slotParmChanged("serverPort", port);
    QVERIFY(peer.waitForConnections(1));
    // The registration sent on connecting is 56 bytes long.
    QVERIFY(peer.waitForBytes(56));
    QCOMPARE(peer.received, InfoToByteArrayClient());

    // An open connection is closed and made again.
    bar.slotParmChanged("serverAddress", "127.0.0.1");
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(peer.waitForBytes(56));
    // Compared with one registration alone, so the peer's buffer must no longer hold what the
    // first connection sent.
    QCOMPARE(peer.received, InfoToByteArrayClient());
}

// Takes the message-server connection through its whole life: registration, a received message, a
// sent record, closing and reopening. No hardware link is set.
void TestDcdTcpClient::messageServerEnd()
{
    TcpPeer peer;
    DcdTcpClient bar("127.0.0.1", peer.port());
    QStringList events;
    connect(&bar, &DcdTcpClient::signal_callsign_received,
            [&](const QString &call) { events << "call:" + call; });
    connect(&bar, &DcdTcpClient::dravin_RX_message,
            [&](const dravin_message &msg, const QByteArray &data,
                const dcs_dravin_to_app_t &dcd) {
                // The id is written as four hex digits, so 0x0102 becomes 0102 and the whole event
                // "msg:0102:aabb:tag 7".
                events << QString("msg:%1:%2:tag %3").arg(msg.msgId, 4, 16, QChar('0'))
                              .arg(QString(data.toHex()))
                              .arg(dcd.tag);
            });

    bar.start();
    QVERIFY(peer.waitForBytes(56));
    QCOMPARE(peer.received, InfoToByteArrayClient());
    // The client counts as connected only after the server's answer, not merely once the socket is
    // open.
    peer.send(InfoToByteArrayServer());
    QVERIFY(QTest::qWaitFor(
        [&] { return bar.client()->connState() == DravinTCPclient::ConnOk; }));

    // A reported message with its AX.25 header: call sign first, then the message.
    uint8_t data[2] = {0xAA, 0xBB};
    dravin_message reported = message(0x0102, 2, data);
    AX25Header h;
    const char call[] = "Q3ZXV";
    // AX.25 addresses hold each character shifted left by one bit: 'Q', 0x51, becomes 0xA2.
    for (int i = 0; i < 5; ++i)
        h.source[i] = uint8_t(call[i] << 1);
    // The sixth place is a blank, 0x20, shifted in the same way. It pads the five letters and must
    // not appear in the call sign reported.
    h.source[5] = 0x40;
    peer.send(DravinToByteArrayServer(&reported, 11, 1, 0, 7, &h));
    QVERIFY(QTest::qWaitFor([&] { return events.size() >= 2; }));
    QCOMPARE(events, (QStringList{"call:Q3ZXV", "msg:0102:aabb:tag 7"}));

    // A record handed on for sending goes out with its id as the tag and waits for
    // transmission; the record keeps its own data.
    peer.received.clear();
    auto rec = QSharedPointer<DravinTableRecord>::create();
    rec->copyDravinMessage(reported);
    rec->recId = 7;
    rec->status = DravinTableRecord::WAITSEND;
    // A null record and a null message must be passed over. The exact comparison of the bytes
    // below would show anything sent for them.
    bar.can_send_from_que(QSharedPointer<DravinTableRecord>());
    bar.sendDravinToServer(nullptr, 1);
    bar.can_send_from_que(rec);
    QCOMPARE(rec->status, int(DravinTableRecord::WAITTX));
    // The record points to its own bytes and not to the local array, so it stays valid without the
    // message it was copied from.
    QVERIFY(rec->message.data != data);
    // The numbers are stored low byte first: 1A000000 is 26, the length of the whole packet from
    // 5EBA to 11BA, 07000000 is the tag taken from recId, and 0201 is the id 0x0102, followed by
    // source, destination, data length 2 and the data.
    const QByteArray expected =
        QByteArray::fromHex("5EBA 0010 0000 1A000000 07000000 0201 0300 0400 0200 AABB 11BA");
    QVERIFY(peer.waitForBytes(expected.size()));
    // Leaves time for surplus bytes to arrive, so that the comparison also proves nothing more was
    // sent.
    QTest::qWait(50);
    QCOMPARE(peer.received.toHex(' '), expected.toHex(' '));

    // The connection action closes and opens the message-server connection.
    bar.slotActionConnTriggered(false);
    // The old connection has to be seen to end before the new one is asked for. Unlike the push
    // button, which opens and closes the hardware link, this action works on the message-server
    // client.
    QVERIFY(peer.waitForClientGone());
    bar.slotActionConnTriggered(true);
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(peer.waitForBytes(56));
    QCOMPARE(peer.received, InfoToByteArrayClient());
}

void TestDcdTcpClient::udpLinkRestoredOnlyOnceItsPortIsBound()
{
    // Another program holds the UDP link's port (exclusively) when the link starts.
    QUdpSocket holder;
    // Port 0 lets the system choose a free port, which the link is then told to use.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    const quint16 port = holder.localPort();
    RxCapture rx;
    QtMessages log(QtMessages::PassOn);
    const QString failed = "Link UDP: connection failed, retrying every second.";
    const QString restored = "Link UDP: connection restored.";

    // Wired as at start-up: the tool bar follows the link's Connected and its state, then the
    // link is opened once more.
    UDP_Connector link("127.0.0.1", port);
    link.setName("UDP");
    DcdTcpClient bar("127.0.0.1", 9000);
    // linkObject() gives a plain object whose signal is known only by name, hence the string form
    // of connect.
    QObject::connect(link.linkObject(), SIGNAL(Connected()), &bar, SLOT(slotConnected()));
    bar.setConnector(&link);
    link.HW_init();
    // Created after the start-up steps, so it records only the state changes made by later
    // retries.
    QSignalSpy states(&link, &AbstractConnector::stateChanges);

    QCOMPARE(link.state(), AbstractConnector::HW_ERROR);
    QCOMPARE(serverShown(bar), kError);
    // One warning, although the link has failed more than once by now.
    QCOMPARE(log.count(QtWarningMsg, failed), 1);
    // The warning tells which port the link listens on instead; that port does receive.
    const QRegularExpressionMatch instead =
        QRegularExpression(QStringLiteral("^UDP link: cannot listen on port %1 \\(.+\\): nothing "
                                          "sent to port %1 arrives\\. Until it can, the link "
                                          "listens on port (\\d+) instead and sends from it\\.$")
                               .arg(port))
            .match(log.lastStartingWith(QStringLiteral("UDP link: ")));
    // The pattern names the wanted port twice and captures the substitute one. On a mismatch the
    // actual message is printed.
    QVERIFY2(instead.hasMatch(), qPrintable(log.lastStartingWith(QStringLiteral("UDP link: "))));
    QUdpSocket peer;
    peer.writeDatagram(QByteArray::fromHex("0700 0100 0200 0000"), QHostAddress::LocalHost,
                       instead.captured(1).toUShort());
    // The datagram went to the captured port, so its arrival shows that the link really listens
    // there while it still counts as failed.
    QTRY_COMPARE(int(rx.calls.size()), 1);
    QCOMPARE(int(rx.calls.front().msg.msgId), 7);

    // The tool bar's timer retries; while the port is held, nothing is restored and nothing
    // is said again.
    QVERIFY(QTest::qWaitFor([&] { return states.size() >= 2; }, 3500));
    QCOMPARE(link.state(), AbstractConnector::HW_ERROR);
    QCOMPARE(serverShown(bar), kError);
    QCOMPARE(log.count(QtInfoMsg, restored), 0);
    QCOMPARE(log.count(QtWarningMsg, failed), 1);
    QCOMPARE(log.countStartingWith(QStringLiteral("UDP link: cannot listen")), 1);

    // Freed, the port is bound at the next retry: restored, and what is sent to it arrives.
    holder.close();
    // With a retry each second, 3 s leave room for more than one try after the port is freed.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QtInfoMsg, restored), 1, 3000);
    QCOMPARE(link.state(), AbstractConnector::HW_READY);
    QCOMPARE(serverShown(bar), kConnected);
    QVERIFY(link.sender()->listening());
    // Id 8 tells this datagram, sent to the configured port, from the earlier one with id 7.
    peer.writeDatagram(QByteArray::fromHex("0800 0100 0200 0000"), QHostAddress::LocalHost, port);
    QTRY_COMPARE(int(rx.calls.size()), 2);
    QCOMPARE(int(rx.calls.back().msg.msgId), 8);
    QCOMPARE(log.count(QtInfoMsg, restored), 1);
}

void TestDcdTcpClient::toolBarLeavesWithItsOwner()
{
    // Deleted first, as at shutdown: the tool bar leaves the window.
    QMainWindow window;
    auto *bar = new DcdTcpClient("127.0.0.1", 9000);
    // The window becomes the parent of the tool bar, so either side may be the one that deletes
    // it; the two halves of this test take one order each.
    window.addToolBar(bar->toolBar());
    QCOMPARE(window.findChildren<ToolBar *>().size(), 1);
    // The destructor has to remove the tool bar itself, or the window would keep one whose owner
    // is gone.
    delete bar;
    QVERIFY(window.findChildren<ToolBar *>().isEmpty());

    // The window going first takes the tool bar; the object outlives it safely.
    auto *window2 = new QMainWindow;
    DcdTcpClient bar2("127.0.0.1", 9000);
    FakeConnector link;
    bar2.setConnector(&link);
    window2->addToolBar(bar2.toolBar());
    delete window2;
    // After the window has deleted the tool bar, toolBar() has to return null and not the old
    // address.
    QVERIFY(!bar2.toolBar());
    // The link is still followed without a tool bar: the state is stored, and the missing widgets
    // must not be touched.
    link.changeState(AbstractConnector::HW_READY);
    bar2.slotChangeHwStatus(DravinTCPclient::HwConnOk);
    QCOMPARE(bar2.connState(), DravinTCPclient::ConnOk);
}

DRAVIN_WIDGET_TEST_MAIN(TestDcdTcpClient)
#include "tst_dcdtcpclient.moc"
