// Layout files: the file format, a round trip, damaged and missing files with the fallback
// arrangement, failed saves that keep the old file, and the start layout written at quit.
#include "tables/cmdtreedock.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "app/layoutfile.h"
#include "app/frame/outputdock.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "windowfixture.h"

#include <QAction>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

namespace {

const QRegularExpression kCantFind("^Can't find default layout file ");
const QRegularExpression kNotFound("^Default layout file \".*\" not found\\.");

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

} // namespace

class TestLayoutFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void composeRefusesOverlongGeometry();
    void roundTrip();
    void damagedFilesGiveTheFallback_data();
    void damagedFilesGiveTheFallback();
    void missingFileOnlyWarns();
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
    w.setGeometry(100, 80, 900, 640);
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

void TestLayoutFiles::damagedFilesGiveTheFallback_data()
{
    QTest::addColumn<bool>("validGeometry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << false << QByteArray();
    QTest::newRow("length beyond the file") << false << QByteArray(1, char(200));
    QTest::newRow("length 0") << false << QByteArray(1, char(0)) + QByteArray("xyz");
    QTest::newRow("geometry refused") << false << QByteArray(1, char(3)) + QByteArray("abcxyz");
    // A valid geometry followed by nothing or by a state that does not restore.
    QTest::newRow("no state") << true << QByteArray();
    QTest::newRow("state refused") << true << QByteArray("not a state");
}

void TestLayoutFiles::damagedFilesGiveTheFallback()
{
    QFETCH(bool, validGeometry);
    QFETCH(QByteArray, bytes);
    WindowFixture f;
    MainWindow &w = *f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (validGeometry) {
        QWidget other;
        other.setGeometry(50, 60, 1100, 800);
        const QByteArray geometry = other.saveGeometry();
        bytes.prepend(geometry);
        bytes.prepend(char(quint8(geometry.size())));
    }
    QVERIFY(testsupport::writeFile(QStringLiteral("damaged.dat"), bytes));
    QVERIFY(w.outputDock()->isVisible());
    QVERIFY(w.hexDock()->isVisible());

    QTest::ignoreMessage(QtWarningMsg, kNotFound);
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
    if (validGeometry)
        QCOMPARE(w.geometry().size(), QSize(1100, 800));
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
