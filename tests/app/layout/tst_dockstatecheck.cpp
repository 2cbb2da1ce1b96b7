// The dock and tool-bar state checked before Qt reads it: states Qt writes pass, and of damaged
// ones exactly those Qt would crash on, or the checker could not read to their end, are refused.

#include "app/layout/dockstatecheck.h"
#include "common/widgettestmain.h"

#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QtTest>

namespace {

QByteArray header(QDataStream &stream, QByteArray *out, qint32 version = 0)
{
    stream.setVersion(QDataStream::Qt_5_0);
    stream << qint32(0xff) << version;
    return *out;
}

// One dock block of one area numbered `area`, holding `nesting` sequences one within the other;
// the innermost claims `items` dock widgets, of which `floating` follow: floating docks of
// the given size.
QByteArray dockState(qint32 area, int nesting, qint32 items = 0, int floating = 0,
                     const QSize &size = QSize(250, 180))
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    header(stream, &out);
    stream << quint8(0xfd) << qint32(1) << area << QSize(300, 400);
    for (int i = 0; i < nesting; ++i)
        stream << quint8(0xfc) << quint8(Qt::Vertical) << qint32(1) << quint8(0xfc) << qint32(0)
               << qint32(100) << qint32(-1) << qint32(-1);
    stream << quint8(0xfc) << quint8(Qt::Vertical) << items;
    for (int i = 0; i < floating; ++i)
        stream << quint8(0xfb) << QStringLiteral("dock %1").arg(i) << quint8(3) << qint32(0)
               << qint32(0) << qint32(size.width()) << qint32(size.height());
    stream << QSize(500, 400) << qint32(1) << qint32(1) << qint32(8) << qint32(8);
    return out;
}

// One tool-bar line in area `area` holding one tool bar.
QByteArray toolBarState(qint32 area)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    header(stream, &out);
    stream << quint8(0xfe) << qint32(1) << area << qint32(1) << QStringLiteral("Views")
           << quint8(1) << qint32(0) << qint32(0) << qint32(-1);
    return out;
}

// One extended tool-bar line in the top area holding the tool bar "Views", floating (when
// `floating`) at `window`, packed into its last two numbers as Qt packs it: 15 bits of width
// above 16 bits of x and the floating bit, 16 bits of height above 16 bits of y, the places
// offset by 0x7fff.
QByteArray floatingToolBar(const QRect &window, bool floating = true)
{
    const quint32 first = floating ? (quint32(window.width() & 0x7fff) << 17)
                                         | (quint32((window.x() + 0x7fff) & 0xffff) << 1) | 1u
                                   : 0u;
    const quint32 second = floating ? (quint32(window.height() & 0xffff) << 16)
                                          | quint32((window.y() + 0x7fff) & 0xffff)
                                    : 0u;
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    header(stream, &out);
    stream << quint8(0xfc) << qint32(1) << qint32(2) << qint32(1) << QStringLiteral("Views")
           << quint8(1) << qint32(0) << qint32(-1) << first << second;
    return out;
}

// A floating tab group at `geometry` of one dock.
QByteArray floatingTabs(const QRect &geometry)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    header(stream, &out);
    stream << quint8(0xf9) << geometry << quint8(0xfa) << qint32(0) << quint8(Qt::Horizontal)
           << qint32(1) << quint8(0xfb) << QStringLiteral("dock 0") << quint8(1) << qint32(0)
           << qint32(300) << qint32(-1) << qint32(-1);
    return out;
}

} // namespace

class TestDockStateCheck : public QObject
{
    Q_OBJECT
private slots:
    void wellFormed_data();
    void wellFormed();
    void statesQtWritesPass();
    void floatingToolBarAsQtReadsIt();
};

