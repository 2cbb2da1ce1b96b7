// Layout files: the file format, a round trip, damaged and missing files with the fallback
// arrangement, failed saves that keep the old file, and the start layout written at quit.
#include "tables/cmdtreedock.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "app/layout/layoutfile.h"
#include "app/frame/outputdock.h"
#include "common/fileanswers.h"
#include "common/modaldialogs.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "startupfixture.h"
#include "windowfixture.h"

#include <QAction>
#include <QDataStream>
#include <QDockWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <cerrno>
#include <climits>

#include <sys/stat.h>

namespace {

const QRegularExpression kCantFind("^Can't find default layout file ");

QByteArray bytesOf(const QString &path)
{
    return testsupport::readFile(path);
}

// Every dock of the window: name, area, shown, floating, and whether it is tabbed with
// another dock. (Sizes come back within a few pixels of splitter rounding.)
QStringList arrangement(const MainWindow &w)
{
    QStringList out;
    const QList<QDockWidget *> docks = w.findChildren<QDockWidget *>();
    for (QDockWidget *d : docks) {
        out << QStringLiteral("%1:%2:%3:%4:%5")
                   .arg(d->objectName())
                   .arg(int(w.dockWidgetArea(d)))
                   .arg(d->isVisible())
                   .arg(d->isFloating())
                   .arg(w.tabifiedDockWidgets(d).size());
    }
    out.sort();
    return out;
}

// A geometry block as QWidget::saveGeometry writes it (version 3) for a window saved on a
// screen `screenWidth` pixels wide.
QByteArray geometryBlock(const QRect &frame, const QRect &normal, bool maximized,
                         int screenWidth)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    const QRect inner = maximized ? frame.adjusted(2, 24, -2, -2) : normal;
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << normal << qint32(0)
           << quint8(maximized ? 2 : 0) << quint8(0) << qint32(screenWidth) << inner;
    return out;
}

// A geometry block of any version Qt reads: the frame, the normal geometry, from version 2 the
// screen width and from version 3 the geometry without the frame.
QByteArray geometryBlockOf(quint16 version, const QRect &frame, const QRect &normal,
                           bool maximized, qint32 screenWidth, const QRect &client)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << version << quint16(0) << frame << normal << qint32(0)
           << quint8(maximized ? 2 : 0) << quint8(0);
    if (version > 1)
        stream << screenWidth;
    if (version > 2)
        stream << client;
    return out;
}

// A layout file of `geometry` and the state of `w`.
QByteArray layoutOf(const QByteArray &geometry, const MainWindow &w)
{
    QByteArray out;
    if (!layoutfile::compose(geometry, w.saveState(0), &out))
        out.clear();
    return out;
}

// A dock state as QMainWindow writes it: one dock block of one area numbered `area`, holding
// `nesting` splits one within the other, the innermost claiming `items` dock widgets (none of
// which follow).
QByteArray dockState(qint32 area, int nesting, qint32 items)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << qint32(0xff) << qint32(0) << quint8(0xfd) << qint32(1) << area << QSize(300, 400);
    for (int i = 0; i < nesting; ++i)
        stream << quint8(0xfc) << quint8(Qt::Vertical) << qint32(1) << quint8(0xfc) << qint32(0)
               << qint32(100) << qint32(-1) << qint32(-1);
    stream << quint8(0xfc) << quint8(Qt::Vertical) << items;
    stream << QSize(500, 400) << qint32(1) << qint32(1) << qint32(8) << qint32(8);
    return out;
}

// A dock state of one tool-bar line in the tool-bar area numbered `area`, holding the "Views"
// tool bar.
QByteArray toolBarLineState(qint32 area)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << qint32(0xff) << qint32(0) << quint8(0xfe) << qint32(1) << area << qint32(1)
           << QStringLiteral("Views") << quint8(1) << qint32(0) << qint32(-1) << qint32(0);
    return out;
}

