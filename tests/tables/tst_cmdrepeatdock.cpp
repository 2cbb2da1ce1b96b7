// The repeat list: which record Repeat and To Queue hand on, the key map, the copy with every
// column, and the list file.

#include "common/dockfixtures.h"
#include "common/guitestsupport.h"
#include "common/qtmessages.h"
#include "common/readerpipe.h"

#include "tables/cmdrepeatdock.h"
#include "tables/dravintableview.h"
#include "tables/readonlytablemodel.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "common/scopedworkdir.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace dockfixtures;

namespace {

// Ids from the fixture's tree: one device with a command and a telemetry message, as Repeat
// accepts the first and refuses the second.
constexpr quint32 kEps = 0x1A;
constexpr quint32 kSetMode = 0x2B;    // command
constexpr quint32 kTelemetry = 0x10;  // telemetry

// Makes the protected key handler callable from the tests and finds buttons by their visible text,
// so a renamed button breaks the lookup.
class RepeatDock : public CmdRepeatDockWidget
{
public:
    using CmdRepeatDockWidget::CmdRepeatDockWidget;
    using CmdRepeatDockWidget::keyPressEvent;

    QPushButton *button(const QString &text) const { return testsupport::findButton(this, text); }
};

} // namespace

// The spacecraft tree is loaded once and shared by all tests, while init() gives each test a new
// folder, model and dock. Rows enter through addRow() or a list file, actions through buttons,
// slots or press(), and signal spies or the model's rows show the result.
class TestCmdRepeatDock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void columnsAndIds();
    void repeatTakesTheSelectedRow();
    void repeatRefusals_data();
    void repeatRefusals();
    void keys_data();
    void keys();
    void copyWithHiddenColumns();
    void loadListFile_data();
    void loadListFile();
    void loadKeepsLinesApart();
    void loadMissingFile();
    void loadFileOfAnotherKind_data();
    void loadFileOfAnotherKind();

private:
    Record addRow(quint32 device, quint32 msgId, const QString &notes = QString());
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    recordfixtures::Spacecraft m_craft;
    std::unique_ptr<testsupport::ScopedWorkDir> m_workDir;  // each test's own
    QSharedPointer<DravinTableModel> m_model;
    std::unique_ptr<RepeatDock> m_dock;
};

void TestCmdRepeatDock::initTestCase()
{
    // The spies store signal arguments as QVariant, and the tests read them back with
    // value<Record>(), so the type is registered before any spy is made.
    qRegisterMetaType<Record>();
    QVERIFY(m_craft.load());
}

void TestCmdRepeatDock::init()
{
    // The folder comes before the model and the dock and goes after them in cleanup(), so both
    // live wholly within it.
    m_workDir.reset(new testsupport::ScopedWorkDir);
    QVERIFY(m_workDir->isValid());
    // The model gets a plain pointer to the tree; m_craft owns the tree and outlives each test's
    // model.
    m_model.reset(new ReadOnlyTableModel(m_craft.tree.get()));
    m_dock.reset(new RepeatDock(QStringLiteral("Repeat command"), m_model));
}

void TestCmdRepeatDock::cleanup()
{
    // Reverse order of init(): the dock works on the model, so it goes first.
    m_dock.reset();
    m_model.reset();
    m_workDir.reset();
}

// Adds a row the way the command editor does and returns the record the model holds in its last
// row, not the one passed in. Tests compare this pointer with what the signals carry, so it relies
// on new rows going to the end.
Record TestCmdRepeatDock::addRow(quint32 device, quint32 msgId, const QString &notes)
{
    Record rec = packetRecord(m_craft.tree.get(), device, msgId);
    rec->notes = notes;
    m_model->slotUpdateFromCmdEditor(rec);
    return m_model->recordPtrAtRow(m_model->getRecordCount() - 1);
}

void TestCmdRepeatDock::press(int key, Qt::KeyboardModifiers modifiers)
{
    // The handler is called directly, so the outcome doesn't depend on keyboard focus or on a
    // visible window.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    m_dock->keyPressEvent(&event);
}

