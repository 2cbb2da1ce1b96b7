#include "common/guitestsupport.h"
#include "messagewindowlines.h"
#include "app/frame/outputdock.h"
#include "app/frame/scrollmessagedlg.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>
#include <QTextEdit>
#include <QtTest>

namespace {

QCheckBox *checkBox(QWidget &window, const QString &text)
{
    const QList<QCheckBox *> boxes = window.findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

// Toggling "Debug" twice rebuilds the view from the history under the same filter.
void rebuild(ScrollMessageDlg &window)
{
    checkBox(window, "Debug")->click();
    checkBox(window, "Debug")->click();
}

} // namespace

class TestScrollMessageDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void filters_data();
    void filters();
    void hiddenLinesStayInHistory();
    void colours_data();
    void colours();
    void mixedBurstKeepsEachLineAndColour();
    void trimsToBoundedLength_data();
    void trimsToBoundedLength();
    void clearKeepsTitleUntilNextMessage();
    void burstShowsLastLinesInOrder_data();
    void burstShowsLastLinesInOrder();
    void criticalLineWithinOneTick();
    void trimsWhatTheViewShows_data();
    void trimsWhatTheViewShows();
    void showsTextAsMarkupWould_data();
    void showsTextAsMarkupWould();
    void burstLaysOutOnlyTheLinesInView_data();
    void burstLaysOutOnlyTheLinesInView();
    void longMessageShowsItsBeginning_data();
    void longMessageShowsItsBeginning();
    void alertComesIntoView_data();
    void alertComesIntoView();
    void escapeLeavesTheDockedWindowShown_data();
    void escapeLeavesTheDockedWindowShown();
};

void TestScrollMessageDlg::initTestCase()
{
    testsupport::keepScreensReachable();
}

void TestScrollMessageDlg::filters_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("shownWhenAdded");
    QTest::addColumn<QStringList>("shownAfterRebuild");

    const QString warnings = "Errors and warnings only";
    const QString errors = "Errors only";
    const QStringList all = {"i", "w", "c", "ERROR: fake", "m1 m2"};
    const QStringList allRebuilt = {"i", "w", "c", "ERROR: fake", "m1", "m2"};

    QTest::newRow("all but debug") << QStringList() << all << allRebuilt;
    QTest::newRow("errors and warnings") << QStringList{warnings} << QStringList{"w", "c", "m1 m2"}
                                         << QStringList{"w", "c", "m1", "m2"};
    QTest::newRow("errors") << QStringList{errors} << QStringList{"c"} << QStringList{"c"};
    QTest::newRow("debug") << QStringList{"Debug"} << (QStringList{"d"} + all)
                           << (QStringList{"d"} + allRebuilt);
    QTest::newRow("errors with debug")
        << QStringList{errors, "Debug"} << QStringList{"d", "c"} << QStringList{"d", "c"};
    QTest::newRow("warnings then errors")
        << QStringList{warnings, errors} << QStringList{"c"} << QStringList{"c"};
    QTest::newRow("errors then warnings")
        << QStringList{errors, warnings} << QStringList{"w", "c", "m1 m2"}
        << QStringList{"w", "c", "m1", "m2"};
    QTest::newRow("errors on and off") << QStringList{errors, errors} << all << allRebuilt;
}

void TestScrollMessageDlg::filters()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, shownWhenAdded);
    QFETCH(QStringList, shownAfterRebuild);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    for (const QString &text : clicks)
        checkBox(window, text)->click();
    QVERIFY(!(checkBox(window, "Errors and warnings only")->isChecked()
              && checkBox(window, "Errors only")->isChecked()));

    window.addMsg(QString(), "d", QtDebugMsg);
    window.addMsg(QString(), "i", QtInfoMsg);
    window.addMsg(QString(), "w", QtWarningMsg);
    window.addMsg(QString(), "c", QtCriticalMsg);
    // Filed by its level, not by what its text says.
    window.addMsg(QString(), "ERROR: fake", QtInfoMsg);
    // One paragraph when added; two history lines, both of the message's level.
    window.addMsg(QString(), "m1\nm2", QtWarningMsg);

    QTRY_COMPARE(visibleLines(window), shownWhenAdded);
    rebuild(window);
    QCOMPARE(visibleLines(window), shownAfterRebuild);
}