// Counts the raises of a window after a given moment.
class RaiseCounter : public QObject
{
public:
    int raises = 0;
    bool counting = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (counting && event->type() == QEvent::ZOrderChange)
            ++raises;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestLayoutFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void composeRefusesOverlongGeometry();
    void roundTrip();
    void layoutFromALargerScreen_data();
    void layoutFromALargerScreen();
    void extremeGeometriesGiveAUsableWindow_data();
    void extremeGeometriesGiveAUsableWindow();
    void maximizedRoundTripKeepsDockSizes();
    void startAndQuitWriteBackTheLayout_data();
    void startAndQuitWriteBackTheLayout();
    void floatingDocksComeUpOnTop();
    void hugeFloatingWindowIsRefused_data();
    void hugeFloatingWindowIsRefused();
    void damagedFilesGiveTheFallback_data();
    void damagedFilesGiveTheFallback();
    void missingFileOnlyWarns();
    void loadLayoutSaysWhatIsWrong_data();
    void loadLayoutSaysWhatIsWrong();
    void refusedLoadLeavesTheWindow_data();
    void refusedLoadLeavesTheWindow();
    void startLayoutThatIsNoFile_data();
    void startLayoutThatIsNoFile();
    void failedSaveKeepsTheOldFile();
    void quitWritesTheStartLayout();
    void emptyNameWritesNothing();
    void aFullDiskIsNamed();
};

void TestLayoutFiles::initTestCase()
{
    QVERIFY(testsupport::copySampleResources());
}

void TestLayoutFiles::composeRefusesOverlongGeometry()
{
    QByteArray out("untouched");
    QVERIFY(!layoutfile::compose(QByteArray(256, 'g'), "state", &out));
    QCOMPARE(out, QByteArray("untouched"));

    QVERIFY(layoutfile::compose(QByteArray(255, 'g'), "st", &out));
    QCOMPARE(out.size(), 1 + 255 + 2);
    QCOMPARE(quint8(out.at(0)), quint8(255));
    QVERIFY(out.endsWith("gst"));
}

void TestLayoutFiles::roundTrip()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    w.setGeometry(100, 40, 600, 540);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QByteArray state = w.saveState(0);
    const QByteArray geometry = w.saveGeometry();
    const QStringList docks = arrangement(w);
    const QRect windowGeometry = w.geometry();

    w.saveLayoutToFile(QStringLiteral("round.dat"));
    const QByteArray file = bytesOf(QStringLiteral("round.dat"));
    QCOMPARE(int(quint8(file.at(0))), geometry.size());
    QCOMPARE(file.mid(1, geometry.size()), geometry);
    QCOMPARE(file.mid(1 + geometry.size()), state);

    // Rearrange and move, then load the file back.
    w.removeDockWidget(w.outputDock());
    w.addDockWidget(Qt::LeftDockWidgetArea, w.outputDock());
    w.outputDock()->show();
    w.tabifyDockWidget(w.historyDock(), w.treeDock());
    w.hexDock()->hide();
    w.setGeometry(10, 10, 700, 500);
    QVERIFY(arrangement(w) != docks);

    QVERIFY(w.loadLayoutFromFile(QStringLiteral("round.dat")));
    QTRY_COMPARE(arrangement(w), docks);
    QCOMPARE(w.dockWidgetArea(w.outputDock()), Qt::RightDockWidgetArea);
    QCOMPARE(w.geometry(), windowGeometry);
}

// A layout saved on a screen twice as wide as this one: Qt refuses the window geometry, the
// window is placed on this screen (maximized again when it was), and the docks come back as
// they were saved; what the quit then writes keeps them too.
void TestLayoutFiles::layoutFromALargerScreen_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximized") << true;
}

void TestLayoutFiles::layoutFromALargerScreen()
{
    QFETCH(bool, maximized);
    QStringList docks;
    QByteArray file;
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    {
        WindowFixture f;
        MainWindow &w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabifyDockWidget(w.historyDock(), w.outputDock());
        w.treeDock()->hide();
        docks = arrangement(w);
        file = layoutOf(geometryBlock(QRect(45, 20, 1510, 960), QRect(50, 45, 1500, 930),
                                      maximized, 2 * screenWidth),
                        w);
    }
    QVERIFY(!file.isEmpty());
    QVERIFY(testsupport::writeFile(QStringLiteral("large.dat"), file));

    WindowFixture f;
    MainWindow &w = *f.window;
    w.resize(600, 400);
    w.setStartLayoutFile(QStringLiteral("start.dat"));
    QVERIFY(!w.restoreGeometry(file.mid(1, quint8(file.at(0))))); // what Qt makes of it
    QVERIFY(w.loadLayoutFromFile(QStringLiteral("large.dat")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(arrangement(w), docks);
    QCOMPARE(w.isMaximized(), maximized);
    QVERIFY(w.hexDock()->actionShow->isChecked());
    QVERIFY(w.outputDock()->actionShow->isChecked());
    QTRY_VERIFY2(testsupport::onItsScreen(&w), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                             .arg(w.frameGeometry().x())
                                             .arg(w.frameGeometry().y())
                                             .arg(w.frameGeometry().width())
                                             .arg(w.frameGeometry().height())));

    w.slotOnClose();
    WindowFixture other;
    QVERIFY(other.window->loadLayoutFromFile(QStringLiteral("start.dat")));
    other.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.window.get()));
    QTRY_COMPARE(arrangement(*other.window), docks);
}

