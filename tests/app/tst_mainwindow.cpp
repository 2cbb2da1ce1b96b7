// The main window as built: menus and their entries, the Views tool bar, the dock options of
// the View menu, the title and call sign, the Parameters entry and the About box.
#include "app/frame/outputdock.h"
#include "app/frame/scrollmessagedlg.h"
#include "common/testsupport.h"
#include "app/frame/toolbar.h"
#include "tables/cmdtreedock.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"
#include "common/widgettestmain.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

QStringList entryTexts(const QMenu *menu)
{
    QStringList out;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QMenu *menuNamed(QMainWindow &window, const QString &title)
{
    const QList<QAction *> actions = window.menuBar()->actions();
    for (QAction *a : actions) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}

QAction *entry(QMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The standard dock of that name, as the window hands it out.
QDockWidget *standardDock(const MainWindow &w, const QString &name)
{
    if (name == QLatin1String("Tree"))
        return w.treeDock();
    if (name == QLatin1String("Hex View"))
        return w.hexDock();
    if (name == QLatin1String("History"))
        return w.historyDock();
    if (name == QLatin1String("Fields"))
        return w.fieldsDock();
    if (name == QLatin1String("Output"))
        return w.outputDock();
    return nullptr;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void menusInOrder();
    void viewsToolBarAndStatus();
    void viewMenuStartsFromQtDefaults();
    void dockOptionsFollowTheViewMenu();
    void titleAndCallsign();
    void parametersEntryShowsTheDialog();
    void aboutBox();
    void activatedHistoryTabIsRepainted();
    void layoutDirectionAndCentering();
    void deletedStandardDockIsNoLongerHandedOut_data();
    void deletedStandardDockIsNoLongerHandedOut();
    void outputDockWhollyInsideAtMinimumSize();
    void firstArrangementShowsAWholeFieldRow_data();
    void firstArrangementShowsAWholeFieldRow();
    void maximizeAndRestoreGiveBackTheArrangement();
    void escapeInEveryDockKeepsItShown();
};

void TestMainWindow::initTestCase()
{
    QVERIFY(testsupport::copySampleResources());
}

void TestMainWindow::menusInOrder()
{
    WindowFixture f;
    QStringList titles;
    const QList<QAction *> bar = f.window->menuBar()->actions();
    for (const QAction *a : bar)
        titles << a->text();
    QCOMPARE(titles, (QStringList{"&File", "View", "&Window", "&Help"}));

    QMenu *file = menuNamed(*f.window, "&File");
    QCOMPARE(file->objectName(), QStringLiteral("&File"));
    QCOMPARE(entryTexts(file),
             (QStringList{"Open log...", "Save log as...", "Submit telemetry from log...",
                          "Save layout...", "Load layout...", "Switch layout direction", "-",
                          "Load profile...", "Save profile...", "-", "Parameters...", "-",
                          "&Quit"}));
    for (QAction *a : file->actions())
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));

    QCOMPARE(entryTexts(menuNamed(*f.window, "View")),
             (QStringList{"Animated docks", "Allow nested docks", "Allow tabbed docks",
                          "Force tabbed docks", "Vertical tabs"}));
    QCOMPARE(entryTexts(menuNamed(*f.window, "&Help")),
             (QStringList{"About Qt...", "About ..."}));

    // The Window menu: a separator, one submenu per standard dock, a separator, the rack
    // entries (the rack menu disabled while there is no rack).
    QMenu *window = menuNamed(*f.window, "&Window");
    const QStringList windowEntries = entryTexts(window);
    QCOMPARE(windowEntries.first(), QStringLiteral("-"));
    QCOMPARE(windowEntries.mid(windowEntries.size() - 3),
             (QStringList{"-", "New instrument panel...", "Destroy dock widget"}));
    QAction *destroy = entry(window, "Destroy dock widget");
    QVERIFY(destroy->menu());
    QVERIFY(!destroy->menu()->isEnabled());
}

