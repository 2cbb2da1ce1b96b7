// Instrument racks in the main window: racks from the rack directory, new racks from the
// Window menu, their removal, the traffic the window hands them, and the question about
// unsaved racks when the window closes.

#include "racks/instrumentrackdock.h"
#include "racks/trvcommandbutton.h"
#include "racks/trvcustomplot.h"
#include "racks/trvfieldview.h"

#include "app/createdockwidgetdialog.h"
#include "app/frame/toolbar.h"
#include "tables/cmdtreedock.h"
#include "tables/dravinhistorydock.h"
#include "tables/i_editableTable.h"
#include "common/fileanswers.h"
#include "common/guitestsupport.h"
#include "common/modaldialogs.h"
#include "common/qtmessages.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "startupfixture.h"
#include "windowfixture.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// Joins the name and `inside` into the XML as they are, with no escaping, so callers must pass
// well-formed XML. With `inside` left empty the result is a rack that has a name and nothing else.
QByteArray rackFile(const QByteArray &name, const QByteArray &inside = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InstrumentRack><RackName>" + name
           + "</RackName>" + inside + "</InstrumentRack>";
}

// Gives one string per action, a separator as "-", so that positions and sizes in the result match
// those of the menu or tool bar.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Answers the next message box with `button`.
void answerBox(QMessageBox::StandardButton button)
{
    // Call this before the step that opens the box, since a modal box blocks its caller. `button`
    // is captured by value because the click comes after answerBox() has returned. The box must
    // offer that button: QMessageBox::button() gives null for one it does not have.
    testsupport::answerDialog<QMessageBox>(
        [button](QMessageBox *box) { box->button(button)->click(); });
}

} // namespace

// Each test builds a window of its own, through WindowFixture or a full Startup. Tests that write
// rack files use a directory name of their own (order, unknown, three, twice), so that one test's
// files do not turn up among another's racks.
class TestRacks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void racksFromTheDirectoryInNameOrder();
    void sampleRackLoads();
    void sampleRackDrawsWithoutPainterWarnings();
    void unknownBindingIsReported();
    void destroyRemovesExactlyThatRack();
    void newPanelFromTheDialog();
    void trafficReachesEveryRack();
    void closeAsksAboutUnsavedRacks();
    void blankPanelNameIsRefused_data();
    void blankPanelNameIsRefused();
    void floatingRackComesBackFloating();
    void oneRackNameInTwoFiles();
    void panelNameInUseIsRefused();
    void rackSavedAtQuitComesBackOnce();
    void tabReachesOnlyDocksInSight_data();
    void tabReachesOnlyDocksInSight();
};

// QtTest runs this once before the tests and skips them all if it fails. The tests reading
// resources/racks/ through WindowFixture depend on it; those that make a WorkDir copy the
// resources again for themselves.
void TestRacks::initTestCase()
{
    QVERIFY(testsupport::copySampleResources());
}

