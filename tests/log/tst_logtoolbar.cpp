/*
 * Works the tool bar that a DravinLog builds and checks what its items do to the log's flags,
 * path, signals and files. The tests find items by position (0 label, 1 start/stop, 2 structured
 * check box, 3 convert, 4 save as, 5 copy link, 6 choose file), so moving one breaks tests far
 * beyond itemsInOrder(). Each test builds its own logs on the shared m_craft tree, after init()
 * has removed the default log folder. Logged lines wait in memory until endPass() or a change of
 * file, so file contents are read after one of these.
 */
#include "log/dravinlog.h"
#include "logfixtures.h"
#include "app/frame/toolbar.h"
#include "common/fileanswers.h"
#include "common/guitestsupport.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStyle>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>

#include <functional>

using namespace logfixtures;
using recordfixtures::Spacecraft;
using testsupport::FileAnswers;

namespace {

// An item of another kind than expected shows up in the callers, where qobject_cast on the result
// gives null.
QWidget *widgetAt(ToolBar *bar, int index)
{
    return bar->widgetForAction(bar->actions().at(index));
}

// QIcon has no equality operator, so both icons are drawn at the bar's 24 x 24 size and their
// pixels compared. Two standard icons that the style draws alike count as the same.
bool sameIcon(const QIcon &icon, QStyle::StandardPixmap standard, QStyle *style)
{
    return icon.pixmap(24, 24).toImage() == style->standardIcon(standard).pixmap(24, 24).toImage();
}

} // namespace

class TestLogToolBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void itemsInOrder();
    void startStopShowsTheState();
    void startedStoppedShowsPlay();
    void checkBoxFollowsStructuredFlag();
    void copyLinkGivesHistoryDirectory();
    void saveAsAsksTheMainWindow();
    void cancelledDialogKeepsThePath();
    void chosenFileTakesTheNextLines();
    void typedNameBecomesACsvFile_data();
    void typedNameBecomesACsvFile();

private:
    // Loaded once in initTestCase(). The logs get a plain pointer to its tree, so it has to
    // outlive them; it does, being a member while the logs are locals of the tests.
    Spacecraft m_craft;
};

void TestLogToolBar::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestLogToolBar::init()
{
    // Default log names carry the time to the second only, so two tests within one second can get
    // the same path. A file left over would then upset the checks that no file exists.
    QDir(QStringLiteral("logs")).removeRecursively();
}

void TestLogToolBar::itemsInOrder()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    ToolBar *bar = log.logToolBar;
    QVERIFY(bar);
    QVERIFY(!bar->parent());
    QCOMPARE(bar->objectName(), QStringLiteral("Log control tool bar"));
    QCOMPARE(bar->windowTitle(), QStringLiteral("Log control tool bar"));
    QCOMPARE(bar->iconSize(), QSize(24, 24));
    // Four widgets and three plain actions. The count is exact because the other tests rely on the
    // positions.
    QCOMPARE(bar->actions().size(), 7);
    QStyle *style = bar->style();

    auto *label = qobject_cast<QLabel *>(widgetAt(bar, 0));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Log "));

    auto *startStop = qobject_cast<QPushButton *>(widgetAt(bar, 1));
    QVERIFY(startStop);
    QCOMPARE(startStop->text(), QString());
    QCOMPARE(startStop->toolTip(), QStringLiteral("Start/stop log registration."));
    // The log was built with logging on, so the button offers to stop it.
    QVERIFY(sameIcon(startStop->icon(), QStyle::SP_MediaStop, style));

    auto *check = qobject_cast<QCheckBox *>(widgetAt(bar, 2));
    QVERIFY(check);
    QVERIFY(!check->isTristate());
    QCOMPARE(check->toolTip(), QStringLiteral("Enable/Disable structured log writing."));

    auto *convert = qobject_cast<QPushButton *>(widgetAt(bar, 3));
    QVERIFY(convert);
    QCOMPARE(convert->text(), QString());
    QCOMPARE(convert->toolTip(), QStringLiteral("Convert regular logs to structured."));
    QVERIFY(sameIcon(convert->icon(), QStyle::SP_ArrowRight, style));

    const struct {
        const char *text;
        const char *toolTip;
        QStyle::StandardPixmap icon;
    } actions[] = {
        {"SaveAsRegularLog", "Save current log copy as...", QStyle::SP_DialogSaveButton},
        {"RegulerLogCopyLink", "Copy link to clipboard", QStyle::SP_FileLinkIcon},
        {"SetFilenameRegularLog", "Select new file for regular logs.", QStyle::SP_FileDialogStart},
    };
    for (int i = 0; i < 3; ++i) {
        QAction *action = bar->actions().at(4 + i);
        // Positions 4 to 6 hold plain actions, which later tests trigger directly; a QWidgetAction
        // here would mean that a widget had slipped in between.
        QVERIFY(!qobject_cast<QWidgetAction *>(action));
        QCOMPARE(action->text(), QString::fromLatin1(actions[i].text));
        QCOMPARE(action->toolTip(), QString::fromLatin1(actions[i].toolTip));
        QVERIFY(action->isEnabled());
        QVERIFY2(sameIcon(action->icon(), actions[i].icon, style), actions[i].text);
    }
}

