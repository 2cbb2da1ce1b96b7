#include "common/guitestsupport.h"
#include "common/namedpipe.h"
#include "common/qtmessages.h"
#include "app/frame/messageoutput.h"
#include "messagewindowlines.h"
#include "app/frame/scrollmessagedlg.h"
#include "common/stdoutcapture.h"
#include "common/testsupport.h"
#include "model/passlinewriter.h"

#include <QLoggingCategory>
#include <QApplication>
#include <QProcess>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString kLogName = "errors.log";

QStringList logLines()
{
    QStringList lines = QString::fromUtf8(testsupport::readFile(kLogName)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void emitMessage(QtMsgType type, const QString &text)
{
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO);
    const QByteArray bytes = text.toUtf8();
    switch (type) {
    case QtDebugMsg:
        logger.debug("%s", bytes.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", bytes.constData());
        break;
    case QtWarningMsg:
        logger.warning("%s", bytes.constData());
        break;
    default:
        logger.critical("%s", bytes.constData());
        break;
    }
}

QtMessageHandler currentHandler()
{
    const QtMessageHandler h = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(h);
    return h;
}

// The message output installed over a window, with a quiet capture below it in place of the
// test framework's handler, so that a flood of lines stays out of the test's output. The
// framework's handler comes back with restore() or at the end of the scope.
class SilencedOutput
{
public:
    SilencedOutput() : m_below(new QtMessages)
    {
        window.reset(new ScrollMessageDlg(nullptr, "Messages", QString()));
        installMessageOutput(window.get());
    }
    ~SilencedOutput()
    {
        window.reset();
        restore();
    }
    SilencedOutput(const SilencedOutput &) = delete;
    SilencedOutput &operator=(const SilencedOutput &) = delete;

    // Detaches the message output and puts the framework's handler back.
    void restore()
    {
        if (!m_below)
            return;
        detachMessageOutput();
        m_below.reset();
    }

    // How many messages the output has handed on to the handler below it so far.
    int handedOn() const { return m_below ? m_below->size() : 0; }

    std::unique_ptr<ScrollMessageDlg> window;

private:
    std::unique_ptr<QtMessages> m_below;
};

} // namespace

class TestMessageOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formatsLogsAndShows_data();
    void formatsLogsAndShows();
    void noErrorLogWithoutName();
    void detachRestoresPreviousHandler();
    void destroyedWindowIsForgotten();
    void messagesFromOtherThreads();
    void errorLogAfterBurst();
    void onePassOneWriteEach();
    void warningsAreWrittenAtOnce_data();
    void warningsAreWrittenAtOnce();
    void warningBeforeAnAbortIsKept();
    void warningsOutlastTelemetry_data();
    void warningsOutlastTelemetry();
    void aCutLastLineStaysApart_data();
    void aCutLastLineStaysApart();
    void aCutLineIsEndedOnceThereIsRoom();
    void onlyARegularFileBecomesTheErrorLog_data();
    void onlyARegularFileBecomesTheErrorLog();
    void anErrorLogTakenAwayIsWrittenAgain_data();
    void anErrorLogTakenAwayIsWrittenAgain();
};

void TestMessageOutput::initTestCase()
{
    testsupport::keepScreensReachable();
}

void TestMessageOutput::init()
{
    QFile::remove(kLogName);
}

void TestMessageOutput::cleanup()
{
    detachMessageOutput();
}

void TestMessageOutput::formatsLogsAndShows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("colour");

    const QString time = R"(^\d\d:\d\d:\d\d: )";
    QTest::newRow("warning") << int(QtWarningMsg) << "abc" << time + "WARNING: abc$"
                             << "SaddleBrown";
    QTest::newRow("info") << int(QtInfoMsg) << "abc" << time + "abc$" << "Black";
    QTest::newRow("critical") << int(QtCriticalMsg) << "abc" << time + "ERROR: abc$" << "Red";
    QTest::newRow("debug") << int(QtDebugMsg) << "abc" << time + "DEBUG: abc$" << "Green";
    QTest::newRow("trailing newline")
        << int(QtWarningMsg) << "abc\n" << time + "WARNING: abc$" << "SaddleBrown";
    QTest::newRow("markup") << int(QtWarningMsg) << "<b>x</b>"
                            << time + "WARNING: <b>x</b>$" << "SaddleBrown";
    QTest::newRow("markup closing the colour")
        << int(QtInfoMsg) << R"(</font><font color="Red">ERROR: y)"
        << time + R"(</font><font color="Red">ERROR: y$)" << "Black";
}