// The files are written in the reverse of the expected order, and their names differ from the rack
// names inside (A.tir holds Alpha), so that the end of the test can tell a save to the rack's own
// file from one named after the rack.
void TestRacks::racksFromTheDirectoryInNameOrder()
{
    QVERIFY(testsupport::writeFile("order/b.tir", rackFile("Beta")));
    QVERIFY(testsupport::writeFile("order/A.tir", rackFile("Alpha")));
    // A valid rack under another suffix: its content would load, so its absence below shows that
    // the files are chosen by the .tir ending.
    QVERIFY(testsupport::writeFile("order/notes.txt", rackFile("Gamma")));
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("order"));  // without the closing "/"
    f.window->createAllDocksFromDir();

    QCOMPARE(f.window->racks().size(), 2);
    QCOMPARE(f.window->racks().at(0)->objectName(), QStringLiteral("Alpha"));
    QCOMPARE(f.window->racks().at(1)->objectName(), QStringLiteral("Beta"));
    // The path is kept just as it was given, so code that joins a file name to rackPath has to
    // cope with a missing "/".
    QCOMPARE(f.window->racks().at(0)->rackPath, QStringLiteral("order"));
    QCOMPARE(texts(f.window->destroyDockWidgetMenu()->actions()),
             (QStringList{"Alpha", "Beta"}));
    QVERIFY(f.window->destroyDockWidgetMenu()->isEnabled());
    const QStringList views = texts(f.window->viewsToolBar()->actions());
    // Racks are appended after the window's own entries, so just the tail of the list is compared;
    // the Window menu is checked the same way.
    QCOMPARE(views.mid(views.size() - 2), (QStringList{"Alpha", "Beta"}));
    const QStringList window = texts(f.window->windowMenu()->actions());
    QCOMPARE(window.mid(window.size() - 2), (QStringList{"Alpha", "Beta"}));
    for (InstrumentRackDockWidget *rack : f.window->racks()) {
        QVERIFY(f.window->tabifiedDockWidgets(f.window->historyDock()).contains(rack));
        // Building a rack from its file must not count as a change, or closing the window would
        // ask about racks nobody touched.
        QVERIFY(!rack->isWindowModified());
    }

    // Saved without a dialog, a rack goes back to its own file.
    InstrumentRackDockWidget *alpha = f.window->racks().at(0);
    // With the file removed first, its existence after the export proves that the export wrote it.
    QVERIFY(QFile::remove(QStringLiteral("order/A.tir")));
    alpha->slotExportRackToFile(true);
    QVERIFY(QFile::exists(QStringLiteral("order/A.tir")));
    QVERIFY(!QFile::exists(QStringLiteral("order/Alpha.tir")));
}

// The expected counts are those of the sample rack: two plots sharing three graphs, two watch
// fields, and one command button that sends one command. A change to the sample file has to be
// followed here.
void TestRacks::sampleRackLoads()
{
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    // Made before the racks are loaded, so that it catches what the loading reports.
    QtMessages messages;
    f.window->createAllDocksFromDir();
    QCOMPARE(messages.texts(QtCriticalMsg), QStringList());
    QCOMPARE(f.window->racks().size(), 1);
    InstrumentRackDockWidget *rack = f.window->racks().first();
    QCOMPARE(rack->objectName(), QStringLiteral("Power"));
    QCOMPARE(rack->plotList.size(), 2);
    QCOMPARE(rack->graphPlotMap.size(), 3);
    QCOMPARE(rack->watchList.size(), 2);
    QCOMPARE(rack->buttonList.size(), 1);
    QCOMPARE(rack->buttonList.first()->commandQueue().size(), 1);
}

// A rack is built before the window is laid out: a plot squeezed to nothing meanwhile must not
// be drawn into an empty buffer, which fills the Output with painter warnings.
void TestRacks::sampleRackDrawsWithoutPainterWarnings()
{
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    QtMessages messages;
    f.window->createAllDocksFromDir();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    InstrumentRackDockWidget *rack = f.window->racks().first();
    // The spy exists before the rack is raised, so a replot caused by the raising counts as well.
    QSignalSpy drawn(rack->plotList.last(), &QCustomPlot::afterReplot);
    // The rack shares a tab group with the History, so its plots may be hidden until it is brought
    // to the front.
    rack->raise();
    QTRY_VERIFY(rack->plotList.last()->isVisible());
    // A queued replot is carried out from the event loop, which the next line keeps running while
    // it waits.
    rack->plotList.last()->replot(QCustomPlot::rpQueuedReplot);
    QTRY_VERIFY(drawn.count() > 0);
    // Checked after at least one finished replot; without one, the absence of painter warnings
    // would prove nothing.
    QCOMPARE(messages.countContaining(QtWarningMsg, QStringLiteral("QPainter")), 0);
}