void TestScrollMessageDlg::hiddenLinesStayInHistory()
{
    ScrollMessageDlg window(nullptr, "Messages", QString());
    QCheckBox *errorsOnly = checkBox(window, "Errors only");
    errorsOnly->click();
    window.addMsg(QString(), "i", QtInfoMsg);
    window.addMsg(QString(), "w", QtWarningMsg);
    window.addMsg(QString(), "c", QtCriticalMsg);
    QTRY_COMPARE(visibleLines(window), QStringList{"c"});

    errorsOnly->click();
    QCOMPARE(visibleLines(window), (QStringList{"i", "w", "c"}));
}

void TestScrollMessageDlg::colours_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("colour");

    QTest::newRow("critical") << int(QtCriticalMsg) << "Red";
    QTest::newRow("fatal") << int(QtFatalMsg) << "Red";
    QTest::newRow("warning") << int(QtWarningMsg) << "SaddleBrown";
    QTest::newRow("info") << int(QtInfoMsg) << "Black";
    QTest::newRow("debug") << int(QtDebugMsg) << "Green";
}

void TestScrollMessageDlg::colours()
{
    QFETCH(int, level);
    QFETCH(QString, colour);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    checkBox(window, "Debug")->click();
    window.addMsg(QString(), "text", QtMsgType(level));
    const QTextDocument *doc = window.findChild<QTextEdit *>()->document();
    QTRY_VERIFY(!doc->isEmpty());
    const QTextCharFormat format = doc->begin().begin().fragment().charFormat();
    QCOMPARE(format.foreground().color(), QColor(colour));

    // A rebuild keeps the colour.
    rebuild(window);
    QCOMPARE(doc->begin().begin().fragment().charFormat().foreground().color(), QColor(colour));
}

// Lines of one tick go in together: each keeps its own paragraph, text and colour, plain runs
// and marked-up lines mixed, before and after a rebuild.
void TestScrollMessageDlg::mixedBurstKeepsEachLineAndColour()
{
    const QList<QPair<QtMsgType, QString>> sent{
        {QtInfoMsg, "a"},      {QtInfoMsg, "b"},          {QtWarningMsg, "c"},
        {QtWarningMsg, "d"},   {QtInfoMsg, "e  <i>f</i>"}, {QtInfoMsg, "g"},
        {QtCriticalMsg, "h"},  {QtDebugMsg, "i"},          {QtInfoMsg, "j"}};
    const QStringList colours{"Black",       "Black", "SaddleBrown", "SaddleBrown", "Black",
                              "Black",       "Red",   "Green",       "Black"};
    ScrollMessageDlg window(nullptr, "Messages", QString());
    checkBox(window, "Debug")->click();
    for (const auto &m : sent)
        window.addMsg(QString(), m.second, m.first);
    const QTextDocument *doc = window.findChild<QTextEdit *>()->document();
    for (int pass = 0; pass < 2; ++pass) {
        QTRY_COMPARE(doc->blockCount(), sent.size());
        QStringList texts, shownColours;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            texts << b.text();
            shownColours << b.begin().fragment().charFormat().foreground().color().name();
        }
        QCOMPARE(texts, (QStringList{"a", "b", "c", "d", "e <i>f</i>", "g", "h", "i", "j"}));
        QStringList expected;
        for (const QString &c : colours)
            expected << QColor(c).name();
        QCOMPARE(shownColours, expected);
        rebuild(window);
    }
}

