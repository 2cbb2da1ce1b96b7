// The whole program started in-process on the sample resources: the error log, the device
// model and map, the window as start-up leaves it, headless mode, the translation, layout
// restoration with its fallbacks, the event loop's quit with the start layout written, the
// ordered teardown, and a device-profile load killed half-way finished or taken back first.
#include "model/dravinconfigdata.h"
#include "model/dravindatamodel.h"
#include "app/mainwindow.h"
#include "app/frame/outputdock.h"
#include "app/frame/scrollmessagedlg.h"
#include "startupfixture.h"
#include "common/namedpipe.h"
#include "common/stdoutcapture.h"
#include "common/testsupport.h"
#include "model/quotedtext.h"
#include "common/readerpipe.h"
#include "model/filebounds.h"
#include "model/treemodel.h"
#include "common/widgettestmain.h"
#include "windowfixture.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// The text is split at every "\n" and empty parts are kept, so a file that ends in a newline gives
// a last, empty entry. Even an empty text gives one entry, so first() on the result has something
// to return.
QStringList lines(const QString &path)
{
    return QString::fromUtf8(testsupport::readFile(path)).split(QLatin1Char('\n'));
}

// Saves a layout of a window with the Output dock shown or hidden.
void writeLayout(const QString &path, bool outputShown)
{
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The dock's visibility is the mark by which alternativeLayouts() tells one saved layout from
    // another. It has to be set before the save, because the file records the window's state at
    // that moment.
    f.window->outputDock()->setVisible(outputShown);
    f.window->saveLayoutToFile(path);
    QVERIFY(QFile::exists(path));
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus "_data" and runs it once per row.
// Each test that starts the program makes its own WorkDir first, because the program is given
// relative paths; files left by one test or row therefore do not decide the next.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sampleStartRunsAndQuits();
    void windowShownUnlessHeadless_data();
    void windowShownUnlessHeadless();
    void emptyWorkingDirectory();
    void anErrorLogThatCannotBeOpenedIsSaid_data();
    void anErrorLogThatCannotBeOpenedIsSaid();
    void startFileOfAnotherKind_data();
    void startFileOfAnotherKind();
    void firstStartFitsTheScreen();
    void translation_data();
    void translation();
    void alternativeLayouts_data();
    void alternativeLayouts();
    void quitEntryEndsTheProgram();
    void backquoteNeverReachesAWidget();
    void interruptedProfileLoadIsDealtWithFirst_data();
    void interruptedProfileLoadIsDealtWithFirst();
    void aJournalThatIsNoPlainFileDoesNotHoldTheStart();
};

void TestStartup::initTestCase()
{
    // Registers the icons resource by hand, which Qt asks for when a resource is linked in from a
    // static library. The window icon check in sampleStartRunsAndQuits() needs the icons to be
    // there.
    Q_INIT_RESOURCE(icons);
}

