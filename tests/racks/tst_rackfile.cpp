/*
 * Checks that an instrument rack survives being written to and read from its XML .tir file, and
 * that refused files, names and commands leave the rack in a known state. A test builds a Rack
 * fixture, calls its load() first, then saves or imports through the rack's own methods and
 * compares the objects in memory, the bytes on disk and the logged messages. Dialog replies come
 * from FileAnswers and log texts from QtMessages, each in effect from the point where it is
 * constructed. Files use paths relative to one working directory shared by the tests, so a test
 * that checks for a file's existence or absence has to deal with leftovers of earlier rows.
 */
#include "rackfixtures.h"

#include "model/filebounds.h"
#include "racks/mainwindowrack.h"
#include "racks/trvcommandbutton.h"
#include "racks/trvfieldview.h"

#include "common/fileanswers.h"
#include "common/qtmessages.h"
#include "common/readerpipe.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QTabBar>
#include <QWindow>
#include <QtTest>

#include <ctime>

using namespace rackfixtures;
using testsupport::FileAnswers;

namespace {

// The root element is left open on purpose: a test appends its content and then the closing
// InstrumentRack tag itself.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InstrumentRack>\n";

// A plot element with the given inner text and no graphs.
QByteArray plotElement(const QByteArray &title, const QByteArray &more = QByteArray())
{
    // The title goes in unescaped, so markup in it becomes a real nested element, which the
    // "B<i>x</i>" row relies on. `more` lands at the end of the element, so a second Title or
    // Legend passed there is read after the first one.
    return "<CustomPlot><Title>" + title + "</Title><Legend>1</Legend><XName>t</XName>"
           "<XMin>1</XMin><XMax>2</XMax><YName>v</YName><YMin>-5</YMin><YMax>5</YMax>"
           "<MaxPoints>100</MaxPoints><MaxVisible>50</MaxVisible>" + more + "</CustomPlot>";
}

// `count` graph bindings, round robin over EPS voltage, EPS current and CAM field 0.
QByteArray bindings(int count)
{
    // With i % 3 a count of 4 gives voltage, current, camera and voltage again, so larger counts
    // repeat bindings. A repeated binding is still a graph of its own: 30 bindings are expected to
    // load as 30 graphs.
    static const char *const kinds[] = {
        "<CPGraph><CPGDevAddr>26</CPGDevAddr><CPGMsgId>16</CPGMsgId>"
        "<CPGFieldRecId>0</CPGFieldRecId></CPGraph>",
        "<CPGraph><CPGDevAddr>26</CPGDevAddr><CPGMsgId>16</CPGMsgId>"
        "<CPGFieldRecId>1</CPGFieldRecId></CPGraph>",
        "<CPGraph><CPGDevAddr>32</CPGDevAddr><CPGMsgId>16</CPGMsgId>"
        "<CPGFieldRecId>0</CPGFieldRecId></CPGraph>"};
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += kinds[i % 3];
    return out;
}

// The text of the main window's tab that shows `dock`; empty when no tab shows it.
QString tabTextOf(QMainWindow *window, QDockWidget *dock)
{
    // The dock's toggle action carries the title as shown, with the unsaved mark already resolved,
    // and serves as the search key. A tab whose text lags behind the action is therefore not
    // found, and the caller's comparison fails on the empty string.
    const QString name = dock->toggleViewAction()->text();
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == name)
                return bar->tabText(i);
        }
    }
    return QString();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test: it fills the rows for the slot of the same name without the suffix, which then runs once
// per row.
class TestRackFile : public QObject
{
    Q_OBJECT
private slots:
    void emptyRack();
    void roundTrip();
    void numbersAsWritten();
    void saveDialogNames_data();
    void saveDialogNames();
    void saveWithoutDialogToTheRackDirectory_data();
    void saveWithoutDialogToTheRackDirectory();
    void failedSaveKeepsTheMark();
    void saveProposesTheRacksOwnFile_data();
    void saveProposesTheRacksOwnFile();
    void reading_data();
    void reading();
    void pointNumbers_data();
    void pointNumbers();
    void blankRackNameIsRefused_data();
    void blankRackNameIsRefused();
    void titleAndTabShowTheUnsavedMark_data();
    void titleAndTabShowTheUnsavedMark();
    void loadDrawsEachPlotOnce();
    void loadTimeGrowsLinearly();
    void unknownCommandIsSkipped();
    void longMalformedCommandQuotedBounded();
    void unreadableFiles_data();
    void unreadableFiles();
};

// Pins the exact bytes of the smallest file: four spaces of indentation for a child of the root,
// and no line feed after the closing tag.
void TestRackFile::emptyRack()
{
    Rack r;
    QVERIFY(r.load(QStringLiteral("myrack")));
    QVERIFY(r.rack->exportRackToFile(QStringLiteral("myrack.tir")));
    QCOMPARE(testsupport::readFile("myrack.tir"),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InstrumentRack>\n"
                        "    <RackName>myrack</RackName>\n</InstrumentRack>"));
}