void TestMessageOutput::formatsLogsAndShows()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, colour);

    const QtMessageHandler before = currentHandler();
    ScrollMessageDlg window(nullptr, "Messages", QString());
    for (QCheckBox *box : window.findChildren<QCheckBox *>()) {
        if (box->text() == "Debug")
            box->click();
    }
    installMessageOutput(&window);
    QVERIFY(openErrorLog(kLogName));

    // The message still reaches the handler installed before (here the test framework's).
    QTest::ignoreMessage(QtMsgType(type), text.toUtf8().constData());
    emitMessage(QtMsgType(type), text);
    detachMessageOutput();
    QVERIFY(currentHandler() == before);

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("Application started at "));
    QVERIFY2(QRegularExpression(pattern).match(lines[1]).hasMatch(), qPrintable(lines[1]));

    // The window shows the same text, literally, in the level's colour.
    QTRY_COMPARE(visibleLines(window), QStringList{lines[1]});
    const QTextDocument *doc = window.findChild<QTextEdit *>()->document();
    QCOMPARE(doc->begin().begin().fragment().charFormat().foreground().color(), QColor(colour));
    QCOMPARE(window.windowTitle(), QString("Messages < 1 Message(s) >"));
}

// A run killed while it wrote a line left the log ending in part of it: the next run's lines
// start on a line of their own, and what was there stays as it was.
void TestMessageOutput::aCutLastLineStaysApart_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("cut line") << QByteArray("00:00:01: INFO: whole\n00:00:02: WARNING: cu")
                              << QByteArray("00:00:01: INFO: whole\n00:00:02: WARNING: cu\n");
    QTest::newRow("whole lines") << QByteArray("00:00:01: INFO: whole\n")
                                 << QByteArray("00:00:01: INFO: whole\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
}

void TestMessageOutput::aCutLastLineStaysApart()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, kept);
    QVERIFY(testsupport::writeFile(kLogName, before));

    QVERIFY(openErrorLog(kLogName));
    detachMessageOutput();
    const QByteArray after = testsupport::readFile(kLogName);
    QVERIFY2(after.startsWith(kept + "Application started at "), after.constData());
    QVERIFY(after.endsWith('\n'));
    QCOMPARE(after.count('\n'), kept.count('\n') + 1);
}

// A cut line, and the disk full when the next run starts: the line end goes out with the first
// line written once there is room again, so that it does not glue onto the cut one.
void TestMessageOutput::aCutLineIsEndedOnceThereIsRoom()
{
    const QByteArray before("00:00:01: INFO: whole\n00:00:02: WARNING: cu");
    QVERIFY(testsupport::writeFile(kLogName, before));
    SilencedOutput output;
    {
        testsupport::FileSizeLimit full{rlim_t(before.size())};
        QVERIFY(full.active());
        QVERIFY(openErrorLog(kLogName));
    }
    QCOMPARE(testsupport::readFile(kLogName), before);
    emitMessage(QtWarningMsg, "room again");
    output.restore();
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), QString("00:00:02: WARNING: cu"));
    QVERIFY2(lines.at(2).endsWith(": WARNING: room again"), qPrintable(lines.at(2)));
}

void TestMessageOutput::onlyARegularFileBecomesTheErrorLog_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a pipe nobody reads") << "pipe";
    QTest::newRow("a pipe being read") << "read pipe";
    QTest::newRow("a link to /dev/null") << "null";
}

// Something that is not a regular file at the error log's path does not become the error log:
// a pipe nobody reads would hold the start in open() for good, a device would keep no line.
void TestMessageOutput::onlyARegularFileBecomesTheErrorLog()
{
    QFETCH(QString, what);
    std::unique_ptr<NamedPipe> pipe;
    if (what == "null") {
        QVERIFY(QFile::link("/dev/null", kLogName));
    } else {
        pipe.reset(new NamedPipe(kLogName, what == "read pipe"));
        QVERIFY(pipe->made());
    }
    SilencedOutput output;
    QVERIFY(!openErrorLog(kLogName));
    emitMessage(QtWarningMsg, "no error log");
    output.restore();
    if (pipe) {
        QVERIFY(!pipe->released());
        QCOMPARE(pipe->received(), QByteArray());
    }
    QVERIFY(QFile::remove(kLogName));
}