// Two starts follow one another in the same working directory: the first finds no layout and
// writes one at quit, the second must find that layout and the first one's error log.
void TestStartup::sampleStartRunsAndQuits()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    Args args({"DisableGUI", "1", "ErrorLogFile", "err.log"});
    // The logged time has whole seconds only, so it can seem earlier than the moment before the
    // start. A start at 12:00:00.700 is logged as 12:00:00; with the second taken off, the lower
    // limit is 11:59:59.700 and the stamp still passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    std::unique_ptr<Startup> s = start(args);

    // The error log begins with the start line and the UTC date.
    const QString first = lines(QStringLiteral("err.log")).first();
    QVERIFY2(first.startsWith(QStringLiteral("Application started at ")), qPrintable(first));
    // "Application started at " is 23 characters long, so mid(23) leaves just the date. The limits
    // below are instants in UTC: a date written without its UTC mark would be read as local time
    // and miss them wherever local time differs.
    const QDateTime stamp =
        QDateTime::fromString(first.mid(23), Qt::TextDate);
    QVERIFY2(stamp.isValid(), qPrintable(first));
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTimeUtc().addSecs(1));

    // Devices and map loaded.
    QVERIFY(s->dataModel()->packets.size() > 20);
    QVERIFY(s->treeModel()->rowCount() >= 1);
    // The device comes first and the message id second. Finding the pair shows that the map was
    // read and joined to the devices, which a row count alone would not.
    QVERIFY(s->treeModel()->findDevMsg(0x10, 0x0181));

    MainWindow *w = s->mainWindow();
    QVERIFY(s->isHeadless());
    QVERIFY(w->isHeadless());
    QVERIFY(!w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("VELMORA Telemetry Viewer v217.rc1"));
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("VELMORA Telemetry Viewer"));
    QCOMPARE(w->startLayoutFile(), QStringLiteral("resources/layout.dat"));
    QCOMPARE(w->rackPath(), QStringLiteral("resources/racks/"));
    QVERIFY(qobject_cast<ScrollMessageDlg *>(w->outputDock()->widget()));
    QVERIFY(!QApplication::windowIcon().availableSizes().isEmpty());

    // Neither layout file of the sample exists yet: both are reported.
    const QString log = QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    QCOMPARE(log.count(QStringLiteral("Can't find default layout file")), 2);

    // The file must be missing here and present after the event loop has ended; the two checks
    // together pin its writing to the quit and not to the start.
    QVERIFY(!QFile::exists(QStringLiteral("resources/layout.dat")));
    QCOMPARE(runAndQuit(*s), 0);
    QVERIFY(QFile::exists(QStringLiteral("resources/layout.dat")));
    // Ends the first program before its log is read for the comparison, and before s is assigned
    // again. Without it, the second Startup would be built while the first was still alive, since
    // the assignment destroys the old object last.
    s.reset();

    // Torn down: diagnostics no longer reach the closed error log.
    const QByteArray closed = testsupport::readFile(QStringLiteral("err.log"));
    // Sent after the log's content was taken: a message handler left behind by the teardown would
    // make the file differ from that copy.
    qInfo("after teardown");
    QCOMPARE(testsupport::readFile(QStringLiteral("err.log")), closed);

    // A second start appends to the same error log and restores the layout written at quit.
    Args again({"DisableGUI", "1", "ErrorLogFile", "err.log"});
    s = start(again);
    const QStringList all = lines(QStringLiteral("err.log"));
    QCOMPARE(all.filter(QRegularExpression("^Application started at ")).size(), 2);
    // The log now holds the lines of both starts, so a count still at 2 means that the second
    // start added no such report: it found the layout written at the first quit.
    QCOMPARE(QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")))
                 .count(QStringLiteral("Can't find default layout file")),
             2);
}

// A positive number hides the window, whatever its size; zero, a negative number and a word that
// is no number leave it shown.
void TestStartup::windowShownUnlessHeadless_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1") << "1" << false;
    QTest::newRow("7") << "7" << false;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("yes") << "yes" << true;
}

void TestStartup::windowShownUnlessHeadless()
{
    QFETCH(QString, value);
    QFETCH(bool, shown);
    // Locals are destroyed in reverse order, so the Startup goes first, then its arguments, and
    // the working directory last. Keep this order of declaration: the program may still use its
    // files while it is torn down.
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    Args args({"DisableGUI", value});
    std::unique_ptr<Startup> s = start(args);
    QCOMPARE(s->mainWindow()->isVisible(), shown);
    // Checked apart from the visibility, so that the window must know its mode and not merely
    // happen to be hidden.
    QCOMPARE(s->mainWindow()->isHeadless(), !shown);
    QCOMPARE(runAndQuit(*s), 0);
}

void TestStartup::emptyWorkingDirectory()
{
    WorkDir wd;
    Args args({"ErrorLogFile", "err.log", "DisableGUI", "1"});
    // The capture has to stand before the start, because the configuration is read before the
    // message handler is installed and its complaint goes to stdout. The map is read later, so its
    // complaint is looked for in the error log.
    StdoutCapture capture;
    std::unique_ptr<Startup> s = start(args);
    const QString out = QString::fromUtf8(capture.take());
    QVERIFY2(out.contains(QStringLiteral("File resources/config.xml does not exist.")),
             qPrintable(out));
    const QString log = QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    QVERIFY2(log.contains(QStringLiteral("File resources/maps/map.xml does not exist.")),
             qPrintable(log));
    // No devices are loaded, yet the window is made and the event loop ends with 0: missing
    // resources are reported and do not stop the start.
    QVERIFY(s->dataModel()->packets.isEmpty());
    QVERIFY(s->mainWindow());
    QCOMPARE(s->mainWindow()->windowTitle(), QStringLiteral("VELMORA Telemetry Viewer v217.rc1"));
    QCOMPARE(runAndQuit(*s), 0);
}

void TestStartup::anErrorLogThatCannotBeOpenedIsSaid_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a pipe nobody reads") << "pipe";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to /dev/null") << "null";
    QTest::newRow("no such folder") << "no folder";
}

