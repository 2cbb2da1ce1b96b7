// A wrapping row of a fixed button, a growing field and two boxes: one row where the width
// allows, the boxes on further rows where it does not, each at its preferred width and none
// over another; its least and preferred sizes stay those of one row, and in a vertical box the
// further rows take their height from a neighbour that stretches.
#include "app/frame/wrappingrow.h"
#include "common/widgettestmain.h"

#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A widget that prefers, and at least takes, `size`.
QWidget *fixed(const QSize &size)
{
    auto *widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}

// A button 30 wide, a field at least 60 wide that grows, boxes 100 and 120 wide.
struct Row {
    WrappingRowLayout *layout;
    QWidget *button = fixed(QSize(30, 20));
    QWidget *field = new QWidget;
    QWidget *first = fixed(QSize(100, 16));
    QWidget *second = fixed(QSize(120, 16));

    explicit Row(QWidget *owner) : layout(new WrappingRowLayout(owner))
    {
        layout->setSpacing(4);
        layout->setRowSpacing(2);
        field->setMinimumSize(60, 20);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(button);
        layout->addWidget(field, true);
        layout->addWidget(first);
        layout->addWidget(second);
    }
};

} // namespace

class TestWrappingRow : public QObject
{
    Q_OBJECT
private slots:
    void rowsFollowTheWidth_data();
    void rowsFollowTheWidth();
    void sizesAreOneRows();
    void furtherRowsTakeTheNeighboursHeight();
};

void TestWrappingRow::rowsFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fieldWidth");
    QTest::addColumn<QPoint>("firstAt");
    QTest::addColumn<QPoint>("secondAt");
    QTest::addColumn<int>("height");
    // 30 + 4 + 60 + 4 + 100 + 4 + 120 = 322: everything in one row.
    // Boxes lower than the row stand in its middle.
    QTest::newRow("one row") << 322 << 60 << QPoint(98, 2) << QPoint(202, 2) << 20;
    QTest::newRow("one row, field grows") << 400 << 138 << QPoint(176, 2) << QPoint(280, 2)
                                          << 20;
    // The second box goes below; the field takes what it leaves.
    QTest::newRow("second box below") << 321 << 183 << QPoint(221, 2) << QPoint(0, 22) << 38;
    QTest::newRow("both boxes below") << 197 << 163 << QPoint(0, 22) << QPoint(0, 40) << 56;
}

void TestWrappingRow::rowsFollowTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, fieldWidth);
    QFETCH(QPoint, firstAt);
    QFETCH(QPoint, secondAt);
    QFETCH(int, height);
    QWidget owner;
    Row r(&owner);
    QCOMPARE(r.layout->heightForWidth(width), height);
    r.layout->setGeometry(QRect(0, 0, width, height));
    QCOMPARE(r.button->geometry(), QRect(0, 0, 30, 20));
    QCOMPARE(r.field->geometry(), QRect(34, 0, fieldWidth, 20));
    QCOMPARE(r.first->geometry(), QRect(firstAt, QSize(100, 16)));
    QCOMPARE(r.second->geometry(), QRect(secondAt, QSize(120, 16)));
}

void TestWrappingRow::sizesAreOneRows()
{
    QWidget owner;
    Row r(&owner);
    // Preferred: every item in one row, the field at its least width.
    QCOMPARE(r.layout->sizeHint(), QSize(30 + 4 + 60 + 4 + 100 + 4 + 120, 20));
    // Least: the widest box, or the button and the field at its least width; one row high.
    QCOMPARE(r.layout->minimumSize(), QSize(120, 20));
    r.first->setFixedSize(50, 16);
    r.second->setFixedSize(80, 16);
    r.layout->invalidate();
    QCOMPARE(r.layout->minimumSize(), QSize(30 + 4 + 60, 20));
}

void TestWrappingRow::furtherRowsTakeTheNeighboursHeight()
{
    QWidget box;
    auto *column = new QVBoxLayout(&box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *rowWidget = new QWidget;
    Row r(rowWidget);
    auto *view = new QTreeView;
    view->setMinimumHeight(30);
    column->addWidget(rowWidget);
    column->addWidget(view);
    // The column's least height is that of one row over the view.
    QCOMPARE(box.minimumSizeHint().height(), 20 + 6 + 30);

    box.resize(197, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_COMPARE(rowWidget->height(), 56);
    QCOMPARE(view->y(), 56 + 6);
    QCOMPARE(view->height(), 200 - 62);
    QCOMPARE(r.second->mapTo(&box, QPoint()), QPoint(0, 40));
    // Wide enough for one row, the view gets the height back.
    box.resize(400, 200);
    QTRY_COMPARE(rowWidget->height(), 20);
    QCOMPARE(view->geometry(), QRect(0, 26, 400, 174));
}

DRAVIN_WIDGET_TEST_MAIN(TestWrappingRow)
#include "tst_wrappingrow.moc"