void TestMessageOutput::anErrorLogTakenAwayIsWrittenAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("removed") << "remove";
    QTest::newRow("moved away by a rotation") << "move";
    QTest::newRow("moved away, then removed") << "move remove";
    QTest::newRow("removed with its folder") << "remove folder";
}

// The error log is taken away while the program runs: the lines from then on come back at its
// path (a removed file is noticed at once, a moved one within a moment; until then its lines
// stand in the moved file), whole and in order.
void TestMessageOutput::anErrorLogTakenAwayIsWrittenAgain()
{
    QFETCH(QString, how);
    const QString dir = QStringLiteral("rotated");
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + QStringLiteral("/errors.log");
    const QString moved = path + QStringLiteral(".1");

    SilencedOutput output;
    QVERIFY(openErrorLog(path));
    int n = 0;
    for (; n < 20; ++n)
        qWarning("warning %d", n);
    if (how.startsWith(QLatin1String("move")))
        QVERIFY(QFile::rename(path, moved));
    if (how == QLatin1String("move remove"))
        QVERIFY(QFile::remove(moved));
    if (how == QLatin1String("remove"))
        QVERIFY(QFile::remove(path));
    if (how == QLatin1String("remove folder"))
        QVERIFY(QDir(dir).removeRecursively());
    const int takenAt = n;
    QVERIFY(QTest::qWaitFor(
        [&] {
            qWarning("warning %d", n++);
            return QFile::exists(path);
        },
        5000));
    const int end = n + 20;
    for (; n < end; ++n)
        qWarning("warning %d", n);
    output.restore();

    // The lines at the path: the last ones, from where the file came back.
    const QStringList again =
        QString::fromUtf8(testsupport::readFile(path)).split(QLatin1Char('\n'));
    QCOMPARE(again.last(), QString());
    const QRegularExpression warning(QStringLiteral(R"(^\d\d:\d\d:\d\d: WARNING: warning (\d+)$)"));
    const int first = end - (again.size() - 1);
    for (int i = 0; i + 1 < again.size(); ++i) {
        const QRegularExpressionMatch m = warning.match(again.at(i));
        QVERIFY2(m.hasMatch(), qPrintable(again.at(i)));
        QCOMPARE(m.captured(1).toInt(), first + i);
    }
    if (how == QLatin1String("move")) {
        // The lines before stand in the moved file: none is lost.
        const QStringList kept = QString::fromUtf8(testsupport::readFile(moved))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(kept.first().startsWith(QLatin1String("Application started at ")));
        QCOMPARE(kept.size() - 1, first);
        QVERIFY2(kept.last().endsWith(QStringLiteral("warning %1").arg(first - 1)),
                 qPrintable(kept.last()));
    } else {
        // A removed file is noticed at the next line.
        QCOMPARE(first, takenAt);
    }
}

void TestMessageOutput::noErrorLogWithoutName()
{
    QVERIFY(!openErrorLog(QString()));
    QVERIFY(!openErrorLog("no-such-dir/errors.log"));

    ScrollMessageDlg window(nullptr, "Messages", QString());
    installMessageOutput(&window);
    QTest::ignoreMessage(QtWarningMsg, "still shown");
    qWarning("still shown");
    QTRY_COMPARE(visibleLines(window).size(), 1);
    QVERIFY(visibleLines(window).first().endsWith("WARNING: still shown"));
}

void TestMessageOutput::detachRestoresPreviousHandler()
{
    const QtMessageHandler before = currentHandler();
    ScrollMessageDlg window(nullptr, "Messages", QString());
    installMessageOutput(&window);
    installMessageOutput(&window); // a second install must not chain the handler to itself
    QVERIFY(openErrorLog(kLogName));
    QVERIFY(currentHandler() == &messageOutput);

    detachMessageOutput();
    QVERIFY(currentHandler() == before);

    QTest::ignoreMessage(QtWarningMsg, "after detach");
    qWarning("after detach");
    QVERIFY(visibleLines(window).isEmpty());
    QCOMPARE(logLines().size(), 1);
}

