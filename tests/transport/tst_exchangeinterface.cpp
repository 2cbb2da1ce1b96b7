/*
 * Drives DravinExchangeInterface without real hardware, in both directions. On the way out a
 * record enters through can_send_from_que, a recording link notes what it was handed, and the
 * record's status and the can_sent_record signal are checked. On the way in, the free callbacks
 * such as dravin_RX_message find the interface through the process-wide pointer dravinIF, so the
 * tests that expect an announcement install it first. Announcements are collected in plain vectors
 * over direct connections, which are filled by the time the call returns, so no test here runs an
 * event loop.
 */
#include "transport/dravinexchangeinterface.h"
#include "common/qtmessages.h"

#include <QtTest>

#include <vector>

namespace {

// A link that records what it is asked to send and answers with a set result.
class FakeConnector : public AbstractConnector
{
public:
    // msg is a plain copy of the head, so its data pointer still refers to the sender's block,
    // while bytes is a deep copy taken during the call. The pointer shows which block was sent,
    // the bytes show what it held at that moment.
    struct Sent {
        tag_dravin_message msg;
        QByteArray bytes;
    };

    void HW_init() override { ++inits; }
    void HW_close() override { ++closes; }
    qint64 dravin_send_message(tag_dravin_message *msg) override
    {
        Sent s{*msg, QByteArray()};
        // With a null data pointer bytes stays empty, whatever length the head claims, so nothing
        // is read through the pointer.
        if (msg->data)
            s.bytes = QByteArray(reinterpret_cast<const char *>(msg->data), msg->length);
        sent.push_back(s);
        return result;
    }

    std::vector<Sent> sent;
    // Handed back as it stands by dravin_send_message. The tests use a negative value for a failed
    // write and zero or more for success.
    qint64 result = 0;
    int inits = 0;
    int closes = 0;
};

// Stands in for the history model: the signal and slot the start-up connects by signature.
class HistoryStandIn : public QObject
{
    Q_OBJECT
signals:
    // The string-based connect in startUpConnectionsBySignature finds this signal by its
    // normalised text, in which the const reference is dropped. Changing the parameter type breaks
    // that connection at run time, not at compile time.
    void signalSendFromHistory(QSharedPointer<DravinTableRecord> const &rec_ptr);

public slots:
    // Parameter types are matched as text here too, so dravin_message has to be spelled as it is
    // in the interface's signal; another name for the same type would not match.
    void slotNewFromDravin(dravin_message msg, QByteArray data)
    {
        received.push_back({msg, data});
    }

public:
    struct Received {
        dravin_message msg;
        QByteArray data;
    };
    std::vector<Received> received;
};

struct Announced {
    dravin_message msg;
    QByteArray data;
};

// Keeps what the interface announces.
struct Listener {
    // The lambdas capture this and have no context object, so the connections last as long as
    // iface. A Listener must therefore not be copied or moved, and iface must not emit these
    // signals once it is gone.
    explicit Listener(DravinExchangeInterface &iface)
    {
        QObject::connect(&iface, &DravinExchangeInterface::dravin_RX_message,
                         [this](dravin_message msg, QByteArray data) {
                             messages.push_back({msg, data});
                         });
        QObject::connect(&iface, &DravinExchangeInterface::dravin_error,
                         [this](ushort code) { errors.push_back(code); });
        QObject::connect(&iface, &DravinExchangeInterface::can_sent_record,
                         [this](const QSharedPointer<DravinTableRecord> &rec) {
                             sentRecords.push_back(rec);
                         });
    }
    std::vector<Announced> messages;
    std::vector<ushort> errors;
    std::vector<QSharedPointer<DravinTableRecord>> sentRecords;
};

// A record holding a message with its own data block.
QSharedPointer<DravinTableRecord> makeRecord(const QByteArray &bytes)
{
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    tag_dravin_message msg;
    msg.msgId = 0x0421;
    msg.source = 1;
    msg.destination = 0x1A;
    // The length field has 16 bits, so an array of more than 65535 bytes would be recorded with a
    // wrong length.
    msg.length = static_cast<uint16_t>(bytes.size());
    // Using constData() with a cast avoids detaching the array. The head only borrows this buffer
    // until copyDravinMessage has given the record its own block.
    msg.data = reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.constData()));
    rec->copyDravinMessage(msg);
    rec->dataBytes = bytes;
    rec->status = DravinTableRecord::WAITSEND;
    return rec;
}

