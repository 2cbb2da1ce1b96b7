/*
 * Drives the command tree dock with key presses, clicks and its context menu, and checks what it
 * emits and which rows it shows. TreeDock holds the fixture's tree and the dock and writes their
 * signals into one list, so tests compare kind, number and order together. open() has to succeed
 * before anything else is used, because the dock doesn't exist until then. Rows are looked up by
 * text in the view's model, where a filtered row is not found, while check states are read from
 * the tree model behind it.
 */
#include "tables/cmdtreedock.h"
#include "common/editorfixtures.h"
#include "model/treeproxymodel.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// Row texts exactly as the tree shows them, since row() finds rows by text. Telemetry is marked
// with a leading tilde.
const char kCommand[] = "1A-2B SetMode";
const char kTelemetry[] = "~1A-10 Status";
const char kDevice[] = "1A Power (ED)";

// The tree dock over the fixture's tree, shown, with a log of what it and the tree model emit.
struct TreeDock {
    editorfixtures::Spacecraft sc;
    CmdTreeDockWidget *dock = nullptr;
    QStringList emitted;

    bool open(bool filterUnknown = false)
    {
        if (!sc.load())
            return false;
        // Set before the dock gets the model, so that its "Filter unknown" box can take its first
        // state from this flag.
        sc.tree->filterUnknown = filterUnknown;
        dock = new CmdTreeDockWidget(QStringLiteral("Tree"));
        dock->setTreeModel(sc.tree.get());
        dock->resize(400, 500);
        dock->show();
        // The dock is the context of these connections, so deleting it cuts them before `emitted`
        // is destroyed.
        QObject::connect(sc.tree.get(), &TreeModel::signalNewCmdPacketTreeItemEdit, dock,
                         [this](TreeItem *item) { emitted << "edit " + item->data(0).toString(); });
        QObject::connect(dock, &CmdTreeDockWidget::signalForce2Que, dock, [this] { emitted << "que"; });
        QObject::connect(dock, &CmdTreeDockWidget::signalForce2QueACK, dock, [this] { emitted << "ack"; });
        QObject::connect(dock, &CmdTreeDockWidget::signalForce2Server, dock, [this] { emitted << "server"; });
        return true;
    }
    // The dock has no parent, so it is deleted here. The destructor body runs before the members
    // go, so the tree is still alive while the dock is torn down.
    ~TreeDock() { delete dock; }

    QTreeView *view() const { return dock->findChild<QTreeView *>(); }
    // The model the view shows, with filtered rows left out. Its indexes belong to it alone and
    // must not be passed to sc.tree, nor the other way round.
    QAbstractItemModel *proxy() const { return view()->model(); }
    QLineEdit *filter() const { return dock->findChild<QLineEdit *>(); }
    QCheckBox *box(const QString &text) const
    {
        // Returns null when no box has this text, so a renamed box shows up as a missing one.
        for (QCheckBox *b : dock->findChildren<QCheckBox *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    QModelIndex row(const QString &text) const { return editorfixtures::findRow(*proxy(), text); }
    void select(const QString &text)
    {
        // Selecting a packet may itself log an edit. Clearing the log afterwards leaves a test
        // with just what its own action emits.
        view()->selectionModel()->select(row(text), QItemSelectionModel::ClearAndSelect);
        emitted.clear();
    }
    bool deviceExpanded() const { return view()->isExpanded(row(kDevice)); }
    Qt::CheckState satelliteState() const
    {
        // Read from the tree model's top row, so filters in the view have no influence on it.
        return Qt::CheckState(sc.tree->index(0, 0).data(Qt::CheckStateRole).toInt());
    }
};

// Runs the tree view's context menu, hands its entries to the caller and triggers `entry`.
QStringList runContextMenu(CmdTreeDockWidget *dock, const QString &entry)
{
    QStringList entries;
    // Queued before the menu opens, because the menu's own event loop has to run it: the call
    // below doesn't return until the menu closes. That also keeps `entries` alive while the lambda
    // writes to it.
    QTimer::singleShot(0, [&entries, entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without an open menu the list stays empty, and the caller's comparison of the entries
        // fails.
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            entries << a->text();
            if (a->text() == entry)
                a->trigger();
        }
        // Closes the menu even when no entry matched; otherwise its event loop would keep the test
        // waiting.
        menu->close();
    });
    // Called by name, so the slot's access level doesn't matter, but its name and argument type
    // are matched at run time: a renamed slot still compiles here.
    QMetaObject::invokeMethod(dock, "slotHandleTreeViewContextMenu", Q_ARG(QPoint, QPoint(5, 5)));
    return entries;
}

} // namespace