void TestMessageOutput::destroyedWindowIsForgotten()
{
    {
        ScrollMessageDlg window(nullptr, "Messages", QString());
        installMessageOutput(&window);
    }
    QTest::ignoreMessage(QtWarningMsg, "window gone");
    qWarning("window gone");

    std::unique_ptr<ScrollMessageDlg> window(new ScrollMessageDlg(nullptr, "Messages", QString()));
    installMessageOutput(window.get());
    QThread *worker = QThread::create([] { qWarning("queued to a window that goes"); });
    QTest::ignoreMessage(QtWarningMsg, "queued to a window that goes");
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    window.reset();
    QCoreApplication::processEvents();
}

void TestMessageOutput::messagesFromOtherThreads()
{
    SilencedOutput output;
    ScrollMessageDlg &window = *output.window;
    QVERIFY(openErrorLog(kLogName));

    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < kPerThread; ++i)
                qWarning("worker %d line %d", t, i);
        }));
    }
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        QVERIFY(t->wait(10000));

    // Queued to the window's thread: nothing shows before the event loop runs.
    QVERIFY(visibleLines(window).isEmpty());
    QTRY_COMPARE(visibleLines(window).size(), kThreads * kPerThread);
    QCOMPARE(window.windowTitle(), QString("Messages < 200 Message(s) >"));
    QCOMPARE(output.handedOn(), kThreads * kPerThread);

    output.restore();

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1 + kThreads * kPerThread);
    const QRegularExpression whole(R"(^\d\d:\d\d:\d\d: WARNING: worker (\d) line (\d+)$)");
    QSet<QString> seen;
    for (int i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = whole.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        seen.insert(m.captured(1) + "/" + m.captured(2));
    }
    QCOMPARE(seen.size(), kThreads * kPerThread);
}

void TestMessageOutput::errorLogAfterBurst()
{
    SilencedOutput output;
    ScrollMessageDlg &window = *output.window;
    QVERIFY(openErrorLog(kLogName));
    constexpr int kLines = 10000;
    const QString payload(200, QLatin1Char('p'));
    for (int i = 0; i < kLines; ++i)
        qInfo("burst line %d %s", i, qPrintable(payload));
    QCOMPARE(output.handedOn(), kLines);

    // Read while the log is still open, once the event loop has gone round: every line is in
    // the file, whole and in order.
    QCoreApplication::processEvents();
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1 + kLines);
    const QRegularExpression whole(R"(^\d\d:\d\d:\d\d: burst line (\d+) (p+)$)");
    for (int i = 0; i < kLines; ++i) {
        const QRegularExpressionMatch m = whole.match(lines[1 + i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[1 + i]));
        QCOMPARE(m.captured(1).toInt(), i);
        QCOMPARE(m.capturedLength(2), payload.size());
    }

    // The window shows the last of them once its tick has passed.
    QTRY_VERIFY(!visibleLines(window).isEmpty());
    const QString last = QString("burst line %1 %2").arg(kLines - 1).arg(payload);
    QVERIFY(visibleLines(window).last().endsWith(last));
}

// Behind Qt's default handler, the error log and standard error take the info and debug lines
// of a pass with one write each when the pass ends; standard error gets what the default
// handler prints.
void TestMessageOutput::onePassOneWriteEach()
{
    if (testsupport::writeCallsOfThisThread() < 0)
        QSKIP("the system counts no write calls");
    const QLoggingCategory category("dravin.pass");
    auto emitAll = [&] {
        for (int i = 0; i < 20; ++i)
            qInfo("line %d", i);
        qInfo("ends with a line feed\n");
        qCInfo(category) << "from a category";
        qDebug("debug %s", "x");
    };

    // What the default handler itself prints for them.
    const QtMessageHandler framework = qInstallMessageHandler(nullptr);
    QByteArray expected;
    {
        StdoutCapture err(2);
        emitAll();
        expected = err.take();
    }

    ScrollMessageDlg window(nullptr, "Messages", QString());
    StdoutCapture err(2);
    installMessageOutput(&window);
    QVERIFY(openErrorLog(kLogName));
    // A first pass, so that what the first one does once (in a sanitizer's build too) is done.
    qInfo("first");
    PassLineWriter::endPass();
    emitAll();
    // The pass is in hand: nothing of it written yet.
    const int linesInPass = logLines().size();
    const QByteArray errInPass = err.sofar();
    const qint64 before = testsupport::writeCallsOfThisThread();
    PassLineWriter::endPass();
    const qint64 calls = testsupport::writeCallsOfThisThread() - before;
    const QByteArray got = err.take();
    detachMessageOutput();
    qInstallMessageHandler(framework);

    QCOMPARE(linesInPass, 2);
    QCOMPARE(errInPass, QByteArray("first\n"));
    QCOMPARE(calls, qint64(2));
    QCOMPARE(QString::fromLocal8Bit(got), "first\n" + QString::fromLocal8Bit(expected));
    // The default handler keeps a message's own line feed: an empty line follows it.
    QCOMPARE(expected.count('\n'), 24);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 2 + 23);
    QVERIFY(lines.at(2).endsWith(": line 0"));
    QVERIFY(lines.at(22).endsWith(": ends with a line feed"));
    QVERIFY(lines.at(23).endsWith(": from a category"));
}