void TestScrollMessageDlg::trimsToBoundedLength_data()
{
    QTest::addColumn<int>("singles");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("expectedTail");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<QString>("expectedFirst");
    QTest::addColumn<QString>("expectedTitle");

    // Message 1001 drops the oldest 333 lines before it is added.
    QTest::newRow("1001 messages") << 1000 << "m1001" << QStringList{"m1001"} << 668 << "m334"
                                   << "Messages < 1001 Message(s) >";
    // The 1000 lines held after message 1333 overflow again with message 1334.
    QTest::newRow("1334 messages") << 1333 << "m1334" << QStringList{"m1334"} << 668 << "m667"
                                   << "Messages < 1334 Message(s) >";
    QTest::newRow("1333 messages") << 1332 << "m1333" << QStringList{"m1333"} << 1000 << "m334"
                                   << "Messages < 1333 Message(s) >";
    // Every line of a multi-line message counts toward the limit.
    QTest::newRow("three-line message") << 998 << "x\ny\nz" << QStringList{"x", "y", "z"} << 668
                                        << "m334" << "Messages < 999 Message(s) >";
}

void TestScrollMessageDlg::trimsToBoundedLength()
{
    QFETCH(int, singles);
    QFETCH(QString, last);
    QFETCH(QStringList, expectedTail);
    QFETCH(int, expectedLines);
    QFETCH(QString, expectedFirst);
    QFETCH(QString, expectedTitle);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    for (int i = 1; i <= singles; ++i)
        window.addMsg(QString(), QString("m%1").arg(i), QtInfoMsg);
    window.addMsg(QString(), last, QtInfoMsg);
    rebuild(window);

    const QStringList lines = visibleLines(window);
    QCOMPARE(lines.size(), expectedLines);
    QCOMPARE(lines.first(), expectedFirst);
    QCOMPARE(lines.mid(lines.size() - expectedTail.size()), expectedTail);
    QCOMPARE(window.windowTitle(), expectedTitle);
}

void TestScrollMessageDlg::clearKeepsTitleUntilNextMessage()
{
    ScrollMessageDlg window(nullptr, "Messages", QString());
    window.addMsg(QString(), "a", QtInfoMsg);
    window.addMsg(QString(), "b", QtInfoMsg);
    QCOMPARE(window.windowTitle(), QString("Messages < 2 Message(s) >"));

    window.findChild<QPushButton *>()->click();
    QVERIFY(visibleLines(window).isEmpty());
    QCOMPARE(window.windowTitle(), QString("Messages < 2 Message(s) >"));

    window.addMsg(QString(), "c", QtInfoMsg);
    QCOMPARE(window.windowTitle(), QString("Messages < 1 Message(s) >"));
    rebuild(window);
    QCOMPARE(visibleLines(window), QStringList{"c"});
}

namespace {

// Message i of the burst: its level cycles info, warning, critical, debug; message 9996 holds
// two lines.
QtMsgType burstLevel(int i)
{
    static const QtMsgType levels[] = {QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtDebugMsg};
    return levels[i % 4];
}

QString burstText(int i)
{
    return i == 9996 ? QString("x%1\ny%1").arg(i) : QString("m%1").arg(i);
}

} // namespace

void TestScrollMessageDlg::burstShowsLastLinesInOrder_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("shownLevels");

    const QList<int> allButDebug{QtInfoMsg, QtWarningMsg, QtCriticalMsg};
    QTest::newRow("all but debug") << QStringList() << allButDebug;
    QTest::newRow("errors and warnings") << QStringList{"Errors and warnings only"}
                                         << QList<int>{QtWarningMsg, QtCriticalMsg};
    QTest::newRow("errors") << QStringList{"Errors only"} << QList<int>{QtCriticalMsg};
    QTest::newRow("debug") << QStringList{"Debug"} << (allButDebug + QList<int>{QtDebugMsg});
}

