/*
 * Exercises the CAN message transport at three levels: DravinCanTransport alone, writing into a
 * Recorder; the process-wide module, sending through a LoopbackPort that returns its frames; and
 * the copy inside DravinExchangeInterface, fed by its connector's signal. Messages are cut into
 * frames, put together again and surface as signals of the interface, as do error codes. The
 * module's port and dravinIF are process-wide, so Module sets both on construction and releases
 * both on destruction, which lets every test that uses it start afresh.
 */
#include "transport/dravin.h"
#include "transport/dravinexchangeinterface.h"
#include "transport/nullreader.h"

#include <QPointer>
#include <QtTest>

#include <cstring>
#include <vector>

namespace {

QString frameText(const tag_can_message &f)
{
    // Reads as id in hex, flags, dlc and then dlc bytes of data: "22/0/2:0201" is id 0x22, no
    // flags, two bytes.
    return QString("%1/%2/%3:%4")
        .arg(f.id, 0, 16)
        .arg(f.flags)
        .arg(f.dlc)
        .arg(QString(QByteArray(reinterpret_cast<const char *>(f.data), f.dlc).toHex()));
}

// Writes down what a transport produces.
struct Recorder : DravinCanTransport::Output {
    void canSendFrame(tag_can_message *frame) override
    {
        frames << frameText(*frame);
        // QCOMPARE returns from this callback only: the test is marked as failed, but the
        // transport carries on sending.
        QCOMPARE(frame->reserved, uint8_t(0));
    }
    void canMessageComplete(uint16_t, uint16_t) override {}
    void canDeliver(tag_dravin_message *) override {}
    void canError(uint16_t code) override { errors << code; }
    QStringList frames;
    QList<int> errors;
};

// A CAN port that keeps every frame it is given and, when looping, feeds it straight back to
// the module as the frame it received.
class LoopbackPort : public AbstractConnector
{
public:
    void HW_init() override { ++inits; }
    void HW_close() override { ++closes; }
    qint64 dravin_send_message(tag_dravin_message *) override { return 0; }
    int can_HW_send_message(tag_can_message *frame) override
    {
        sent.push_back(*frame);
        // The frame is received inside the send call, so a message has been delivered by the time
        // dravin_send_message returns and the tests need no event loop. With loop off, frames only
        // pile up in sent and a test can feed back the ones it chooses.
        if (loop) {
            m_receivedCANMessage = *frame;
            can_HW_receive_message_impl();
        }
        return 0;
    }
    bool loop = true;
    int inits = 0;
    int closes = 0;
    std::vector<tag_can_message> sent;
};

struct Delivered {
    dravin_message msg;
    QByteArray data;
};

// The module over a looping port, with the process-wide interface set (over a link that does
// nothing) so that deliveries and errors surface as its signals.
struct Module {
    Module() : iface(&link)
    {
        // Set before the port is opened, so that whatever the module reports from then on has an
        // interface to go to.
        dravinIF = &iface;
        QObject::connect(&iface, &DravinExchangeInterface::dravin_RX_message,
                         [this](dravin_message msg, QByteArray data) {
                             delivered.push_back({msg, data});
                         });
        QObject::connect(&iface, &DravinExchangeInterface::dravin_error,
                         [this](ushort code) { errors << code; });
        // Init_CAN_port takes ownership; the pointer is kept for looking at the port and is not to
        // be deleted here.
        port = new LoopbackPort;
        Init_CAN_port(port);
    }
    ~Module()
    {
        // Deletes the port while the interface still exists; after this, port dangles.
        Close_CAN_port();
        dravinIF = nullptr;
    }