void TestMessageOutput::warningsAreWrittenAtOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("warning") << int(QtWarningMsg) << true;
    QTest::newRow("critical") << int(QtCriticalMsg) << true;
    QTest::newRow("info") << int(QtInfoMsg) << false;
    QTest::newRow("debug") << int(QtDebugMsg) << false;
}

// A warning or worse is in the error log and on standard error when the call returns, after
// the lines of the pass that waited for the same file; info and debug lines wait for the pass.
void TestMessageOutput::warningsAreWrittenAtOnce()
{
    QFETCH(int, type);
    QFETCH(bool, atOnce);
    const QtMessageHandler framework = qInstallMessageHandler(nullptr);
    StdoutCapture err(2);
    installMessageOutput(nullptr);
    QVERIFY(openErrorLog(kLogName));
    qInfo("waiting");
    emitMessage(QtMsgType(type), QStringLiteral("the message"));
    const QStringList inPass = logLines();
    const QByteArray errInPass = err.sofar();
    PassLineWriter::endPass();
    const QByteArray errAfterPass = err.take();
    detachMessageOutput();
    qInstallMessageHandler(framework);

    if (atOnce) {
        QCOMPARE(inPass.size(), 3);
        QVERIFY(inPass.at(1).endsWith(": waiting"));
        QVERIFY2(inPass.at(2).endsWith(": the message"), qPrintable(inPass.at(2)));
        QCOMPARE(errInPass, QByteArray("waiting\nthe message\n"));
    } else {
        QCOMPARE(inPass.size(), 1);
        QCOMPARE(errInPass, QByteArray());
    }
    QCOMPARE(logLines().size(), 3);
    QCOMPARE(errAfterPass, QByteArray("waiting\nthe message\n"));
}

// A child warns, says something critical and aborts in the same pass: both lines (and the line
// that waited before them) are in its error log and on its standard error.
void TestMessageOutput::warningBeforeAnAbortIsKept()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--warn-then-abort", kLogName});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith("Application started at "));
    QVERIFY2(lines.at(1).endsWith(": waiting"), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).endsWith(": WARNING: the warning"), qPrintable(lines.at(2)));
    QVERIFY2(lines.at(3).endsWith(": ERROR: the critical"), qPrintable(lines.at(3)));
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(err.contains("waiting\nthe warning\nthe critical\n"), err.constData());
}

namespace {

// A run of messages of one level.
struct Run {
    int level;
    int count;
};

} // namespace

Q_DECLARE_METATYPE(QList<Run>)