void TestDockStateCheck::wellFormed_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("why");  // empty: well formed
    const QSize widgetLimit(16777215, 16777215);
    QTest::newRow("one area") << dockState(1, 0) << QString();
    QTest::newRow("every area") << dockState(3, 0) << QString();
    // Qt takes the area's number for an index into its four dock areas.
    QTest::newRow("area 4") << dockState(4, 0) << "a dock block names area 4";
    QTest::newRow("area -1") << dockState(-1, 0) << "a dock block names area -1";
    QTest::newRow("area far off") << dockState(0x40000000, 0) << "a dock block names area 1073741824";
    // Qt reads nested sequences recursively: a deep enough nesting overflows its stack.
    QTest::newRow("nesting at the bound") << dockState(1, dockstate::kMaxNesting - 1) << QString();
    QTest::newRow("nesting beyond the bound")
        << dockState(1, dockstate::kMaxNesting) << "dock areas nest more than 32 deep";
    QTest::newRow("nesting of 100 000") << dockState(1, 100000)
                                        << "dock areas nest more than 32 deep";
    // What the checker needs to read the state to its end.
    QTest::newRow("empty") << QByteArray() << "the state ends within its header";
    QTest::newRow("another version") << dockState(1, 0).replace(7, 1, "\x01")
                                     << "the state is not one of this program's layouts";
    QTest::newRow("more docks than bytes") << dockState(1, 0, 1000000)
                                           << "the state ends within a block";
    QTest::newRow("ends within a dock") << dockState(1, 0, 1, 1).chopped(30)
                                        << "the state ends within a block";
    QTest::newRow("unknown block") << dockState(1, 0) + QByteArray(1, '\x10')
                                   << "unknown block 16";
    // A floating window is made as large as the state says before Qt holds it within the
    // screen: beyond the bound either way it is refused, up to it it passes.
    const int bound = dockstate::kMaxFloatingSize;
    QTest::newRow("floating dock of the widget size limit")
        << dockState(1, 0, 1, 1, widgetLimit)
        << "a floating dock of 16777215 x 16777215 at 0, 0";
    QTest::newRow("floating dock narrow and too tall")
        << dockState(1, 0, 1, 1, QSize(144, bound + 1))
        << QStringLiteral("a floating dock of 144 x %1 at 0, 0").arg(bound + 1);
    QTest::newRow("floating dock at the bound") << dockState(1, 0, 1, 1, QSize(bound, bound))
                                                << QString();
    QTest::newRow("floating dock 16 385 wide") << dockState(1, 0, 1, 1, QSize(16385, 300))
                                               << "a floating dock of 16385 x 300 at 0, 0";
    QTest::newRow("floating tab group of the widget size limit")
        << floatingTabs(QRect(QPoint(0, 0), widgetLimit))
        << "a floating dock of 16777215 x 16777215 at 0, 0";
    QTest::newRow("floating tab group too wide")
        << floatingTabs(QRect(QPoint(5, 6), QSize(bound + 1, 100)))
        << QStringLiteral("a floating dock of %1 x 100 at 5, 6").arg(bound + 1);
    // A floating tool bar is given the window its entry holds, whatever the screen: held to
    // the same bound.
    QTest::newRow("floating tool bar") << floatingToolBar(QRect(100, 50, 200, 40)) << QString();
    QTest::newRow("floating tool bar at the bound")
        << floatingToolBar(QRect(-32767, 32768, 16384, 16384)) << QString();
    QTest::newRow("floating tool bar 16 385 wide")
        << floatingToolBar(QRect(0, 0, 16385, 40))
        << "a floating tool bar of 16385 x 40 at 0, 0";
    QTest::newRow("floating tool bar 16 385 tall")
        << floatingToolBar(QRect(-20, 30, 40, 16385))
        << "a floating tool bar of 40 x 16385 at -20, 30";
    QTest::newRow("floating tool bar of 20 000 x 20 000")
        << floatingToolBar(QRect(10, 10, 20000, 20000))
        << "a floating tool bar of 20000 x 20000 at 10, 10";
    QTest::newRow("floating tool bar of the largest packed size")
        << floatingToolBar(QRect(0, 0, 32767, 65535))
        << "a floating tool bar of 32767 x 65535 at 0, 0";
    // Not floating: the numbers are not a window, whatever they hold.
    QByteArray docked = floatingToolBar(QRect(0, 0, 32767, 65535));
    docked[docked.size() - 5] = char(docked.at(docked.size() - 5) & ~1);
    QTest::newRow("docked tool bar") << docked << QString();
    // Qt itself refuses a tool-bar line in none of its tool-bar areas: those pass the check.
    QTest::newRow("tool-bar line in area 99") << toolBarState(99) << QString();
    QTest::newRow("tool-bar line in area -5") << toolBarState(-5) << QString();
}

void TestDockStateCheck::wellFormed()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, why);
    QString said;
    QCOMPARE(dockstate::wellFormed(state, 0, &said), why.isEmpty());
    QCOMPARE(said, why);
}

// The states Qt writes of docks in every area, nested, tabbed and floating, with tool bars, pass.
void TestDockStateCheck::statesQtWritesPass()
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("centre")));
    const Qt::DockWidgetArea areas[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                        Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea};
    QList<QDockWidget *> docks;
    for (int i = 0; i < 8; ++i) {
        auto *dock = new QDockWidget(QStringLiteral("dock %1").arg(i), &window);
        dock->setObjectName(dock->windowTitle());
        dock->setWidget(new QLabel(dock->windowTitle()));
        window.addDockWidget(areas[i % 4], dock);
        docks << dock;
    }
    window.splitDockWidget(docks[0], docks[4], Qt::Horizontal);
    window.tabifyDockWidget(docks[1], docks[5]);
    auto *bar = window.addToolBar(QStringLiteral("Views"));
    bar->setObjectName(bar->windowTitle());
    auto *second = new QToolBar(QStringLiteral("Second"), &window);
    second->setObjectName(second->windowTitle());
    window.addToolBar(Qt::LeftToolBarArea, second);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    docks[6]->setFloating(true);
    docks[7]->hide();
    const QByteArray state = window.saveState(0);
    QString why;
    QVERIFY2(dockstate::wellFormed(state, 0, &why), qPrintable(why));
    QVERIFY(!dockstate::wellFormed(state, 1));
    QVERIFY(window.restoreState(state, 0));
}

// The tool bar's window is read from the two numbers as Qt reads it: restored, the tool bar
// floats at the place and of the size the check saw.
void TestDockStateCheck::floatingToolBarAsQtReadsIt()
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("centre")));
    auto *bar = window.addToolBar(QStringLiteral("Views"));
    bar->setObjectName(bar->windowTitle());
    bar->addAction(QStringLiteral("one"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect floating(-120, 70, 230, 48);
    const QByteArray state = floatingToolBar(floating);
    QVERIFY(dockstate::wellFormed(state, 0));
    QVERIFY(window.restoreState(state, 0));
    QVERIFY(bar->isWindow());
    QCOMPARE(bar->geometry(), floating);
}

DRAVIN_WIDGET_TEST_MAIN(TestDockStateCheck)
#include "tst_dockstatecheck.moc"