// The graph names device 16 (0x10), which the tree knows, and message 4660 (0x1234), which it does
// not. That must give exactly one critical message, with both numbers in decimal, and must not
// cost the rack itself.
void TestRacks::unknownBindingIsReported()
{
    QVERIFY(testsupport::writeFile(
        "unknown/u.tir",
        rackFile("U", "<CustomPlot><Title>P</Title><CPGraph><CPGDevAddr>16</CPGDevAddr>"
                      "<CPGMsgId>4660</CPGMsgId><CPGFieldRecId>0</CPGFieldRecId></CPGraph>"
                      "</CustomPlot>")));
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("unknown/"));
    QtMessages messages;
    f.window->createAllDocksFromDir();
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{"Can't find message 4660 for device 16. Maybe invalid satellite device "
                         "map."});
    QCOMPARE(f.window->racks().size(), 1);
}

// Removes from the middle first, then the last, then the one left. Entries move up after each
// removal: "three" goes from index 1, so the next trigger of index 1 must hit "two". An entry tied
// to its old position would remove the wrong rack.
void TestRacks::destroyRemovesExactlyThatRack()
{
    for (const char *name : {"one", "two", "three"})
        QVERIFY(testsupport::writeFile(QStringLiteral("three/%1.tir").arg(name),
                                       rackFile(name)));
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("three/"));
    f.window->createAllDocksFromDir();  // one, three, two
    QMenu *menu = f.window->destroyDockWidgetMenu();
    // A QPointer turns null when its object is deleted, so the check after the trigger requires
    // the dock to be gone by the time trigger() returns, not merely hidden or taken off the list.
    QPointer<InstrumentRackDockWidget> middle = f.window->racks().at(1);
    menu->actions().at(1)->trigger();
    QVERIFY(middle.isNull());
    QCOMPARE(texts(menu->actions()), (QStringList{"one", "two"}));
    QCOMPARE(f.window->racks().at(1)->objectName(), QStringLiteral("two"));
    menu->actions().at(1)->trigger();
    QCOMPARE(f.window->racks().first()->objectName(), QStringLiteral("one"));
    menu->actions().at(0)->trigger();
    QVERIFY(f.window->racks().isEmpty());
    // With no rack left there is nothing to choose, so the menu itself is disabled.
    QVERIFY(!menu->isEnabled());
}

// Walks the path from menu entry to dialog to rack. No rack files are loaded first, so the one
// rack found at the end is the new one.
void TestRacks::newPanelFromTheDialog()
{
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    // Set up before the entry is triggered, because the trigger does not return until the dialog
    // has been answered.
    testsupport::answerDialog<CreateDockWidgetDialog>([](CreateDockWidgetDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New panel setup"));
        QStringList labels;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        QCOMPARE(labels, (QStringList{"Panel name:", "Location:"}));
        QCOMPARE(dialog->location(), int(Qt::TopDockWidgetArea));
        dialog->nameEdit()->setText(QStringLiteral("Panel"));
        dialog->locationBox()->setCurrentIndex(1);  // Left
        dialog->accept();
    });
    QAction *entry = nullptr;
    for (QAction *a : f.window->windowMenu()->actions())
        if (a->text() == QLatin1String("New instrument panel..."))
            entry = a;
    // Stops the test here when the entry's text has changed, instead of triggering a null action.
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(f.window->racks().size(), 1);
    InstrumentRackDockWidget *rack = f.window->racks().first();
    QCOMPARE(rack->objectName(), QStringLiteral("Panel"));
    // "[*]" is Qt's placeholder for the modified mark; windowTitle() returns it unreplaced.
    QCOMPARE(rack->windowTitle(), QStringLiteral("Panel [*]"));
    // A new rack has no file yet, but takes the default rack directory as its path.
    QCOMPARE(rack->rackPath, QStringLiteral("resources/racks/"));
    // Left was chosen in the dialog, and the rack must still end up in the History's tab group.
    QVERIFY(f.window->tabifiedDockWidgets(f.window->historyDock()).contains(rack));
}