void TestLogToolBar::startStopShowsTheState()
{
    // The third argument turns the structured logs on and the fourth logging itself; both have to
    // be on for the two files to appear at the end.
    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    auto *button = qobject_cast<QPushButton *>(widgetAt(log.logToolBar, 1));
    QStyle *style = log.logToolBar->style();
    // The path follows from the record's message and addresses, so a record built alike names the
    // file that the later ones would go to.
    const QString structured = log.structuredLogPath(*sentRecord(m_craft.tree.get(), 0x1A, 0x2B));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!log.loggingEnabled);
    QVERIFY(sameIcon(button->icon(), QStyle::SP_MediaPlay, style));
    // Records in between reach neither log.
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    log.slotAddDravinToStructuredLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    // Ending the pass gives a line that was queued in spite of the stop its chance to reach a file
    // before the checks that there is none.
    endPass();
    QVERIFY(!QFile::exists(log.regularLogPath));
    QVERIFY(!QFile::exists(structured));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(log.loggingEnabled);
    QVERIFY(sameIcon(button->icon(), QStyle::SP_MediaStop, style));
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    log.slotAddDravinToStructuredLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QVERIFY(QFile::exists(log.regularLogPath));
    QVERIFY(QFile::exists(structured));
}

void TestLogToolBar::startedStoppedShowsPlay()
{
    // Nothing is clicked in this test: the icon has to match the state right after construction,
    // not just after a toggle.
    DravinLog log(m_craft.tree.get(), QString(), false, false, 0);
    QVERIFY(!log.loggingEnabled);
    auto *button = qobject_cast<QPushButton *>(widgetAt(log.logToolBar, 1));
    QVERIFY(sameIcon(button->icon(), QStyle::SP_MediaPlay, log.logToolBar->style()));
}

void TestLogToolBar::checkBoxFollowsStructuredFlag()
{
    // Logging is on in both logs; the structured flag, the third argument, is what sets the box at
    // the start.
    DravinLog off(m_craft.tree.get(), QString(), false, true, 0);
    QVERIFY(!qobject_cast<QCheckBox *>(widgetAt(off.logToolBar, 2))->isChecked());

    DravinLog log(m_craft.tree.get(), QString(), true, true, 0);
    auto *check = qobject_cast<QCheckBox *>(widgetAt(log.logToolBar, 2));
    QVERIFY(check->isChecked());
    Record record = sentRecord(m_craft.tree.get(), 0x1A, 0x2B);
    const QString path = log.structuredLogPath(*record);
    // setChecked() emits toggled() but not clicked(), so the log's flag has to follow a signal of
    // the box's state.
    check->setChecked(false);
    log.slotAddDravinToStructuredLog(record);
    endPass();
    QVERIFY(!QFile::exists(path));
    check->setChecked(true);
    log.slotAddDravinToStructuredLog(record);
    endPass();
    QVERIFY(QFile::exists(path));
}

void TestLogToolBar::copyLinkGivesHistoryDirectory()
{
    {
        DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
        log.logToolBar->actions().at(5)->trigger();
        const QString copied = QApplication::clipboard()->text(QClipboard::Clipboard);
        // The log's default path is relative, while the copied one has to be absolute.
        QVERIFY2(copied.startsWith(QDir::currentPath() + "/logs/history_log_"), qPrintable(copied));
        QCOMPARE(copied, QFileInfo(log.regularLogPath).absolutePath());
    }
    const QString absolute = QDir::currentPath() + "/elsewhere/hist";
    DravinLog log(m_craft.tree.get(), absolute, false, true, 0);
    log.slotCopyLink();
    // The clipboard still held the first log's folder, so a match also shows that the second copy
    // replaced it.
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), absolute);
}

