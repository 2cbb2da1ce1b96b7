/*
 * Drives the parameter dialog of a DravinConfigData over a real configuration file and checks what
 * it lists, what Ok announces and writes, and what Cancel, Escape or closing undoes. init() puts a
 * fresh file on disk, then the test calls openStore(), which builds the store, applies
 * command-line values, fills the dialog and shows it without blocking. From there the helpers act
 * as the operator would, finding widgets by column count, button text and parameter name. Results
 * are read from three places: the store's lookups, the parmChanged signals collected in changes,
 * and the bytes of the file.
 */
#include "model/dravinconfigdata.h"
#include "common/configargs.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextCodec>
#include <QtTest>


namespace {

const QString kConfigPath = QStringLiteral("resources/config.xml");

// The comment marks the file as written by hand: any rewrite drops it.
const QByteArray kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written by hand -->
<Config>
  <ConfigVer>2</ConfigVer>
  <ConfigGroup>
    <ConfigGroupName>Link</ConfigGroupName>
    <Parameter><ParmName>Interface</ParmName><ParmDesc>Link type</ParmDesc><ParmValue>KISS</ParmValue></Parameter>
    <Parameter><ParmName>serverPort</ParmName><ParmDesc>Server port</ParmDesc><ParmValue>5000</ParmValue></Parameter>
    <Parameter><ParmName>serverAddress</ParmName><ParmDesc>Server host</ParmDesc><ParmValue>127.0.0.1</ParmValue></Parameter>
  </ConfigGroup>
  <Parameter><ParmName>EnableQueue</ParmName><ParmDesc>Queue mode</ParmDesc><ParmValue>0</ParmValue></Parameter>
  <Parameter><ParmName>HexDisplayFormat</ParmName><ParmDesc>Hex view format</ParmDesc><ParmValue>1</ParmValue></Parameter>
</Config>
)";

// One parmChanged signal as received. The two looked-up values show whether the store still
// answered with old values at that moment, which can't be found out once the click has returned.
struct Change {
    QString name;
    QString value;
    QString lookedUpPort;  // serverPort as looked up while the signal was emitted
    QString lookedUpQueue; // EnableQueue likewise
};

} // namespace

class TestDravinConfigDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void structure();
    void groupSelection();
    void acceptAnnouncesAndSaves();
    void acceptWithoutChange_data();
    void acceptWithoutChange();
    void rejectRestores_data();
    void rejectRestores();
    void commandLineParameters();
    void namesShownWhole_data();
    void namesShownWhole();

private:
    void openStore(const QStringList &args = QStringList());
    QTableWidget *groupsTable() const;
    QTableWidget *paramsTable() const;
    QPushButton *button(const QString &text) const;
    int rowOf(const QString &name) const;
    QString shownValue(const QString &name) const;
    void edit(const QString &name, const QString &value);
    void selectGroup(const QString &group);
    QStringList shownNames() const;

    // The helpers reach the dialog through it without a null check, so openStore() must come first
    // in a test.
    QSharedPointer<DravinConfigData> store;
    QList<Change> changes;
};