void TestMainWindow::viewsToolBarAndStatus()
{
    WindowFixture f;
    ToolBar *views = f.window->viewsToolBar();
    QCOMPARE(views->objectName(), QStringLiteral("Views"));
    QCOMPARE(views->windowTitle(), QStringLiteral("Views"));
    QCOMPARE(views->iconSize(), QSize(24, 24));
    QCOMPARE(f.window->toolBarArea(views), Qt::TopToolBarArea);
    QVERIFY(views->actions().contains(f.window->outputDock()->actionShow));
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("VELMORA Telemetry Viewer"));
    QCOMPARE(f.window->objectName(), QStringLiteral("MainWindow"));
}

void TestMainWindow::viewMenuStartsFromQtDefaults()
{
    WindowFixture f;
    const QList<QAction *> view = f.window->viewMenu()->actions();
    QCOMPARE(view.size(), 5);
    const bool expected[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        QVERIFY(view[i]->isCheckable());
        QCOMPARE(view[i]->isChecked(), expected[i]);
    }
    // Nesting is on although its entry is unchecked.
    QVERIFY(f.window->isDockNestingEnabled());
}

void TestMainWindow::dockOptionsFollowTheViewMenu()
{
    WindowFixture f;
    const QList<QAction *> view = f.window->viewMenu()->actions();
    view[4]->setChecked(true); // Vertical tabs
    QCOMPARE(int(f.window->dockOptions()),
             int(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks
                 | QMainWindow::VerticalTabs));
    QVERIFY(!f.window->isDockNestingEnabled());
    view[1]->setChecked(true); // Allow nested docks
    QVERIFY(f.window->isDockNestingEnabled());
    view[0]->setChecked(false);
    QVERIFY(!f.window->dockOptions().testFlag(QMainWindow::AnimatedDocks));
}

void TestMainWindow::titleAndCallsign()
{
    WindowFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("VELMORA Telemetry Viewer"));
    f.window->changeWindowTitle(QStringLiteral("10.0.0.1"), 7000);
    QCOMPARE(f.window->windowTitle(), QStringLiteral("VELMORA Telemetry Viewer v217.rc1"));
    f.window->slotCallsignReceived(QStringLiteral("Q3ZXV"));
    QCOMPARE(f.window->windowTitle(),
             QStringLiteral("VELMORA Telemetry Viewer v217.rc1 - [Q3ZXV]"));
    f.window->setWindowTitle(QStringLiteral("changed"));
    f.window->slotCallsignReceived(QStringLiteral("Q3ZXV"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("changed"));
    f.window->slotCallsignReceived(QStringLiteral("Q3AAA"));
    QCOMPARE(f.window->windowTitle(),
             QStringLiteral("VELMORA Telemetry Viewer v217.rc1 - [Q3AAA]"));
    // A server address or port change resets the title to the version text.
    f.window->slotParmChanged(QStringLiteral("serverPort"), QStringLiteral("7001"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("VELMORA Telemetry Viewer v217.rc1"));
}

void TestMainWindow::parametersEntryShowsTheDialog()
{
    WindowFixture f;
    f.window->parametersAction()->trigger(); // no dialog yet: nothing happens
    QDialog dialog;
    f.window->setConfigDialog(&dialog);
    f.window->parametersAction()->trigger();
    QVERIFY(dialog.isVisible());
}

void TestMainWindow::aboutBox()
{
    WindowFixture f;
    QAction *about = entry(menuNamed(*f.window, "&Help"), "About ...");
    about->trigger();
    QDialog *box = nullptr;
    for (QDialog *d : f.window->findChildren<QDialog *>()) {
        if (d->windowTitle() == QLatin1String("About"))
            box = d;
    }
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->isModal());
    QVERIFY(!(box->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(box->size(), QSize(320, 240));
    QCOMPARE(box->findChild<QLabel *>()->text(),
             QStringLiteral("VELMORA Telemetry Viewer\n\nVersion: 217.rc1"));
    auto *ok = box->findChild<QPushButton *>();
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    QCOMPARE(ok->width(), 60);
    emit ok->pressed();
    QVERIFY(!box->isVisible());

    // Qt's own box, titled "Qt information", closed as soon as it shows.
    QString title;
    QTimer::singleShot(0, [&title] {
        QWidget *w = QApplication::activeModalWidget();
        if (w) {
            title = w->windowTitle();
            w->close();
        }
    });
    entry(menuNamed(*f.window, "&Help"), "About Qt...")->trigger();
    QCOMPARE(title, QStringLiteral("Qt information"));
}

void TestMainWindow::activatedHistoryTabIsRepainted()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    DravinHistoryDockWidget *history = w.historyDock();
    QDockWidget *output = w.outputDock();
    w.tabifyDockWidget(history, output);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    history->setEnableDelayedRepaint(true, 1000);
    history->raise();
    QTRY_VERIFY(history->dockVisible);
    PaintCounter counter(history->m_pTableView->viewport());

    // Its tab coming to the front repaints the history at once, with no row arriving.
    emit w.tabifiedDockWidgetActivated(output);
    QCOMPARE(counter.paints, 0);
    emit w.tabifiedDockWidgetActivated(history);
    QVERIFY(counter.paints > 0);
}

void TestMainWindow::layoutDirectionAndCentering()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    w.switchLayoutDirection();
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w.layoutDirection(), Qt::RightToLeft);
    w.switchLayoutDirection();
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w.layoutDirection(), Qt::LeftToRight);

    // Nine tenths of the free screen, in its middle.
    w.centerAndResize();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(w.geometry().size(), QSize(free.width() * 9 / 10, free.height() * 9 / 10));
    QVERIFY(qAbs(w.geometry().center().x() - free.center().x()) <= 1);
    QVERIFY(qAbs(w.geometry().center().y() - free.center().y()) <= 1);
}