void TestRackFile::roundTrip()
{
    // The saved rack uses values that differ from the usual ones, such as a hidden legend and a y
    // limit beyond 32 bits, so that a setting lost on the way cannot be hidden by a default.
    Rack r;
    QVERIFY(r.load(QStringLiteral("Power")));
    CustomPlotSettings s;
    s.title = QStringLiteral("Volts");
    s.legend = false;
    s.xName = QStringLiteral("Time");
    s.yName = QStringLiteral("V");
    s.xMin = 1000;
    s.xMax = 2000;
    s.yMin = -6000000000LL;  // beyond 32 bits
    s.yMax = 30;
    s.maxPoints = 3000;
    s.maxVisible = 500;
    TrvCustomPlot *volts = r.rack->addCustomPlot(s);
    // The current is added twice with the voltage in between, so both the order of the graphs and
    // a repeated binding have to survive the file.
    r.graph(volts, kCurrent);
    r.graph(volts, kVoltage);
    r.graph(volts, kCurrent);
    TrvCustomPlot *second = r.plot(QStringLiteral("Second"), 10);
    r.graph(second, kVoltage, kCam);
    const auto setMode = command(r.craft.tree.get(), kSetMode);
    const auto reset = command(r.craft.tree.get(), kReset);
    // The ampersand in the title has to be escaped in XML and the description holds line feeds;
    // the loaded button's object name and tool tip are compared with this button's to show that
    // both come back unchanged.
    TrvCommandButton *button = r.rack->addCommandButton(
        CommandButtonSettings{QStringLiteral("Mode & reset"), QStringLiteral("SetMode\nReset\n"),
                              QString()});
    button->setCommandQueue({setMode.data(), reset.data()});
    r.rack->addWatchFromField(r.telemetry(), kCurrent);
    r.rack->addWatchFromField(r.telemetry(kCam), 0);
    r.rack->slotExportRackToFile(true);  // rackPath is empty: the working directory
    QVERIFY(!r.rack->isWindowModified());

    // The second rack starts under another name, so the name "Power" found after the import can
    // only come from the file.
    Rack back;
    QVERIFY(back.load(QStringLiteral("rack")));
    // Taken before the import because the loaded plot's x range starts at the time of loading, and
    // the check below needs a lower bound for it.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    back.rack->importRackFromFile(QStringLiteral("Power.tir"));
    QVERIFY(!back.rack->isWindowModified());
    QCOMPARE(back.rack->objectName(), QStringLiteral("Power"));
    QCOMPARE(back.rack->windowTitle(), QStringLiteral("Power [*]"));
    QCOMPARE(back.rack->actionShow->text(), QStringLiteral("Power"));

    QCOMPARE(back.rack->plotList.size(), 2);
    const CustomPlotSettings got = back.rack->plotList.at(0)->settings;
    QCOMPARE(got.title, s.title);
    QCOMPARE(got.legend, false);
    QCOMPARE(got.xName, s.xName);
    QCOMPARE(got.yName, s.yName);
    QCOMPARE(got.yMin, s.yMin);
    QCOMPARE(got.yMax, s.yMax);
    QCOMPARE(got.maxPoints, 3000.0);
    QCOMPARE(got.maxVisible, 500.0);
    // The saved range 1000 to 2000 is not restored. A loaded plot gets a fresh window in
    // milliseconds that starts no earlier than `before` and spans 60000, which is one minute.
    QVERIFY(got.xMin >= before && got.xMax == got.xMin + 60000);
    QCOMPARE(back.rack->plotList.at(1)->settings.title, QStringLiteral("Second"));

    // Looks each graph up backwards, from graph to settings, and flattens the result to three
    // numbers per graph in drawing order. The three graphs of `volts` give nine numbers, so one
    // comparison covers count, order and binding. Inside this test the name hides the file's
    // bindings() helper.
    auto bindings = [](InstrumentRackDockWidget *rack, TrvCustomPlot *plot) {
        QList<quint32> out;
        for (int i = 0; i < plot->graphCount(); ++i) {
            const CPGraphSettings b = rack->settingsGraphMap.key(plot->limitedGraph(i));
            out << b.devAddr << b.msgId << b.fieldRecId;
        }
        return out;
    };
    QCOMPARE(bindings(back.rack, back.rack->plotList.at(0)), bindings(r.rack, volts));
    QCOMPARE(bindings(back.rack, back.rack->plotList.at(1)), bindings(r.rack, second));
    // The plot's point limit must also reach its graphs, not just the settings, or the loaded plot
    // would keep a different amount of data than the saved one.
    QCOMPARE(back.rack->plotList.at(0)->limitedGraph(0)->dataMaxSize(), 3000.0);

    QCOMPARE(back.rack->buttonList.size(), 1);
    TrvCommandButton *loaded = back.rack->buttonList.first();
    QCOMPARE(loaded->objectName(), button->objectName());
    QCOMPARE(loaded->toolTip(), button->toolTip());
    QCOMPARE(loaded->commandQueue().size(), 2);
    QCOMPARE(loaded->commandQueue().at(0)->toStr(), setMode->toStr());
    QCOMPARE(loaded->commandQueue().at(1)->toStr(), reset->toStr());
    // A command read from a file starts out waiting to be sent, whatever became of the one it was
    // saved from.
    QCOMPARE(loaded->commandQueue().at(0)->status, int(DravinTableRecord::WAITSEND));

    QCOMPARE(back.rack->watchList.size(), 2);
    // Compares pointers: the watch has to be bound to the telemetry of the rack it was loaded
    // into, not to that of the rack that wrote the file.
    QCOMPARE(back.rack->watchList.at(0)->item, back.telemetry());
    QCOMPARE(back.rack->watchList.at(0)->fieldId, kCurrent);
    QCOMPARE(back.rack->watchList.at(1)->item, back.telemetry(kCam));
    // isHidden() tells whether the widget itself was hidden, so the check does not depend on the
    // window being on the screen.
    QVERIFY(!back.rack->ui->groupWatch->isHidden());

    // Saved again, the file is the same but for the x range.
    back.rack->exportRackToFile(QStringLiteral("again.tir"));
    // XMin and XMax are cut out before comparing because loading replaces them with a range taken
    // from the clock; the rest of the two files must match byte for byte.
    auto withoutX = [](QByteArray bytes) {
        return QString::fromUtf8(bytes).remove(QRegularExpression("<X(Min|Max)>\\d+</X(Min|Max)>"));
    };
    QCOMPARE(withoutX(testsupport::readFile("again.tir")),
             withoutX(testsupport::readFile("Power.tir")));
}