// Hands the window one decoded record and looks for it in a plot and in a watch field, then checks
// what the window's racks offer for a field's context menu.
void TestRacks::trafficReachesEveryRack()
{
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    f.window->createAllDocksFromDir();
    InstrumentRackDockWidget *rack = f.window->racks().first();
    TreeItem *housekeeping = f.treeModel->findDevMsg(0x10, 0x181);
    QVERIFY(housekeeping);
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord(housekeeping));
    rec->sender = 0x10;
    // Field 0 is the one that the first graph and the first watch field of the sample rack show,
    // so 7400 must appear in both.
    rec->fieldValues[0] = 7400;
    f.window->slotIncomingMsgHandle(rec);
    // One record adds one point; a count of 2 would mean that the rack was handed the record
    // twice.
    QCOMPARE(rack->plotList.first()->graph(0)->dataCount(), 1);
    QCOMPARE(rack->watchList.first()->text(), QStringLiteral("7400"));

    QMenu menu;
    f.window->slotCreateGraphFromField(&menu, housekeeping, 1);
    // A rack offers its watch list and then each of its plots, all prefixed with the rack name: 1
    // + 2 = 3 entries for the sample rack.
    QCOMPARE(texts(menu.actions()),
             (QStringList{"Power - To watch", "Power - Power bus", "Power - Battery"}));
}

// Save, Discard or Cancel; Cancel keeps the window open.
void TestRacks::closeAsksAboutUnsavedRacks()
{
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    f.window->createAllDocksFromDir();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Sets the flag directly in place of a real edit. Save, the third answer, is covered by
    // rackSavedAtQuitComesBackOnce().
    f.window->racks().first()->setWindowModified(true);

    answerBox(QMessageBox::Cancel);
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    // Cancel must leave the flag set, or the second close would not ask and the Discard answer
    // would go unused.
    QVERIFY(f.window->racks().first()->isWindowModified());

    answerBox(QMessageBox::Discard);
    QVERIFY(f.window->close());
}

void TestRacks::blankPanelNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    // Three spaces are not an empty string, so this row fails if the name is tested without
    // trimming it.
    QTest::newRow("blank") << "   ";
}

// A rack without a name would be a blank tab, tool-bar button and menu entries, and a dock that
// a layout cannot name.
void TestRacks::blankPanelNameIsRefused()
{
    QFETCH(QString, name);
    WindowFixture f;
    // The tool bar and the menu have entries of their own, so the sizes are noted beforehand and
    // compared with those after the refusal.
    const int views = f.window->viewsToolBar()->actions().size();
    const int window = f.window->windowMenu()->actions().size();
    testsupport::answerDialog<CreateDockWidgetDialog>([name](CreateDockWidgetDialog *dialog) {
        dialog->nameEdit()->setText(name);
        dialog->accept();
    });
    QtMessages messages;
    f.window->createDockWidget();
    QVERIFY(f.window->racks().isEmpty());
    // Looks past the window's list: a dock that was created but not listed would still be a child
    // of the window.
    QVERIFY(f.window->findChildren<InstrumentRackDockWidget *>().isEmpty());
    QCOMPARE(f.window->viewsToolBar()->actions().size(), views);
    QCOMPARE(f.window->windowMenu()->actions().size(), window);
    QVERIFY(!f.window->destroyDockWidgetMenu()->isEnabled());
    QVERIFY(messages.texts(QtWarningMsg).contains("A panel needs a name: no panel was made"));
}

// A rack left floating when the program quits comes back floating and shown at the next start.
void TestRacks::floatingRackComesBackFloating()
{
    // A directory of its own keeps the layout written at quit away from the other tests. It needs
    // its own copy of the resources.
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    // Declared outside the block because the first Startup must be destroyed before the second is
    // built, and the geometry has to outlive it.
    QRect placed;
    {
        // Declared before the Startup made from it, so that the arguments are destroyed after
        // their user.
        Args args({"DisableGUI", "0"});
        std::unique_ptr<Startup> s = start(args);
        MainWindow *w = s->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->racks().size(), 1);
        InstrumentRackDockWidget *rack = w->racks().first();
        rack->setFloating(true);
        rack->show();
        QVERIFY(QTest::qWaitForWindowExposed(rack));
        rack->setGeometry(120, 140, 500, 400);
        // The window system may apply a new geometry late, so it is awaited before being taken as
        // the reference.
        QTRY_COMPARE(rack->geometry(), QRect(120, 140, 500, 400));
        placed = rack->geometry();
        // As the operator quits: the window closes, the start layout is written.
        QTimer::singleShot(0, w, &QWidget::close);
        QCOMPARE(s->exec(), 0);
    }
    Args args({"DisableGUI", "0"});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->racks().size(), 1);
    InstrumentRackDockWidget *rack = w->racks().first();
    QCOMPARE(rack->objectName(), QStringLiteral("Power"));
    QTRY_VERIFY(rack->isVisible());
    QVERIFY(rack->isFloating());
    QCOMPARE(rack->geometry(), placed);
    QVERIFY(rack->actionShow->isChecked());
    QCOMPARE(runAndQuit(*s), 0);
}