void TestMainWindow::deletedStandardDockIsNoLongerHandedOut_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"Tree", "Hex View", "History", "Fields", "Output"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestMainWindow::deletedStandardDockIsNoLongerHandedOut()
{
    QFETCH(QString, name);
    const QStringList all{"Tree", "Hex View", "History", "Fields", "Output"};
    WindowFixture f;
    MainWindow &w = *f.window;

    // A record in the history, sent from the Fields dock: the PCU's "Switch power channel".
    TreeItem *packet = f.treeModel->findDevMsg(0x10, 0x0102);
    QVERIFY(packet);
    w.enableQueue(false);
    w.fieldsDock()->slotUpdateFromTreeItem(packet);
    w.fieldsDock()->slotPrepareCmd2Que();
    QCOMPARE(w.historyModel()->rowCount(), 1);
    const QSharedPointer<DravinTableRecord> record = w.historyModel()->recordPtrAtRow(0);

    QDockWidget *dock = standardDock(w, name);
    QVERIFY(dock);
    QCOMPARE(dock->objectName(), name);
    delete dock;
    QVERIFY(!standardDock(w, name));
    for (const QString &other : all) {
        if (other != name)
            QVERIFY2(standardDock(w, other), qPrintable(other));
    }

    // The window's routing and layout go on with the docks that are left.
    w.slotUpdateFieldsFromPacketDef(packet);
    w.slotUpdateFieldsFromTable(record);
    w.enableQueue(true);
    w.enableQueue(false);
    w.slotParmChanged(QStringLiteral("HexDisplayFormat"), QStringLiteral("1"));
    w.setDefaultLayout();
    if (name == QLatin1String("Tree"))
        QVERIFY(!w.saveProfileToFile(QStringLiteral("profile.tar")));
    if (name != QLatin1String("Fields")) {
        w.fieldsDock()->slotPrepareCmd2Que();
        QCOMPARE(w.historyModel()->rowCount(), 2);
    }
}

