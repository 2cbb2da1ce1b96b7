// Bursts on the AX.25 links (KISS TNC and AGWPE engine) from a peer on 127.0.0.1 that writes
// far more than the chain takes at once: a frame of tens of thousands of messages, thousands of
// frames back to back, a burst the peer closes the connection behind. The chain gets every
// message, in order, in batches of at most ReceivePacer::kMessagesPerPass per pass of the event
// loop; the link reads no further while messages wait, so the socket never holds more than its
// bound; the reception log gets every frame.

#include "transport/abstract_connector_parms.h"
#include "transport/agwpe.h"
#include "transport/agwpe_connector.h"
#include "transport/kiss_connector.h"
#include "transport/receptionlog.h"
#include "common/testsupport.h"
#include "linkframes.h"
#include "passcounter.h"
#include "rxcapture.h"
#include "tcppeer.h"

#include <QDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

enum class Link { Kiss, Agwpe };

constexpr int kDataBytes = 14;

// Message number `seq`: its id is the number's low 16 bits, its data the number (32 bits,
// little-endian) and filler.
QByteArray message(int seq)
{
    QByteArray m(8 + kDataBytes, '\0');
    qToLittleEndian<quint16>(quint16(seq), m.data());
    qToLittleEndian<quint16>(0x0A0B, m.data() + 2);
    qToLittleEndian<quint16>(0x0C0D, m.data() + 4);
    qToLittleEndian<quint16>(kDataBytes, m.data() + 6);
    qToLittleEndian<quint32>(quint32(seq), m.data() + 8);
    std::memset(m.data() + 12, seq * 7, kDataBytes - 4);
    return m;
}

// An AX.25 frame (port byte first) of `count` messages numbered from `first` on.
QByteArray frameOf(int first, int count)
{
    QByteArray f = kHeader;
    f.reserve(kHeader.size() + count * (8 + kDataBytes));
    for (int i = 0; i < count; ++i)
        f += message(first + i);
    return f;
}

QByteArray onWire(Link link, const QByteArray &frame)
{
    return link == Link::Kiss ? kissFrame(frame) : agwpeFrame('K', frame);
}

// A frame the link reads and drops: a KISS command other than data, an API frame of another
// kind than 'K'.
QByteArray droppedOnWire(Link link)
{
    return link == Link::Kiss ? QByteArray::fromHex("C00601C0")
                              : agwpeFrame('U', QByteArray("monitored: Q3ZXV>APRS"));
}

// The link to the peer, with its reception logs open (a station set, no satellite).
std::unique_ptr<AX25_connector> openLink(Link link, quint16 port)
{
    std::unique_ptr<AX25_connector> connector;
    if (link == Link::Kiss)
        connector = std::make_unique<KISS_connector>("127.0.0.1", port, "Q3ZXV", "Q3ZXV", 0, 1);
    else
        connector = std::make_unique<AGWPE_connector>("127.0.0.1", port, "Q3ZXV", "Q3ZXV", 0, 1);
    AbstractConnectorParms parms;
    parms.sidsCallSign = QStringLiteral("GS1");
    parms.sidsLatitude = QStringLiteral("55.75");
    parms.sidsLongitude = QStringLiteral("37.62");
    connector->SiDS_init(&parms);
    return connector;
}

// Waits until the link is up and the peer has read what the link sends on connecting (the
// AGWPE raw-mode request): a peer that closes with unread bytes resets the connection, and the
// reset discards what the link has not read yet.
bool linkUp(Link link, const AX25_connector &connector, TcpPeer &peer)
{
    return waitForState(connector, AbstractConnector::HW_READY)
           && peer.waitForBytes(link == Link::Agwpe ? AGWPE_Header::kSize : 0);
}

// The frames of the KISS reception log, in file order.
QList<QByteArray> loggedFrames()
{
    const QStringList files =
        QDir(QStringLiteral("logs")).entryList({QStringLiteral("*.kss")}, QDir::Files);
    if (files.size() != 1)
        return {};
    QList<QByteArray> out;
    for (const ReceptionLogEntry &e :
         receptionlog::readKiss(testsupport::readFile("logs/" + files.first())))
        out << e.frame;
    return out;
}

// The receiving end of the chain: checks that every message carries the next number and
// notes, at each message, how much the link and its pacer hold.
class Chain
{
public:
    Chain(const AX25_connector &connector, qint64 spinNs = 0)
    {
        const AX25_interface *link = connector.interface();
        const ReceivePacer *pacer = connector.pacer();
        QObject::connect(dravinIF, &DravinExchangeInterface::dravin_RX_message, &m_context,
                         [=](dravin_message msg, QByteArray data) {
                             passes.count();
                             const quint32 seq = data.size() == kDataBytes
                                                     ? qFromLittleEndian<quint32>(data.constData())
                                                     : ~0u;
                             if (seq != quint32(delivered) || msg.msgId != quint16(delivered))
                                 ++outOfOrder;
                             ++delivered;
                             bufferedMost = qMax(bufferedMost, link->bufferedBytes());
                             waitingMost = qMax(waitingMost, pacer->waiting());
                             pausedSeen = pausedSeen || link->readingPaused();
                             if (spinNs > 0)
                                 spinFor(spinNs);
                         });
    }

    int delivered = 0;
    int outOfOrder = 0;
    qint64 bufferedMost = 0;
    int waitingMost = 0;
    bool pausedSeen = false;
    PassCounter passes;

private:
    QObject m_context;
};

} // namespace

Q_DECLARE_METATYPE(Link)

class TestAx25Flood : public QObject
{
    Q_OBJECT
    RxCapture m_rx;

private slots:
    void init();