void TestCmdRepeatDock::columnsAndIds()
{
    // Each column is checked both ways: one missing from this list must be visible. Adding or
    // moving a column in the model means updating these numbers.
    const QList<int> hidden{0, 1, 4, 7, 8, 11, 12};
    for (int column = 0; column < m_model->columnCount(); ++column)
        QCOMPARE(m_dock->m_pTableView->isColumnHidden(column), hidden.contains(column));
    // Ids start at 1000000 and go up by one, even when the same command is added twice.
    QCOMPARE(addRow(kEps, kSetMode)->recId, 1000000u);
    QCOMPARE(addRow(kEps, kSetMode)->recId, 1000001u);
}

void TestCmdRepeatDock::repeatTakesTheSelectedRow()
{
    // The three commands differ just in their notes. The second record isn't kept, because no step
    // here may hand it on.
    const Record first = addRow(kEps, kSetMode, "a");
    addRow(kEps, kSetMode, "b");
    const Record third = addRow(kEps, kSetMode, "c");
    QSignalSpy spy(m_dock.get(), &CmdRepeatDockWidget::signalSendFromRepeatList);
    QItemSelectionModel *selection = m_dock->getSelectionModel();

    // Nothing selected: the first row.
    m_dock->button("Repeat")->click();
    // With no selection the dock falls back to row 0, and it also selects that row, so the
    // operator sees what was sent.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Record>(), first);
    QVERIFY(selection->isRowSelected(0, QModelIndex()));

    // One cell of the third row: that whole row, and again on the next press.
    selection->select(m_model->index(2, 5), QItemSelectionModel::ClearAndSelect);
    // Button slot and repeat slot both go by the selection. Cell (2, 5) stands for row 2, so each
    // sends the third record and the spy's count rises from 1 to 3.
    m_dock->slotBtnSend2ServerPressed();
    m_dock->slotRepeatLastCommand();
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(1).at(0).value<Record>(), third);
    QCOMPARE(spy.at(2).at(0).value<Record>(), third);
    // isRowSelected() needs the whole row, so the dock must have widened the single cell. Row 0,
    // selected by the first press, must be gone.
    QVERIFY(selection->isRowSelected(2, QModelIndex()));
    QVERIFY(!selection->isRowSelected(0, QModelIndex()));

    // To Queue hands on the model's own record of the selected row.
    QSignalSpy queued(m_dock.get(), &CmdRepeatDockWidget::signalAdd2Que);
    m_dock->button("To Queue")->click();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.at(0).at(0).value<Record>(), third);
}

void TestCmdRepeatDock::repeatRefusals_data()
{
    QTest::addColumn<bool>("telemetry");
    QTest::addColumn<QString>("warning");
    // The texts are compared whole, spelling included, so a rewording in the dock has to be
    // repeated here.
    QTest::newRow("empty list") << false << "Schedule is empty - nothing to send.";
    QTest::newRow("telemetry") << true << "You try to send DATAIN, not COMMAND. Nothing has done.";
}

void TestCmdRepeatDock::repeatRefusals()
{
    QFETCH(bool, telemetry);
    QFETCH(QString, warning);
    if (telemetry)
        addRow(kEps, kTelemetry);
    QSignalSpy spy(m_dock.get(), &CmdRepeatDockWidget::signalSendFromRepeatList);
    QtMessages messages;
    // Nothing is selected, so with telemetry in the list the fallback to the first row picks that
    // record, which is then refused. An empty list has no row to fall back to.
    m_dock->slotBtnSend2ServerPressed();
    QCOMPARE(spy.size(), 0);
    // Exactly one warning is expected; a second message for the same press would fail the
    // comparison.
    QCOMPARE(messages.texts(QtWarningMsg), QStringList(warning));
}