    // Must stay ahead of iface, whose constructor gets its address: members are built in the order
    // of declaration.
    NullReader link;
    DravinExchangeInterface iface;
    LoopbackPort *port;
    std::vector<Delivered> delivered;
    QList<int> errors;
};

// The result points into data without copying it, so data must outlive the message and must not be
// resized meanwhile. Empty data gives a null pointer.
dravin_message message(uint16_t msgId, uint16_t source, uint16_t destination, QByteArray &data)
{
    dravin_message m;
    m.msgId = msgId;
    m.source = source;
    m.destination = destination;
    m.length = uint16_t(data.size());
    m.data = data.isEmpty() ? nullptr : reinterpret_cast<uint8_t *>(data.data());
    return m;
}

QByteArray pattern(int n)
{
    QByteArray out(n, '\0');
    // Since 7 is odd, the values repeat only after 256 bytes, so a lost, doubled or swapped frame
    // within that span changes the result.
    for (int i = 0; i < n; ++i)
        out[i] = char(i * 7 + 3);
    return out;
}

// A frame from text "id flags hexdata", dlc = the data's size unless given after a slash
// ("id flags hexdata/dlc").
tag_can_message frameFrom(const QString &text)
{
    const QStringList parts = text.split(' ');
    tag_can_message f;
    f.id = parts.at(0).toUInt(nullptr, 16);
    f.flags = uint8_t(parts.at(1).toUInt());
    // A missing data field still gives one empty part, so at(0) is valid and the frame has dlc 0.
    const QStringList dataAndDlc = parts.value(2).split('/');
    const QByteArray data = QByteArray::fromHex(dataAndDlc.at(0).toLatin1());
    std::memcpy(f.data, data.constData(), size_t(qMin(data.size(), 8)));
    // A dlc after the slash is taken unchecked, so that "0201/9" can build a frame that claims
    // more than the eight bytes a CAN frame holds.
    f.dlc = uint8_t(dataAndDlc.size() > 1 ? dataAndDlc.at(1).toUInt() : uint(data.size()));
    return f;
}

} // namespace

class TestCanTransport : public QObject
{
    Q_OBJECT
private slots:
    void crc();
    void encoder_data();
    void encoder();
    void roundTripEveryLength();
    void statusAfterInit();
    void errors_data();
    void errors();
    void startOfSizeTwoDeliversEmptyMessage();
    void interfaceCopyReceivesAndReports();
    void portGlueOwnsThePort();
};

void TestCanTransport::crc()
{
    const QByteArray check("123456789");
    // 0x31C3 is the well-known check value of the CRC with polynomial 0x1021 and start value 0.
    QCOMPARE(crc16(reinterpret_cast<const uint8_t *>(check.constData()), 9), uint16_t(0x31C3));
    // A long message without data relies on this: its two CRC bytes are 0000.
    QCOMPARE(crc16(nullptr, 0), uint16_t(0));
}

void TestCanTransport::encoder_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("frames");

    // pattern(n): 03 0a 11 18 1f 26 2d 34 3b 42 49 50 57 5e ...
    QTest::newRow("empty") << 0x0102 << 1 << 2 << 0 << QStringList{"22/0/2:0201"};
    // Up to six bytes fit in one frame behind the message id, low byte first. The CAN id is source
    // << 5 | destination: 1 << 5 | 2 = 0x22.
    QTest::newRow("6 bytes, one frame")
        << 0x0102 << 1 << 2 << 6 << QStringList{"22/0/8:0201030a11181f26"};
    // A longer message opens with a start frame: the marker 0xFFFE, the message id and the size
    // including two CRC bytes, 7 + 2 = 9. Data frames add 0x400 to the CAN id. The CRC follows the
    // data, low byte first, and may be split: 0x5832 leaves its 32 in the first frame and its 58
    // in the second.
    QTest::newRow("7 bytes, start and 8 + 1")
        << 0x0102 << 1 << 2 << 7
        << QStringList{"22/0/6:feff02010900", "422/0/8:030a11181f262d32", "422/0/1:58"};
    QTest::newRow("14 bytes, start and two full frames")
        << 0x0102 << 1 << 2 << 14
        << QStringList{"22/0/6:feff02011000", "422/0/8:030a11181f262d34",
                       "422/0/8:3b424950575e4e13"};
    QTest::newRow("standard 31 to 31") << 0x10 << 31 << 31 << 7
                                       << QStringList{"3ff/0/6:feff10000900",
                                                      "7ff/0/8:030a11181f262d32", "7ff/0/1:58"};
    // An address above 31 does not fit in five bits, so flag 4 marks an extended id, source << 14
    // | destination: 32 << 14 | 1 = 0x80001. Data frames add 0x10000000 there.
    QTest::newRow("extended 32 to 1") << 0x10 << 32 << 1 << 7
                                      << QStringList{"80001/4/6:feff10000900",
                                                     "10080001/4/8:030a11181f262d32",
                                                     "10080001/4/1:58"};
    QTest::newRow("extended, highest addresses")
        << 0x10 << 16383 << 16383 << 1 << QStringList{"fffffff/4/3:100003"};
    // In a single frame this id would look like the start marker, so even an empty message takes
    // the long form, with size 2 for the CRC alone.
    QTest::newRow("id 0xFFFE always long")
        << 0xFFFE << 1 << 2 << 0 << QStringList{"22/0/6:fefffeff0200", "422/0/2:0000"};
}