void TestScrollMessageDlg::burstShowsLastLinesInOrder()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, shownLevels);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    for (const QString &text : clicks)
        checkBox(window, text)->click();
    for (int i = 1; i <= 10000; ++i)
        window.addMsg(QString(), burstText(i), burstLevel(i));
    QCOMPARE(window.windowTitle(), QString("Messages < 10000 Message(s) >"));

    // Half the messages are warnings and errors, which go only beyond their own bound of 500
    // lines, while the info and debug lines make room for everything else. The last trim came
    // with message 9965: the history holds the warnings and errors from message 9297 on and
    // the info and debug messages from 9327 on (691 lines). Added one by one, the view was
    // rebuilt then, one line a paragraph, and has shown every later message as one paragraph.
    QStringList whenAdded;
    QStringList rebuilt;
    for (int i = 9297; i <= 10000; ++i) {
        const bool alert = burstLevel(i) == QtWarningMsg || burstLevel(i) == QtCriticalMsg;
        if (!shownLevels.contains(int(burstLevel(i))) || (!alert && i < 9327))
            continue;
        whenAdded << QString(burstText(i)).replace('\n', ' ');
        rebuilt << burstText(i).split('\n');
    }
    QTRY_COMPARE(visibleLines(window), whenAdded);
    rebuild(window);
    QCOMPARE(visibleLines(window), rebuilt);
}

void TestScrollMessageDlg::criticalLineWithinOneTick()
{
    QVERIFY(ScrollMessageDlg::kTickMs <= 100);
    ScrollMessageDlg window(nullptr, "Messages", QString());
    auto *tick = window.findChild<QTimer *>("messageTick");
    QVERIFY(tick);
    QSignalSpy ticks(tick, &QTimer::timeout);

    // A critical line amid a burst shows with the first tick, started by the burst's first
    // line.
    for (int i = 1; i <= 9500; ++i)
        window.addMsg(QString(), QString("m%1").arg(i), QtInfoMsg);
    window.addMsg(QString(), "failure", QtCriticalMsg);
    for (int i = 9501; i <= 9999; ++i)
        window.addMsg(QString(), QString("m%1").arg(i), QtInfoMsg);
    QVERIFY(tick->isActive());
    QVERIFY(tick->remainingTime() <= ScrollMessageDlg::kTickMs);
    QVERIFY(visibleLines(window).isEmpty());
    QTRY_VERIFY(visibleLines(window).contains("failure"));
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(visibleLines(window).last(), QString("m9999"));

    // Once the view is up to date, a single line waits for one tick only.
    window.addMsg(QString(), "again", QtCriticalMsg);
    QVERIFY(tick->isActive());
    QVERIFY(tick->remainingTime() <= ScrollMessageDlg::kTickMs);
    QTRY_COMPARE(visibleLines(window).last(), QString("again"));
    QCOMPARE(ticks.count(), 2);
}

void TestScrollMessageDlg::trimsWhatTheViewShows_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("shownFirst");
    QTest::addColumn<int>("multiLineAt");

    // 900 messages shown, then 500 more: the trims from message 1001 on take lines the view
    // shows, warnings and errors beyond their own bound, info and debug lines beyond the
    // window's. Levels cycle info, warning, critical, debug; the oldest warning held is 665.
    QTest::newRow("all but debug") << QStringList() << 665 << 0;
    QTest::newRow("errors only") << QStringList{"Errors only"} << 665 << 0;
    QTest::newRow("debug") << QStringList{"Debug"} << 665 << 0;
    QTest::newRow("two-line message shown before") << QStringList() << 665 << 890;
    QTest::newRow("two-line message after") << QStringList() << 665 << 1390;
}

void TestScrollMessageDlg::trimsWhatTheViewShows()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, shownFirst);
    QFETCH(int, multiLineAt);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    for (const QString &text : clicks)
        checkBox(window, text)->click();
    auto add = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            const QString text = i == multiLineAt ? QString("x%1\ny%1").arg(i)
                                                  : QString("m%1").arg(i);
            window.addMsg(QString(), text, burstLevel(i));
        }
    };
    add(1, 900);
    QTRY_VERIFY(!visibleLines(window).isEmpty());
    add(901, 1400);
    QTRY_VERIFY(visibleLines(window).contains(QString("m1398")));

    // What adding them one by one shows: from the last rebuild on one paragraph a line, then
    // one a message.
    const QStringList shown = visibleLines(window);
    rebuild(window);
    QStringList rebuilt = visibleLines(window);
    if (multiLineAt > 1334) {
        const int at = rebuilt.indexOf(QString("x%1").arg(multiLineAt));
        QVERIFY(at >= 0);
        rebuilt[at] += QString(" y%1").arg(multiLineAt);
        rebuilt.removeAt(at + 1);
    }
    QCOMPARE(shown, rebuilt);
    // The oldest held, the first the filter shows.
    const int first = shown.first().mid(1).toInt();
    QVERIFY2(first >= shownFirst && first < shownFirst + 4, qPrintable(shown.first()));
}