// Whatever window rectangles a layout file holds, the window comes up whole on this screen and
// no smaller than its minimum size (left maximized, its normal geometry too); the docks are
// restored all the same. Rectangles are given by their corners, as the geometry block stores
// them.
void TestLayoutFiles::extremeGeometriesGiveAUsableWindow_data()
{
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<bool>("maximized");
    const auto corners = [](qint64 left, qint64 top, qint64 right, qint64 bottom) {
        return QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
    };
    const int thisWidth = QGuiApplication::primaryScreen()->geometry().width();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A window saved as `normal` on a screen 1 pixel wide, or of this screen's width.
    const auto normalOnly = [&](const QRect &normal, bool sameScreenWidth) {
        return geometryBlock(normal, normal, false, sameScreenWidth ? thisWidth : 1);
    };
    const QRect whole = corners(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    QTest::newRow("whole int range") << normalOnly(whole, false) << false;
    QTest::newRow("whole int range, this screen") << normalOnly(whole, true) << false;
    QTest::newRow("zero size") << normalOnly(corners(200, 150, 199, 149), false) << false;
    QTest::newRow("negative size") << normalOnly(corners(600, 500, 100, 100), false) << false;
    QTest::newRow("far right and below")
        << normalOnly(corners(INT_MAX - 900, INT_MAX - 700, INT_MAX, INT_MAX), false) << false;
    QTest::newRow("far left and above")
        << normalOnly(corners(INT_MIN, INT_MIN, INT_MIN + 900, INT_MIN + 700), false) << false;
    QTest::newRow("far off, this screen")
        << normalOnly(corners(INT_MAX - 900, INT_MIN, INT_MAX, INT_MIN + 700), true) << false;
    QTest::newRow("huge") << normalOnly(corners(-5, -5, 40000000, 30000000), false) << false;
    QTest::newRow("huge, this screen")
        << normalOnly(corners(-5, -5, 40000000, 30000000), true) << false;
    QTest::newRow("widget size limit, this screen")
        << normalOnly(corners(-16777215, -16777215, 16777215, 16777215), true) << false;
    // Blocks whose frame is an ordinary one while another rectangle Qt takes is not: version 0
    // holds no screen width, and a version-3 block of width 0 is checked as one of version 0.
    const QRect ordinary(100, 100, 400, 300);
    const QRect widgetLimit(0, 0, 16777215, 16777215);
    QTest::newRow("version 0, normal geometry of the widget size limit")
        << geometryBlockOf(0, ordinary, widgetLimit, false, 0, QRect()) << false;
    QTest::newRow("version 0, normal geometry far left")
        << geometryBlockOf(0, ordinary, QRect(-1073741824, 100, 400, 300), false, 0, QRect())
        << false;
    QTest::newRow("version 3, screen width 0, client of the widget size limit")
        << geometryBlockOf(3, ordinary, ordinary, false, 0, widgetLimit) << false;
    QTest::newRow("version 3, client off the screen")
        << geometryBlockOf(3, ordinary, ordinary, false, thisWidth,
                           QRect(area.right() - 100, 100, 400, 300))
        << false;
    // A window saved taller than this screen's area, on a screen of this width.
    const QRect tall(area.left() + 10, area.top(), area.width() - 20, area.height() + 400);
    QTest::newRow("taller than the screen, this screen")
        << geometryBlockOf(3, tall, tall, false, thisWidth, tall) << false;
    // Maximized with no normal geometry: left maximized, the window is to lie on the screen.
    QTest::newRow("maximized, no normal geometry")
        << geometryBlockOf(3, area, QRect(0, 0, -1, -1), true, thisWidth, area) << true;
    QTest::newRow("maximized, normal geometry larger than the screen")
        << geometryBlockOf(3, area, area.adjusted(-50, 0, 300, 500), true, thisWidth, area)
        << true;
}

void TestLayoutFiles::extremeGeometriesGiveAUsableWindow()
{
    QFETCH(QByteArray, geometry);
    QFETCH(bool, maximized);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList docks;
    {
        WindowFixture f;
        MainWindow &w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabifyDockWidget(w.historyDock(), w.outputDock());
        docks = arrangement(w);
        QVERIFY(testsupport::writeFile(QStringLiteral("extreme.dat"), layoutOf(geometry, w)));
    }
    // Loaded into the hidden window, as at start-up.
    WindowFixture f;
    MainWindow &w = *f.window;
    w.resize(800, 600);
    QVERIFY(w.loadLayoutFromFile(QStringLiteral("extreme.dat")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(arrangement(w), docks);
    QCOMPARE(w.isMaximized(), maximized);
    // Left maximized, the window takes its normal geometry.
    const QRect normal = w.normalGeometry();
    const QSize least = w.minimumSizeHint().boundedTo(area.size());
    const QString where = QStringLiteral("window %1,%2 %3x%4, at least %5x%6")
                              .arg(normal.x())
                              .arg(normal.y())
                              .arg(normal.width())
                              .arg(normal.height())
                              .arg(least.width())
                              .arg(least.height());
    QVERIFY2(area.contains(normal), qPrintable(where));
    QVERIFY2(normal.width() >= least.width() && normal.height() >= least.height(),
             qPrintable(where));
    if (!maximized)
        QVERIFY2(testsupport::onItsScreen(&w), qPrintable(where));
}

// A layout saved with the window maximized and loaded before the window is shown, as at
// start-up: the docks keep the sizes they were saved with.
void TestLayoutFiles::maximizedRoundTripKeepsDockSizes()
{
    int treeWidth = 0;
    QSize normal;
    {
        WindowFixture f;
        MainWindow &w = *f.window;
        w.resize(500, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.showMaximized();
        QTRY_VERIFY(w.width() > 700);
        w.resizeDocks({w.treeDock()}, {330}, Qt::Horizontal);
        QTRY_VERIFY(qAbs(w.treeDock()->width() - 330) <= 2);
        treeWidth = w.treeDock()->width();
        normal = w.normalGeometry().size();
        w.saveLayoutToFile(QStringLiteral("maximized.dat"));
    }
    WindowFixture f;
    MainWindow &w = *f.window;
    w.resize(500, 400);
    QVERIFY(w.loadLayoutFromFile(QStringLiteral("maximized.dat")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.isMaximized());
    QTRY_VERIFY(w.width() > 700);
    QTRY_VERIFY2(qAbs(w.treeDock()->width() - treeWidth) <= 4,
                 qPrintable(QStringLiteral("Tree %1 px wide, saved %2")
                                .arg(w.treeDock()->width())
                                .arg(treeWidth)));
    // Left maximized, the window goes back to the normal size it was saved with.
    QCOMPARE(w.normalGeometry().size(), normal);
}

// The program started and quit with no operator action writes back the layout it read, dock
// sizes included, start after start, with the window normal or maximized.
void TestLayoutFiles::startAndQuitWriteBackTheLayout_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximized") << true;
}

void TestLayoutFiles::startAndQuitWriteBackTheLayout()
{
    QFETCH(bool, maximized);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    const QString file = QStringLiteral("resources/layout.dat");
    QByteArray read;
    // The operator arranges the window in cycle 0; the first start from that file may still
    // settle what the arrangement asked for. The four starts after it change nothing.
    for (int cycle = 0; cycle <= 5; ++cycle) {
        Args args({"DisableGUI", "0", "HistoryLog", "logs/h"});
        std::unique_ptr<Startup> s = start(args);
        MainWindow *w = s->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(!w->layoutRestorePending());
        if (cycle == 0) {
            // The operator's arrangement: the Output dock and the History dock share their
            // area unevenly.
            w->outputDock()->show();
            if (maximized) {
                w->showMaximized();
                QTRY_VERIFY(w->isMaximized());
            }
            w->resizeDocks({w->outputDock()}, {w->height() / 2}, Qt::Vertical);
        }
        QCOMPARE(w->isMaximized(), maximized);
        const QString dockSizes = QStringLiteral("cycle %1: Output %2x%3, History %4x%5")
                                      .arg(cycle)
                                      .arg(w->outputDock()->width())
                                      .arg(w->outputDock()->height())
                                      .arg(w->historyDock()->width())
                                      .arg(w->historyDock()->height());
        w->close();
        QCOMPARE(runAndQuit(*s), 0);
        s.reset();
        const QByteArray written = bytesOf(file);
        QVERIFY(!written.isEmpty());
        if (cycle > 1)
            QVERIFY2(written == read, qPrintable(dockSizes));
        read = written;
    }
}

// A dock left floating comes back from a layout restored before the window is shown (as at
// start-up): once the window is on screen, the dock is a window of its own that belongs to
// the main window and was raised above it.
void TestLayoutFiles::floatingDocksComeUpOnTop()
{
    QRect placed;
    {
        WindowFixture f;
        MainWindow &w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.hexDock()->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(w.hexDock()));
        w.hexDock()->setGeometry(300, 200, 250, 180);
        QTRY_COMPARE(w.hexDock()->geometry(), QRect(300, 200, 250, 180));
        placed = w.hexDock()->geometry();
        w.saveLayoutToFile(QStringLiteral("floating.dat"));
    }
    WindowFixture f;
    MainWindow &w = *f.window;
    RaiseCounter counter;
    w.hexDock()->installEventFilter(&counter);
    QVERIFY(w.loadLayoutFromFile(QStringLiteral("floating.dat")));
    QVERIFY(w.hexDock()->isFloating());
    counter.counting = true;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(counter.raises > 0);
    QWidget *dock = w.hexDock();
    QVERIFY(dock->isVisible());
    QVERIFY(dock->isWindow());
    QCOMPARE(dock->geometry(), placed);
    QVERIFY(dock->windowHandle());
    QCOMPARE(dock->windowHandle()->transientParent(), w.windowHandle());
    QVERIFY(w.hexDock()->actionShow->isChecked());
}

// A floating window saved larger than any screen, loaded into the shown window (as File >
// Load layout does): a dock as large as a widget can be, the "Views" tool bar floating at
// 20 000 x 20 000 or at the largest size its entry can hold. The arrangement is refused before
// Qt makes a window of that size, and the fallback arrangement stands.
void TestLayoutFiles::hugeFloatingWindowIsRefused_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("why");
    QTest::newRow("dock") << false << QSize(144, 16777215)
                          << "a floating dock of 144 x 16777215 at 0, 0";
    QTest::newRow("tool bar of 20 000 x 20 000")
        << true << QSize(20000, 20000) << "a floating tool bar of 20000 x 20000 at 0, 0";
    QTest::newRow("tool bar of 32 767 x 65 535")
        << true << QSize(32767, 65535) << "a floating tool bar of 32767 x 65535 at 0, 0";
}

void TestLayoutFiles::hugeFloatingWindowIsRefused()
{
    QFETCH(bool, toolBar);
    QFETCH(QSize, size);
    QFETCH(QString, why);
    QByteArray file;
    {
        WindowFixture f;
        MainWindow &w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.hexDock()->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(w.hexDock()));
        w.hexDock()->setGeometry(300, 200, 250, 180);
        QTRY_COMPARE(w.hexDock()->geometry(), QRect(300, 200, 250, 180));
        file = layoutOf(w.saveGeometry(), w);
    }
    const auto ints = [](const QVector<quint32> &values) {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        for (quint32 v : values)
            stream << v;
        return out;
    };
    if (toolBar) {
        // The tool bar's entry: its name, shown, its place and size in the line, then the two
        // numbers that hold a floating window, 0 for a docked one. Floating at 0, 0: the
        // width above x + 0x7fff and the floating bit, the height above y + 0x7fff.
        QByteArray name;
        {
            QDataStream stream(&name, QIODevice::WriteOnly);
            stream << QStringLiteral("Views");
        }
        QCOMPARE(file.count(name), 1);
        const int numbers = file.indexOf(name) + name.size() + 1 + 8;
        QCOMPARE(file.mid(numbers, 8), ints({0, 0}));
        file.replace(numbers, 8,
                     ints({(quint32(size.width()) << 17) | (0x7fffu << 1) | 1u,
                           (quint32(size.height()) << 16) | 0x7fffu}));
    } else {
        // The floating dock's place and size as the state holds them.
        const QByteArray saved = ints({300, 200, 250, 180});
        QCOMPARE(file.count(saved), 1);
        file.replace(saved, ints({0, 0, quint32(size.width()), quint32(size.height())}));
    }
    QVERIFY(testsupport::writeFile(QStringLiteral("huge-floating.dat"), file));

    WindowFixture f;
    MainWindow &w = *f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Layout file \"huge-floating.dat\" was not "
                                                   "restored: its dock arrangement is damaged "
                                                   "(%1). The Hex View and Output docks are "
                                                   "hidden.")
                                        .arg(why)));
    QVERIFY(!w.loadLayoutFromFile(QStringLiteral("huge-floating.dat")));
    QVERIFY(!w.hexDock()->isVisible());
    QVERIFY(w.treeDock()->isVisible());
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        QVERIFY2(!bar->isWindow(), qPrintable(bar->objectName()));
}