void TestDravinConfigDialog::initTestCase()
{
    // qPrintable() converts through the locale codec, so failure messages don't depend on the
    // machine's locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestDravinConfigDialog::init()
{
    QDir(QStringLiteral("resources")).removeRecursively();
    QVERIFY(testsupport::writeFile(kConfigPath, kConfig));
    changes.clear();
}

void TestDravinConfigDialog::cleanup()
{
    // Also runs after a failed check, so a store with its dialog still open does not reach the
    // next test.
    store.reset();
}

void TestDravinConfigDialog::openStore(const QStringList &args)
{
    store.reset(new DravinConfigData(kConfigPath));
    // The arguments go in before the dialog is filled, so names given there are listed, and before
    // the signal is connected, so changes holds what happens in the dialog and not the overrides.
    applyArgs(*store, args);
    store->populateConfigDialog();

    // The store is the sender, so the raw pointer is valid whenever the handler runs. The lookups
    // are made inside the handler because the values differ after Ok has finished.
    DravinConfigData *s = store.data();
    connect(s, &DravinConfigData::parmChanged, this, [this, s](QString name, QString value) {
        changes.append({name, value, s->getParameter(QStringLiteral("serverPort")),
                        s->getParameter(QStringLiteral("EnableQueue"))});
    });
    // show() returns at once, where exec() would hold the test in a nested event loop until the
    // dialog closed.
    store->configDialog()->show();
}

// Tells the two tables apart by column count: one for groups, three for parameters. A column added
// to this table makes the lookup return null, which selectGroup() would dereference.
QTableWidget *TestDravinConfigDialog::groupsTable() const
{
    for (QTableWidget *t : store->configDialog()->findChildren<QTableWidget *>())
        if (t->columnCount() == 1)
            return t;
    return nullptr;
}

QTableWidget *TestDravinConfigDialog::paramsTable() const
{
    for (QTableWidget *t : store->configDialog()->findChildren<QTableWidget *>())
        if (t->columnCount() == 3)
            return t;
    return nullptr;
}

// Compares the full text with case, so "OK" or a text with an ampersand for a shortcut is not
// found and the result is null.
QPushButton *TestDravinConfigDialog::button(const QString &text) const
{
    for (QPushButton *b : store->configDialog()->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A row index holds for the current listing: Interface is row 2 with every parameter listed but
// row 0 with Link selected. Look it up again after a group change. Gives -1 for a name not listed.
int TestDravinConfigDialog::rowOf(const QString &name) const
{
    QTableWidget *t = paramsTable();
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == name)
            return r;
    return -1;
}

// The marker text for an unlisted name differs from the values used here, so a comparison fails
// with a readable message instead of a null item being dereferenced.
QString TestDravinConfigDialog::shownValue(const QString &name) const
{
    const int row = rowOf(name);
    return row < 0 ? QStringLiteral("<not shown>") : paramsTable()->item(row, 1)->text();
}

// A failed check leaves this helper, not the calling test, which runs on marked as failed. Without
// the check, row -1 would yield a null item.
void TestDravinConfigDialog::edit(const QString &name, const QString &value)
{
    const int row = rowOf(name);
    QVERIFY2(row >= 0, qPrintable(name));
    // What the table's editor does when the operator finishes editing the cell.
    paramsTable()->item(row, 1)->setText(value);
}

void TestDravinConfigDialog::selectGroup(const QString &group)
{
    QTableWidget *g = groupsTable();
    // Selecting an item adds to what is selected, so the former group is dropped first. An empty
    // name then leaves no group selected.
    g->clearSelection();
    if (group.isEmpty())
        return;
    const QList<QTableWidgetItem *> items = g->findItems(group, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    items.first()->setSelected(true);
}

QStringList TestDravinConfigDialog::shownNames() const
{
    QStringList names;
    for (int r = 0; r < paramsTable()->rowCount(); ++r)
        names << paramsTable()->item(r, 0)->text();
    return names;
}

void TestDravinConfigDialog::structure()
{
    openStore();
    QDialog *dialog = store->configDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Parameters"));
    QVERIFY(dialog->isModal());
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(button(QStringLiteral("Ok")));
    QVERIFY(button(QStringLiteral("Cancel")));

    QTableWidget *g = groupsTable();
    QVERIFY(g);
    QStringList groupNames;
    for (int r = 0; r < g->rowCount(); ++r) {
        groupNames << g->item(r, 0)->text();
        QVERIFY(!(g->item(r, 0)->flags() & Qt::ItemIsEditable));
    }
    // "Link" comes from the file; "Other" gathers the parameters that stand outside a ConfigGroup.
    // The inner parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(groupNames, (QStringList{"All", "Link", "Other"}));
    QCOMPARE(g->selectedItems().size(), 1);
    QCOMPARE(g->selectedItems().first()->text(), QStringLiteral("All"));

    QTableWidget *p = paramsTable();
    QVERIFY(p);
    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << p->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"Name", "Value", "Description"}));
    // Every parameter, in order of lower-case name.
    QCOMPARE(shownNames(), (QStringList{"EnableQueue", "HexDisplayFormat", "Interface",
                                        "serverAddress", "serverPort"}));
    const int row = rowOf(QStringLiteral("Interface"));
    QCOMPARE(p->item(row, 1)->text(), QStringLiteral("KISS"));
    QCOMPARE(p->item(row, 2)->text(), QStringLiteral("Link type"));
    for (int r = 0; r < p->rowCount(); ++r) {
        QVERIFY(!(p->item(r, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(p->item(r, 1)->flags() & Qt::ItemIsEditable);
        QVERIFY(!(p->item(r, 2)->flags() & Qt::ItemIsEditable));
    }
}

// Edits a value in one group and then switches views, so the new text has to outlive the rows it
// was typed into.
void TestDravinConfigDialog::groupSelection()
{
    openStore();
    selectGroup(QStringLiteral("Link"));
    QCOMPARE(shownNames(), (QStringList{"Interface", "serverAddress", "serverPort"}));
    edit(QStringLiteral("serverPort"), QStringLiteral("6000"));

    selectGroup(QStringLiteral("Other"));
    QCOMPARE(shownNames(), (QStringList{"EnableQueue", "HexDisplayFormat"}));

    // The edited value shows in every view of the parameter; with no group selected the table
    // lists everything.
    selectGroup(QStringLiteral("All"));
    QCOMPARE(shownValue(QStringLiteral("serverPort")), QStringLiteral("6000"));
    selectGroup(QString());
    QCOMPARE(shownNames().size(), 5);
    QCOMPARE(shownValue(QStringLiteral("serverPort")), QStringLiteral("6000"));
}

void TestDravinConfigDialog::acceptAnnouncesAndSaves()
{
    openStore();
    edit(QStringLiteral("serverPort"), QStringLiteral("6000"));
    edit(QStringLiteral("EnableQueue"), QStringLiteral("1"));
    edit(QStringLiteral("HexDisplayFormat"), QStringLiteral("2"));
    edit(QStringLiteral("HexDisplayFormat"), QStringLiteral("1")); // changed back
    edit(QStringLiteral("Interface"), QStringLiteral("KISS"));     // edited to the same text
    // Lookups keep the values from before the dialog was opened until it closes.
    QCOMPARE(store->getParameter(QStringLiteral("serverPort")), QStringLiteral("5000"));

    button(QStringLiteral("Ok"))->click();

    QVERIFY(!store->configDialog()->isVisible());
    // The port was edited first but is announced second: the order follows the names, not the
    // edits.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].name, QStringLiteral("EnableQueue"));
    QCOMPARE(changes[0].value, QStringLiteral("1"));
    QCOMPARE(changes[1].name, QStringLiteral("serverPort"));
    QCOMPARE(changes[1].value, QStringLiteral("6000"));
    // Both signals must see both old values: even at the second, EnableQueue still reads 0. The
    // store takes the new values over after the last announcement.
    for (const Change &c : changes) {
        QCOMPARE(c.lookedUpPort, QStringLiteral("5000"));
        QCOMPARE(c.lookedUpQueue, QStringLiteral("0"));
    }
    QCOMPARE(store->getParameter(QStringLiteral("serverPort")), QStringLiteral("6000"));
    QCOMPARE(store->getParameter(QStringLiteral("EnableQueue")), QStringLiteral("1"));

    // The file was rewritten with the new values.
    const QByteArray saved = testsupport::readFile(kConfigPath);
    QVERIFY(!saved.contains("written by hand"));
    {
        // A second store reads the file back, which shows that the values reached the disk and not
        // just memory. Parameters that were not changed must survive the rewrite too.
        DravinConfigData reread(kConfigPath);
        QCOMPARE(reread.getParameter(QStringLiteral("serverPort")), QStringLiteral("6000"));
        QCOMPARE(reread.getParameter(QStringLiteral("EnableQueue")), QStringLiteral("1"));
        QCOMPARE(reread.getParameter(QStringLiteral("HexDisplayFormat")), QStringLiteral("1"));
        QCOMPARE(reread.getParameter(QStringLiteral("Interface")), QStringLiteral("KISS"));
    }

    // The next opening starts without pending edits: Cancel goes back to the accepted value.
    changes.clear();
    store->configDialog()->show();
    edit(QStringLiteral("serverPort"), QStringLiteral("7000"));
    button(QStringLiteral("Cancel"))->click();
    // The fallback is 6000, the value accepted before, not the 5000 the store was loaded with.
    QCOMPARE(store->getParameter(QStringLiteral("serverPort")), QStringLiteral("6000"));
    QCOMPARE(shownValue(QStringLiteral("serverPort")), QStringLiteral("6000"));
    QVERIFY(changes.isEmpty());
    QCOMPARE(testsupport::readFile(kConfigPath), saved);
}

void TestDravinConfigDialog::acceptWithoutChange_data()
{
    QTest::addColumn<QStringList>("values"); // successive edits of serverPort

    QTest::newRow("no edit") << QStringList();
    // The edits pass through 6000 and 7000 on the way back to 5000, so the comparison must be with
    // the value before the first edit, not with the previous edit.
    QTest::newRow("changed and changed back") << QStringList{"6000", "7000", "5000"};
    QTest::newRow("edited to the same text") << QStringList{"5000"};
}

void TestDravinConfigDialog::acceptWithoutChange()
{
    QFETCH(QStringList, values);
    openStore();
    for (const QString &v : values)
        edit(QStringLiteral("serverPort"), v);
    button(QStringLiteral("Ok"))->click();

    QVERIFY(!store->configDialog()->isVisible());
    QVERIFY(changes.isEmpty());
    // Compared byte for byte: a rewrite with equal values would lose the hand-written comment and
    // fail.
    QCOMPARE(testsupport::readFile(kConfigPath), kConfig);
    QCOMPARE(store->getParameter(QStringLiteral("serverPort")), QStringLiteral("5000"));
}

void TestDravinConfigDialog::rejectRestores_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("group"); // selected while editing; empty: none

    // serverPort and serverAddress belong to Link, so they are listed under "All", "Link" and no
    // selection alike; with "Other", edit() would find no row.
    QTest::newRow("Cancel button, all groups") << "Cancel" << "All";
    QTest::newRow("Cancel button, own group") << "Cancel" << "Link";
    QTest::newRow("Cancel button, no group selected") << "Cancel" << "";
    QTest::newRow("Escape key") << "Escape" << "All";
    QTest::newRow("window closed") << "close" << "Link";
}

// The ways out all have to end in the same rejection: QDialog turns Escape and closing the window
// into reject().
void TestDravinConfigDialog::rejectRestores()
{
    QFETCH(QString, how);
    QFETCH(QString, group);
    openStore();
    selectGroup(group);
    edit(QStringLiteral("serverPort"), QStringLiteral("6000"));
    edit(QStringLiteral("serverAddress"), QStringLiteral("10.0.0.1"));

    QDialog *dialog = store->configDialog();
    if (how == QLatin1String("Cancel"))
        button(QStringLiteral("Cancel"))->click();
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();

    QVERIFY(!dialog->isVisible());
    QVERIFY(changes.isEmpty());
    QCOMPARE(testsupport::readFile(kConfigPath), kConfig);
    QCOMPARE(store->getParameter(QStringLiteral("serverPort")), QStringLiteral("5000"));
    QCOMPARE(store->getParameter(QStringLiteral("serverAddress")), QStringLiteral("127.0.0.1"));
    // The table shows the restored values when the dialog opens again.
    QCOMPARE(shownValue(QStringLiteral("serverPort")), QStringLiteral("5000"));
    QCOMPARE(shownValue(QStringLiteral("serverAddress")), QStringLiteral("127.0.0.1"));

    // A later Ok without edits announces and writes nothing.
    dialog->show();
    button(QStringLiteral("Ok"))->click();
    QVERIFY(changes.isEmpty());
    QCOMPARE(testsupport::readFile(kConfigPath), kConfig);
}

void TestDravinConfigDialog::commandLineParameters()
{
    // Names and values alternate. Interface overrides a value of the file, enablequeue differs
    // from the file's spelling in case, and RunOnly and NewParm are unknown to the file.
    openStore({QStringLiteral("Interface"), QStringLiteral("UDP"), QStringLiteral("enablequeue"),
               QStringLiteral("1"), QStringLiteral("RunOnly"), QStringLiteral("x"),
               QStringLiteral("NewParm"), QStringLiteral("v")});

    // New names are listed in "Other" with no description; a known name keeps its spelling.
    selectGroup(QStringLiteral("Other"));
    QCOMPARE(shownNames(),
             (QStringList{"EnableQueue", "HexDisplayFormat", "NewParm", "RunOnly"}));
    QCOMPARE(paramsTable()->item(rowOf(QStringLiteral("NewParm")), 2)->text(), QString());
    QCOMPARE(shownValue(QStringLiteral("EnableQueue")), QStringLiteral("1"));

    // The run has 1 from the command line while the file has 0. Going to 0 counts as a change,
    // since edits are compared with the run's value and not with the file's.
    edit(QStringLiteral("EnableQueue"), QStringLiteral("0"));
    edit(QStringLiteral("NewParm"), QStringLiteral("w"));
    button(QStringLiteral("Ok"))->click();

    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].name, QStringLiteral("EnableQueue"));
    QCOMPARE(changes[0].value, QStringLiteral("0"));
    QCOMPARE(changes[1].name, QStringLiteral("NewParm"));
    QCOMPARE(changes[1].value, QStringLiteral("w"));

    // Edited parameters are written; command-line values that were not edited are not: the
    // file keeps its own Interface, and RunOnly stays out of it.
    const QByteArray saved = testsupport::readFile(kConfigPath);
    QVERIFY(saved.contains("<ParmName>EnableQueue</ParmName>"));
    QVERIFY(!saved.contains("<ParmName>enablequeue</ParmName>"));
    // Four spaces per level put the new parameter directly under the root, outside any group, and
    // the empty description keeps its element.
    QVERIFY(saved.contains("    <Parameter>\n"
                           "        <ParmName>NewParm</ParmName>\n"
                           "        <ParmDesc></ParmDesc>\n"
                           "        <ParmValue>w</ParmValue>\n"
                           "    </Parameter>\n"));
    QVERIFY(!saved.contains("RunOnly"));
    DravinConfigData reread(kConfigPath);
    QCOMPARE(reread.getParameter(QStringLiteral("Interface")), QStringLiteral("KISS"));
    QCOMPARE(reread.getParameter(QStringLiteral("EnableQueue")), QStringLiteral("0"));
    QCOMPARE(reread.getParameter(QStringLiteral("NewParm")), QStringLiteral("w"));
    QVERIFY(!reread.existParameter(QStringLiteral("RunOnly")));
    // The run keeps its command-line value.
    QCOMPARE(store->getParameter(QStringLiteral("Interface")), QStringLiteral("UDP"));
}