void TestCanTransport::encoder()
{
    QFETCH(int, msgId);
    QFETCH(int, source);
    QFETCH(int, destination);
    QFETCH(int, length);
    QFETCH(QStringList, frames);

    Recorder out;
    DravinCanTransport can(out);
    QByteArray data = pattern(length);
    dravin_message m = message(uint16_t(msgId), uint16_t(source), uint16_t(destination), data);
    can.sendMessage(&m);
    QVERIFY(out.frames.isEmpty()); // not initialised: nothing leaves
    can.init();
    can.sendMessage(&m);
    QCOMPARE(out.frames, frames);
    // Covers the first call too: sending before init is dropped without an error.
    QVERIFY(out.errors.isEmpty());
}

void TestCanTransport::roundTripEveryLength()
{
    Module module;
    // Two routes with standard ids and two with extended ones, on both sides of the 31 to 32
    // border.
    const std::pair<uint16_t, uint16_t> routes[] = {{1, 2}, {31, 0}, {32, 1}, {16383, 7}};
    for (const auto &route : routes) {
        // Runs through single frames, full and partly filled last frames, and a CRC split over two
        // frames, as at n = 7, where 9 bytes make 8 + 1.
        for (int n = 0; n <= 300; ++n) {
            module.delivered.clear();
            QByteArray data = pattern(n);
            dravin_message m = message(uint16_t(0x4000 + n), route.first, route.second, data);
            dravin_send_message(&m);
            QVERIFY2(module.delivered.size() == 1,
                     qPrintable(QString("length %1 from %2").arg(n).arg(route.first)));
            const Delivered &d = module.delivered.front();
            QCOMPARE(d.msg.msgId, m.msgId);
            QCOMPARE(d.msg.source, route.first);
            QCOMPARE(d.msg.destination, route.second);
            QCOMPARE(int(d.msg.length), n);
            // The bytes travel in the QByteArray; the message copied into the signal carries no
            // pointer.
            QVERIFY(!d.msg.data);
            QCOMPARE(d.data, data);
        }
    }
    QVERIFY(module.errors.isEmpty());
    // After 1204 messages the budget and all five buffers must be back, so a leak of even one byte
    // per message shows here.
    const tag_dravin_status *st = dravin_get_status();
    QCOMPARE(uint64_t(st->freeMemory), uint64_t(1048576));
    QCOMPARE(uint64_t(st->queued), uint64_t(0));
    QCOMPARE(uint16_t(st->freeBuffers), uint16_t(5));
    QVERIFY(!st->first && !st->last);
}

void TestCanTransport::statusAfterInit()
{
    Module module;
    // A message left half-way holds a buffer and budget until the transport starts over.
    QByteArray data = pattern(20);
    dravin_message m = message(0x0102, 1, 2, data);
    // Keeps the frames from coming back, so that only the start frame is received and the message
    // stays open.
    module.port->loop = false;
    dravin_send_message(&m);
    can_receive_message(&module.port->sent.front());
    QCOMPARE(uint16_t(dravin_get_status()->freeBuffers), uint16_t(4));
    // An open message is charged its size with CRC, 20 + 2 = 22, plus a fixed 34.
    QCOMPARE(uint64_t(dravin_get_status()->freeMemory), uint64_t(1048576 - 22 - 34));

    dravin_init();
    const tag_dravin_status *st = dravin_get_status();
    QCOMPARE(uint8_t(st->state), uint8_t(1));
    QCOMPARE(uint64_t(st->freeMemory), uint64_t(1048576));
    QCOMPARE(uint64_t(st->queued), uint64_t(0));
    QCOMPARE(uint16_t(st->freeBuffers), uint16_t(5));
    // One init comes from Init_CAN_port and one from dravin_init, which restarts the port as well.
    QCOMPARE(module.port->inits, 2);
}