void TestLayoutFiles::damagedFilesGiveTheFallback_data()
{
    QTest::addColumn<bool>("validGeometry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");  // what the notice says is wrong with the file
    const auto damaged = [](const char *what) {
        return QStringLiteral("its dock arrangement is damaged (%1)").arg(QLatin1String(what));
    };
    QTest::newRow("empty file") << false << QByteArray() << "the file is empty";
    QTest::newRow("length beyond the file") << false << QByteArray(1, char(200))
                                            << "the file ends within its window geometry";
    QTest::newRow("length 0") << false << QByteArray(1, char(0)) + QByteArray("xyz")
                              << damaged("the state ends within its header");
    QTest::newRow("geometry refused") << false << QByteArray(1, char(3)) + QByteArray("abcxyz")
                                      << damaged("the state ends within its header");
    // A valid geometry followed by nothing or by a state that does not restore.
    QTest::newRow("no state") << true << QByteArray() << "it holds no dock arrangement";
    QTest::newRow("state refused") << true << QByteArray("not a state")
                                   << damaged("the state is not one of this program's layouts");
    // States Qt's own reader would act on: an area number it takes for an index, splits nested
    // without end, more dock widgets than the state holds bytes.
    QTest::newRow("dock area far beyond the four") << true << dockState(0x40000000, 0, 0)
                                                   << damaged("a dock block names area 1073741824");
    QTest::newRow("dock area just beyond") << true << dockState(4, 0, 0)
                                           << damaged("a dock block names area 4");
    QTest::newRow("negative dock area") << true << dockState(-1, 0, 0)
                                        << damaged("a dock block names area -1");
    QTest::newRow("splits nested too deep") << true << dockState(1, 40, 0)
                                            << damaged("dock areas nest more than 32 deep");
    QTest::newRow("more docks than bytes") << true << dockState(1, 0, 1000000)
                                           << damaged("the state ends within a block");
    // A state the check passes and Qt refuses: a tool-bar line in none of its tool-bar areas.
    QTest::newRow("tool-bar line in no tool-bar area")
        << true << toolBarLineState(99) << "its dock arrangement was refused";
}