// Two files holding one rack name (an old copy beside a saved one): both racks are shown, the
// later one under the first free numbered name, with one warning; the file whose name differs
// only in case from another's is read in the same order at every start.
void TestRacks::oneRackNameInTwoFiles()
{
    // a.tir takes "Power.2" and Power.tir takes "Power". When power.tir brings "Power" again, that
    // name and "Power.2" are both in use, so it becomes "Power.3".
    const QByteArray button =
        "<CommandButton><Title>Housekeeping</Title><Description>hk</Description>"
        "<CommandPacket>SRC=0X1, DST=0X10, MSGID=0X101, DLEN=0X0, data:</CommandPacket>"
        "</CommandButton>";
    // The title marks the file a rack came from, since both racks carry the same name in their
    // files.
    auto plot = [](const QByteArray &title) {
        return "<CustomPlot><Title>" + title + "</Title></CustomPlot>";
    };
    QVERIFY(testsupport::writeFile("twice/a.tir", rackFile("Power.2")));
    // This and the next are two files only where the file system tells upper case from lower;
    // elsewhere the second write would replace the first.
    QVERIFY(testsupport::writeFile("twice/Power.tir", rackFile("Power", plot("new") + button)));
    QVERIFY(testsupport::writeFile("twice/power.tir", rackFile("Power", plot("old") + button)));
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("twice/"));
    QtMessages messages;
    f.window->createAllDocksFromDir();

    const QStringList names{"Power.2", "Power", "Power.3"};
    QStringList got;
    for (InstrumentRackDockWidget *rack : f.window->racks())
        got << rack->objectName();
    QCOMPARE(got, names);
    QCOMPARE(messages.texts(QtWarningMsg),
             QStringList{"Rack file \"twice/power.tir\" holds the rack name \"Power\", which "
                         "another panel has already: the rack is shown as \"Power.3\""});
    InstrumentRackDockWidget *saved = f.window->racks().at(1);
    InstrumentRackDockWidget *old = f.window->racks().at(2);
    QCOMPARE(saved->plotList.first()->settings.title, QStringLiteral("new"));
    QCOMPARE(old->plotList.first()->settings.title, QStringLiteral("old"));
    QCOMPARE(old->windowTitle(), QStringLiteral("Power.3 [*]"));
    // Renaming affects what is shown, while the rack stays tied to the file it was read from.
    QCOMPARE(old->fileName(), QStringLiteral("twice/power.tir"));
    QCOMPARE(texts(f.window->destroyDockWidgetMenu()->actions()), names);
    const QStringList views = texts(f.window->viewsToolBar()->actions());
    QCOMPARE(views.mid(views.size() - 3), names);
    const QStringList window = texts(f.window->windowMenu()->actions());
    QCOMPARE(window.mid(window.size() - 3), names);

    // Each rack's digit keys click its own buttons only.
    QSignalSpy savedClicks(saved->buttonList.first(), &QAbstractButton::clicked);
    QSignalSpy oldClicks(old->buttonList.first(), &QAbstractButton::clicked);
    // Both racks hold one button, so the key 0 would fit either; the click must go to the rack
    // that received the key.
    QTest::keyClick(old, Qt::Key_0);
    QCOMPARE(oldClicks.count(), 1);
    QCOMPARE(savedClicks.count(), 0);
}