// Steps: "rx <frame>" (see frameFrom), "tx <source> <destination> <length>", "tx-nodata <length>",
// "close", "budget <bytes>".
void TestCanTransport::errors_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("delivered");

    QTest::newRow("1 closed") << QStringList{"close", "rx 22 0 0201"} << QList<int>{1} << 0;
    // The second start from the same source discards the unfinished message. Its size 3 is one
    // data byte, aa, and the CRC 0x14A0, sent as a0 14.
    QTest::newRow("2 start again")
        << QStringList{"rx 22 0 feff02010900", "rx 22 0 feff03010300", "rx 422 0 aaa014"}
        << QList<int>{2} << 1;
    QTest::newRow("3 size below 2") << QStringList{"rx 22 0 feff02010100"} << QList<int>{3} << 0;
    QTest::newRow("3 bad CRC") << QStringList{"rx 22 0 feff02010300", "rx 422 0 aa0000"}
                               << QList<int>{3} << 0;
    // Ids 22 to c2 are sources 1 to 6; five buffers take the first five and the sixth start is
    // refused.
    QTest::newRow("4 six sources")
        << QStringList{"rx 22 0 feff02010900", "rx 42 0 feff02010900", "rx 62 0 feff02010900",
                       "rx 82 0 feff02010900", "rx a2 0 feff02010900", "rx c2 0 feff02010900"}
        << QList<int>{4} << 0;
    QTest::newRow("5 data without start") << QStringList{"rx 422 0 0102"} << QList<int>{5} << 0;
    // Size 3 is complete after aa a0 14; the extra ff is reported but does not spoil the message.
    QTest::newRow("6 one byte too many, still delivered")
        << QStringList{"rx 22 0 feff02010300", "rx 422 0 aaa014ff"} << QList<int>{6} << 1;
    QTest::newRow("7 source too high") << QStringList{"tx 16384 1 3"} << QList<int>{7} << 0;
    QTest::newRow("7 destination too high") << QStringList{"tx 1 65535 0"} << QList<int>{7} << 0;
    // The size field has 16 bits and includes the CRC: 65534 + 2 = 65536 no longer fits.
    QTest::newRow("8 length 65534") << QStringList{"tx 1 2 65534"} << QList<int>{8} << 0;
    QTest::newRow("8 length 65535") << QStringList{"tx 1 2 65535"} << QList<int>{8} << 0;
    QTest::newRow("9 no data") << QStringList{"tx-nodata 3"} << QList<int>{9} << 0;
    QTest::newRow("11 one byte") << QStringList{"rx 22 0 02"} << QList<int>{11} << 0;
    QTest::newRow("12 dlc 9") << QStringList{"rx 22 0 0201/9"} << QList<int>{12} << 0;
    QTest::newRow("13 standard id too high") << QStringList{"rx 822 0 0201"} << QList<int>{13} << 0;
    QTest::newRow("14 extended id too high")
        << QStringList{"rx 20000022 4 0201"} << QList<int>{14} << 0;
    QTest::newRow("15 short start") << QStringList{"rx 22 0 feff020109"} << QList<int>{15} << 0;
    // A single frame is charged its data without a CRC: 6 + 34 = 40, one more than the budget. The
    // last row shows that exactly 40 is enough.
    QTest::newRow("16 budget, single")
        << QStringList{"budget 39", "rx 22 0 0201010203040506"} << QList<int>{16} << 0;
    // The start announces 9 bytes, and 9 + 34 = 43 exceeds 42, so the message is refused before
    // any data arrives.
    QTest::newRow("16 budget, start")
        << QStringList{"budget 42", "rx 22 0 feff02010900"} << QList<int>{16} << 0;
    QTest::newRow("just within the budget")
        << QStringList{"budget 40", "rx 22 0 0201010203040506"} << QList<int>{} << 1;
}

void TestCanTransport::errors()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, expected);
    QFETCH(int, delivered);

    Module module;
    for (const QString &step : steps) {
        const QStringList w = step.split(' ');
        if (w[0] == "close") {
            dravin_module_transport().close();
        } else if (w[0] == "budget") {
            dravin_module_transport().setFreeMemoryForTesting(w[1].toULongLong());
        } else if (w[0] == "rx") {
            tag_can_message f = frameFrom(step.mid(3));
            can_receive_message(&f);
        } else if (w[0] == "tx") {
            QByteArray data = pattern(qMin(w[3].toInt(), 65535));
            dravin_message m = message(0x10, uint16_t(w[1].toUInt()), uint16_t(w[2].toUInt()), data);
            // Set from the step itself, so the length under test does not depend on the size of
            // the buffer.
            m.length = uint16_t(w[3].toUInt());
            dravin_send_message(&m);
        } else if (w[0] == "tx-nodata") {
            dravin_message m;
            m.length = uint16_t(w[1].toUInt());
            dravin_send_message(&m);
        }
    }
    QCOMPARE(module.errors, expected);
    QCOMPARE(int(module.delivered.size()), delivered);
    // Picks the rows for codes 2 and 6, which both must deliver the single byte aa: neither the
    // discarded message nor the surplus byte may leak into it.
    if (delivered == 1 && steps.first().startsWith("rx 22 0 feff"))
        QCOMPARE(module.delivered.front().data.toHex(), QByteArray("aa"));
    // A message refused for sending puts no frame on the bus.
    if (expected.contains(7) || expected.contains(8) || expected.contains(9))
        QVERIFY(module.port->sent.empty());
}