void TestLayoutFiles::damagedFilesGiveTheFallback()
{
    QFETCH(bool, validGeometry);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    WindowFixture f;
    MainWindow &w = *f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect geometryBefore = w.geometry();
    if (validGeometry) {
        QWidget other;
        other.setGeometry(50, 40, 700, 540);
        const QByteArray geometry = other.saveGeometry();
        bytes.prepend(geometry);
        bytes.prepend(char(quint8(geometry.size())));
    }
    QVERIFY(testsupport::writeFile(QStringLiteral("damaged.dat"), bytes));
    QVERIFY(w.outputDock()->isVisible());
    QVERIFY(w.hexDock()->isVisible());

    // The notice names the file and says what is wrong with it.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Layout file \"damaged.dat\" was not restored: "
                                                   "%1. The Hex View and Output docks are "
                                                   "hidden.")
                                        .arg(why)));
    QVERIFY(!w.loadLayoutFromFile(QStringLiteral("damaged.dat")));
    // The fallback arrangement hides the Hex View and Output docks and unchecks their
    // tool-bar buttons; the other docks stay.
    for (TADockWidget *dock : {static_cast<TADockWidget *>(w.hexDock()),
                               static_cast<TADockWidget *>(w.outputDock())}) {
        QVERIFY(!dock->isVisible());
        QVERIFY(!dock->actionShow->isChecked());
    }
    for (TADockWidget *dock : {static_cast<TADockWidget *>(w.treeDock()),
                               static_cast<TADockWidget *>(w.historyDock()),
                               static_cast<TADockWidget *>(w.fieldsDock())}) {
        QVERIFY(dock->isVisible());
        QVERIFY(dock->actionShow->isChecked());
    }
    // A layout that is refused changes nothing of the window, whatever geometry it holds.
    QCOMPARE(w.geometry(), geometryBefore);
    QCOMPARE(w.windowState(), Qt::WindowNoState);
}