    void hugeFrame_data() { links(); }
    void hugeFrame();
    void manyFramesFromAFastPeer_data() { links(); }
    void manyFramesFromAFastPeer();
    void burstThenClose_data() { links(); }
    void burstThenClose();

private:
    static void links();
};

void TestAx25Flood::links()
{
    QTest::addColumn<Link>("link");
    QTest::newRow("KISS") << Link::Kiss;
    QTest::newRow("AGWPE") << Link::Agwpe;
}

void TestAx25Flood::init()
{
    m_rx.calls.clear();
    QDir(QStringLiteral("logs")).removeRecursively();
}

void TestAx25Flood::hugeFrame()
{
    // One frame of almost the largest size the links take, then a small one right behind it
    // in the same write.
    QFETCH(Link, link);
    constexpr int kHuge = 46000;
    const QByteArray huge = frameOf(0, kHuge);
    const QByteArray next = frameOf(kHuge, 1);
    QVERIFY(kissFrame(huge).size() <= KISS::kMaxFrameSize);

    TcpPeer peer;
    const auto connector = openLink(link, peer.port());
    QVERIFY(linkUp(link, *connector, peer));
    Chain chain(*connector);

    peer.client()->write(onWire(link, huge) + onWire(link, next));
    QTRY_COMPARE_WITH_TIMEOUT(chain.delivered, kHuge + 1, 60000);
    QCOMPARE(chain.outOfOrder, 0);
    QVERIFY2(chain.passes.most <= ReceivePacer::kMessagesPerPass,
             qPrintable(QString::number(chain.passes.most)));
    QVERIFY(chain.pausedSeen);
    QVERIFY2(chain.bufferedMost <= AX25_interface::kReadBufferBytes,
             qPrintable(QString::number(chain.bufferedMost)));

    // The link reads again: a frame sent once the burst is through arrives.
    QTRY_VERIFY(!connector->interface()->readingPaused());
    const QByteArray last = frameOf(kHuge + 1, 1);
    peer.client()->write(onWire(link, last));
    QTRY_COMPARE(chain.delivered, kHuge + 2);
    QCOMPARE(chain.outOfOrder, 0);
    QCOMPARE(loggedFrames(), (QList<QByteArray>{huge, next, last}));
}

void TestAx25Flood::manyFramesFromAFastPeer()
{
    // Thousands of frames of three messages in one write, among frames the link drops, to a
    // chain slower than the link: the link stops and resumes reading again and again.
    QFETCH(Link, link);
    constexpr int kFrames = 6000;
    constexpr int kPerFrame = 3;
    QList<QByteArray> sent;
    QByteArray stream;
    for (int i = 0; i < kFrames; ++i) {
        sent << frameOf(i * kPerFrame, kPerFrame);
        stream += onWire(link, sent.back());
        if (i % 50 == 0)
            stream += droppedOnWire(link);
    }
    QVERIFY(stream.size() > 4 * AX25_interface::kReadBufferBytes);

    TcpPeer peer;
    const auto connector = openLink(link, peer.port());
    QVERIFY(linkUp(link, *connector, peer));
    Chain chain(*connector, 20000);

    peer.client()->write(stream);
    QTRY_COMPARE_WITH_TIMEOUT(chain.delivered, kFrames * kPerFrame, 60000);
    QCOMPARE(chain.outOfOrder, 0);
    QVERIFY2(chain.passes.most <= ReceivePacer::kMessagesPerPass,
             qPrintable(QString::number(chain.passes.most)));
    QVERIFY(chain.pausedSeen);
    // The link holds back right after the frame that fills a pass: no more than that frame's
    // messages ever wait, and what the peer sends meanwhile stays in the socket, up to its
    // bound, and with the system.
    QVERIFY2(chain.waitingMost <= kPerFrame, qPrintable(QString::number(chain.waitingMost)));
    QVERIFY(chain.bufferedMost > 0);
    QVERIFY2(chain.bufferedMost <= AX25_interface::kReadBufferBytes,
             qPrintable(QString::number(chain.bufferedMost)));
    QCOMPARE(loggedFrames(), sent);
}

void TestAx25Flood::burstThenClose()
{
    // The peer closes the connection right behind a burst the chain is still taking: every
    // frame it wrote still arrives, and after reconnecting the link reads the new connection.
    QFETCH(Link, link);
    constexpr int kFrames = 3000;
    constexpr int kPerFrame = 3;
    QByteArray stream;
    for (int i = 0; i < kFrames; ++i)
        stream += onWire(link, frameOf(i * kPerFrame, kPerFrame));

    TcpPeer peer;
    const auto connector = openLink(link, peer.port());
    QVERIFY(linkUp(link, *connector, peer));
    Chain chain(*connector, 20000);

    peer.client()->write(stream);
    peer.dropClient();
    QVERIFY(waitForState(*connector, AbstractConnector::HW_ERROR, 60000));
    QTRY_COMPARE_WITH_TIMEOUT(chain.delivered, kFrames * kPerFrame, 60000);
    QCOMPARE(chain.outOfOrder, 0);
    QVERIFY2(chain.passes.most <= ReceivePacer::kMessagesPerPass,
             qPrintable(QString::number(chain.passes.most)));

    connector->HW_init();
    QVERIFY(peer.waitForConnections(2));
    QVERIFY(linkUp(link, *connector, peer));
    peer.client()->write(onWire(link, frameOf(kFrames * kPerFrame, 1)));
    QTRY_COMPARE(chain.delivered, kFrames * kPerFrame + 1);
    QCOMPARE(chain.outOfOrder, 0);
    QCOMPARE(loggedFrames().size(), kFrames + 1);
}

QTEST_GUILESS_MAIN(TestAx25Flood)
#include "tst_ax25flood.moc"