void TestCmdRepeatDock::keys_data()
{
    QTest::addColumn<bool>("queueEnabled");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("queued");
    // Return and Enter follow the queue switch: with the queue on the record is queued, with it
    // off it is sent at once.
    QTest::newRow("Return, queue on") << true << int(Qt::Key_Return) << 0 << 0 << 1;
    QTest::newRow("Enter, queue off") << false << int(Qt::Key_Enter) << 0 << 1 << 0;
    // Ctrl+G sends directly even while the queue is on. The modifiers must be exactly Ctrl: with
    // Shift added, or with none, the key does nothing.
    QTest::newRow("Ctrl+G") << true << int(Qt::Key_G) << int(Qt::ControlModifier) << 1 << 0;
    QTest::newRow("Ctrl+Shift+G") << true << int(Qt::Key_G)
                                  << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << 0;
    QTest::newRow("G") << true << int(Qt::Key_G) << 0 << 0 << 0;
}

void TestCmdRepeatDock::keys()
{
    QFETCH(bool, queueEnabled);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, sent);
    QFETCH(int, queued);
    addRow(kEps, kSetMode);
    m_dock->getSelectionModel()->select(m_model->index(0, 0), QItemSelectionModel::Select);
    // The switch also enables or disables the To Queue button, so the button and the keys agree on
    // where a command can go.
    m_dock->slotEnabledQueue(queueEnabled);
    QCOMPARE(m_dock->button("To Queue")->isEnabled(), queueEnabled);

    // The spies are made after the setup, so they count just what the key press emits.
    QSignalSpy sentSpy(m_dock.get(), &CmdRepeatDockWidget::signalSendFromRepeatList);
    QSignalSpy queuedSpy(m_dock.get(), &CmdRepeatDockWidget::signalAdd2Que);
    press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(sentSpy.size(), sent);
    QCOMPARE(queuedSpy.size(), queued);
}

void TestCmdRepeatDock::copyWithHiddenColumns()
{
    // One note holds the characters that HTML must escape, the other a line break, which plain
    // text and HTML treat differently.
    addRow(kEps, kSetMode, "x<y & \"z\"");
    addRow(kEps, kSetMode, "two\nlines");
    QItemSelectionModel *selection = m_dock->getSelectionModel();
    selection->select(m_model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(m_model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Emptied first, so text left from an earlier copy can't satisfy the checks.
    QApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);

    const QMimeData *mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    // A row of 15 cells has 14 tabs between them and none after the last, so two rows give 2 * 14
    // = 28. A tab inside a cell would upset this count.
    const QString text = mime->text();
    // Two rows of all 15 columns, hidden ones included; line breaks in cells stay as they are.
    QCOMPARE(text.count('\t'), 28);
    QVERIFY(text.startsWith(m_model->index(0, 0).data().toString() + '\t'));
    // Plain text carries the note unescaped, and the tab after it shows that the note is not the
    // last column.
    QVERIFY(text.contains("x<y & \"z\"\t"));
    const QString html = mime->html();
    QCOMPARE(html.count("<tr>"), 2);
    // 2 rows * 15 columns = 30 cells, hidden columns included.
    QCOMPARE(html.count("<td>"), 30);
    // Cell texts are escaped; a line break becomes a break of the cell.
    QVERIFY(html.contains("<td>x&lt;y &amp; &quot;z&quot;</td>"));
    QVERIFY(html.contains("<td>two<br>lines</td>"));
    // The markup stops at the last row: nothing, not even a closing table tag, follows it.
    QVERIFY(html.endsWith("</td></tr>"));
}

namespace {

// A message line whose data begins with `first`.
QByteArray listLine(const char *first)
{
    // DLEN says three bytes: `first` has to be two hex digits, one byte, and "1234" adds the other
    // two. For "01" the data is 01 12 34, which the tests read back as "011234".
    return QByteArray("SRC=0X5, DST=0X1A, MSGID=0X2B, DLEN=0X3, data:") + first + "1234";
}

} // namespace

void TestCmdRepeatDock::loadListFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<int>("errors");
    // An empty line ends the list, so the valid message 03 behind it is not loaded, and this is no
    // error.
    QTest::newRow("stops at an empty line")
        << listLine("01") + "\n" + listLine("02") + "\n\n" + listLine("03") + "\n"
        << QStringList({"011234", "021234"}) << 0;
    // A line that can't be read costs one error message and its own row; reading goes on, so 03
    // still arrives as the second row.
    QTest::newRow("skips a line that does not read")
        << listLine("01") + "\nnot a message\n" + listLine("03") + "\n"
        << QStringList({"011234", "031234"}) << 1;
    // The last line counts even when the file ends without a line break.
    QTest::newRow("no end of line") << listLine("01") << QStringList("011234") << 0;
}