void TestLayoutFiles::missingFileOnlyWarns()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList docks = arrangement(w);
    QTest::ignoreMessage(QtWarningMsg, kCantFind);
    QVERIFY(!w.loadLayoutFromFile(QStringLiteral("no-such-layout.dat")));
    QVERIFY(w.outputDock()->isVisible());
    QCOMPARE(arrangement(w), docks);
}

// File > Load layout... with a damaged file: the fallback arrangement, and the operator sees a
// notice that names the file and says what is wrong with it; the diagnostics (the error log)
// get it too, headless in place of the box.
void TestLayoutFiles::loadLayoutSaysWhatIsWrong_data()
{
    QTest::addColumn<bool>("headless");
    QTest::addColumn<bool>("pipe");  // a named pipe nobody writes to, else a damaged file
    QTest::newRow("window") << false << false;
    QTest::newRow("headless") << true << false;
    QTest::newRow("window, named pipe") << false << true;
    QTest::newRow("headless, named pipe") << true << true;
}

void TestLayoutFiles::loadLayoutSaysWhatIsWrong()
{
    QFETCH(bool, headless);
    QFETCH(bool, pipe);
    WindowFixture f;
    MainWindow &w = *f.window;
    w.setHeadless(headless);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString file = pipe ? QStringLiteral("pipe.dat") : QStringLiteral("junk.dat");
    QFile::remove(file);
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(testsupport::writeFile(file, QByteArray(1, char(90)) + "junk"));
    // A file that does not open leaves the arrangement as it is.
    const QString notice =
        pipe ? QStringLiteral("Layout file \"pipe.dat\" could not be read: not a regular file")
             : QStringLiteral("Layout file \"junk.dat\" was not restored: the file ends within "
                              "its window geometry. The Hex View and Output docks are hidden.");
    testsupport::FileAnswers answers(file);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(headless ? "Load layout: " + notice : notice));
    const testsupport::SeenBox seen = testsupport::closeMessageBoxes([&w] { w.loadLayout(); });
    QCOMPARE(seen.count, headless ? 0 : 1);
    if (!headless) {
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, QStringLiteral("Load layout"));
        QCOMPARE(seen.text, notice);
    }
    QCOMPARE(w.hexDock()->isVisible(), pipe);
    QCOMPARE(w.outputDock()->isVisible(), pipe);
}