void TestRackFile::numbersAsWritten()
{
    Rack r;
    QVERIFY(r.load());
    // The legend is left untouched here, so the Legend value of 1 expected below also pins the
    // default of new settings.
    CustomPlotSettings s;
    s.title = QStringLiteral("N");
    // Point limits are doubles written with six significant digits: 10000000 becomes 1e+07 and one
    // third becomes 0.333333, so a limit with more digits does not come back exactly.
    s.maxPoints = 10000000;
    s.maxVisible = 1.0 / 3;
    // The x limits are written as plain integers and in the order given: a range that runs
    // backwards, from 5 to -7, is stored as it stands.
    s.xMin = 5;
    s.xMax = -7;
    r.rack->addCustomPlot(s);
    QVERIFY(r.rack->exportRackToFile(QStringLiteral("n.tir")));
    const QByteArray text = testsupport::readFile("n.tir");
    QVERIFY(text.contains("        <MaxPoints>1e+07</MaxPoints>\n"));
    QVERIFY(text.contains("        <MaxVisible>0.333333</MaxVisible>\n"));
    QVERIFY(text.contains("        <XMin>5</XMin>\n        <XMax>-7</XMax>\n"));
    QVERIFY(text.contains("        <Legend>1</Legend>\n"));
}

void TestRackFile::saveDialogNames_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");  // empty: nothing
    QTest::newRow("suffix added") << "myrack" << "myrack.tir";
    QTest::newRow("upper-case suffix kept") << "myrack.TIR" << "myrack.TIR";
    // A bare suffix has no name in front of it, so it is treated like a cancelled dialog: no file,
    // and the rack stays marked as changed.
    QTest::newRow("suffix alone saves nothing") << ".tir" << "";
    QTest::newRow("cancel") << "" << "";
}

void TestRackFile::saveDialogNames()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QDir here;
    here.mkpath(QStringLiteral("dialog"));
    Rack r;
    QVERIFY(r.load());
    r.rack->setWindowModified(true);
    // An empty answer is passed on as a null string, which stands for cancelling the dialog; other
    // answers become absolute paths inside the "dialog" folder.
    FileAnswers answers(answer.isEmpty() ? QString() : here.absoluteFilePath("dialog/" + answer));
    r.rack->slotExportRackToFile(false);
    // Hidden files are listed too, because on Unix a file named ".tir" is hidden and would
    // otherwise escape the check that nothing was written.
    const QStringList files = QDir(QStringLiteral("dialog")).entryList(QDir::Files | QDir::Hidden);
    if (written.isEmpty()) {
        QVERIFY(files.isEmpty());
        QVERIFY(r.rack->isWindowModified());
    } else {
        QCOMPARE(files, QStringList{written});
        QVERIFY(!r.rack->isWindowModified());
        // The folder is removed so that the next row does not find this row's file in its listing.
        QVERIFY(QDir(QStringLiteral("dialog")).removeRecursively());
    }
}

void TestRackFile::saveWithoutDialogToTheRackDirectory_data()
{
    QTest::addColumn<QString>("rackPath");
    QTest::newRow("with slash") << "racks/";
    QTest::newRow("without slash") << "racks";
}