// Unlike a name repeated in rack files, which is given a number, a name typed in the dialog that
// is already in use makes no panel at all. The existing rack and its entries must stay as they
// were.
void TestRacks::panelNameInUseIsRefused()
{
    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    f.window->createAllDocksFromDir();
    QCOMPARE(f.window->racks().size(), 1);
    const int views = f.window->viewsToolBar()->actions().size();
    testsupport::answerDialog<CreateDockWidgetDialog>([](CreateDockWidgetDialog *dialog) {
        dialog->nameEdit()->setText(QStringLiteral("Power"));
        dialog->accept();
    });
    QtMessages messages;
    f.window->createDockWidget();
    QCOMPARE(f.window->racks().size(), 1);
    QCOMPARE(f.window->findChildren<InstrumentRackDockWidget *>().size(), 1);
    QCOMPARE(f.window->viewsToolBar()->actions().size(), views);
    QCOMPARE(texts(f.window->destroyDockWidgetMenu()->actions()), QStringList{"Power"});
    QVERIFY(messages.texts(QtWarningMsg)
                .contains("A panel named \"Power\" exists already: no panel was made"));
}

// The operator changes the sample rack and saves it at quit, taking the proposed file: the next
// start shows one rack of that name, with the change.
void TestRacks::rackSavedAtQuitComesBackOnce()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    const QString proposal = QStringLiteral("resources/racks/Power.tir");
    // Must be in place while the window closes, and is declared outside the block so that the
    // questions it was asked can be read afterwards.
    testsupport::FileAnswers answers(proposal);  // the operator takes the proposal
    {
        Args args({"DisableGUI", "0"});
        std::unique_ptr<Startup> s = start(args);
        MainWindow *w = s->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->racks().size(), 1);
        InstrumentRackDockWidget *rack = w->racks().first();
        QCOMPARE(rack->buttonList.size(), 1);
        // A real edit, which has to set the modified flag by itself; without the flag the close
        // would not ask to save.
        rack->removeCommandButton(rack->buttonList.first());
        QVERIFY(rack->isWindowModified());
        // The answer is prepared before the close is queued. Save then leads to the file dialog,
        // which `answers` settles with the proposed path.
        answerBox(QMessageBox::Save);
        QTimer::singleShot(0, w, &QWidget::close);
        QCOMPARE(s->exec(), 0);
    }
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(answers.questions.first().start, proposal);
    // A single file means that the save replaced the one the rack was loaded from; a second file
    // would bring the rack back twice.
    QCOMPARE(QDir(QStringLiteral("resources/racks")).entryList(QDir::Files),
             QStringList{"Power.tir"});

    // Made after the first run, so it holds the messages of the second start alone.
    QtMessages messages;
    Args args({"DisableGUI", "0"});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();
    QCOMPARE(w->racks().size(), 1);
    InstrumentRackDockWidget *rack = w->racks().first();
    QCOMPARE(rack->objectName(), QStringLiteral("Power"));
    // The button is gone while both plots remain: the change was saved, and the rest of the rack
    // with it.
    QVERIFY(rack->buttonList.isEmpty());
    QCOMPARE(rack->plotList.size(), 2);
    // "Rack file" is how the warning about a repeated rack name begins; see
    // oneRackNameInTwoFiles().
    QCOMPARE(messages.countContaining(QtWarningMsg, QStringLiteral("Rack file")), 0);
    QCOMPARE(runAndQuit(*s), 0);
}

// The rack tabbed with the History, either in front, and two queue docks tabbed together: Tab
// from the Tree's filter visits controls of the docks in sight only, and every control of the
// one in front.
void TestRacks::tabReachesOnlyDocksInSight_data()
{
    // Either "queues" or the docks to raise, in order and separated by ", ". The last one named
    // ends up in front.
    QTest::addColumn<QString>("arrangement");

    QTest::newRow("rack in front as built") << "rack";
    QTest::newRow("History in front") << "History";
    QTest::newRow("rack back in front") << "History, rack";
    QTest::newRow("two queues, the second in front") << "queues";
}