// File > Load layout... with a layout saved at another size that is refused (cut short, so
// that its dock arrangement ends early; or one the check passes and Qt refuses): the window
// keeps its geometry and its maximized or normal state exactly, the box names the file and the
// reason, and the error log gets the line too.
void TestLayoutFiles::refusedLoadLeavesTheWindow_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("cut");  // else a state Qt refuses
    QTest::addColumn<QString>("why");
    const QString cut = QStringLiteral("its dock arrangement is damaged (the state ends within "
                                       "a block)");
    const QString refused = QStringLiteral("its dock arrangement was refused");
    QTest::newRow("maximized, cut after 290 bytes") << true << true << cut;
    QTest::newRow("normal, cut after 290 bytes") << false << true << cut;
    QTest::newRow("maximized, refused by Qt") << true << false << refused;
    QTest::newRow("normal, refused by Qt") << false << false << refused;
}

void TestLayoutFiles::refusedLoadLeavesTheWindow()
{
    QFETCH(bool, maximized);
    QFETCH(bool, cut);
    QFETCH(QString, why);
    QByteArray file;
    {
        WindowFixture f;
        MainWindow &w = *f.window;
        w.setGeometry(40, 30, 600, 450);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        file = cut ? layoutOf(w.saveGeometry(), w).left(290) : w.saveGeometry();
        if (!cut)
            file = char(quint8(file.size())) + file + toolBarLineState(99);
    }
    QVERIFY(testsupport::writeFile(QStringLiteral("other-size.dat"), file));

    WindowFixture f;
    MainWindow &w = *f.window;
    w.setGeometry(120, 90, 700, 520);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (maximized) {
        const QRect shown = w.geometry();
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized() && w.geometry() != shown);
    }
    QTRY_VERIFY(!w.layoutRestorePending());
    const QRect geometry = w.geometry();
    const QRect normal = w.normalGeometry();
    const Qt::WindowStates states = w.windowState();

    const QString notice = QStringLiteral("Layout file \"other-size.dat\" was not restored: %1. "
                                          "The Hex View and Output docks are hidden.")
                               .arg(why);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(notice));
    testsupport::FileAnswers answers(QStringLiteral("other-size.dat"));
    const testsupport::SeenBox seen = testsupport::closeMessageBoxes([&w] { w.loadLayout(); });
    QCOMPARE(seen.count, 1);
    QCOMPARE(seen.text, notice);
    QCOMPARE(w.windowState(), states);
    QCOMPARE(w.isMaximized(), maximized);
    QCOMPARE(w.geometry(), geometry);
    QCOMPARE(w.normalGeometry(), normal);
    QVERIFY(!w.hexDock()->isVisible());
    QVERIFY(!w.outputDock()->isVisible());
}