void TestScrollMessageDlg::showsTextAsMarkupWould_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    // A line shows as its coloured HTML line would: white space folds, markup stays text.
    const QString plain = "Received IPv4 datagram: \"ab\"";
    QTest::newRow("plain") << plain << QStringList{plain};
    QTest::newRow("markup") << "<b>&amp;</b>" << QStringList{"<b>&amp;</b>"};
    QTest::newRow("runs of spaces") << "  a  b  " << QStringList{"a b "};
    QTest::newRow("tab and carriage return") << "a\tb\r c" << QStringList{"a b c"};
    QTest::newRow("no-break spaces stay") << QString("x\u00a0\u00a0y")
                                          << QStringList{QString("x\u00a0\u00a0y")};
    QTest::newRow("wide space") << QString("e \u3000 f") << QStringList{"e f"};
    QTest::newRow("paragraph separator") << QString("o\u2029q") << QStringList{"o", "q"};
}

void TestScrollMessageDlg::showsTextAsMarkupWould()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    window.addMsg(QString(), "before", QtInfoMsg);
    window.addMsg(QString(), text, QtWarningMsg);
    window.addMsg(QString(), "after", QtInfoMsg);
    QTRY_COMPARE(visibleLines(window), QStringList{"before"} + shown + QStringList{"after"});
    const QTextBlock line = window.findChild<QTextEdit *>()->document()->begin().next();
    QCOMPARE(line.begin().fragment().charFormat().foreground().color(), QColor("SaddleBrown"));
}

void TestScrollMessageDlg::burstLaysOutOnlyTheLinesInView_data()
{
    QTest::addColumn<bool>("rebuilt");

    QTest::newRow("appended") << false;
    QTest::newRow("rebuilt by a filter") << true;
}

// A shown window that receives thousands of lines lays out only those it shows at its end,
// however many it holds; the others are laid out when scrolled into view.
void TestScrollMessageDlg::burstLaysOutOnlyTheLinesInView()
{
    QFETCH(bool, rebuilt);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<QTextEdit *>();
    for (int i = 1; i <= 3000; ++i)
        window.addMsg(QString(), QString("m%1").arg(i), i % 7 ? QtInfoMsg : QtWarningMsg);
    QTRY_COMPARE(visibleLines(window).value(visibleLines(window).size() - 1), QString("m3000"));
    if (rebuilt)
        rebuild(window);
    view->viewport()->repaint();

    const QTextDocument *doc = view->document();
    const int fits = view->viewport()->height() / view->fontMetrics().height() + 2;
    auto laidOut = [doc] {
        QStringList lines;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (b.layout()->lineCount() > 0)
                lines << b.text();
        }
        return lines;
    };
    QVERIFY(doc->blockCount() > 600);
    QStringList shaped = laidOut();
    QVERIFY2(shaped.size() <= fits, qPrintable(QString::number(shaped.size())));
    QVERIFY(shaped.contains("m3000"));

    // The view stands at its end, and the last line is the one at its bottom.
    QScrollBar *bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    const QPoint bottom(10, view->viewport()->height() - view->fontMetrics().height() / 2 - 4);
    QCOMPARE(view->cursorForPosition(bottom).block().text(), QString("m3000"));

    // Scrolled to the top, the first line is drawn where the view shows it.
    bar->setValue(0);
    view->viewport()->repaint();
    const QString first = doc->begin().text();
    QVERIFY(laidOut().contains(first));
    QCOMPARE(view->cursorForPosition(QPoint(10, 8)).block().text(), first);
    QVERIFY2(laidOut().size() <= 2 * fits, qPrintable(QString::number(laidOut().size())));
}