void TestRacks::tabReachesOnlyDocksInSight()
{
    QFETCH(QString, arrangement);

    WindowFixture f;
    f.window->setDefaultRackPath(QStringLiteral("resources/racks/"));
    f.window->createAllDocksFromDir();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    InstrumentRackDockWidget *rack = f.window->racks().first();
    DravinHistoryDockWidget *history = f.window->historyDock();
    QList<QDockWidget *> inSight;
    QList<QDockWidget *> outOfSight;
    if (arrangement == "queues") {
        f.window->slotOnAddNewDravinQueDock();
        f.window->slotOnAddNewDravinQueDock();
        const QList<i_EditableTable *> queues = f.window->findChildren<i_EditableTable *>();
        QCOMPARE(queues.size(), 2);
        QVERIFY(f.window->tabifiedDockWidgets(queues.at(0)).contains(queues.at(1)));
        inSight << queues.at(1);
        outOfSight << queues.at(0);
    } else {
        // "History, rack" raises the History and then the rack. Each raise is awaited before the
        // next, so that the tab really changes hands in between.
        for (const QString &front : arrangement.split(QStringLiteral(", "))) {
            QDockWidget *raised = front == "rack" ? static_cast<QDockWidget *>(rack) : history;
            raised->raise();
            QTRY_VERIFY(!testsupport::inDockOutOfSight(raised->widget()));
        }
        // The last dock raised decides: "rack" and "History, rack" end with the rack in front,
        // "History" does not.
        const bool rackInFront = arrangement.endsWith("rack");
        inSight << (rackInFront ? static_cast<QDockWidget *>(rack) : history);
        outOfSight << (rackInFront ? static_cast<QDockWidget *>(history) : rack);
    }
    // Waits until the docks behind are really out of sight, since the Tab walk below is judged by
    // that state.
    for (QDockWidget *dock : outOfSight)
        QTRY_VERIFY(testsupport::inDockOutOfSight(dock->widget()));

    QLineEdit *filter = f.window->treeDock()->findChild<QLineEdit *>();
    QVERIFY(filter);
    // The rack scrolled to its top: its command button lies below what the rack shows.
    if (inSight.contains(rack)) {
        QScrollArea *area = rack->findChild<QScrollArea *>();
        QVERIFY(area);
        area->verticalScrollBar()->setValue(0);
        // Makes sure that the button starts out of view; otherwise the later check that focus
        // scrolls it into view would pass without testing anything.
        QTRY_VERIFY(!testsupport::shownInItsWindow(rack->buttonList.first()));
    }
    QList<QWidget *> unseen;
    const QList<QWidget *> stops = testsupport::tabStops(f.window.get(), filter, &unseen);
    const QString seen = testsupport::describeStops(stops);
    for (QWidget *w : stops)
        QVERIFY2(w && !testsupport::inDockOutOfSight(w), qPrintable(seen));
    // A stop scrolled out of its scroll area's view comes into view as it takes the focus.
    QList<QWidget *> scrolledAway;
    for (QWidget *w : unseen) {
        // Climbs the parents to keep just those unseen stops that lie in a scroll area. The break
        // lists a stop once even when scroll areas are nested.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<QScrollArea *>(p)) {
                scrolledAway << w;
                break;
            }
        }
    }
    QVERIFY2(scrolledAway.isEmpty(), qPrintable(testsupport::describeStops(scrolledAway)));
    // The table of each dock in sight is among the stops.
    for (QDockWidget *dock : inSight) {
        bool reached = false;
        for (QWidget *w : stops)
            reached = reached || (dock->isAncestorOf(w) && qobject_cast<QAbstractItemView *>(w));
        // The rack is excused from having a table among the stops; its command button is checked
        // instead, just below.
        QVERIFY2(reached || dock == rack, qPrintable(seen));
    }
    if (inSight.contains(rack))
        QVERIFY2(stops.contains(rack->buttonList.first()), qPrintable(seen));
}

// Takes the place of a hand-written main(). The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
DRAVIN_WIDGET_TEST_MAIN(TestRacks)
#include "tst_racks.moc"