class TestCmdTreeDock : public QObject
{
    Q_OBJECT

private slots:
    void controlGAsksForTheServer_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        // The modifiers must be exactly Ctrl. Adding Shift, or pressing G alone, asks for nothing.
        QTest::newRow("Ctrl+G") << int(Qt::ControlModifier) << QStringList{"server"};
        QTest::newRow("Ctrl+Shift+G") << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringList();
        QTest::newRow("G") << int(Qt::NoModifier) << QStringList();
    }

    void controlGAsksForTheServer()
    {
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        TreeDock t;
        QVERIFY(t.open());
        t.select(kCommand);
        // The key goes to the dock itself rather than to the tree view inside it.
        QTest::keyClick(t.dock, Qt::Key_G, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(t.emitted, expected);
    }

    void activationOpensThenQueues_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");
        // Three keys with four selections each make twelve rows, named for example "Return
        // command"; all three keys must act alike.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Right)}) {
            const QByteArray name = QKeySequence(key).toString().toLatin1();
            // The order matters: the packet is opened for editing first and queued second, so the
            // queue request finds it in the editor. Telemetry asks for "ack" instead of "que".
            QTest::newRow(name + " command") << key << kCommand
                                             << QStringList{QString("edit ") + kCommand, "que"};
            QTest::newRow(name + " telemetry") << key << kTelemetry
                                               << QStringList{QString("edit ") + kTelemetry, "ack"};
            QTest::newRow(name + " device") << key << kDevice << QStringList();
            // An empty text means that no row is selected at all; the test then skips select().
            QTest::newRow(name + " nothing") << key << QString() << QStringList();
        }
    }

    void activationOpensThenQueues()
    {
        QFETCH(int, key);
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);
        TreeDock t;
        QVERIFY(t.open());
        if (!selected.isEmpty())
            t.select(selected);
        QTest::keyClick(t.dock, Qt::Key(key));
        QCOMPARE(t.emitted, expected);
    }

    void clickOpensPacketsOnly_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("command") << kCommand << QStringList{QString("edit ") + kCommand};
        QTest::newRow("device") << kDevice << QStringList();
        QTest::newRow("module") << "Core" << QStringList();
        QTest::newRow("satellite") << "Sat (Base address 5)" << QStringList();
    }

    void clickOpensPacketsOnly()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);
        TreeDock t;
        QVERIFY(t.open());
        // A row that isn't found would make the "opens nothing" cases pass for the wrong reason.
        QVERIFY(t.row(selected).isValid());
        t.select(selected);
        // The signal is emitted by hand. select() has already emptied the log, so an edit found
        // afterwards comes from the click.
        emit t.view()->clicked(t.row(selected));
        QCOMPARE(t.emitted, expected);
    }

    void filterExpandsAndEscapeClears()
    {
        TreeDock t;
        QVERIFY(t.open());
        QVERIFY(!t.deviceExpanded());

        // "setm" finds "SetMode", so letter case doesn't count. The device, collapsed until now,
        // opens to show the match.
        QTest::keyClicks(t.filter(), "setm");
        QVERIFY(t.deviceExpanded());
        QVERIFY(t.row(kCommand).isValid());
        QVERIFY(!t.row(kTelemetry).isValid());

        // Escape works from the dock too, not just inside the filter field. It empties the filter,
        // brings the hidden rows back and collapses the device again.
        QTest::keyClick(t.dock, Qt::Key_Escape);
        QCOMPARE(t.filter()->text(), QString());
        QVERIFY(t.row(kTelemetry).isValid());
        QVERIFY(!t.deviceExpanded());

        t.filter()->setText("status");
        QVERIFY(!t.row(kCommand).isValid());
        QPushButton *clear = nullptr;
        // The button is found by its text "X"; it must have the same effect as Escape.
        for (QPushButton *b : t.dock->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("X"))
                clear = b;
        }
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(t.filter()->text(), QString());
        QVERIFY(t.row(kCommand).isValid());
        QVERIFY(!t.deviceExpanded());
    }

    // The packet the operator picked stays the one being edited while the filters change
    // which rows the tree shows; the tree view's move of its selection to a neighbour of a row
    // that goes away opens nothing.
    void filterChangesOpenNoPacket_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("hideTelemetry");
        // "gains" hides the picked command but leaves its neighbour 1A-42, to which the view could
        // move its selection.
        QTest::newRow("filter hides the picked packet") << kCommand << "gains" << false;
        QTest::newRow("filter keeps the picked packet") << kCommand << "setm" << false;
        // "zz" matches no row, so the selection has no neighbour to move to.
        QTest::newRow("filter hides everything") << "1A-42 Gains" << "zz" << false;
        // Nothing is typed here; the picked telemetry goes away through the check box instead.
        QTest::newRow("telemetry hidden") << kTelemetry << "" << true;
    }

    void filterChangesOpenNoPacket()
    {
        QFETCH(QString, picked);
        QFETCH(QString, typed);
        QFETCH(bool, hideTelemetry);
        TreeDock t;
        QVERIFY(t.open());
        t.view()->expandAll();
        QVERIFY(t.row(picked).isValid());
        // Making a packet current opens it by itself, without a click. This is the path by which a
        // selection moved by the view could open a packet too.
        t.view()->setCurrentIndex(t.row(picked));
        QCOMPARE(t.emitted, QStringList{"edit " + picked});
        t.emitted.clear();

        // Each letter typed filters anew, so rows can vanish in several steps. Hiding rows and
        // bringing them back with Escape and clear() must both leave the log empty.
        QTest::keyClicks(t.filter(), typed);
        if (hideTelemetry)
            t.box("Hide telemetry")->click();
        QTest::keyClick(t.filter(), Qt::Key_Escape);
        t.filter()->clear();
        QCOMPARE(t.emitted, QStringList());

        // A packet the operator picks afterwards still opens.
        t.view()->expandAll();
        // The row may already be current, in which case setCurrentIndex() changes nothing, so a
        // click follows. Either call may log the edit, hence contains() instead of an exact list.
        t.view()->setCurrentIndex(t.row(kCommand));
        emit t.view()->clicked(t.row(kCommand));
        QVERIFY(t.emitted.contains("edit " + QString(kCommand)));
    }

    void hideTelemetrySwitchesEverythingOn()
    {
        TreeDock t;
        QVERIFY(t.open());
        // Starts with everything off, so a checked satellite afterwards can only come from the
        // click on the box.
        sc_uncheck(t);
        QCheckBox *hide = t.box("Hide telemetry");
        QVERIFY(hide && !hide->isChecked());

        hide->click();
        QCOMPARE(t.satelliteState(), Qt::Checked);
        QVERIFY(!t.row(kTelemetry).isValid());
        QVERIFY(t.row(kCommand).isValid());

        // Unchecked again to show that clearing the box switches everything on as well, not just
        // ticking it.
        sc_uncheck(t);
        hide->click();
        QCOMPARE(t.satelliteState(), Qt::Checked);
        QVERIFY(t.row(kTelemetry).isValid());
    }

    void rejectBoxFollowsTheTreeModel_data()
    {
        QTest::addColumn<bool>("modelFlag");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void rejectBoxFollowsTheTreeModel()
    {
        QFETCH(bool, modelFlag);
        TreeDock t;
        QVERIFY(t.open(modelFlag));
        QCheckBox *reject = t.box("Filter unknown");
        QVERIFY(reject);
        // The box takes its state from the model when the dock is set up and must not change the
        // flag in doing so.
        QCOMPARE(reject->isChecked(), modelFlag);
        QCOMPARE(t.sc.tree->filterUnknown, modelFlag);

        // Two clicks flip the flag and bring it back, so both directions are covered from either
        // starting value.
        reject->click();
        QCOMPARE(t.sc.tree->filterUnknown, !modelFlag);
        reject->click();
        QCOMPARE(t.sc.tree->filterUnknown, modelFlag);
    }

    void contextMenuEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Qt::CheckState>("state");
        QTest::addColumn<bool>("moduleExpanded");
        QTest::addColumn<bool>("deviceExpanded");
        // The test starts partly checked and fully expanded. "All on" and "All off" change the
        // check state and leave the expansion alone; the other entries do the reverse.
        QTest::newRow("All on") << "All on" << Qt::Checked << true << true;
        QTest::newRow("All off") << "All off" << Qt::Unchecked << true << true;
        QTest::newRow("Collapse all") << "Collapse all" << Qt::PartiallyChecked << false << false;
        QTest::newRow("Expand all") << "Expand all" << Qt::PartiallyChecked << true << true;
        // Levels count from the top: 1 opens the satellite but leaves the module "Core" closed, 2
        // opens the module too but leaves the device closed.
        QTest::newRow("Expand 1") << "Expand 1" << Qt::PartiallyChecked << false << false;
        QTest::newRow("Expand 2") << "Expand 2" << Qt::PartiallyChecked << true << false;
    }

    void contextMenuEntries()
    {
        QFETCH(QString, entry);
        QFETCH(Qt::CheckState, state);
        QFETCH(bool, moduleExpanded);
        QFETCH(bool, deviceExpanded);
        TreeDock t;
        QVERIFY(t.open());
        // Partly checked is neither of the results of "All on" and "All off", so an entry that
        // wrongly touches the state can't go unnoticed.
        t.sc.tree->setData(t.sc.tree->index(0, 0), int(Qt::PartiallyChecked), Qt::CheckStateRole);
        t.view()->expandAll();
        t.select(kCommand);

        const QStringList entries = runContextMenu(t.dock, entry);
        // The empty text is the separator between the check entries and the expansion entries.
        QCOMPARE(entries, (QStringList{"All on", "All off", "", "Collapse all", "Expand all",
                                       "Expand 1", "Expand 2"}));
        QCOMPARE(t.satelliteState(), state);
        QCOMPARE(t.view()->isExpanded(t.row("Core")), moduleExpanded);
        QCOMPARE(t.deviceExpanded(), deviceExpanded);
        // "All off" also drops the selection; the other entries keep it.
        QCOMPARE(t.view()->selectionModel()->hasSelection(), entry != "All off");
        // No menu entry may open or queue a packet, although a command is selected.
        QVERIFY(t.emitted.isEmpty());
    }

private:
    static void sc_uncheck(TreeDock &t)
    {
        // Writes to the tree model directly, as a test's starting point, without going through the
        // dock.
        t.sc.tree->setData(t.sc.tree->index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole);
    }
};

DRAVIN_WIDGET_TEST_MAIN(TestCmdTreeDock)
#include "tst_cmdtreedock.moc"