// What stands at the error log's path cannot be the error log: the start goes on without one
// and says so in the message window, quoting the path.
void TestStartup::anErrorLogThatCannotBeOpenedIsSaid()
{
    QFETCH(QString, what);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    QString path = QStringLiteral("err.log");
    // Stays null in the rows without a pipe. It is declared outside the branch so that the pipe
    // lives through the whole run and can be asked about at the end.
    std::unique_ptr<NamedPipe> pipe;
    if (what == QLatin1String("pipe")) {
        pipe.reset(new NamedPipe(path, false));
        QVERIFY(pipe->made());
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (what == QLatin1String("null")) {
        // link() is called on the target and takes the name of the link as its last argument:
        // err.log becomes the link, /dev/null what it leads to.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else {
        // The folder "gone" is not made, so the path fails for want of its parent and not because
        // of what stands there.
        path = QStringLiteral("gone/err.log");
    }
    Args args({"DisableGUI", "0", "ErrorLogFile", path});
    std::unique_ptr<Startup> s = start(args);
    QWidget *window = s->mainWindow()->outputDock()->widget();
    QVERIFY(window);
    // The expected text stops at the opening bracket, since the reason that follows depends on the
    // row. The path goes through quotedText() because the message shows it in quoted form.
    const QString said = QStringLiteral("WARNING: The error log %1 cannot be opened (")
                             .arg(quotedText(path));
    // Tried again while events are processed, so the text may reach the message window some time
    // after start() has returned.
    QTRY_VERIFY2(window->findChild<QTextEdit *>()->toPlainText().contains(said),
                 qPrintable(window->findChild<QTextEdit *>()->toPlainText()));
    QVERIFY(s->dataModel()->packets.size() > 20);
    QCOMPARE(runAndQuit(*s), 0);
    s.reset();
    // Asked after the teardown, so that the program's closing is covered as well as its start.
    if (pipe)
        QVERIFY(!pipe->released());
}

void TestStartup::startFileOfAnotherKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("what");
    // Where the start says it: "stdout" (read before the message handler is installed, and
    // the device descriptions) or "log" (the error log).
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("said");

    const QString pipe = QStringLiteral("named pipe");
    const QString folder = QStringLiteral("folder");
    const QString zero = QStringLiteral("link to /dev/zero");
    const QString large = QStringLiteral("file past the bound");
    const QString notRegular = QStringLiteral(". Not a regular file.");
    const QString config = QStringLiteral("resources/config.xml");
    const QString configSaid = QStringLiteral("Failed to open file ") + config;
    // Each kind gets its own row, named for example "config, named pipe", with the same expected
    // reason: what matters is that the file is not a regular one, not which other kind it is.
    for (const QString &what : {pipe, folder, zero})
        QTest::addRow("config, %s", qPrintable(what))
            << config << what << "stdout" << configSaid + notRegular;
    // This one is a regular file, so it passes the check on the kind and must be refused for its
    // size, with the bound named in the message.
    QTest::addRow("config, %s", qPrintable(large))
        << config << large << "stdout"
        << configSaid + QStringLiteral(". Larger than %1 bytes.").arg(kMaxXmlFileBytes);
    const QString map = QStringLiteral("resources/maps/map.xml");
    // The same three kinds as for the configuration, but the map is read once the message handler
    // is in place, so the reason must be in the error log.
    for (const QString &what : {pipe, folder, zero})
        QTest::addRow("map, %s", qPrintable(what))
            << map << what << "log" << QStringLiteral("Failed to open file ") + map + notRegular;
    // The folder scans list files only (a pipe or a folder is not even tried); a link is.
    const QString device = QStringLiteral("resources/devices/ZZ-9.xml");
    QTest::addRow("device description, %s", qPrintable(zero))
        << device << zero << "stdout"
        << QStringLiteral("Failed to open file ") + device + notRegular;
    const QString rack = QStringLiteral("resources/racks/zz.tir");
    QTest::addRow("rack, %s", qPrintable(zero))
        << rack << zero << "log" << QStringLiteral("Can't open file ") + rack + notRegular;
}