// Squeezed to its minimum size, the window still holds the whole Output dock, the close button
// at the right end of its title bar included; the docks on its left keep their minimum widths.
void TestMainWindow::outputDockWhollyInsideAtMinimumSize()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    // The message window in it, as start-up puts it: its button row sets the dock's minimum width.
    QDockWidget *output = w.outputDock();
    output->setWidget(new ScrollMessageDlg(nullptr, QStringLiteral("Messages"), QString()));
    w.resize(1024, 768);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(output->isVisible());

    w.resize(w.minimumSize());
    QTRY_COMPARE(w.size(), w.minimumSize());
    QTRY_VERIFY(!w.layout()->geometry().isEmpty());
    const QRect inside = w.rect();
    const QRect dock(output->mapTo(&w, QPoint(0, 0)), output->size());
    QVERIFY2(inside.contains(dock),
             qPrintable(QStringLiteral("dock right edge %1, window width %2")
                            .arg(dock.right())
                            .arg(w.width())));
    auto *close = output->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
    QVERIFY(close && close->isVisible());
    QVERIFY(inside.contains(QRect(close->mapTo(&w, QPoint(0, 0)), close->size())));
    for (QDockWidget *left : {static_cast<QDockWidget *>(w.treeDock()),
                              static_cast<QDockWidget *>(w.fieldsDock())})
        QVERIFY2(left->width() >= left->minimumSizeHint().width(), qPrintable(left->objectName()));
}

void TestMainWindow::firstArrangementShowsAWholeFieldRow_data()
{
    QTest::addColumn<bool>("russian");
    QTest::newRow("English") << false;
    QTest::newRow("Russian") << true;
}

// With no layout file the window opens in the arrangement it is built with. At 1024 x 768 a
// packet picked in the Tree shows its first field row whole in the Fields dock: the name, the
// editor and the description beside it, each at the size its text needs.
void TestMainWindow::firstArrangementShowsAWholeFieldRow()
{
    QFETCH(bool, russian);
    QTranslator translator;
    if (russian) {
        QVERIFY(translator.load(QStringLiteral(DRAVIN_RU_QM)));
        QCoreApplication::installTranslator(&translator);
    }
    struct Uninstall {
        QTranslator *t;
        ~Uninstall() { QCoreApplication::removeTranslator(t); }
    } uninstall{&translator};

    WindowFixture f;
    MainWindow &w = *f.window;
    QCOMPARE(w.fieldsDock()->objectName(),
             russian ? QStringLiteral("Поля") : QStringLiteral("Fields"));
    w.resize(1024, 768);
    QVERIFY(!w.loadLayoutFromFile(QStringLiteral("no-layout.dat")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The PCU's "Switch power channel": its first field has a long description.
    TreeItem *packet = f.treeModel->findDevMsg(0x10, 0x0102);
    QVERIFY(packet);
    w.fieldsDock()->slotUpdateFromTreeItem(packet);
    auto *box = w.fieldsDock()->findChild<QGroupBox *>(QStringLiteral("fieldsBox"));
    QVERIFY(box && box->layout());
    auto *area = qobject_cast<QScrollArea *>(box->parentWidget()->parentWidget());
    QVERIFY(area);
    QTRY_VERIFY(box->isVisible() && box->layout()->itemAt(0)
                && !box->layout()->itemAt(0)->geometry().isEmpty());

    QLayoutItem *row = box->layout()->itemAt(0);
    QWidget *view = area->viewport();
    const QRect shown(box->mapTo(view, row->geometry().topLeft()), row->geometry().size());
    QVERIFY2(view->rect().contains(shown),
             qPrintable(QStringLiteral("row %1,%2 %3x%4 in a view of %5x%6")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(view->width())
                            .arg(view->height())));
    // The row's labels (the field name and its description) show all their lines.
    QList<QLabel *> labels;
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (row->geometry().contains(label->geometry()))
            labels << label;
    }
    QCOMPARE(labels.size(), 2);
    QVERIFY(labels.last()->text().contains(russian ? QStringLiteral("Смещение")
                                                   : QStringLiteral("Offset")));
    for (QLabel *label : labels) {
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(label->text()));
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
}

// Each dock's size, by name.
QMap<QString, QSize> dockSizes(const MainWindow &w)
{
    QMap<QString, QSize> out;
    for (QDockWidget *dock : w.findChildren<QDockWidget *>()) {
        if (dock->isVisible())
            out.insert(dock->objectName(), dock->size());
    }
    return out;
}

// Maximizing and restoring the window, again and again, brings back the arrangement it had
// before: no dock shrinks toward its minimum while another grows at each round.
void TestMainWindow::maximizeAndRestoreGiveBackTheArrangement()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    w.outputDock()->setWidget(new ScrollMessageDlg(nullptr, QStringLiteral("Messages"), QString()));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Room for the window to grow on the small test screen: the Output above the Fields.
    w.hexDock()->hide();
    w.treeDock()->hide();
    w.historyDock()->hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setGeometry(QRect(available.topLeft() + QPoint(20, 20),
                        QSize(available.width() - 100, w.minimumSizeHint().height() + 60)));
    QTRY_COMPARE(w.height(), w.minimumSizeHint().height() + 60);
    const QSize normal = w.size();
    QVERIFY2(available.height() - normal.height() > 100, qPrintable(QString::number(normal.height())));
    QCoreApplication::processEvents();
    // As at a start with a saved layout.
    QVERIFY(w.restoreState(w.saveState()));
    QCoreApplication::processEvents();
    const QMap<QString, QSize> before = dockSizes(w);
    QCOMPARE(before.size(), 2);

    for (int round = 0; round < 3; ++round) {
        w.showMaximized();
        QTRY_COMPARE(w.frameGeometry().size(), available.size());
        QCoreApplication::processEvents();
        w.showNormal();
        QTRY_COMPARE(w.size(), normal);
        QTRY_VERIFY(dockSizes(w).size() == before.size());
        QCoreApplication::processEvents();
        const QMap<QString, QSize> after = dockSizes(w);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QSize now = after.value(it.key());
            QVERIFY2(qAbs(now.width() - it->width()) <= 4 && qAbs(now.height() - it->height()) <= 4,
                     qPrintable(QStringLiteral("round %1: %2 was %3x%4, is %5x%6")
                                    .arg(round + 1)
                                    .arg(it.key())
                                    .arg(it->width())
                                    .arg(it->height())
                                    .arg(now.width())
                                    .arg(now.height())));
        }
    }

    // A dock closed while the window is maximized stays closed when it is restored.
    w.showMaximized();
    QTRY_COMPARE(w.frameGeometry().size(), available.size());
    w.outputDock()->close();
    w.showNormal();
    QTRY_COMPARE(w.size(), normal);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(w.outputDock()->isHidden());
    QVERIFY(w.fieldsDock()->isVisible());
}