void TestRackFile::saveWithoutDialogToTheRackDirectory()
{
    QFETCH(QString, rackPath);
    QDir().mkpath(QStringLiteral("racks"));
    // Both rows save to the same path, so the file left by the first would make the second pass
    // even if nothing were written.
    QFile::remove(QStringLiteral("racks/Power.tir"));
    Rack r;
    QVERIFY(r.load());
    r.rack->rackPath = rackPath;
    r.rack->setWindowModified(true);
    r.rack->slotExportRackToFile(true);
    QVERIFY(QFile::exists(QStringLiteral("racks/Power.tir")));
    QVERIFY(!r.rack->isWindowModified());
}

void TestRackFile::failedSaveKeepsTheMark()
{
    Rack r;
    QVERIFY(r.load());
    // This directory is never created, so opening the file for writing fails. The path in the
    // expected message also shows how the target is put together: rackPath, the rack's name and
    // ".tir".
    r.rack->rackPath = QStringLiteral("no/such/dir/");
    r.rack->setWindowModified(true);
    // Collecting starts after the rack is set up, so just the messages of the save are compared.
    QtMessages messages;
    r.rack->slotExportRackToFile(true);
    QVERIFY(r.rack->isWindowModified());
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{QStringLiteral("Can't create file no/such/dir/Power.tir")});
}

void TestRackFile::saveProposesTheRacksOwnFile_data()
{
    QTest::addColumn<QString>("imported");  // the file the rack is loaded from; empty: none
    QTest::addColumn<QString>("savedTo");   // an earlier save through the dialog; empty: none
    QTest::addColumn<QString>("proposed");
    QTest::newRow("made in the window") << "" << "" << "own/racks/Power.tir";
    // The file is power.tir while the rack inside it is called Power. The proposal keeps the
    // file's own spelling instead of building a new path from the rack's name.
    QTest::newRow("loaded from a file named otherwise")
        << "own/racks/power.tir" << "" << "own/racks/power.tir";
    // An import that fails to open its file must not be remembered as the rack's file, so the
    // proposal falls back to rackPath plus the rack's name.
    QTest::newRow("file that does not open") << "own/racks/none.tir" << "" << "own/racks/Power.tir";
    QTest::newRow("saved elsewhere since") << "own/racks/power.tir" << "own/mine.tir"
                                           << "own/mine.tir";
}

// A rack goes back to the file it came from (or was last saved to): one under its name next to
// that file would be a second rack of the name at the next start.
void TestRackFile::saveProposesTheRacksOwnFile()
{
    QFETCH(QString, imported);
    QFETCH(QString, savedTo);
    QFETCH(QString, proposed);
    // removeRecursively() also succeeds when the folder does not exist, so the first row passes
    // here. Clearing it keeps a file saved by one row from being found in the next.
    QVERIFY(QDir(QStringLiteral("own")).removeRecursively());
    QVERIFY(testsupport::writeFile(QStringLiteral("own/racks/power.tir"),
                                   kHead + "<RackName>Power</RackName></InstrumentRack>"));
    Rack r;
    QVERIFY(r.load(QStringLiteral("Power")));
    r.rack->rackPath = QStringLiteral("own/racks/");
    if (!imported.isEmpty())
        r.rack->importRackFromFile(imported);
    if (!savedTo.isEmpty()) {
        r.rack->setWindowModified(true);
        FileAnswers answers(savedTo);
        r.rack->slotExportRackToFile(false);
        QVERIFY(QFile::exists(savedTo));
    }

    r.rack->setWindowModified(true);
    FileAnswers answers(proposed);  // the operator takes the proposal
    r.rack->slotExportRackToFile(false);
    QCOMPARE(answers.questions.size(), 1);
    // `start` is the path the dialog was opened with, which is the proposal under test; the answer
    // given above merely accepts it.
    QCOMPARE(answers.questions.first().start, proposed);
    QVERIFY(!r.rack->isWindowModified());
    QCOMPARE(r.rack->fileName(), proposed);
    // Saved without a dialog, it goes to the same file.
    QVERIFY(QFile::remove(proposed));
    // The file has just been removed, so its presence afterwards proves that this save wrote it.
    r.rack->slotExportRackToFile(true);
    QVERIFY(QFile::exists(proposed));
}