void TestDravinConfigDialog::namesShownWhole_data()
{
    QTest::addColumn<bool>("sample");  // the program's sample configuration, or a long name
    QTest::addColumn<QString>("group"); // chosen in the group list, or none

    QTest::newRow("sample, all") << true << QString();
    QTest::newRow("long name, all") << false << QString();
    // Choosing the group lists the rows anew, so the width is checked after that as well.
    QTest::newRow("long name, its group") << false << QStringLiteral("Link");
}

// The name column is as wide as the longest name with the item's text margins: no name is cut.
void TestDravinConfigDialog::namesShownWhole()
{
    QFETCH(bool, sample);
    QFETCH(QString, group);
    if (sample) {
        QDir(QStringLiteral("resources")).removeRecursively();
        QVERIFY(testsupport::copySampleResources());
    } else {
        QByteArray config = kConfig;
        config.replace("<ParmName>serverAddress</ParmName>",
                       "<ParmName>AGWPE_Hostname_Of_The_Reserve_Station</ParmName>");
        QVERIFY(testsupport::writeFile(kConfigPath, config));
    }
    openStore();
    // Layout and style are settled once the window is on screen, so widths are measured after
    // this.
    QVERIFY(QTest::qWaitForWindowExposed(store->configDialog()));
    selectGroup(group);
    QTableWidget *p = paramsTable();
    QVERIFY(p->rowCount() > 2);
    // Qt's item views leave this metric plus one pixel on both sides of the text. With a metric of
    // 2 the margin is 3, and a name 100 pixels wide needs a column of 106.
    const int margin = p->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, p) + 1;
    QStringList cut;
    for (int r = 0; r < p->rowCount(); ++r) {
        const QString name = p->item(r, 0)->text();
        if (p->columnWidth(0) < p->fontMetrics().horizontalAdvance(name) + 2 * margin)
            cut << name;
    }
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(p->columnWidth(0)) + QLatin1Char(' ')
                                       + cut.join(QLatin1Char(' '))));
}

DRAVIN_WIDGET_TEST_MAIN(TestDravinConfigDialog)
#include "tst_dravinconfigdata_dialog.moc"