namespace {

QCheckBox *checkBox(QWidget &window, const QString &text)
{
    for (QCheckBox *box : window.findChildren<QCheckBox *>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

// The message numbers of the window's lines ("hh:mm:ss: [WARNING: |ERROR: ]m<number>").
QList<int> shownNumbers(QWidget &window)
{
    QList<int> numbers;
    const QRegularExpression line(R"(^\d\d:\d\d:\d\d: (?:WARNING: |ERROR: )?m(\d+)$)");
    for (const QString &text : visibleLines(window)) {
        const QRegularExpressionMatch m = line.match(text);
        numbers << (m.hasMatch() ? m.captured(1).toInt() : -1);
    }
    return numbers;
}

} // namespace

void TestMessageOutput::warningsOutlastTelemetry_data()
{
    QTest::addColumn<QList<Run>>("runs");
    QTest::addColumn<int>("ticks"); // the view is brought up to date this many times on the way
    QTest::addColumn<int>("alertsKept"); // the newest warning and error lines still shown

    const int info = QtInfoMsg;
    const int warning = QtWarningMsg;
    const int critical = QtCriticalMsg;
    // Three warnings, then the info lines of 1 505 telemetry datagrams.
    QTest::newRow("warnings, then telemetry") << QList<Run>{{warning, 3}, {info, 1505}} << 1 << 3;
    QTest::newRow("warnings, then telemetry, view kept up to date")
        << QList<Run>{{warning, 3}, {info, 1505}} << 6 << 3;
    QTest::newRow("telemetry, warnings and an error, telemetry")
        << QList<Run>{{info, 700}, {warning, 2}, {critical, 1}, {info, 2500}} << 8 << 3;
    QList<Run> amid;
    for (int i = 0; i < 300; ++i)
        amid << Run{i % 2 ? warning : critical, 1} << Run{info, 9};
    QTest::newRow("an alert every tenth line") << amid << 10 << 300;
    // More warnings than their own bound: the newest of them stay, the oldest go first.
    QTest::newRow("a flood of warnings, then telemetry")
        << QList<Run>{{warning, 1200}, {info, 2000}} << 8 << -1;
}

// Warnings and errors stay in the window while debug and info lines come and go; both kinds
// stay within their bounds, the window's lines keep the order they came in, and the view as
// it was brought up to date shows what a rebuild from the history shows.
void TestMessageOutput::warningsOutlastTelemetry()
{
    QFETCH(QList<Run>, runs);
    QFETCH(int, ticks);
    QFETCH(int, alertsKept);

    SilencedOutput output;
    ScrollMessageDlg &window = *output.window;
    auto *tick = window.findChild<QTimer *>("messageTick");
    QVERIFY(tick);

    QList<int> alerts; // the numbers of the warning and error messages
    QList<int> ordinary;
    int total = 0;
    for (const Run &r : runs)
        total += r.count;
    const int perTick = (total + ticks - 1) / ticks;
    int n = 0;
    for (const Run &r : runs) {
        for (int i = 0; i < r.count; ++i, ++n) {
            emitMessage(QtMsgType(r.level), QString("m%1").arg(n));
            (r.level == QtInfoMsg ? ordinary : alerts) << n;
            if ((n + 1) % perTick == 0)
                QTRY_VERIFY(!tick->isActive());
        }
    }
    QTRY_VERIFY(!tick->isActive());

    const QList<int> whenAdded = shownNumbers(window);
    QCOMPARE(whenAdded.last(), n - 1);
    QVERIFY2(whenAdded.size() <= ScrollMessageDlg::kLineLimit,
             qPrintable(QString::number(whenAdded.size())));
    for (int i = 1; i < whenAdded.size(); ++i)
        QVERIFY2(whenAdded.at(i - 1) < whenAdded.at(i), qPrintable(QString::number(i)));

    // The newest info lines are those shown, without a gap.
    QList<int> shownOrdinary;
    QList<int> shownAlerts;
    for (int number : whenAdded)
        (ordinary.contains(number) ? shownOrdinary : shownAlerts) << number;
    QCOMPARE(shownOrdinary, ordinary.mid(ordinary.size() - shownOrdinary.size()));
    QVERIFY(!shownOrdinary.isEmpty());

    // The newest warning and error lines, without a gap, within their own bound.
    if (alertsKept < 0) {
        QVERIFY(shownAlerts.size() <= ScrollMessageDlg::kAlertLimit);
        QVERIFY(shownAlerts.size() >= ScrollMessageDlg::kAlertLimit * 2 / 3);
        alertsKept = shownAlerts.size();
    }
    QCOMPARE(shownAlerts, alerts.mid(alerts.size() - alertsKept));

    // The same lines rebuilt from the history, and with the filter the alerts alone.
    checkBox(window, "Debug")->click();
    checkBox(window, "Debug")->click();
    QCOMPARE(shownNumbers(window), whenAdded);
    checkBox(window, "Errors and warnings only")->click();
    QCOMPARE(shownNumbers(window), shownAlerts);
}

namespace {

// The child of warningBeforeAnAbortIsKept: no event loop runs, so nothing ends its pass.
int warnThenAbort(int argc, char **argv, const char *logName)
{
    QCoreApplication app(argc, argv);
    installMessageOutput(nullptr);
    if (!openErrorLog(QString::fromLocal8Bit(logName)))
        return 2;
    qInfo("waiting");
    qWarning("the warning");
    qCritical("the critical");
    std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--warn-then-abort") == 0)
        return warnThenAbort(argc, argv, argv[2]);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMessageOutput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_messageoutput.moc"