void TestRackFile::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("plots");  // titles, with "+" for a shown legend
    QTest::addColumn<int>("graphs");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QStringList>("criticals");

    // Plot B has two Legend elements, 1 and then "true". The later one replaces the earlier, and
    // as its text is not 1 the legend is hidden, hence "B" without the plus.
    QTest::newRow("legend only from 1")
        << kHead + plotElement("A") + plotElement("B", "<Legend>true</Legend>")
               + "</InstrumentRack>"
        << QStringList{"A+", "B"} << 0 << 0 << QStringList();
    // Unlike Legend, a second Title does not replace the first: "A" followed by "2" gives "A2".
    QTest::newRow("two titles concatenate")
        << kHead + plotElement("A", "<Title>2</Title>") + "</InstrumentRack>"
        << QStringList{"A2+"} << 0 << 0 << QStringList();
    QTest::newRow("another root loads nothing")
        << QByteArray("<?xml version=\"1.0\"?>\n<Other>") + plotElement("A") + "</Other>"
        << QStringList() << 0 << 0 << QStringList();
    // Plot B stands outside the InstrumentRack element and is ignored without a warning; just the
    // content of the rack element counts.
    QTest::newRow("a rack inside another root loads")
        << QByteArray("<?xml version=\"1.0\"?>\n<Other><Note>x</Note><InstrumentRack>")
               + plotElement("A") + "</InstrumentRack>" + plotElement("B") + "</Other>"
        << QStringList{"A+"} << 0 << 0 << QStringList();
    QTest::newRow("every rack element of the document loads")
        << QByteArray("<?xml version=\"1.0\"?>\n<Racks><InstrumentRack>") + plotElement("A")
               + "</InstrumentRack><InstrumentRack>" + plotElement("B") + "</InstrumentRack></Racks>"
        << QStringList{"A+", "B+"} << 0 << 0 << QStringList();
    // The plot inside the unknown element must not be loaded, so reading has to skip the whole
    // subtree. That costs one warning, and reading goes on with plot B.
    QTest::newRow("unknown element skipped whole, the rest loads")
        << kHead + plotElement("A") + "<Gauge><CustomPlot><Title>X</Title></CustomPlot></Gauge>"
               + plotElement("B") + "</InstrumentRack>"
        << QStringList{"A+", "B+"} << 0 << 1 << QStringList();
    // The first binding loads and gives the one expected graph; message 99 is not found for device
    // 26, which drops that binding alone and keeps the plot.
    QTest::newRow("bindings, an unknown one skipped")
        << kHead
               + plotElement("A", "<CPGraph><CPGDevAddr>26</CPGDevAddr><CPGMsgId>16</CPGMsgId>"
                                  "<CPGFieldRecId>1</CPGFieldRecId></CPGraph>"
                                  "<CPGraph><CPGDevAddr>26</CPGDevAddr><CPGMsgId>99</CPGMsgId>"
                                  "<CPGFieldRecId>0</CPGFieldRecId></CPGraph>")
               + "</InstrumentRack>"
        << QStringList{"A+"} << 1 << 0
        << QStringList{"Can't find message 99 for device 26. Maybe invalid satellite device map."};
    // A parse error ends the import but undoes nothing: plot A stays loaded, plot B is not created
    // although its element was begun, and plot C is never reached.
    QTest::newRow("nested element in a text stops reading")
        << kHead + plotElement("A") + plotElement("B<i>x</i>") + plotElement("C")
               + "</InstrumentRack>"
        << QStringList{"A+"} << 0 << 0 << QStringList{"Error: Failed to parse file bad.tir: "};
}

void TestRackFile::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, plots);
    QFETCH(int, graphs);
    QFETCH(int, warnings);
    QFETCH(QStringList, criticals);

    QVERIFY(testsupport::writeFile(QStringLiteral("bad.tir"), file));
    Rack r;
    QVERIFY(r.load(QStringLiteral("rack")));
    // The mark is set beforehand to show that the import clears it. This holds for each row,
    // including the one where reading stops at a parse error.
    r.rack->setWindowModified(true);
    QtMessages messages;
    r.rack->importRackFromFile(QStringLiteral("bad.tir"));
    QStringList got;
    for (TrvCustomPlot *plot : r.rack->plotList)
        got << plot->settings.title + (plot->legend->visible() ? "+" : "");
    QCOMPARE(got, plots);
    QCOMPARE(r.rack->graphPlotMap.size(), graphs);
    QCOMPARE(messages.texts(QtWarningMsg).size(), warnings);
    // A text ending in ": " is the head of the message (the reader's own error text follows).
    const QStringList critical = messages.texts(QtCriticalMsg);
    QCOMPARE(critical.size(), criticals.size());
    for (int i = 0; i < critical.size(); ++i) {
        if (criticals.at(i).endsWith(": "))
            QVERIFY2(critical.at(i).startsWith(criticals.at(i)), qPrintable(critical.at(i)));
        else
            QCOMPARE(critical.at(i), criticals.at(i));
    }
    QVERIFY(!r.rack->isWindowModified());
}

void TestRackFile::pointNumbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << QByteArray("3000") << 3000.0;
    QTest::newRow("exponent") << QByteArray("1e+07") << 1e7;
    QTest::newRow("fraction") << QByteArray("0.333333") << 0.333333;
    QTest::newRow("not a number") << QByteArray("abc") << 0.0;
    QTest::newRow("beyond a double") << QByteArray("1e400") << 0.0;
    QTest::newRow("beyond a double, negative") << QByteArray("-1e400") << 0.0;
    // Qt's conversion from text to double accepts "inf" and "nan", so testing for a failed
    // conversion alone would not turn these two rows into 0.
    QTest::newRow("infinity") << QByteArray("inf") << 0.0;
    QTest::newRow("nan") << QByteArray("nan") << 0.0;
}

