// Fitting a window into a screen's available area: what `windowfit::fitted` makes of ordinary,
// oversized, misplaced and degenerate rectangles and of frame margins of any value.

#include "app/layout/windowfit.h"

#include <QtTest>

#include <climits>

// QMargins is a column type here, and addColumn and QFETCH need it known as a meta-type.
Q_DECLARE_METATYPE(QMargins)

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void fitted_data();
    void fitted();
};

void TestWindowFit::fitted_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QRect>("expected");
    const QRect area(0, 0, 800, 600);
    // The order is left, top, right, bottom. `wanted` and `expected` are rectangles without the
    // frame, so in the 800 x 600 area a framed window is at most 796 x 578, placed at 2, 20.
    const QMargins framed(2, 20, 2, 2);
    const QSize one(1, 1);
    // Takes inclusive corners, so a row can name the int extremes, whose width would overflow, or
    // a right edge one less than the left for a width of 0.
    const auto corners = [](int left, int top, int right, int bottom) {
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };

    QTest::newRow("fits already") << QRect(100, 100, 400, 300) << framed << area << one
                                  << QRect(100, 100, 400, 300);
    QTest::newRow("frame at the area's corner") << QRect(2, 20, 796, 578) << framed << area << one
                                                << QRect(2, 20, 796, 578);
    QTest::newRow("larger than the area") << QRect(-10, -10, 2000, 2000) << framed << area << one
                                          << QRect(2, 20, 796, 578);
    // Moved, not shrunk: 800 - 300 = 500 and 600 - 200 = 400 are the furthest left and top at
    // which it still fits.
    QTest::newRow("off to the right and below") << QRect(700, 500, 300, 200) << QMargins() << area
                                                << one << QRect(500, 400, 300, 200);
    QTest::newRow("title bar above the area") << QRect(100, 5, 300, 200) << framed << area << one
                                              << QRect(100, 20, 300, 200);
    QTest::newRow("whole int range") << corners(INT_MIN, INT_MIN, INT_MAX, INT_MAX) << QMargins()
                                     << area << one << area;
    QTest::newRow("no area: the least size") << corners(200, 150, 199, 149) << QMargins() << area
                                             << QSize(300, 200) << QRect(200, 150, 300, 200);
    // The least size gives way to the area: 1000 x 700 is cut to 800 x 600.
    QTest::newRow("least beyond the area") << QRect(10, 10, 100, 100) << QMargins() << area
                                           << QSize(1000, 700) << area;
    QTest::newRow("second screen") << QRect(100, 100, 400, 300) << QMargins()
                                   << QRect(1600, 0, 1024, 768) << one
                                   << QRect(1600, 100, 400, 300);
    // Margins read from a file may be anything: the window still lies within the area.
    QTest::newRow("negative margins") << QRect(-50, -40, 300, 200) << QMargins(-100, -100, -100, -100)
                                      << area << one << QRect(0, 0, 300, 200);
    // The left margin alone exceeds the area's width of 800. The expected left of 200 is a quarter
    // of that width; the window keeps its size and, having no top margin, its top of 100.
    QTest::newRow("margin wider than the area") << QRect(100, 100, 300, 200)
                                                << QMargins(1000, 0, 0, 0) << area << one
                                                << QRect(200, 100, 300, 200);
    // Adding two such margins would overflow an int. The expected 200, 150 is a quarter of the
    // area each way: 200 on both sides leaves 400 for the width of 300, and 150 above and below
    // leaves 300 for the height of 200.
    QTest::newRow("margins larger than the area") << QRect(100, 100, 300, 200)
                                                  << QMargins(INT_MAX, INT_MAX, INT_MAX, INT_MAX)
                                                  << area << one << QRect(200, 150, 300, 200);
}

void TestWindowFit::fitted()
{
    QFETCH(QRect, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QSize, least);
    QFETCH(QRect, expected);
    const QRect placed = windowfit::fitted(wanted, frame, available, least);
    QCOMPARE(placed, expected);
    // Whatever the margins, the window itself lies within the area.
    QVERIFY(available.contains(placed));
}

QTEST_APPLESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