// Something else than a regular file where the start reads one: nothing holds the start, the
// reason is said, and the program runs.
void TestStartup::startFileOfAnotherKind()
{
    QFETCH(QString, path);
    QFETCH(QString, what);
    QFETCH(QString, where);
    QFETCH(QString, said);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    // Frees the name where the sample has a file there; a pipe, folder or link cannot be made at a
    // name that is taken.
    QFile::remove(path);
    std::unique_ptr<ReaderPipe> pipe;
    if (what == QLatin1String("file past the bound")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte past the bound is the smallest size that must be refused. resize() gives the
        // file its length without the test having to write the content.
        QVERIFY(file.resize(kMaxXmlFileBytes + 1));
    } else {
        // The pipe may remain null, which the check after the start allows for.
        QVERIFY(putOtherKind(what, path, &pipe));
    }

    Args args({"DisableGUI", "1", "ErrorLogFile", "err.log"});
    StdoutCapture capture;
    std::unique_ptr<Startup> s = start(args);
    const QString out = QString::fromUtf8(capture.take());
    // Comes before the checks on the text, so that a start held by the pipe is reported as that
    // and not as a missing message.
    QVERIFY2(!pipe || !pipe->released(), "the start was held in open()");
    const QString text = where == QLatin1String("stdout")
                             ? out
                             : QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    QVERIFY2(text.contains(said), qPrintable(text));
    QVERIFY(s->mainWindow());
    QCOMPARE(runAndQuit(*s), 0);
}

// Without a layout, the window opens within the available area of its screen, which here is
// smaller than the window's usual first size.
void TestStartup::firstStartFitsTheScreen()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    Args args({"DisableGUI", "0"});
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();
    // The frame's position and size can be relied on only once the window system has shown the
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect area = w->screen()->availableGeometry();
    // A condition of the test, not of the program: on a screen of 1024x768 or more the usual first
    // size would fit anyway and the check below would prove nothing.
    QVERIFY(area.width() < 1024 || area.height() < 768);
    QVERIFY2(testsupport::onItsScreen(w),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height())
                            .arg(area.width())
                            .arg(area.height())));
    QCOMPARE(runAndQuit(*s), 0);
}

// The language is compared without regard to case but as a whole: "RU" and "ru" load the
// translation, "ru_RU" does not.
void TestStartup::translation_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("RU") << "RU" << true;
    QTest::newRow("ru") << "ru" << true;
    QTest::newRow("ru_RU") << "ru_RU" << false;
    QTest::newRow("en") << "en" << false;
}

void TestStartup::translation()
{
    QFETCH(QString, language);
    QFETCH(bool, loaded);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    // The smallest translation file: its magic number and no messages.
    const QByteArray qm = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    // The file is there in every row, so a translation that is not loaded is due to the Language
    // value and not to a missing file.
    QVERIFY(testsupport::writeFile(Startup::translationFile(), qm));
    QCOMPARE(Startup::translationFile(), QStringLiteral("translations/tervane_app_ru.qm"));
    Args args({"DisableGUI", "1", "Language", language});
    std::unique_ptr<Startup> s = start(args);
    QCOMPARE(s->translationLoaded(), loaded);
}

void TestStartup::alternativeLayouts_data()
{
    QTest::addColumn<bool>("withStartLayout");
    QTest::newRow("StartLayout names a missing file") << true;
    QTest::newRow("no StartLayout") << false;
}

void TestStartup::alternativeLayouts()
{
    QFETCH(bool, withStartLayout);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    // Opposite states of the Output dock, so that one look at the dock tells which alternative was
    // loaded.
    writeLayout(QStringLiteral("two.dat"), false);
    writeLayout(QStringLiteral("three.dat"), true);

    QList<QPair<QString, QString>> params{{"AltLayout1", "missing-one.dat"},
                                          {"AltLayout2", "two.dat"},
                                          {"AltLayout3", "three.dat"},
                                          {"DisableGUI", "1"}};
    if (withStartLayout)
        params.append(qMakePair(QStringLiteral("StartLayout"), QStringLiteral("start.dat")));
    // Replaces the sample's configuration, and must do so before the start reads it. The command
    // line below is left empty, so headless mode and the layouts come from this file alone.
    QVERIFY(testsupport::writeFile(QStringLiteral("resources/config.xml"), configXml(params)));

    Args args({});
    // The start layout, then the first alternative are reported missing; the second loads.
    if (withStartLayout)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Can't find default layout file start\\.dat\n"));
    else
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Can't find default layout file \n"));
    // A message announced with ignoreMessage() must also arrive, or Qt Test fails the test. The
    // missing first alternative therefore has to be tried and reported before the second is
    // loaded.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Can't find default layout file missing-one\\.dat\n"));
    std::unique_ptr<Startup> s = start(args);
    MainWindow *w = s->mainWindow();
    // isVisible() would be false for both layouts, as the headless window itself is hidden.
    // isVisibleTo() asks whether the dock would show if the window did.
    QVERIFY(!w->outputDock()->isVisibleTo(w)); // layout two, not three

    // Looked at before the quit: with a StartLayout named, start.dat is written during the start,
    // from the alternative that was loaded. Without one, there is no name to write to.
    QCOMPARE(QFile::exists(QStringLiteral("start.dat")), withStartLayout);
    if (withStartLayout) {
        // A fresh window loads start.dat to show that it holds layout two, with the dock hidden,
        // and is not just some file of that name.
        WindowFixture other;
        QVERIFY(other.window->loadLayoutFromFile(QStringLiteral("start.dat")));
        QVERIFY(!other.window->outputDock()->isVisibleTo(other.window.get()));
    }
    // Lists the names of the files directly in the working directory, not their content or
    // subfolders. The quit may write start.dat again but must add no other file beside it.
    const QStringList before = QDir::current().entryList(QDir::Files);
    QCOMPARE(runAndQuit(*s), 0);
    QCOMPARE(QDir::current().entryList(QDir::Files), before);
}