// MaxPoints and MaxVisible: text that is no finite number gives 0 (no point limit).
void TestRackFile::pointNumbers()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    // Written out instead of using plotElement(), which would put its own limits of 100 and 50
    // ahead of the texts under test.
    const QByteArray plot =
        "<CustomPlot><Title>N</Title><MaxPoints>" + text + "</MaxPoints><MaxVisible>" + text
        + "</MaxVisible><CPGraph><CPGDevAddr>26</CPGDevAddr><CPGMsgId>16</CPGMsgId>"
          "<CPGFieldRecId>0</CPGFieldRecId></CPGraph></CustomPlot>";
    QVERIFY(testsupport::writeFile(QStringLiteral("n.tir"), kHead + plot + "</InstrumentRack>"));
    Rack r;
    QVERIFY(r.load());
    r.rack->importRackFromFile(QStringLiteral("n.tir"));
    QCOMPARE(r.rack->plotList.size(), 1);
    const TrvCustomPlot *loaded = r.rack->plotList.first();
    QCOMPARE(loaded->settings.maxPoints, value);
    QCOMPARE(loaded->settings.maxVisible, value);
    // The same value has to arrive at the graph, where 0 stands for no limit.
    QCOMPARE(loaded->limitedGraph(0)->dataMaxSize(), value);
}

void TestRackFile::blankRackNameIsRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray("  ");
}

// A rack without a name would be a blank tab and menu entry: it keeps the name it had.
void TestRackFile::blankRackNameIsRefused()
{
    QFETCH(QByteArray, name);
    QVERIFY(testsupport::writeFile(QStringLiteral("blank.tir"),
                                   kHead + "<RackName>" + name + "</RackName>"
                                       + plotElement("A") + "</InstrumentRack>"));
    Rack r;
    QVERIFY(r.load(QStringLiteral("rack")));
    QtMessages messages;
    r.rack->importRackFromFile(QStringLiteral("blank.tir"));
    QCOMPARE(r.rack->objectName(), QStringLiteral("rack"));
    QCOMPARE(r.rack->actionShow->text(), QStringLiteral("rack"));
    QCOMPARE(r.rack->contextMenu->title(), QStringLiteral("rack"));
    // Refusing the name does not stop the import: the plot that follows it in the file is still
    // loaded, and the refusal is a warning, not a critical message.
    QCOMPARE(r.rack->plotList.size(), 1);
    QCOMPARE(messages.texts(QtWarningMsg),
             QStringList{"Rack file blank.tir: the rack name is empty; the rack keeps the name "
                         "rack"});
}

void TestRackFile::titleAndTabShowTheUnsavedMark_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("named when made") << false;
    QTest::newRow("named by its file") << true;
}

// Qt shows a window's modified flag only through a "[*]" in its title: the title, the rack's
// tab among tabbed docks and the floating window's title read "Power *" while the rack is
// changed and "Power" once it is saved (spaces aside), and never the placeholder itself.
void TestRackFile::titleAndTabShowTheUnsavedMark()
{
    QFETCH(bool, fromFile);
    QVERIFY(testsupport::writeFile(QStringLiteral("named.tir"),
                                   kHead + "<RackName>Power</RackName></InstrumentRack>"));
    Rack r;
    // In the file row the rack starts as "rack" and is renamed by the import, so the title must
    // keep its placeholder through a rename as well as when first set.
    QVERIFY(r.load(fromFile ? QStringLiteral("rack") : QStringLiteral("Power")));
    if (fromFile)
        r.rack->importRackFromFile(QStringLiteral("named.tir"));
    // A main window has tabs only where docks are stacked, so a second dock is needed before the
    // rack gets a tab at all. The window is its parent and deletes it.
    auto *other = new QDockWidget(QStringLiteral("Other"), &r.window);
    r.window.addDockWidget(Qt::RightDockWidgetArea, other);
    r.window.tabifyDockWidget(other, r.rack);
    QVERIFY(r.show());

    // The spacing around the mark may vary, so spaces are dropped before comparing: "Power *" and
    // "Power*" both become "Power*".
    auto shown = [](const QString &text) { return text.simplified().remove(QLatin1Char(' ')); };
    QCOMPARE(r.rack->objectName(), QStringLiteral("Power"));
    QCOMPARE(shown(tabTextOf(&r.window, r.rack)), QStringLiteral("Power"));

    QVERIFY(r.graph(r.plot()));  // a change
    QVERIFY(r.rack->isWindowModified());
    QCOMPARE(shown(r.rack->toggleViewAction()->text()), QStringLiteral("Power*"));
    QCOMPARE(shown(tabTextOf(&r.window, r.rack)), QStringLiteral("Power*"));

    // Qt logs a warning that quotes "[*]" when a window is marked as modified while its title
    // lacks the placeholder. The count at the end checks that floating and saving raise no such
    // warning.
    QtMessages messages;
    r.rack->setFloating(true);
    // Floating turns the dock into a window of its own, and its handle may not exist at once. The
    // null test has to come first, since isExposed() is called through that handle.
    QTRY_VERIFY(r.rack->windowHandle() && r.rack->windowHandle()->isExposed());
    QCOMPARE(shown(r.rack->windowHandle()->title()), QStringLiteral("Power*"));
    r.rack->slotExportRackToFile(true);
    QVERIFY(!r.rack->isWindowModified());
    QCOMPARE(shown(r.rack->windowHandle()->title()), QStringLiteral("Power"));
    QCOMPARE(messages.countContaining(QtWarningMsg, QStringLiteral("[*]")), 0);
}