void TestLogToolBar::saveAsAsksTheMainWindow()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    // The spy is the receiver here, so the test covers the request alone and not the copying.
    QSignalSpy spy(&log, &DravinLog::signalLogSaveAs);
    log.logToolBar->actions().at(4)->trigger();
    QCOMPARE(spy.count(), 1);
}

void TestLogToolBar::cancelledDialogKeepsThePath()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    const QString path = log.regularLogPath;
    QSignalSpy changed(&log, &DravinLog::current_regular_history_log_file_changed);
    // An empty name is what Qt's save dialog returns when it is cancelled.
    FileAnswers answers{QString()};
    log.logToolBar->actions().at(6)->trigger();
    // One question proves that the dialog was asked for; otherwise an action that did nothing
    // would pass the checks below.
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(log.regularLogPath, path);
    QCOMPARE(changed.count(), 0);
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    // No endPass() is needed: the file is created when its first line is handed over, and just its
    // content waits.
    QVERIFY(QFile::exists(path));
}

void TestLogToolBar::typedNameBecomesACsvFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    QTest::newRow("bare name") << "station" << "station.csv";
    QTest::newRow("with the suffix") << "station.csv" << "station.csv";
    // The "v2" is part of the name, not a suffix to replace, so ".csv" is added after it.
    QTest::newRow("a dot in the name") << "station.v2" << "station.v2.csv";
}

// The file chosen for the regular log with a typed name is a ".csv" file.
void TestLogToolBar::typedNameBecomesACsvFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    // A fresh folder lets the listing below show exactly which files the log made.
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("chosenXXXXXX")));
    QVERIFY(dir.isValid());
    {
        FileAnswers answers(dir.filePath(typed));
        log.logFileDialog();
        QCOMPARE(answers.questions.size(), 1);
    }
    // The suffix is already in the path when the dialog returns, before a line is logged.
    QCOMPARE(log.regularLogPath, dir.filePath(written));
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    // A single entry also shows that no file was made under the name as typed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(testsupport::readFile(dir.filePath(written)).startsWith(regular_log_str_head));
}

// Logs one line before the change of file and one after it; each has to end up in the file that
// was current when it was logged.
void TestLogToolBar::chosenFileTakesTheNextLines()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    const QString first = log.regularLogPath;
    // Logged in the pass in which the file changes.
    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));

    const QString chosen = QDir::currentPath() + "/chosen.csv";
    QSignalSpy changed(&log, &DravinLog::current_regular_history_log_file_changed);
    FileAnswers answers(chosen);
    log.logFileDialog();
    // A file to write, starting at the current file.
    QCOMPARE(answers.questions.size(), 1);
    const FileQuestion &asked = answers.questions.first();
    QCOMPARE(asked.kind, FileQuestion::Save);
    QCOMPARE(asked.caption, QStringLiteral("Save log"));
    QCOMPARE(asked.start, first);
    QCOMPARE(asked.filter, QStringLiteral("CSV(*.csv)"));
    QCOMPARE(log.regularLogPath, chosen);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), chosen);
    // The line went to the file it was logged for.
    const QByteArray firstContent = testsupport::readFile(first);
    // Head and one line, although endPass() was not called: changing the file has to write out
    // what is waiting for the old one.
    QCOMPARE(linesOf(firstContent).size(), 2);

    log.slotAddDravinToRegularLog(sentRecord(m_craft.tree.get(), 0x1A, 0x2B));
    endPass();
    QCOMPARE(testsupport::readFile(first), firstContent);
    const QList<QByteArray> lines = linesOf(testsupport::readFile(chosen));
    QCOMPARE(lines.size(), 2);
    // linesOf() drops the line breaks, so one is put back before the comparison with the head.
    QCOMPARE(lines.at(0) + '\n', QByteArray(regular_log_str_head));
}

DRAVIN_WIDGET_TEST_MAIN(TestLogToolBar)
#include "tst_logtoolbar.moc"