void TestStartup::quitEntryEndsTheProgram()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    Args args({"DisableGUI", "0"});
    std::unique_ptr<Startup> s = start(args);
    QAction *quit = nullptr;
    // Looks in the first menu of the bar. The text is compared with its "&", which marks the
    // shortcut letter and is part of what text() returns.
    for (QAction *a : s->mainWindow()->menuBar()->actions().first()->menu()->actions()) {
        if (a->text() == QLatin1String("&Quit"))
            quit = a;
    }
    QVERIFY(quit);
    // Fires only once exec() runs the event loop. Triggered directly, the entry would ask to quit
    // before there was a loop to end.
    QTimer::singleShot(0, quit, &QAction::trigger);
    // A safety net that fails the test instead of hanging it; it goes with the test.
    QTimer safety;
    safety.setSingleShot(true);
    bool timedOut = false;
    connect(&safety, &QTimer::timeout, qApp, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    safety.start(10000);
    QCOMPARE(s->exec(), 0);
    // The safety timer's quit() also makes exec() return 0, so the return value alone cannot tell
    // the menu entry's quit from the timeout.
    QVERIFY(!timedOut);
    QVERIFY(!s->mainWindow()->isVisible());
    QVERIFY(QFile::exists(QStringLiteral("resources/layout.dat")));
}

void TestStartup::backquoteNeverReachesAWidget()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    Args args({"DisableGUI", "0"});
    std::unique_ptr<Startup> s = start(args);
    // The main window owns this field and deletes it with itself, so edit must not be used after
    // s.reset().
    auto *edit = new QLineEdit(s->mainWindow());
    edit->show();
    // Three key presses are sent and the middle one must be swallowed on its way: "a`b" arrives as
    // "ab". The same keys sent after the teardown must arrive whole.
    QTest::keyClicks(edit, QStringLiteral("a`b"));
    QCOMPARE(edit->text(), QStringLiteral("ab"));
    s.reset();
    // The filter goes with the start-up.
    QLineEdit plain;
    QTest::keyClicks(&plain, QStringLiteral("a`b"));
    QCOMPARE(plain.text(), QStringLiteral("a`b"));
}

// Only the phase "staged" leads to the new map. In the two others the old files stay in force, and
// an empty lock a minute old must not change the outcome.
void TestStartup::interruptedProfileLoadIsDealtWithFirst_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("finished");
    // Killed between making its lock and writing its name in it, a minute ago.
    QTest::addColumn<bool>("lockLeftEmpty");
    QTest::newRow("killed once the new files were all written") << "staged" << true << false;
    QTest::newRow("killed while it wrote the new files") << "prepared" << false << false;
    QTest::newRow("killed while it took a failed load back") << "rolling back" << false << false;
    QTest::newRow("killed, its lock left empty, once the new files were all written")
        << "staged" << true << true;
}