// Escape wherever the focus is in a dock hides nothing and leaves every dock its content: the
// standard docks, the Output's message window and the queue and schedule docks.
void TestMainWindow::escapeInEveryDockKeepsItShown()
{
    WindowFixture f;
    MainWindow &w = *f.window;
    w.outputDock()->setWidget(new ScrollMessageDlg(nullptr, QStringLiteral("Messages"), QString()));
    QVERIFY(QMetaObject::invokeMethod(&w, "slotOnAddNewDravinQueDock"));
    QVERIFY(QMetaObject::invokeMethod(&w, "slotOnAddNewCommandSchedule"));
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.outputDock()->widget()->isVisible());

    const QList<QDockWidget *> docks = w.findChildren<QDockWidget *>();
    QVERIFY(docks.size() >= 7);
    int keys = 0;
    for (QDockWidget *dock : docks) {
        dock->raise();
        QTRY_VERIFY(dock->widget()->isVisible());
        for (QWidget *target : dock->findChildren<QWidget *>()) {
            if (!target->isVisible() || target->focusPolicy() == Qt::NoFocus)
                continue;
            QTest::keyClick(target, Qt::Key_Escape);
            ++keys;
        }
        QCoreApplication::processEvents();
        for (QDockWidget *each : docks) {
            QVERIFY2(!each->isHidden(), qPrintable(dock->objectName() + " hid " + each->objectName()));
            QVERIFY2(!each->widget()->isHidden(),
                     qPrintable(dock->objectName() + " hid the content of " + each->objectName()));
        }
    }
    QVERIFY(keys > 20);
    QVERIFY(w.isVisible());
}

DRAVIN_WIDGET_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