void TestCmdRepeatDock::loadListFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, data);
    QFETCH(int, errors);
    QVERIFY(testsupport::writeFile("list.txt", file));
    QtMessages messages;
    m_dock->loadFromFile("list.txt");

    QStringList loaded;
    for (quint32 row = 0; row < m_model->getRecordCount(); ++row) {
        const DravinTableRecord *rec = m_model->itemAtRow(row);
        loaded << QString::fromLatin1(rec->dataBytes.toHex());
        // Loaded rows wait to be sent; loading by itself sends nothing.
        QCOMPARE(rec->status, int(DravinTableRecord::WAITSEND));
        QCOMPARE(rec->message.msgId, quint16(kSetMode));
    }
    QCOMPARE(loaded, data);
    QCOMPARE(messages.texts(QtCriticalMsg).size(), errors);
    // The message quotes the offending line. The check is skipped when no error is expected, since
    // first() must not be called on an empty list.
    if (errors)
        QCOMPARE(messages.texts(QtCriticalMsg).first(),
                 QStringLiteral("Error reading command repeat list file at \"not a message\", "
                                "insertion skipped"));
}

void TestCmdRepeatDock::loadKeepsLinesApart()
{
    // The send time of one line is not carried into the next.
    QVERIFY(testsupport::writeFile("list.txt",
                                   listLine("01") + ", time:5\n" + listLine("02") + "\n"));
    // The first line sets a send time of 5 and the second gives none. A single record reused for
    // both lines would show 5.0 twice, or the same pointer in both rows.
    m_dock->loadFromFile("list.txt");
    QCOMPARE(m_model->getRecordCount(), 2u);
    QCOMPARE(m_model->itemAtRow(0)->timeShift, 5.0);
    QCOMPARE(m_model->itemAtRow(1)->timeShift, 0.0);
    QVERIFY(m_model->recordPtrAtRow(0) != m_model->recordPtrAtRow(1));
}

void TestCmdRepeatDock::loadMissingFile()
{
    QtMessages messages;
    // An empty name is passed over in silence: of the two calls, just the second leaves a message
    // in the list checked below.
    m_dock->loadFromFile(QString());
    m_dock->loadFromFile("missing.txt");
    QCOMPARE(m_model->getRecordCount(), 0u);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList("Can't open file missing.txt. No such file or directory."));
    // Checked after two failed loads. The path is relative, so it depends on the working folder.
    QCOMPARE(m_dock->defaultPath(), QStringLiteral("resource/cmd_repeat.txt"));
}

void TestCmdRepeatDock::loadFileOfAnotherKind_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind would trouble a plain read: opening a pipe without a writer blocks, a folder has
    // no content to read as lines, and /dev/zero never ends.
    QTest::newRow("named pipe") << "named pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
}

// Only a regular file is read as a list: nothing holds the window, nothing is added.
void TestCmdRepeatDock::loadFileOfAnotherKind()
{
    QFETCH(QString, kind);
    // Filled in by putOtherKind() when it makes a pipe; where it stays null, the check for a held
    // load passes.
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putOtherKind(kind, QStringLiteral("list.txt"), &pipe));
    QtMessages messages;
    m_dock->loadFromFile("list.txt");
    // A pipe that had to be released means that loadFromFile() was stuck opening it, which would
    // freeze the window for the operator.
    QVERIFY2(!pipe || !pipe->released(), "the load was held in open()");
    QCOMPARE(m_model->getRecordCount(), 0u);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList("Can't open file list.txt. Not a regular file."));
}

DRAVIN_WIDGET_TEST_MAIN(TestCmdRepeatDock)
#include "tst_cmdrepeatdock.moc"