// Drawing a plot takes time in proportion to its graphs: a load draws each plot once, after its
// last graph, where a draw per graph made loading quadratic.
void TestRackFile::loadDrawsEachPlotOnce()
{
    QVERIFY(testsupport::writeFile(QStringLiteral("two.tir"),
                                   kHead + plotElement("A", bindings(30))
                                       + plotElement("B", bindings(20)) + "</InstrumentRack>"));
    Rack r;
    QVERIFY(r.load());
    ReplotCounter counter;
    // The plots do not exist yet, so the counter is installed on groupPlots, which receives them,
    // and this has to happen before the import or their first draws would go uncounted.
    r.rack->ui->groupPlots->installEventFilter(&counter);
    r.rack->importRackFromFile(QStringLiteral("two.tir"));
    QCOMPARE(r.rack->plotList.size(), 2);
    QCOMPARE(r.rack->plotList.at(0)->graphCount(), 30);
    QCOMPARE(r.rack->plotList.at(1)->graphCount(), 20);
    QCOMPARE(r.rack->plotList.at(0)->legend->itemCount(), 30);
    QTRY_COMPARE(counter.total(), 2);
    // The wait above ends as soon as the total reaches 2. Handling the remaining events lets a
    // surplus queued draw show up before the plots are checked one by one.
    QCoreApplication::processEvents();
    QCOMPARE(counter.replots.value(r.rack->plotList.at(0)), 1);
    QCOMPARE(counter.replots.value(r.rack->plotList.at(1)), 1);

    // A graph added by hand is drawn at once.
    r.graph(r.rack->plotList.at(1));
    // The test handles no events between adding the graph and this check, so a draw that was
    // merely queued would leave the count at 1.
    QCOMPARE(counter.replots.value(r.rack->plotList.at(1)), 2);
}

// Ten times the graphs take about ten times the work (thread CPU time, so that other programs
// on the machine do not count); a quadratic load takes a hundred times.
void TestRackFile::loadTimeGrowsLinearly()
{
    auto cpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // The seconds are widened to 64 bits before the multiplication, as three seconds already
        // make 3000000000 nanoseconds, more than a signed 32-bit number holds.
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    // The least CPU time of `runs` loads of a plot of `graphs` graphs, up to its one draw.
    auto load = [&](int graphs, int runs) {
        const QString name = QStringLiteral("g%1.tir").arg(graphs);
        if (!testsupport::writeFile(name, kHead + plotElement("P", bindings(graphs))
                                              + "</InstrumentRack>"))
            return qint64(-1);
        // -1 means that no run has been measured yet. The failing paths return it too, so the
        // caller's check for values above zero catches both.
        qint64 best = -1;
        for (int i = 0; i < runs; ++i) {
            // Each run gets a new rack, so the checks for exactly one draw and exactly `graphs`
            // graphs are not upset by an earlier run.
            Rack r;
            if (!r.load())
                return qint64(-1);
            ReplotCounter counter;
            r.rack->ui->groupPlots->installEventFilter(&counter);
            // The clock starts after the rack and the counter are set up, so what is measured is
            // the import and the one draw. Time spent asleep in the wait costs no CPU time and
            // does not count.
            const qint64 start = cpuNs();
            r.rack->importRackFromFile(name);
            if (!QTest::qWaitFor([&counter] { return counter.total() == 1; })
                || r.rack->graphPlotMap.size() != graphs)
                return qint64(-1);
            const qint64 spent = cpuNs() - start;
            // The smallest value is kept, because disturbances such as cold caches can only add
            // time to a run.
            best = best < 0 ? spent : qMin(best, spent);
        }
        return best;
    };
    const qint64 small = load(400, 3);
    const qint64 large = load(4000, 2);
    QVERIFY(small > 0 && large > 0);
    const double ratio = double(large) / double(small);
    qInfo("400 graphs: %.1f ms, 4000 graphs: %.1f ms, ratio %.1f", small / 1e6, large / 1e6,
          ratio);
    // The bound lies between the ratio of about 10 for linear growth and about 100 for quadratic
    // growth, which leaves room for noise without letting a quadratic load through.
    QVERIFY2(ratio < 30, qPrintable(QStringLiteral("ratio %1").arg(ratio)));
}

