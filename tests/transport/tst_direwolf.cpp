// Sends messages through a real AX.25 packet engine (direwolf) and receives them from a second
// one. Instance A transmits its audio into a named pipe through an ALSA "file" PCM; instance B
// decodes that pipe from its standard input. Both offer a KISS and an AGWPE TCP port.

#include "transport/agwpe_connector.h"
#include "common/direwolfpair.h"
#include "transport/kiss_connector.h"
#include "common/privatenetwork.h"
#include "rxcapture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Engine = testsupport::DirewolfPair::Engine;

const QByteArray kGround = "GRND1";
const QByteArray kBoard = "BOARD";

} // namespace

class TestDirewolf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void transfer_data();
    void transfer();

private:
    std::unique_ptr<AX25_connector> m_connector(const QString &kind, const Engine &engine);

    testsupport::DirewolfPair m_pair;
    RxCapture m_rx;
};

void TestDirewolf::initTestCase()
{
    if (testsupport::DirewolfPair::direwolf().isEmpty())
        QSKIP("direwolf is not installed (Debian package direwolf)");
    if (!m_pair.start())
        QSKIP(qPrintable(m_pair.error()));
}

void TestDirewolf::cleanupTestCase()
{
    m_pair.stop();
}

void TestDirewolf::init()
{
    m_rx.calls.clear();
}

std::unique_ptr<AX25_connector> TestDirewolf::m_connector(const QString &kind, const Engine &engine)
{
    const QString host = QStringLiteral("127.0.0.1");
    if (kind == "KISS")
        return std::make_unique<KISS_connector>(host, engine.kissPort, kGround, kBoard, 0, 1);
    return std::make_unique<AGWPE_connector>(host, engine.agwPort, kGround, kBoard, 0, 1);
}

void TestDirewolf::transfer_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<int>("msgId");

    QTest::newRow("KISS to KISS") << "KISS" << "KISS" << 0x0101;
    QTest::newRow("KISS to AGWPE") << "KISS" << "AGWPE" << 0x0202;
    QTest::newRow("AGWPE to KISS") << "AGWPE" << "KISS" << 0x0303;
    QTest::newRow("AGWPE to AGWPE") << "AGWPE" << "AGWPE" << 0x0404;
}

void TestDirewolf::transfer()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(int, msgId);

    std::unique_ptr<AX25_connector> rx = m_connector(receiver, m_pair.b());
    std::unique_ptr<AX25_connector> tx = m_connector(sender, m_pair.a());
    QVERIFY(QTest::qWaitFor([&] { return rx->state() == AbstractConnector::HW_READY
                                         && tx->state() == AbstractConnector::HW_READY; }, 5000));
    QSignalSpy arrived(rx->interface(), &AX25_interface::PacketArrived);
    QTest::qWait(200); // lets the engine take the raw-mode request before anything arrives

    // Data with every byte KISS must escape.
    QByteArray data = QByteArray::fromHex("C0DBDCDD00FF") + QByteArray(40, 'Z');
    tag_dravin_message msg;
    msg.msgId = static_cast<uint16_t>(msgId);
    msg.source = 0x0010;
    msg.destination = 0x00C0;
    msg.length = static_cast<uint16_t>(data.size());
    msg.data = reinterpret_cast<uint8_t *>(data.data());
    // The engines pass the frame through a modem: on a loaded machine the receiving engine may
    // still be taking the raw-mode request, or may miss the burst, as on air. The frame is
    // offered up to three times; whatever arrives must be byte-identical.
    for (int attempt = 0; attempt < 3 && arrived.isEmpty(); ++attempt) {
        QCOMPARE(tx->dravin_send_message(&msg), qint64(data.size()));
        (void)QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 10000);
    }
    QVERIFY2(!arrived.isEmpty(), "no frame came out of the receiving engine");
    AX25Header hdr;
    AX25_interface::fill_ax25_header(hdr, kGround, kBoard, 0, 1);
    const QByteArray expected = QByteArray(reinterpret_cast<const char *>(&hdr), 17)
                                + dravin::toWire(msg);
    QCOMPARE(arrived.front().at(0).toByteArray().toHex(' '), expected.toHex(' '));

    auto delivered = std::find_if(m_rx.calls.begin(), m_rx.calls.end(), [&](const RxCall &c) {
        return c.msg.msgId == msg.msgId;
    });
    QVERIFY(delivered != m_rx.calls.end());
    QCOMPARE(delivered->msg.source, msg.source);
    QCOMPARE(delivered->msg.destination, msg.destination);
    QCOMPARE(delivered->data, data);
    const QByteArray frame = arrived.front().at(0).toByteArray();
    const auto *prefix = reinterpret_cast<const AX25Header *>(frame.constData());
    QCOMPARE(AX25_connector::AX25_CallSignToStr(prefix->source), QString(kGround));
    QCOMPARE(AX25_connector::AX25_CallSignToStr(prefix->destination), QString(kBoard));
}

int main(int argc, char **argv)
{
    testsupport::enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestDirewolf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_direwolf.moc"