void TestScrollMessageDlg::longMessageShowsItsBeginning_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("whenAdded");
    QTest::addColumn<QStringList>("rebuilt");

    // A malformed file line of 1 MiB quoted whole, as one critical line.
    const QString start = "12:00:00: ERROR: Error reading queue file at \"";
    QString line = start;
    while (line.size() < (1 << 20))
        line += "0x1F ";
    line.truncate(1 << 20);
    const QString shownLine = line.left(2000) + "... (1048576 bytes)";
    QTest::newRow("1 MiB line") << line << false << QStringList{shownLine}
                                << QStringList{shownLine};
    QTest::newRow("1 MiB line, window shown") << line << true << QStringList{shownLine}
                                              << QStringList{shownLine};
    // Shown as markup (white space folds); the count is of the message as the log has it.
    QString tabs = QString("a\tb").repeated(100000);
    QTest::newRow("line shown as markup")
        << tabs << false << QStringList{tabs.left(2000).replace('\t', ' ') + "... (300000 bytes)"}
        << QStringList{tabs.left(2000).replace('\t', ' ') + "... (300000 bytes)"};
    // Lines after the first: the message is bounded as a whole.
    const QString second = QString("y").repeated(300000);
    QTest::newRow("long second line")
        << "first\n" + second << false
        << QStringList{"first " + second.left(1994) + "... (300006 bytes)"}
        << QStringList{"first", second.left(1994) + "... (300006 bytes)"};
    QTest::newRow("at the bound") << QString(2000, 'z') << true << QStringList{QString(2000, 'z')}
                                  << QStringList{QString(2000, 'z')};
}

// However long a message, the view holds (and lays out) only its beginning and its length;
// a rebuild from the history shows the same.
void TestScrollMessageDlg::longMessageShowsItsBeginning()
{
    QFETCH(QString, message);
    QFETCH(bool, shown);
    QFETCH(QStringList, whenAdded);
    QFETCH(QStringList, rebuilt);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    if (shown) {
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    window.addMsg(QString(), "before", QtInfoMsg);
    window.addMsg(QString(), message, QtCriticalMsg);
    window.addMsg(QString(), "after", QtInfoMsg);
    QTRY_COMPARE(visibleLines(window), QStringList{"before"} + whenAdded + QStringList{"after"});
    if (shown) {
        auto *view = window.findChild<QTextEdit *>();
        view->viewport()->repaint();
        const QTextBlock line = view->document()->begin().next();
        QVERIFY(line.layout()->lineCount() > 0);
    }
    rebuild(window);
    QCOMPARE(visibleLines(window), QStringList{"before"} + rebuilt + QStringList{"after"});
}

void TestScrollMessageDlg::alertComesIntoView_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("levels");   // of the lines new0, new1, ... of one tick
    QTest::addColumn<QString>("broughtIntoView"); // empty: the view stays where it was

    QTest::newRow("warning") << QStringList() << QList<int>{QtWarningMsg} << "new0";
    QTest::newRow("error") << QStringList() << QList<int>{QtCriticalMsg} << "new0";
    QTest::newRow("info, warning, info")
        << QStringList() << QList<int>{QtInfoMsg, QtWarningMsg, QtInfoMsg} << "new1";
    QList<int> warningThenPages{QtWarningMsg, QtCriticalMsg};
    for (int i = 0; i < 80; ++i)
        warningThenPages << QtInfoMsg;
    QTest::newRow("error, then pages of info") << QStringList() << warningThenPages << "new1";
    QTest::newRow("info") << QStringList() << QList<int>{QtInfoMsg, QtInfoMsg} << "";
    QTest::newRow("debug") << QStringList{"Debug"} << QList<int>{QtDebugMsg} << "";
    QTest::newRow("warning not shown") << QStringList{"Errors only"} << QList<int>{QtWarningMsg}
                                       << "";
}