// Sets the process-wide interface for the lifetime of the object.
struct Installed {
    explicit Installed(DravinExchangeInterface *iface) { dravinIF = iface; }
    // The destructor also runs when a failed QCOMPARE leaves the test early, so the next test
    // doesn't meet a pointer to a destroyed interface. It resets to null instead of restoring an
    // earlier value, so two of these must not be nested.
    ~Installed() { dravinIF = nullptr; }
};

} // namespace

class TestExchangeInterface : public QObject
{
    Q_OBJECT
private slots:
    void sendSetsStatus_data();
    void sendSetsStatus();
    void sendRefusesMessageWithoutData();
    void sendWithoutRecord();

    void callbacksAnnounceOnce_data();
    void callbacksAnnounceOnce();
    void receivedWithoutDataDropped();
    void errorRouted();
    void withoutInterfaceNothingHappens();

    void startUpConnectionsBySignature();
    void initOpensLinkOnce();
};

// SENTOK needs both a link in HW_READY and a result that is not negative. The rows with a state
// other than ready return 3, a good result, so the state alone must turn them into SENTERR. Zero
// counts as sent.
void TestExchangeInterface::sendSetsStatus_data()
{
    QTest::addColumn<AbstractConnector::HWState>("state");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<int>("status");

    QTest::newRow("ready, sent") << AbstractConnector::HW_READY << qint64(3)
                                 << int(DravinTableRecord::SENTOK);
    QTest::newRow("ready, result 0") << AbstractConnector::HW_READY << qint64(0)
                                     << int(DravinTableRecord::SENTOK);
    QTest::newRow("ready, write failed") << AbstractConnector::HW_READY << qint64(-1)
                                         << int(DravinTableRecord::SENTERR);
    QTest::newRow("not connected") << AbstractConnector::HW_NOTINIT << qint64(3)
                                   << int(DravinTableRecord::SENTERR);
    QTest::newRow("link in error") << AbstractConnector::HW_ERROR << qint64(3)
                                   << int(DravinTableRecord::SENTERR);
}

void TestExchangeInterface::sendSetsStatus()
{
    QFETCH(AbstractConnector::HWState, state);
    QFETCH(qint64, result);
    QFETCH(int, status);

    FakeConnector link;
    link.changeState(state);
    link.result = result;
    DravinExchangeInterface iface(&link);
    Listener listener(iface);

    const QSharedPointer<DravinTableRecord> rec = makeRecord(QByteArray::fromHex("C0FFEE"));
    // Remembered before the call, so that the later comparisons show the record's block was
    // neither copied for sending nor replaced afterwards.
    uint8_t *block = rec->message.data;
    iface.can_send_from_que(rec);

    // Holds for each row: even when the link is not ready it is still asked to send, and its state
    // only affects the status.
    QCOMPARE(int(link.sent.size()), 1);
    const FakeConnector::Sent &sent = link.sent.front();
    QCOMPARE(int(sent.msg.msgId), 0x0421);
    QCOMPARE(int(sent.msg.source), 1);
    QCOMPARE(int(sent.msg.destination), 0x1A);
    QCOMPARE(int(sent.msg.length), 3);
    QVERIFY(sent.msg.data == block); // the record's own block, read in place
    QCOMPARE(sent.bytes, QByteArray::fromHex("C0FFEE"));

    QCOMPARE(rec->status, status);
    QVERIFY(rec->message.data == block);
    QCOMPARE(int(listener.sentRecords.size()), 1);
    // QSharedPointer compares addresses, so this demands the very record that was passed in, not
    // an equal copy.
    QVERIFY(listener.sentRecords.front() == rec);
}

