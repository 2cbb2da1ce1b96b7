// The geometry block of a layout file: which versions are read, and which blocks Qt may be given
// (every rectangle it takes lying on one screen's available area).

#include "app/layout/layoutfile.h"

#include <QDataStream>
#include <QtTest>

#include <climits>

namespace {

// A geometry block as QWidget::saveGeometry writes it in the given major version.
QByteArray block(quint16 version, const QRect &frame, const QRect &normal, const QRect &client)
{
    // The stream writes big-endian, so the magic number's leading byte is the first byte of the
    // block. The magic number, two version numbers, two rectangles of 16 bytes, a 4-byte number
    // and two single bytes make 46 bytes; version 2 adds 4 and version 3 another 16, so a version
    // 3 block has 66.
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // The stream version fixes how the rectangles are encoded, so the bytes do not depend on the
    // Qt the test is built with.
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << version << quint16(7) << frame << normal << qint32(0)
           << quint8(0) << quint8(0);
    if (version > 1)
        stream << qint32(1600);
    if (version > 2)
        stream << client;
    return out;
}

// Fills the struct directly, so the rows for fitsScreens() do not depend on the parser. The frame
// margins keep their default, and the client is a null rectangle unless a row gives one.
layoutfile::SavedWindow saved(int version, const QRect &frame, const QRect &normal,
                              const QRect &client = QRect())
{
    layoutfile::SavedWindow out;
    out.valid = true;
    out.version = version;
    out.frame = frame;
    out.normal = normal;
    out.client = client;
    return out;
}

} // namespace

// addColumn and QFETCH carry the struct through Qt's meta-type system, which needs this
// declaration at global scope, ahead of its first use.
Q_DECLARE_METATYPE(layoutfile::SavedWindow)

class TestLayoutFile : public QObject
{
    Q_OBJECT
private slots:
    void readGeometry_data();
    void readGeometry();
    void fitsScreens_data();
    void fitsScreens();
};

void TestLayoutFile::readGeometry_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("version");
    QTest::addColumn<QRect>("client");
    // The frame runs from 99, 80 to 702, 601 and the inner rectangle from 101, 100 to 700, 599,
    // both inclusive; the differences are the margins of 2, 20, 2 and 2 that readGeometry()
    // compares.
    const QRect frame(99, 80, 604, 522);
    const QRect inner(101, 100, 600, 500);
    // Qt restores every major version up to 3, version 0 among them.
    for (quint16 version : {0, 1, 2, 3}) {
        // block() is handed the inner rectangle for each version but writes it only from version 3
        // on, so versions 0 to 2 expect a null client.
        QTest::addRow("version %d", version)
            << block(version, frame, inner, inner) << true << int(version)
            << (version == 3 ? inner : QRect());
    }
    QTest::newRow("version 4") << block(4, frame, inner, inner) << false << 0 << QRect();
    // 40 bytes end just after the second rectangle: both rectangles are whole, yet the block must
    // be refused because what follows them is cut off.
    QTest::newRow("ends early") << block(3, frame, inner, inner).left(40) << false << 0
                                << QRect();
    QByteArray wrongMagic = block(3, frame, inner, inner);
    wrongMagic[0] = 'x';
    QTest::newRow("wrong magic number") << wrongMagic << false << 0 << QRect();
    QTest::newRow("empty") << QByteArray() << false << 0 << QRect();
}

void TestLayoutFile::readGeometry()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, version);
    QFETCH(QRect, client);
    const layoutfile::SavedWindow read = layoutfile::readGeometry(bytes);
    QCOMPARE(read.valid, valid);
    // For a refused block only `valid` is compared; the version 0 and null client in those rows
    // are mere fillers.
    if (!valid)
        return;
    QCOMPARE(read.version, version);
    QCOMPARE(read.frame, QRect(99, 80, 604, 522));
    QCOMPARE(read.normal, QRect(101, 100, 600, 500));
    QCOMPARE(read.client, client);
    // The frame's margins are known only where the block holds the window without its frame.
    QCOMPARE(read.frameMargins, version == 3 ? QMargins(2, 20, 2, 2) : QMargins());
}

void TestLayoutFile::fitsScreens_data()
{
    QTest::addColumn<layoutfile::SavedWindow>("window");
    QTest::addColumn<bool>("fits");
    const QRect frame(99, 80, 604, 522);
    const QRect inner(101, 100, 600, 500);
    // Built from its corners because the width of the whole int range does not fit in an int.
    const QRect whole(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
    const QRect huge(0, 0, 16777215, 16777215);
    QTest::newRow("ordinary window") << saved(3, frame, inner, inner) << true;
    QTest::newRow("filling the area") << saved(3, QRect(0, 0, 1600, 1000), inner, inner) << true;
    QTest::newRow("not valid") << layoutfile::SavedWindow() << false;
    QTest::newRow("frame one pixel beyond the area")
        << saved(3, QRect(0, 0, 1601, 1000), inner, inner) << false;
    QTest::newRow("taller than the area") << saved(3, QRect(0, 0, 1008, 1030), inner, inner)
                                          << false;
    QTest::newRow("frame of the whole int range") << saved(2, whole, inner) << false;
    QTest::newRow("normal geometry of the widget size limit") << saved(0, frame, huge) << false;
    QTest::newRow("normal geometry far left")
        << saved(0, frame, QRect(-1073741824, 100, 400, 300)) << false;
    QTest::newRow("normal geometry never set") << saved(3, frame, QRect(0, 0, -1, -1), inner)
                                               << false;
    QTest::newRow("client of the widget size limit") << saved(3, frame, inner, huge) << false;
    QTest::newRow("client off the area") << saved(3, frame, inner, QRect(1500, 900, 300, 300))
                                         << false;
    // Before version 3 the block holds no client; whatever the field says is not Qt's.
    QTest::newRow("version 2 ignores the client") << saved(2, frame, inner, huge) << true;
    QTest::newRow("on the second screen")
        << saved(3, frame.translated(1600, 0), inner.translated(1600, 0),
                 inner.translated(1600, 0))
        << true;
    // The frame spans x 1399 to 2002, across the edge at 1600: inside the two areas taken
    // together, but in neither alone.
    QTest::newRow("across both screens")
        << saved(3, frame.translated(1300, 0), inner.translated(1300, 0),
                 inner.translated(1300, 0))
        << false;
    // Each rectangle lies wholly on a screen, but not on the same one, and that is refused.
    QTest::newRow("frame on one screen, normal on the other")
        << saved(3, frame, inner.translated(1600, 0), inner) << false;
}

void TestLayoutFile::fitsScreens()
{
    QFETCH(layoutfile::SavedWindow, window);
    QFETCH(bool, fits);
    // The available areas of two screens side by side.
    const QVector<QRect> areas{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1024, 768)};
    QCOMPARE(layoutfile::fitsScreens(window, areas), fits);
}

QTEST_APPLESS_MAIN(TestLayoutFile)
#include "tst_layoutfile.moc"