void TestCanTransport::startOfSizeTwoDeliversEmptyMessage()
{
    Module module;
    // Id 3e1 is 31 << 5 | 1, and size 2 announces a CRC with no data. The message must not be
    // delivered at the start frame but only once the CRC has come in.
    tag_can_message start = frameFrom("3e1 0 feff34120200");
    tag_can_message data = frameFrom("7e1 0 0000");
    can_receive_message(&start);
    QVERIFY(module.delivered.empty());
    can_receive_message(&data);
    QCOMPARE(int(module.delivered.size()), 1);
    QCOMPARE(module.delivered.front().msg.msgId, uint16_t(0x1234));
    QCOMPARE(module.delivered.front().msg.source, uint16_t(31));
    QCOMPARE(module.delivered.front().msg.destination, uint16_t(1));
    QCOMPARE(module.delivered.front().msg.length, uint16_t(0));
    QVERIFY(module.delivered.front().data.isEmpty());
    QVERIFY(module.errors.isEmpty());
}

// The interface's own copy: fed by its connector's frames, it announces each message with
// dravin_RX_event and then dravin_RX_message, and its errors with dravin_error; its frame
// output goes nowhere.
void TestCanTransport::interfaceCopyReceivesAndReports()
{
    // Serves as the interface's connector here, not as the module's CAN port; frames reach the
    // interface only through the signal emitted below.
    LoopbackPort link;
    DravinExchangeInterface iface(&link);
    QStringList events;
    QObject::connect(&iface, &DravinExchangeInterface::dravin_RX_event,
                     [&](ushort id, ushort length) {
                         events << QString("event %1 %2").arg(id, 0, 16).arg(length);
                     });
    QObject::connect(&iface, &DravinExchangeInterface::dravin_RX_message,
                     [&](dravin_message msg, QByteArray data) {
                         events << QString("message %1 %2 %3").arg(msg.msgId, 0, 16)
                                       .arg(QString(data.toHex()))
                                       .arg(msg.data ? "with pointer" : "");
                     });
    QObject::connect(&iface, &DravinExchangeInterface::dravin_error,
                     [&](ushort code) { events << QString("error %1").arg(code); });

    // The interface's copy starts out closed, so a frame before dravin_init gives error 1 and no
    // message.
    emit link.can_message_ready(frameFrom("22 0 0201aabb"));
    QCOMPARE(events, QStringList{"error 1"});
    events.clear();

    iface.dravin_init();
    QCOMPARE(link.inits, 1);
    emit link.can_message_ready(frameFrom("22 0 0201aabb"));
    emit link.can_message_ready(frameFrom("22 0 feff03010300"));
    emit link.can_message_ready(frameFrom("422 0 aaa014"));
    // The message before was complete and its buffer released, so another data frame from that
    // source has no start to belong to.
    emit link.can_message_ready(frameFrom("422 0 00"));
    QCOMPARE(events, (QStringList{"event 102 2", "message 102 aabb ", "event 103 1",
                                  "message 103 aa ", "error 5"}));

    QByteArray data = pattern(20);
    dravin_message m = message(0x0102, 1, 2, data);
    iface.dravin_send_message(&m);
    QVERIFY(link.sent.empty());

    iface.dravin_close();
    QCOMPARE(link.closes, 1);
}

void TestCanTransport::portGlueOwnsThePort()
{
    QPointer<LoopbackPort> first = new LoopbackPort;
    Init_CAN_port(first);
    QCOMPARE(Get_can_port(), first.data());
    QCOMPARE(first->inits, 1);

    // The same port again restarts it and keeps it.
    Init_CAN_port(first);
    // QPointer turns null when its object is deleted, so this shows that the restart closed the
    // port without deleting it.
    QVERIFY(first);
    QCOMPARE(Get_can_port(), first.data());
    QCOMPARE(first->closes, 1);
    QCOMPARE(first->inits, 2);

    // Another port replaces it: the first is closed and deleted.
    QPointer<LoopbackPort> second = new LoopbackPort;
    Init_CAN_port(second);
    // No event loop runs in between, so the old port has to be deleted within Init_CAN_port
    // itself, not later.
    QVERIFY(!first);
    QCOMPARE(Get_can_port(), second.data());

    Close_CAN_port();
    QVERIFY(!second);
    QVERIFY(!Get_can_port());
    // Closing the port also closes the transport: state 0, against 1 after an init.
    QCOMPARE(uint8_t(dravin_get_status()->state), uint8_t(0));
}

QTEST_GUILESS_MAIN(TestCanTransport)
#include "tst_cantransport.moc"