// A view scrolled up stays where the operator put it for debug and info lines; a warning or
// an error line comes into sight.
void TestScrollMessageDlg::alertComesIntoView()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, levels);
    QFETCH(QString, broughtIntoView);

    ScrollMessageDlg window(nullptr, "Messages", QString());
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString &text : clicks)
        checkBox(window, text)->click();
    auto *view = window.findChild<QTextEdit *>();
    auto *tick = window.findChild<QTimer *>("messageTick");
    // Some lines wrap, so that the rows of the view are not one a paragraph.
    for (int i = 1; i <= 300; ++i) {
        const QString text = i % 10 ? QString("m%1").arg(i)
                                    : QString("m%1 %2").arg(i).arg(QString("wrapped ").repeated(30));
        window.addMsg(QString(), text, i % 2 ? QtInfoMsg : QtCriticalMsg);
    }
    QTRY_VERIFY(!tick->isActive() && visibleLines(window).last().startsWith("m300"));
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 2 * view->viewport()->height());
    bar->setValue(bar->maximum() / 3);
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    const int scrolledTo = bar->value();

    for (int i = 0; i < levels.size(); ++i)
        window.addMsg(QString(), QString("new%1").arg(i), QtMsgType(levels.at(i)));
    QTRY_VERIFY(!tick->isActive());
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    view->viewport()->repaint();

    // The paragraphs the view shows, found where the operator would point at them.
    QStringList inView;
    const int pitch = view->fontMetrics().height();
    for (int y = pitch / 2; y < view->viewport()->height(); y += pitch / 2) {
        const QString text = view->cursorForPosition(QPoint(10, y)).block().text();
        if (inView.isEmpty() || inView.last() != text)
            inView << text;
    }
    if (broughtIntoView.isEmpty()) {
        QCOMPARE(bar->value(), scrolledTo);
        QVERIFY2(!inView.join(' ').contains("new"), qPrintable(inView.join('|')));
    } else {
        QVERIFY2(inView.contains(broughtIntoView), qPrintable(inView.join('|')));
    }
}

void TestScrollMessageDlg::escapeLeavesTheDockedWindowShown_data()
{
    QTest::addColumn<bool>("floating");
    QTest::addColumn<QString>("target"); // the object that has the key: the view or a button
    QTest::newRow("docked, in the text") << false << "text";
    QTest::newRow("docked, on Clear") << false << "Clear";
    QTest::newRow("docked, on a filter") << false << "Errors only";
    QTest::newRow("floating, in the text") << true << "text";
}

// The message window inside the Output dock is a part of the dock: Escape wherever the focus is
// in it leaves the messages shown, and the dock keeps its size.
void TestScrollMessageDlg::escapeLeavesTheDockedWindowShown()
{
    QFETCH(bool, floating);
    QFETCH(QString, target);
    QMainWindow main;
    auto *dock = new OutputDockWidget(QStringLiteral("Output"), &main);
    main.addDockWidget(Qt::RightDockWidgetArea, dock);
    auto *window = new ScrollMessageDlg(nullptr, QStringLiteral("Messages"), QString());
    dock->setWidget(window);
    window->addMsg(QString(), QStringLiteral("a line"), QtWarningMsg);
    main.resize(800, 500);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    dock->setFloating(floating);
    QTRY_VERIFY(window->isVisible());
    const QSize before = dock->size();

    QWidget *key = window->findChild<QTextEdit *>();
    if (target != QLatin1String("text"))
        key = target == QLatin1String("Clear")
                  ? static_cast<QWidget *>(window->findChild<QPushButton *>())
                  : checkBox(*window, target);
    QVERIFY(key);
    QSignalSpy rejected(window, &QDialog::rejected);
    QTest::keyClick(key, Qt::Key_Escape);
    QTest::keyClick(key, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
    QVERIFY(dock->isVisible());
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(dock->size(), before);
    QTRY_VERIFY(window->findChild<QTextEdit *>()->toPlainText().contains("a line"));
}

QTEST_MAIN(TestScrollMessageDlg)
#include "tst_scrollmessagedlg.moc"