void TestExchangeInterface::sendRefusesMessageWithoutData()
{
    // What a failed compose leaves: a length in the head and no data block.
    FakeConnector link;
    // With a ready link and a result of 4 the record would end as SENTOK if it got through, so
    // SENTERR below can only come from the refusal.
    link.changeState(AbstractConnector::HW_READY);
    link.result = 4;
    DravinExchangeInterface iface(&link);
    Listener listener(iface);

    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    rec->message.msgId = 0x22;
    rec->message.length = 4;
    // The bytes are present in dataBytes but not in message.data. The refusal goes by the message
    // alone and doesn't fall back on this array.
    rec->dataBytes = QByteArray(4, '\x55');
    rec->status = DravinTableRecord::WAITSEND;

    // Has to be registered before the call, and the test fails if this exact text is not logged.
    // The id appears in hex, the length in decimal.
    QTest::ignoreMessage(QtWarningMsg,
                         "Exchange interface: message 0x22 refused, it has no data for its "
                         "length 4");
    iface.can_send_from_que(rec);

    QVERIFY(link.sent.empty());
    QCOMPARE(rec->status, int(DravinTableRecord::SENTERR));
    // A refused record is announced like a sent one, so listeners learn of the failure from its
    // status.
    QCOMPARE(int(listener.sentRecords.size()), 1);
}

void TestExchangeInterface::sendWithoutRecord()
{
    FakeConnector link;
    link.changeState(AbstractConnector::HW_READY);
    DravinExchangeInterface iface(&link);
    Listener listener(iface);

    // A null pointer is dropped before both the link and the signal, since there is no record to
    // carry a status.
    iface.can_send_from_que(QSharedPointer<DravinTableRecord>());

    QVERIFY(link.sent.empty());
    QVERIFY(listener.sentRecords.empty());
}

void TestExchangeInterface::callbacksAnnounceOnce_data()
{
    // Selects the callback: 0 is dravin_RX_message, 1 is dravin_RX_message_ex with a header, 2 is
    // the same with a null header. The expectations are equal for the three, so the header must
    // not change what is announced.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray three = QByteArray::fromHex("0102C0");
    QTest::newRow("dravin_RX_message") << 0 << three;
    QTest::newRow("dravin_RX_message, no data") << 0 << QByteArray();
    QTest::newRow("dravin_RX_message_ex with a header") << 1 << three;
    QTest::newRow("dravin_RX_message_ex without a header") << 2 << three;
    QTest::newRow("dravin_RX_message_ex, no data") << 1 << QByteArray();
}

void TestExchangeInterface::callbacksAnnounceOnce()
{
    QFETCH(int, entry);
    QFETCH(QByteArray, bytes);

    FakeConnector link;
    DravinExchangeInterface iface(&link);
    Installed installed(&iface);
    Listener listener(iface);

    // The caller's buffer holds exactly the message's bytes: a read past them is caught.
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    tag_dravin_message msg;
    msg.msgId = 0xF00D;
    msg.source = 0x1A;
    msg.destination = 1;
    msg.length = static_cast<uint16_t>(buffer.size());
    // An empty message has length 0 and a null pointer, which is valid and is announced. Only a
    // null pointer with a length above 0 is dropped, as receivedWithoutDataDropped shows.
    msg.data = buffer.empty() ? nullptr : buffer.data();
    uint8_t *const callerData = msg.data;

    AX25Header hdr;
    hdr.pid = 0xF0;
    if (entry == 0)
        dravin_RX_message(&msg);
    else
        dravin_RX_message_ex(&msg, entry == 1 ? &hdr : nullptr);

    QCOMPARE(int(listener.messages.size()), 1);
    const Announced &a = listener.messages.front();
    QCOMPARE(int(a.msg.msgId), 0xF00D);
    QCOMPARE(int(a.msg.source), 0x1A);
    QCOMPARE(int(a.msg.destination), 1);
    QCOMPARE(int(a.msg.length), bytes.size());
    // The announced head carries no pointer; the bytes travel only in the QByteArray. A receiver
    // thus can't hold on to the caller's buffer, which may be gone after the callback.
    QVERIFY(a.msg.data == nullptr);
    QCOMPARE(a.data, bytes);

    // The caller's message and buffer are as they were.
    QVERIFY(msg.data == callerData);
    QCOMPARE(int(msg.length), bytes.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), int(buffer.size())),
             bytes);
}

void TestExchangeInterface::receivedWithoutDataDropped()
{
    FakeConnector link;
    DravinExchangeInterface iface(&link);
    Installed installed(&iface);
    Listener listener(iface);

    tag_dravin_message msg;
    msg.msgId = 0x31;
    // The data pointer is not set, so this relies on a new message starting with a null one.
    msg.length = 3;
    QTest::ignoreMessage(QtWarningMsg,
                         "Exchange interface: received message 0x31 dropped, it has no data for "
                         "its length 3");
    dravin_RX_message(&msg);
    QVERIFY(listener.messages.empty());
}