// A malformed command line of any length is quoted by its beginning and its length.
void TestRackFile::longMalformedCommandQuotedBounded()
{
    // Four characters plus 100000 make the 100004 bytes named in the expected message. The quote
    // keeps the first 200, which are "SRC=" and 196 times X.
    const QByteArray line = "SRC=" + QByteArray(100000, 'X');
    QVERIFY(testsupport::writeFile(
        QStringLiteral("long.tir"),
        kHead + "<CommandButton><Title>Go</Title><CommandPacket>" + line
            + "</CommandPacket></CommandButton></InstrumentRack>"));
    Rack r;
    QVERIFY(r.load());
    QtMessages messages;
    r.rack->importRackFromFile(QStringLiteral("long.tir"));
    // The button is still created when its command is skipped.
    QCOMPARE(r.rack->buttonList.size(), 1);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{"Error reading queue file at \"" + QString::fromLatin1(line.left(200))
                         + "... (100004 bytes)\", insertion skipped"});
}

void TestRackFile::unknownCommandIsSkipped()
{
    // The command addresses device 0X1A, which is 26 in decimal, a device the other tests use, but
    // message 0X77 is not found there. The second button has neither description nor commands, and
    // the watch names the unknown message 99.
    const QByteArray file =
        kHead
        + "<CommandButton><Title>Go</Title><Description>d</Description>"
          "<CommandPacket>SRC=0X5, DST=0X1A, MSGID=0X77, DLEN=0X0, data:</CommandPacket>"
          "</CommandButton><CommandButton><Title>Empty</Title></CommandButton>"
          "<FieldView><FVDevAddress>26</FVDevAddress><FVMsgId>99</FVMsgId>"
          "<FVFieldId>0</FVFieldId></FieldView></InstrumentRack>";
    QVERIFY(testsupport::writeFile(QStringLiteral("cmd.tir"), file));
    Rack r;
    QVERIFY(r.load());
    QtMessages messages;
    r.rack->importRackFromFile(QStringLiteral("cmd.tir"));
    QCOMPARE(r.rack->buttonList.size(), 2);
    // Both buttons load, the first with an empty queue. Its command line is shorter than 200
    // bytes, so the message quotes it whole and gives no length.
    QCOMPARE(r.rack->buttonList.at(0)->commandQueue().size(), 0);
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{"Error reading queue file at \"SRC=0X5, DST=0X1A, MSGID=0X77, DLEN=0X0, "
                         "data:\", insertion skipped"});
    // The unknown watch is dropped without a critical message, as the list above holds the
    // command's alone, and with no watch loaded the group stays hidden.
    QVERIFY(r.rack->watchList.isEmpty());
    QVERIFY(r.rack->ui->groupWatch->isHidden());
}

void TestRackFile::unreadableFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("critical");
    QTest::addColumn<QString>("kind");  // what stands at the path (putOtherKind), if anything
    QTest::newRow("missing") << "missing.tir"
                             << "Can't open file missing.tir. No such file or directory." << "";
    // The line feed appears as \x0A in the message, which keeps it on one line of the log; printed
    // raw, the rest of the name would look like a log entry of its own.
    QTest::newRow("missing, a line feed in its name")
        << "missing\n05:00:00: ERROR: forged.tir"
        << "Can't open file missing\\x0A05:00:00: ERROR: forged.tir. No such file or directory."
        << "";
    // An empty path is ignored in silence: no message is expected, and the rack keeps its name.
    QTest::newRow("empty path") << "" << "" << "";
    // Reading these as ordinary files would go wrong in different ways: a pipe can block,
    // /dev/zero never ends and a folder has no bytes to read. The three are refused with the same
    // message.
    for (const char *kind : {"named pipe", "folder", "link to /dev/zero"}) {
        QTest::addRow("%s", kind) << "other.tir"
                                  << "Can't open file other.tir. Not a regular file." << kind;
    }
    QTest::newRow("file past the bound")
        << "large.tir"
        << QStringLiteral("Can't open file large.tir. Larger than %1 bytes.").arg(kMaxXmlFileBytes)
        << "file past the bound";
}

void TestRackFile::unreadableFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, critical);
    QFETCH(QString, kind);
    std::unique_ptr<ReaderPipe> pipe;
    if (kind == QLatin1String("file past the bound")) {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // One byte over the bound. resize() sets the length without the test having to write the
        // content.
        QVERIFY(large.resize(kMaxXmlFileBytes + 1));
    } else if (!kind.isEmpty()) {
        QVERIFY(putOtherKind(kind, path, &pipe));
    }
    Rack r;
    QVERIFY(r.load());
    QtMessages messages;
    r.rack->importRackFromFile(path);
    // Opening a named pipe for reading normally blocks until a writer opens it, so a loader that
    // simply opened the path would hang here. `pipe` stays null for kinds that need none, hence
    // the test for null first.
    QVERIFY2(!pipe || !pipe->released(), "the load was held in open()");
    QCOMPARE(messages.texts(QtCriticalMsg),
             critical.isEmpty() ? QStringList() : QStringList{critical});
    // A refused file leaves the rack with the name it got from load(), which is "Power" by
    // default.
    QCOMPARE(r.rack->objectName(), QStringLiteral("Power"));
}

// The test class is declared in a source file, not a header, so the code that moc generates for it
// has to be included below to be compiled into this program.
DRAVIN_WIDGET_TEST_MAIN(TestRackFile)
#include "tst_rackfile.moc"
