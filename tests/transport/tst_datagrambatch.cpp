// Reading many datagrams with one call, on a UDP socket bound to 127.0.0.1.

#include "transport/datagrambatch.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Datagram i of a run: `size` bytes (at least 4) starting with its number.
QByteArray numbered(int i, int size)
{
    QByteArray d(size, char('a' + i % 26));
    d[0] = char(i >> 8);
    d[1] = char(i & 0xFF);
    return d;
}

} // namespace

class TestDatagramBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsManyInOrder_data();
    void readsManyInOrder();
    void nothingWaiting();
};

void TestDatagramBatch::initTestCase()
{
    if (!DatagramBatch::compiledIn())
        QSKIP("this build reads datagrams one at a time");
}

void TestDatagramBatch::readsManyInOrder_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("most");

    QList<int> forty;
    for (int i = 0; i < 40; ++i)
        forty << 22;
    QTest::newRow("forty small, sixteen a call") << forty << DatagramBatch::kCapacity;
    QTest::newRow("forty small, three a call") << forty << 3;
    QTest::newRow("empty, largest and small") << QList<int>{0, 65507, 1, 65507, 30} << 16;
    QTest::newRow("more asked than allowed") << QList<int>{5, 6, 7} << 1000;
}

// Every datagram comes whole and in order, no call reads more than asked (or allowed), and a
// call reads all that wait up to that: far fewer calls than datagrams.
void TestDatagramBatch::readsManyInOrder()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, most);

    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    QUdpSocket peer;
    QList<QByteArray> sent;
    for (int i = 0; i < sizes.size(); ++i) {
        sent << (sizes.at(i) >= 2 ? numbered(i, sizes.at(i)) : QByteArray(sizes.at(i), 'z'));
        QCOMPARE(peer.writeDatagram(sent.last(), QHostAddress::LocalHost, receiver.localPort()),
                 qint64(sent.last().size()));
    }

    DatagramBatch batch;
    QList<QByteArray> got;
    int calls = 0;
    const int allowed = qMin(most, int(DatagramBatch::kCapacity));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int n = batch.receive(receiver.socketDescriptor(), most);
            if (n > 0) {
                ++calls;
                int largest = 0;
                qint64 bytes = 0;
                for (int i = 0; i < n; ++i) {
                    got << batch.at(i);
                    largest = qMax(largest, got.last().size());
                    bytes += got.last().size();
                }
                if (n > allowed || batch.largestRead() != largest || batch.bytesRead() != bytes)
                    return true;
            }
            return got.size() >= sent.size();
        },
        5000));
    QCOMPARE(got, sent);
    const int fewest = (sent.size() + allowed - 1) / allowed;
    QVERIFY2(calls < sent.size() || fewest == sent.size(), qPrintable(QString::number(calls)));
    QVERIFY(calls >= fewest);
    QCOMPARE(batch.receive(receiver.socketDescriptor(), most), 0);
}

void TestDatagramBatch::nothingWaiting()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    DatagramBatch batch;
    QCOMPARE(batch.receive(receiver.socketDescriptor(), 8), 0);
    QCOMPARE(batch.bytesRead(), qint64(0));
    // No socket at all: nothing read, nothing reported.
    QCOMPARE(batch.receive(-1, 8), 0);
}

QTEST_GUILESS_MAIN(TestDatagramBatch)
#include "tst_datagrambatch.moc"