// A profile load killed half-way, as its journal and files stand: the start finishes or takes
// it back before the map is read, removes what the load left and says which in the error log.
void TestStartup::interruptedProfileLoadIsDealtWithFirst()
{
    QFETCH(QString, phase);
    QFETCH(bool, finished);
    QFETCH(bool, lockLeftEmpty);
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    const QString map = QStringLiteral("resources/maps/map.xml");
    const QByteArray oldMap = testsupport::readFile(map);
    QByteArray newMap = oldMap;
    // The two maps differ only in the satellite's name, so the name shown in the tree tells which
    // one was read. The next check fails if the sample no longer holds this name and nothing was
    // replaced.
    newMap.replace("<KorvelName>SampleSat-1<", "<KorvelName>SampleSat-2<");
    QVERIFY(newMap != oldMap);
    // The token "tok12345" in this name and the next is the one the journal below gives; the three
    // must stay the same.
    QVERIFY(testsupport::writeFile(QStringLiteral("resources/maps/.profile-tok12345-0"), newMap));
    QVERIFY(testsupport::writeFile(QStringLiteral(".profile-tok12345/0"), newMap));
    // The journal names the maps folder by its identity on the file system.
    struct stat st;
    // The device and inode numbers exist only once the sample has been copied and differ from run
    // to run, so the journal has to be put together here and cannot be a fixed file.
    QCOMPARE(::stat("resources/maps", &st), 0);
    QVERIFY(testsupport::writeFile(
        QStringLiteral(".profile-load.journal"),
        QStringLiteral("{\"version\":2,\"phase\":\"%1\",\"token\":\"tok12345\","
                       "\"folders\":[{\"path\":\"resources/maps\",\"device\":\"%2\","
                       "\"inode\":\"%3\"}],"
                       "\"files\":[{\"folder\":0,\"name\":\"map.xml\",\"old\":true}]}")
            .arg(phase)
            .arg(quint64(st.st_dev))
            .arg(quint64(st.st_ino))
            .toUtf8()));
    if (lockLeftEmpty) {
        QFile lock(QStringLiteral(".profile-load.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The time can be set only while the file is open. Nothing is written to it afterwards, so
        // the lock stays empty and keeps its age of 60 seconds.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    }

    Args args({"DisableGUI", "1", "ErrorLogFile", "err.log", "HistoryLog", "logs/h"});
    std::unique_ptr<Startup> s = start(args);
    // The first top-level row of the tree carries the satellite's name as read from the map. With
    // the comparison of the file below, it shows that the load was settled before the map was read
    // and not only on disk.
    const QString satellite =
        s->treeModel()->data(s->treeModel()->index(0, 0), Qt::DisplayRole).toString();
    QVERIFY2(satellite.contains(finished ? QLatin1String("SampleSat-2")
                                         : QLatin1String("SampleSat-1")),
             qPrintable(satellite));
    QCOMPARE(testsupport::readFile(map), finished ? newMap : oldMap);
    // QDir::Hidden is needed because the names looked for begin with a dot; without it they would
    // be passed over and the check would succeed with the files still there. Subfolders are
    // searched too, as one of them lies in resources/maps.
    QDirIterator it(QStringLiteral("."), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QVERIFY2(!QFileInfo(entry).fileName().startsWith(QLatin1String(".profile-")),
                 qPrintable(entry));
    }
    const QString log = QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    QCOMPARE(log.count(QStringLiteral("Profile load interrupted")), 1);
    QVERIFY2(log.contains(finished
                              ? QStringLiteral("Profile load interrupted: finished")
                              : QStringLiteral(
                                  "Profile load interrupted: rolled back to the previous files")),
             qPrintable(log));
    QCOMPARE(runAndQuit(*s), 0);
}

// A named pipe at the journal's name is not opened to be read: the start says in one line that
// the journal is refused, and goes on with the files as they are.
void TestStartup::aJournalThatIsNoPlainFileDoesNotHoldTheStart()
{
    WorkDir wd;
    QVERIFY(testsupport::copySampleResources());
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait
    // without end and the test would hang in start().
    QCOMPARE(::mkfifo(".profile-load.journal", 0600), 0);

    Args args({"DisableGUI", "1", "ErrorLogFile", "err.log", "HistoryLog", "logs/h"});
    std::unique_ptr<Startup> s = start(args);
    const QString satellite =
        s->treeModel()->data(s->treeModel()->index(0, 0), Qt::DisplayRole).toString();
    QVERIFY2(satellite.contains(QLatin1String("SampleSat-1")), qPrintable(satellite));
    const QString log = QString::fromUtf8(testsupport::readFile(QStringLiteral("err.log")));
    QCOMPARE(log.count(QStringLiteral("Profile load interrupted")), 1);
    QVERIFY2(log.contains(QStringLiteral("is refused (not a regular file)")), qPrintable(log));
    QCOMPARE(runAndQuit(*s), 0);
}

// The class is declared in a source file, so the output of moc has to be included after it, as
// done below; without that the link fails for want of the class's meta-object.
DRAVIN_WIDGET_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