// A start layout that is no regular file (a named pipe nobody writes to, a link to a device
// that never ends): the start goes on at once with the warning that names the file and why,
// and the quit leaves what stands there as it was.
void TestLayoutFiles::startLayoutThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to /dev/zero") << "zero";
}

void TestLayoutFiles::startLayoutThatIsNoFile()
{
    QFETCH(QString, kind);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    const QString file = QStringLiteral("resources/layout.dat");
    QFile::remove(file);
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    const QFileInfo before(file);

    QElapsedTimer timer;
    timer.start();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Can't find default layout file resources/layout\\.dat\n"
                             "\\(not a regular file\\)\n")));
    // The quit does not write the layout over it either.
    QTest::ignoreMessage(QtWarningMsg,
                         "Error: Failed to open resources/layout.dat\nnot a regular file");
    Args args({"DisableGUI", "1", "HistoryLog", "logs/h", "StartLayout", file});
    std::unique_ptr<Startup> s = start(args);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(runAndQuit(*s), 0);
    s.reset();
    const QFileInfo after(file);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QVERIFY(!after.isFile());
    QVERIFY(!QFileInfo(QStringLiteral("/dev/zero")).isFile());
}

void TestLayoutFiles::failedSaveKeepsTheOldFile()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    w.setHeadless(true);
    // A save that cannot even start: headless, the box becomes a warning.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Error: Failed to open no-dir/x\\.dat\n"));
    w.saveLayoutToFile(QStringLiteral("no-dir/x.dat"));
    QVERIFY(!QFile::exists(QStringLiteral("no-dir/x.dat")));

    // A directory in the way of the file: nothing is replaced.
    QVERIFY(QDir().mkpath(QStringLiteral("taken.dat")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error: "));
    w.saveLayoutToFile(QStringLiteral("taken.dat"));
    QVERIFY(QFileInfo(QStringLiteral("taken.dat")).isDir());

    // A disk that fills up while the layout is written: the old layout stays as it was.
    const QByteArray old(40, 'o');
    QVERIFY(testsupport::writeFile(QStringLiteral("old.dat"), old));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error: Error writing to old\\.dat\n"));
    {
        testsupport::FileSizeLimit limit(64);
        QVERIFY(limit.active());
        w.saveLayoutToFile(QStringLiteral("old.dat"));
    }
    QCOMPARE(bytesOf(QStringLiteral("old.dat")), old);

    // A good save over an existing layout replaces it whole.
    QVERIFY(testsupport::writeFile(QStringLiteral("old.dat"), QByteArray(4000, 'x')));
    w.saveLayoutToFile(QStringLiteral("old.dat"));
    const QByteArray written = bytesOf(QStringLiteral("old.dat"));
    QCOMPARE(written.mid(1 + quint8(written.at(0))), w.saveState(0));
}

void TestLayoutFiles::quitWritesTheStartLayout()
{
    WindowFixture f;
    f.window->setStartLayoutFile(QStringLiteral("start.dat"));
    f.window->slotOnClose();
    QVERIFY(f.window->loadLayoutFromFile(QStringLiteral("start.dat")));
}

void TestLayoutFiles::emptyNameWritesNothing()
{
    WindowFixture f;
    const QStringList before = QDir::current().entryList(QDir::Files);
    f.window->slotOnClose(); // no start layout set
    QCOMPARE(QDir::current().entryList(QDir::Files), before);
}

// A disk that fills up while the layout is written: the notice names the system's reason.
void TestLayoutFiles::aFullDiskIsNamed()
{
    WindowFixture f;
    f.window->setHeadless(true);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Error: Error writing to full.dat\n")
                                    + qt_error_string(EFBIG)));
    {
        testsupport::FileSizeLimit limit(64);
        QVERIFY(limit.active());
        f.window->saveLayoutToFile(QStringLiteral("full.dat"));
    }
    QVERIFY(!QFile::exists(QStringLiteral("full.dat")));
}

DRAVIN_WIDGET_TEST_MAIN(TestLayoutFiles)
#include "tst_layoutfiles.moc"
