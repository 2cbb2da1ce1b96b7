// A main window without a central widget, held at its minimum size, keeps every dock within it:
// room is kept for the separator the layout puts between two opposite dock areas, and none is
// added where the areas do not face each other or a central widget takes the separators in.
#include "app/frame/dockseparatorroom.h"
#include "common/widgettestmain.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QStyle>
#include <QtTest>

namespace {

// A dock whose content cannot be narrower or lower than `minimum`.
QDockWidget *dockOf(QMainWindow *window, const QString &name, const QSize &minimum)
{
    auto *dock = new QDockWidget(name, window);
    dock->setObjectName(name);
    auto *content = new QWidget;
    content->setMinimumSize(minimum);
    dock->setWidget(content);
    return dock;
}

} // namespace

class TestDockSeparatorRoom : public QObject
{
    Q_OBJECT
private slots:
    void docksInsideAtMinimumSize_data();
    void docksInsideAtMinimumSize();
};

void TestDockSeparatorRoom::docksInsideAtMinimumSize_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("central");
    QTest::addColumn<QSize>("extra"); // room kept beyond the layout's own minimum

    const int sep = QApplication::style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
    QTest::newRow("left and right")
        << int(Qt::LeftDockWidgetArea) << int(Qt::RightDockWidgetArea) << false << QSize(sep, 0);
    QTest::newRow("top and bottom")
        << int(Qt::TopDockWidgetArea) << int(Qt::BottomDockWidgetArea) << false << QSize(0, 0);
    QTest::newRow("left and bottom")
        << int(Qt::LeftDockWidgetArea) << int(Qt::BottomDockWidgetArea) << false << QSize(0, 0);
    QTest::newRow("both in the left area")
        << int(Qt::LeftDockWidgetArea) << int(Qt::LeftDockWidgetArea) << false << QSize(0, 0);
    QTest::newRow("left and right around a central widget")
        << int(Qt::LeftDockWidgetArea) << int(Qt::RightDockWidgetArea) << true << QSize(0, 0);
}

void TestDockSeparatorRoom::docksInsideAtMinimumSize()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, central);
    QFETCH(QSize, extra);

    QMainWindow window;
    if (central)
        window.setCentralWidget(new QWidget);
    new DockSeparatorRoom(&window);
    QDockWidget *a = dockOf(&window, QStringLiteral("a"), QSize(200, 150));
    QDockWidget *b = dockOf(&window, QStringLiteral("b"), QSize(300, 120));
    window.addDockWidget(Qt::DockWidgetArea(first), a);
    window.addDockWidget(Qt::DockWidgetArea(second), b);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTRY_COMPARE(window.minimumSize(), window.layout()->totalMinimumSize() + extra);
    window.resize(window.minimumSize());
    QTRY_COMPARE(window.size(), window.minimumSize());
    for (QDockWidget *dock : {a, b}) {
        QTRY_VERIFY(dock->widget()->width() >= 200);
        const QRect inside(dock->mapTo(&window, QPoint(0, 0)), dock->size());
        QVERIFY2(window.rect().contains(inside),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                .arg(dock->objectName())
                                .arg(inside.x())
                                .arg(inside.y())
                                .arg(inside.width())
                                .arg(inside.height())
                                .arg(window.width())
                                .arg(window.height())));
    }

    // A dock hidden leaves one area empty: no separator is kept for it any more.
    b->hide();
    QTRY_COMPARE(window.minimumSize(), window.layout()->totalMinimumSize());
}

DRAVIN_WIDGET_TEST_MAIN(TestDockSeparatorRoom)
#include "tst_dockseparatorroom.moc"