void TestExchangeInterface::errorRouted()
{
    FakeConnector link;
    DravinExchangeInterface iface(&link);
    Installed installed(&iface);
    Listener listener(iface);

    dravin_error(12);
    server_route_dravin_error(3);
    // Both entry points end in the same signal, in call order. The extra parentheses keep the
    // preprocessor from splitting the macro argument at the comma inside the braces.
    QCOMPARE(listener.errors, (std::vector<ushort>{12, 3}));
    QVERIFY(listener.messages.empty());
}

void TestExchangeInterface::withoutInterfaceNothingHappens()
{
    FakeConnector link;
    DravinExchangeInterface iface(&link); // exists, but is not the process-wide one
    Listener listener(iface);
    // Depends on each earlier Installed having reset the pointer.
    QVERIFY(dravinIF == nullptr);
    QtMessages log(QtMessages::PassOn);

    uint8_t byte = 7;
    tag_dravin_message msg;
    msg.length = 1;
    msg.data = &byte;
    tag_dravin_message noData;
    // A length without data logs a warning when an interface is installed; without one it has to
    // pass in silence.
    noData.length = 5;
    dravin_RX_message(&msg);
    dravin_RX_message_ex(&msg, nullptr);
    server_route_dravin_rx_message(&msg);
    dravin_RX_message(&noData);
    dravin_error(4);
    server_route_dravin_error(4);
    dravin_RX_event(1, 1); // nothing is queued

    QVERIFY(listener.messages.empty());
    QVERIFY(listener.errors.empty());
    QCOMPARE(log.countStartingWith(QString()), 0);
    QCOMPARE(int(byte), 7);
}

void TestExchangeInterface::startUpConnectionsBySignature()
{
    FakeConnector link;
    link.changeState(AbstractConnector::HW_READY);
    link.result = 2;
    DravinExchangeInterface iface(&link);
    Installed installed(&iface);
    HistoryStandIn history;

    // A log connected first sees the record before the link sets its status.
    std::vector<int> statusSeenByLog;
    connect(&history, &HistoryStandIn::signalSendFromHistory,
            [&](const QSharedPointer<DravinTableRecord> &rec) {
                statusSeenByLog.push_back(rec->status);
            });
    // Slots run in the order they were connected, so this must come after the log's connection:
    // the log sees WAITSEND and only then does the interface set SENTOK. A signature that doesn't
    // match makes connect return false at run time, hence the QVERIFY.
    QVERIFY(connect(&history, SIGNAL(signalSendFromHistory(QSharedPointer<DravinTableRecord>)),
                    &iface, SLOT(can_send_from_que(QSharedPointer<DravinTableRecord>))));
    QVERIFY(connect(&iface, SIGNAL(dravin_RX_message(dravin_message,QByteArray)), &history,
                    SLOT(slotNewFromDravin(dravin_message,QByteArray))));

    const QSharedPointer<DravinTableRecord> rec = makeRecord(QByteArray::fromHex("ABCD"));
    emit history.signalSendFromHistory(rec);
    QCOMPARE(statusSeenByLog, std::vector<int>{DravinTableRecord::WAITSEND});
    QCOMPARE(rec->status, int(DravinTableRecord::SENTOK));
    QCOMPARE(int(link.sent.size()), 1);

    uint8_t data[] = {0x10, 0x20};
    tag_dravin_message msg;
    msg.msgId = 0x77;
    msg.length = 2;
    msg.data = data;
    dravin_RX_message_ex(&msg, nullptr);
    QCOMPARE(int(history.received.size()), 1);
    QCOMPARE(int(history.received.front().msg.msgId), 0x77);
    QVERIFY(history.received.front().msg.data == nullptr);
    QCOMPARE(history.received.front().data, QByteArray::fromHex("1020"));
}

void TestExchangeInterface::initOpensLinkOnce()
{
    FakeConnector link;
    DravinExchangeInterface iface(&link);
    // Constructing the interface must leave the link alone; it is opened only by dravin_init.
    QCOMPARE(link.inits, 0);
    iface.dravin_init();
    QCOMPARE(link.inits, 1);
    QCOMPARE(link.closes, 0);
}

QTEST_GUILESS_MAIN(TestExchangeInterface)
#include "tst_exchangeinterface.moc"
