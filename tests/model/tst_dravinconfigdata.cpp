/*
 * Checks a configuration store from end to end: reading XML, looking up values, laying
 * command-line pairs over them and writing the file back. A typical test writes a text to
 * kConfigPath, builds a store through quietStore(), and compares looked-up values or the saved
 * bytes with what is expected. canonical() gives the exact text the writer should produce, and
 * withoutDate() removes the one part that changes from run to run. The tests share the resources
 * directory on disk, which init() empties before each of them, so none relies on files left by
 * another.
 */
#include "model/dravinconfigdata.h"
#include "common/configargs.h"
#include "common/stdoutcapture.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

namespace {

// Relative to the working directory. The reader repeats the path as given in its error messages,
// so the expected outputs in readerResults_data() contain this same text.
const QString kConfigPath = QStringLiteral("resources/config.xml");

// A store read from `path` with whatever the reader prints kept out of the test's output.
QSharedPointer<DravinConfigData> quietStore(const QString &path = QString())
{
    // The capture lasts until the store has been built and ends on return, so a test can open its
    // own capture afterwards.
    StdoutCapture capture;
    return QSharedPointer<DravinConfigData>::create(path);
}

// The file as the writer produces it, with `date` standing for the date line's content.
const char kCanonical[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
    <ConfigVer>%VER%</ConfigVer>
    <ConfigDate>%DATE%</ConfigDate>
    <ConfigGroup>
        <ConfigGroupName>Link</ConfigGroupName>
        <Parameter>
            <ParmName>CALLSIGN_GND</ParmName>
            <ParmDesc></ParmDesc>
            <ParmValue></ParmValue>
        </Parameter>
        <Parameter>
            <ParmName>Interface</ParmName>
            <ParmDesc>Link: AGWPE, KISS or UDP</ParmDesc>
            <ParmValue>KISS</ParmValue>
        </Parameter>
        <Parameter>
            <ParmName>serverPort</ParmName>
            <ParmDesc>Message server port</ParmDesc>
            <ParmValue>5000</ParmValue>
        </Parameter>
    </ConfigGroup>
    <ConfigGroup>
        <ConfigGroupName>Maps</ConfigGroupName>
        <Parameter>
            <ParmName>KorvelMap</ParmName>
            <ParmDesc>Map file</ParmDesc>
            <ParmValue>resources/maps/map.xml</ParmValue>
        </Parameter>
    </ConfigGroup>
    <Parameter>
        <ParmName>Alpha</ParmName>
        <ParmDesc>First of the ungrouped</ParmDesc>
        <ParmValue>a &lt;b&gt; &amp; &quot;c&quot;</ParmValue>
    </Parameter>
    <Parameter>
        <ParmName>DisableGUI</ParmName>
        <ParmDesc>Run without the window</ParmDesc>
        <ParmValue>0</ParmValue>
    </Parameter>
    <ConfigGroup>
        <ConfigGroupName>Zeta</ConfigGroupName>
        <Parameter>
            <ParmName>Позывной</ParmName>
            <ParmDesc>Имя станции</ParmDesc>
            <ParmValue>Станция-1</ParmValue>
        </Parameter>
    </ConfigGroup>
</Config>
)";

// Fills the two placeholders in a fresh copy of the template. Tests that never compare the date
// pass a dummy such as "d".
QByteArray canonical(const QByteArray &ver, const QByteArray &date)
{
    return QByteArray(kCanonical).replace("%VER%", ver).replace("%DATE%", date);
}

// The saved file with its date replaced by "DATE" once it has the writer's form.
QByteArray withoutDate(QByteArray text)
{
    // Only a date in the full form, such as 2020-01-02_03-04-05, is replaced. Anything else stays
    // in the text and makes the comparison with canonical("2", "DATE") fail, so the date's format
    // is checked too.
    static const QRegularExpression re(
        QStringLiteral("<ConfigDate>\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d</ConfigDate>"));
    // Going through UTF-8 in both directions keeps the Cyrillic names and values intact for the
    // byte comparison.
    QString s = QString::fromUtf8(text);
    s.replace(re, QStringLiteral("<ConfigDate>DATE</ConfigDate>"));
    return s.toUtf8();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot ending in _data fills
// the table for the test of the same name, which then runs once per row; initTestCase() runs once
// at the start and init() before every test and every row.
class TestDravinConfigData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roundTrip();
    void readerQuirks();
    void readerResults_data();
    void readerResults();
    void truncatedFiles();
    void caseInsensitiveLookup_data();
    void caseInsensitiveLookup();
    void duplicateNames();
    void commandLine_data();
    void commandLine();
    void commandLineOverridesAreNotSaved();
    void listParameters();
    void saveFailure_data();
    void saveFailure();
};

void TestDravinConfigData::initTestCase()
{
    // As the program does at start-up: command-line text is UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

// Removing the whole directory matters to tests that look at what exists: saveFailure() expects
// config.xml to be the only entry, and readerResults() needs none.xml to be absent.
void TestDravinConfigData::init()
{
    QDir(QStringLiteral("resources")).removeRecursively();
    QVERIFY(QDir().mkpath(QStringLiteral("resources")));
}

// Starts from version 7 and an old date to show that neither is carried over into the saved file.
// Everything else, including group order, escapes and empty elements, must come back byte for
// byte.
void TestDravinConfigData::roundTrip()
{
    QVERIFY(testsupport::writeFile(kConfigPath, canonical("7", "2020-01-02_03-04-05")));
    auto store = quietStore(kConfigPath);
    // The file holds the escaped form, a &lt;b&gt; &amp; &quot;c&quot;, so this proves the
    // entities are decoded on reading; the comparison after the save proves they are encoded
    // again.
    QCOMPARE(store->getParameter(QStringLiteral("Alpha")), QStringLiteral("a <b> & \"c\""));
    QCOMPARE(store->getParameter(QStringLiteral("позывной")), QStringLiteral("Станция-1"));
    QCOMPARE(store->getParameter(QStringLiteral("CALLSIGN_GND")), QStringLiteral(""));
    // QString treats null and empty as equal, so the comparison above would also pass for a
    // parameter that is not there. An existing parameter with an empty value must return a string
    // that is not null.
    QVERIFY(!store->getParameter(QStringLiteral("CALLSIGN_GND")).isNull());

    store->saveToFile(kConfigPath);
    const QByteArray saved = testsupport::readFile(kConfigPath);
    // The version is always written as 2 and the date is the time of writing.
    QCOMPARE(withoutDate(saved), canonical("2", "DATE"));

    // A second pass, starting from the store's own output, must change nothing more: what the
    // writer produces is read back without loss.
    auto again = quietStore(kConfigPath);
    again->saveToFile(kConfigPath);
    QCOMPARE(withoutDate(testsupport::readFile(kConfigPath)), canonical("2", "DATE"));
    QCOMPARE(again->getKorvelMapList(), QStringList{QStringLiteral("resources/maps/map.xml")});
}

// Feeds the reader a valid but untidy file and checks what it keeps, both through lookups and
// through the complete saved text.
void TestDravinConfigData::readerQuirks()
{
    // Elements in any order, values split over two elements, attributes, comments and unknown
    // elements, a group name after some of the group's parameters, a parameter without a value.
    const QByteArray messy = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config version="9"><ConfigVer>x</ConfigVer><Unknown>junk<ParmName>Lost</ParmName></Unknown>
<ConfigGroup>
  <Parameter><ParmValue>50</ParmValue><ParmName>Early</ParmName><ParmValue>00</ParmValue>
    <ParmDesc attr="1">Before the name</ParmDesc></Parameter>
  <ConfigGroupName>Late</ConfigGroupName>
  <!-- a comment -->
  <Parameter><ParmDesc>d</ParmDesc><ParmName>InLate</ParmName></Parameter>
</ConfigGroup>
<Parameter><ParmName>After</ParmName><ParmValue>v</ParmValue></Parameter>
</Config>)";
    QVERIFY(testsupport::writeFile(kConfigPath, messy));
    // The store starts without a path so that fromXMLFile() can be called directly, where its
    // result and its printed output can be checked.
    auto store = quietStore();
    StdoutCapture capture;
    QCOMPARE(store->fromXMLFile(kConfigPath), 0);
    QCOMPARE(capture.take(), QByteArray());

    // The two ParmValue elements, "50" and "00", are joined in file order; the name standing
    // between them does not reset the value.
    QCOMPARE(store->getParameter(QStringLiteral("Early")), QStringLiteral("5000"));
    QCOMPARE(store->getParameter(QStringLiteral("InLate")), QStringLiteral(""));
    // A ParmName outside a Parameter is forgotten when the next Parameter starts.
    QVERIFY(!store->existParameter(QStringLiteral("Lost")));

    store->saveToFile(kConfigPath);
    // Early is saved outside any group because its group's name had not been read when the
    // parameter ended, while InLate, which follows the name, is saved under Late. The ungrouped
    // parameters come out by name, After before Early, although Early was read first. The Config
    // attribute, the comment and the Unknown element leave no trace.
    const QByteArray expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
    <ConfigVer>2</ConfigVer>
    <ConfigDate>DATE</ConfigDate>
    <ConfigGroup>
        <ConfigGroupName>Late</ConfigGroupName>
        <Parameter>
            <ParmName>InLate</ParmName>
            <ParmDesc>d</ParmDesc>
            <ParmValue></ParmValue>
        </Parameter>
    </ConfigGroup>
    <Parameter>
        <ParmName>After</ParmName>
        <ParmDesc></ParmDesc>
        <ParmValue>v</ParmValue>
    </Parameter>
    <Parameter>
        <ParmName>Early</ParmName>
        <ParmDesc>Before the name</ParmDesc>
        <ParmValue>5000</ParmValue>
    </Parameter>
</Config>
)";
    QCOMPARE(withoutDate(testsupport::readFile(kConfigPath)), expected);
}

// Each row gives a path, the file content, and the expected return code, printed text and stored
// names. The codes seen here are 0 for success, -10 for an empty path, -20 for a path that cannot
// be read as a file or a Parameter ahead of Config, and -30 for an XML error.
void TestDravinConfigData::readerResults_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content"); // written to resources/config.xml first
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("stored"); // names that can be looked up afterwards

    // Config is left open on purpose so that rows can append more text. It is 77 characters long,
    // which is where the column numbers in the messages below start from.
    const QByteArray good = "<Config><Parameter><ParmName>A</ParmName><ParmValue>1</ParmValue>"
                            "</Parameter>";

    QTest::newRow("empty path") << QString() << QByteArray() << -10
                                << QByteArray("Usage: xmlstreamlint <path to XML file>\n")
                                << QStringList();
    QTest::newRow("missing file") << QStringLiteral("resources/none.xml") << QByteArray() << -20
                                  << QByteArray("File resources/none.xml does not exist.\n")
                                  << QStringList();
    QTest::newRow("directory") << QStringLiteral("resources") << QByteArray() << -20
                               << QByteArray("Failed to open file resources. Not a regular file.\n")
                               << QStringList();
    QTest::newRow("Parameter before Config")
        << kConfigPath
        << QByteArray("<Root><Parameter><ParmName>A</ParmName></Parameter><Config/></Root>")
        << -20 << QByteArray("Bad file format\n") << QStringList();
    // mid(8) drops the leading "<Config>" from `good`, which leaves a bare Parameter after the
    // closed Config. It is still stored: Config must have been seen earlier but need not be open
    // any more.
    QTest::newRow("Config closed, Parameter after it")
        << kConfigPath << QByteArray("<Root><Config/>") + good.mid(8) + "</Root>" << 0
        << QByteArray() << QStringList{QStringLiteral("A")};
    QTest::newRow("no Config, no Parameter") << kConfigPath << QByteArray("<Other/>") << 0
                                             << QByteArray() << QStringList();
    QTest::newRow("empty file")
        << kConfigPath << QByteArray() << -30
        << QByteArray("Error: Premature end of document. in file resources/config.xml at line 1, "
                      "column 0.\n")
        << QStringList();
    // The 77 characters of `good` and the 46 added here make column 123, the very end of the text.
    // A was complete before the error and stays stored, although the call returns -30.
    QTest::newRow("truncated in the second parameter")
        << kConfigPath << good + "<Parameter><ParmName>B</ParmName><ParmValue>tr" << -30
        << QByteArray("Error: Premature end of document. in file resources/config.xml at line 1, "
                      "column 123.\n")
        << QStringList{QStringLiteral("A")};
    QTest::newRow("tag mismatch")
        << kConfigPath << good + "\n<Parameter><ParmName>B</ParmValue></Parameter></Config>"
        << -30
        << QByteArray("Error: Opening and ending tag mismatch. in file resources/config.xml at "
                      "line 2, column 34.\n")
        << QStringList{QStringLiteral("A")};
    // Here the reader stops right after "&x;": 77 + 11 + 10 + 3 gives column 101.
    QTest::newRow("undeclared entity")
        << kConfigPath << good + "<Parameter><ParmName>&x;</ParmName></Parameter></Config>"
        << -30
        << QByteArray("Error: Entity 'x' not declared. in file resources/config.xml at line 1, "
                      "column 101.\n")
        << QStringList{QStringLiteral("A")};
    // The length 11, three raw bytes plus the eight of "<Config>", has to be given because the
    // first byte is zero and would otherwise end the text at once, turning this row into the empty
    // file case.
    QTest::newRow("binary garbage")
        << kConfigPath << QByteArray("\x00\xff\xfe<Config>", 11) << -30
        << QByteArray("Error: Encountered incorrectly encoded content. in file resources/config.xml at line 1, "
                      "column 1.\n")
        << QStringList();
}

void TestDravinConfigData::readerResults()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, stored);

    // Only rows that use kConfigPath have content to write; the others test the path itself and
    // must find it as init() left it.
    if (path == kConfigPath)
        QVERIFY(testsupport::writeFile(path, content));
    auto store = quietStore();
    StdoutCapture capture;
    const int got = store->fromXMLFile(path);
    // Taken straight after the call, so that nothing printed by the checks below can get mixed in.
    const QByteArray printed = capture.take();
    QCOMPARE(got, result);
    QCOMPARE(printed, output);
    for (const QString &name : stored)
        QVERIFY2(store->existParameter(name), qPrintable(name));
    // No row lists B as stored, so this requires that a parameter cut short or broken by an error
    // is never added.
    QCOMPARE(store->existParameter(QStringLiteral("B")), stored.contains(QStringLiteral("B")));
}

// Cuts the file at every possible byte and compares whatever was stored with a complete read of
// the same text.
void TestDravinConfigData::truncatedFiles()
{
    // Every proper prefix of a good file is an XML error; a parameter is stored only with its
    // whole value, never half of it.
    const QByteArray full = canonical("2", "2021-01-01_00-00-00");
    auto complete = quietStore();
    QVERIFY(testsupport::writeFile(kConfigPath, full));
    {
        // The inner block ends this capture before the loop opens others.
        StdoutCapture capture;
        QCOMPARE(complete->fromXMLFile(kConfigPath), 0);
    }
    const QStringList names{QStringLiteral("CALLSIGN_GND"), QStringLiteral("Interface"),
                            QStringLiteral("serverPort"),   QStringLiteral("KorvelMap"),
                            QStringLiteral("Alpha"),        QStringLiteral("DisableGUI"),
                            QStringLiteral("Позывной")};
    // The range stops just past "</Config>", so the longest prefix tried lacks only the final ">".
    // The newline after it is left out because the document is already complete without it.
    const int end = full.indexOf("</Config>") + int(qstrlen("</Config>"));
    for (int n = 0; n < end; ++n) {
        // `n` counts bytes, so some cuts fall in the middle of a two-byte Cyrillic letter. With n
        // = 0 the file is empty, which is an error as well.
        QVERIFY(testsupport::writeFile(kConfigPath, full.left(n)));
        auto store = quietStore();
        StdoutCapture capture;
        const int result = store->fromXMLFile(kConfigPath);
        const QByteArray printed = capture.take();
        QVERIFY2(result == -30, qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));
        QVERIFY(printed.startsWith("Error: ") && printed.endsWith(".\n"));
        for (const QString &name : names) {
            // A missing name is fine, since the cut may come before it. A name that is present
            // must have its final value: a cut after "50" of serverPort's 5000 must leave
            // serverPort out, not store 50.
            if (store->existParameter(name))
                QCOMPARE(store->getParameter(name), complete->getParameter(name));
        }
    }
}

// Covers Latin and Cyrillic case differences. "Interfac" shows that a mere prefix of a name does
// not match.
void TestDravinConfigData::caseInsensitiveLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value"); // null: not a parameter

    QTest::newRow("as written") << "Interface" << "KISS";
    QTest::newRow("lower case") << "interface" << "KISS";
    QTest::newRow("upper case") << "INTERFACE" << "KISS";
    QTest::newRow("mixed, other parameter") << "SERVERport" << "5000";
    QTest::newRow("non-ASCII, upper case") << "ПОЗЫВНОЙ" << "Станция-1";
    QTest::newRow("absent") << "Interfac" << QString();
    QTest::newRow("empty name") << "" << QString();
}

void TestDravinConfigData::caseInsensitiveLookup()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QVERIFY(testsupport::writeFile(kConfigPath, canonical("2", "d")));
    auto store = quietStore(kConfigPath);
    // A null value in the table marks a name that must not be found, and existParameter() and
    // getParameter() have to agree on that.
    QCOMPARE(store->existParameter(name), !value.isNull());
    const QString got = store->getParameter(name);
    // Compared separately because the value check below cannot tell null from empty.
    QCOMPARE(got.isNull(), value.isNull());
    QCOMPARE(got, value);
}

// Names that differ only in case are the same parameter within one group, but the same name in two
// groups makes two parameters.
void TestDravinConfigData::duplicateNames()
{
    QVERIFY(testsupport::writeFile(kConfigPath, R"(<Config>
<ConfigGroup><ConfigGroupName>A</ConfigGroupName>
<Parameter><ParmName>Twice</ParmName><ParmValue>1</ParmValue></Parameter>
<Parameter><ParmName>TWICE</ParmName><ParmValue>2</ParmValue></Parameter>
<Parameter><ParmName>Both</ParmName><ParmValue>in A</ParmValue></Parameter>
</ConfigGroup>
<ConfigGroup><ConfigGroupName>B</ConfigGroupName>
<Parameter><ParmName>Both</ParmName><ParmValue>in B</ParmValue></Parameter>
</ConfigGroup>
</Config>)"));
    auto store = quietStore(kConfigPath);
    // The later entry wins in both cases: TWICE replaces Twice within group A, and a lookup of
    // Both, which takes no group, gives group B's value.
    QCOMPARE(store->getParameter(QStringLiteral("twice")), QStringLiteral("2"));
    QCOMPARE(store->getParameter(QStringLiteral("both")), QStringLiteral("in B"));

    store->saveToFile(kConfigPath);
    const QByteArray saved = withoutDate(testsupport::readFile(kConfigPath));
    // The replaced entry disappears completely: only the later spelling and its value 2 are
    // written.
    QCOMPARE(saved.count("<ParmName>Twice</ParmName>"), 0);
    QCOMPARE(saved.count("<ParmName>TWICE</ParmName>"), 1);
    QCOMPARE(saved.count("<ParmValue>1</ParmValue>"), 0);
    // Each group keeps its own parameter of the shared name.
    QVERIFY(saved.contains("<ConfigGroupName>A</ConfigGroupName>\n"
                           "        <Parameter>\n"
                           "            <ParmName>Both</ParmName>\n"
                           "            <ParmDesc></ParmDesc>\n"
                           "            <ParmValue>in A</ParmValue>"));
    QVERIFY(saved.contains("<ConfigGroupName>B</ConfigGroupName>\n"
                           "        <Parameter>\n"
                           "            <ParmName>Both</ParmName>\n"
                           "            <ParmDesc></ParmDesc>\n"
                           "            <ParmValue>in B</ParmValue>"));
}

// `args` is a flat list of names and values in turn. Each row then looks up one name, often in
// another spelling than the one passed.
void TestDravinConfigData::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value"); // null: not a parameter

    QTest::newRow("no arguments") << QStringList() << "Interface" << "KISS";
    QTest::newRow("overrides a file value") << QStringList{"Interface", "UDP"} << "interface"
                                            << "UDP";
    QTest::newRow("name in another case") << QStringList{"interface", "AGWPE"} << "Interface"
                                          << "AGWPE";
    QTest::newRow("later pair wins") << QStringList{"Interface", "UDP", "INTERFACE", "AGWPE"}
                                     << "Interface" << "AGWPE";
    QTest::newRow("new name") << QStringList{"NewParm", "7"} << "newparm" << "7";
    // A last name without a value is not stored, not even as an empty parameter, and the next row
    // shows that the pair before it still counts.
    QTest::newRow("unpaired last name ignored")
        << QStringList{"NewParm", "7", "Dangling"} << "Dangling" << QString();
    QTest::newRow("unpaired last name, pair before it kept")
        << QStringList{"Interface", "UDP", "Dangling"} << "Interface" << "UDP";
    // The pair sets a parameter called "--Interface", so the lookup of Interface still gives KISS
    // from the file. The next row finds the same pair under its dashed name.
    QTest::newRow("dashes are part of the name")
        << QStringList{"--Interface", "UDP"} << "Interface" << "KISS";
    QTest::newRow("dashed name is its own parameter")
        << QStringList{"--Interface", "UDP"} << "--interface" << "UDP";
    // Nothing is split at "=": the name is "Interface=UDP" and its value is "x".
    QTest::newRow("equals sign is part of the name")
        << QStringList{"Interface=UDP", "x"} << "Interface" << "KISS";
    QTest::newRow("UTF-8 text") << QStringList{"позывной", "Ärger-Ω"} << "Позывной"
                                << "Ärger-Ω";
    // An empty value is a real override, so the parameter must exist and return an empty string
    // that is not null.
    QTest::newRow("empty value") << QStringList{"Interface", ""} << "Interface" << "";
}

void TestDravinConfigData::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QVERIFY(testsupport::writeFile(kConfigPath, canonical("2", "d")));
    auto store = quietStore(kConfigPath);
    // The pairs are applied after the file has been read, which is what lets them override its
    // values.
    applyArgs(*store, args);
    QCOMPARE(store->existParameter(name), !value.isNull());
    const QString got = store->getParameter(name);
    QCOMPARE(got.isNull(), value.isNull());
    QCOMPARE(got, value);
}

// The pairs cover an existing name, an existing name in another case and a name the file lacks.
// Comparing the complete saved file shows that none of them reaches it.
void TestDravinConfigData::commandLineOverridesAreNotSaved()
{
    QVERIFY(testsupport::writeFile(kConfigPath, canonical("2", "d")));
    auto store = quietStore(kConfigPath);
    applyArgs(*store, {QStringLiteral("Interface"), QStringLiteral("UDP"),
                       QStringLiteral("serverport"), QStringLiteral("6000"),
                       QStringLiteral("RunOnly"), QStringLiteral("1")});
    QCOMPARE(store->getParameter(QStringLiteral("Interface")), QStringLiteral("UDP"));
    QCOMPARE(store->getParameter(QStringLiteral("RunOnly")), QStringLiteral("1"));

    // A save without edits writes the file's values back, spelled as in the file.
    store->saveToFile(kConfigPath);
    QCOMPARE(withoutDate(testsupport::readFile(kConfigPath)), canonical("2", "DATE"));
    // The run keeps its overrides.
    QCOMPARE(store->getParameter(QStringLiteral("serverPort")), QStringLiteral("6000"));
}

// KorvelMap, DeviceDesc and InstrumentRack can be given several times. Their lists gather every
// value, whereas getParameter() returns a single one.
void TestDravinConfigData::listParameters()
{
    QVERIFY(testsupport::writeFile(kConfigPath, R"(<Config>
<ConfigGroup><ConfigGroupName>Maps</ConfigGroupName>
<Parameter><ParmName>KorvelMap</ParmName><ParmValue>m1.xml</ParmValue></Parameter>
<Parameter><ParmName>DeviceDesc</ParmName><ParmValue>d1.xml</ParmValue></Parameter>
</ConfigGroup>
<Parameter><ParmName>KorvelMap</ParmName><ParmValue>m2.xml</ParmValue></Parameter>
<Parameter><ParmName>instrumentrack</ParmName><ParmValue>r1.tir</ParmValue></Parameter>
</Config>)"));
    auto store = quietStore(kConfigPath);
    applyArgs(*store, {QStringLiteral("KorvelMap"), QStringLiteral("m3.xml"),
                       QStringLiteral("devicedesc"), QStringLiteral("d9.xml")});

    // Values are listed in the order they were given, across groups and ungrouped entries, with
    // the command line last. The parentheses around the list are needed because the macro would
    // otherwise split its arguments at the commas inside the braces.
    QCOMPARE(store->getKorvelMapList(),
             (QStringList{QStringLiteral("m1.xml"), QStringLiteral("m2.xml"),
                          QStringLiteral("m3.xml")}));
    QCOMPARE(store->getParameter(QStringLiteral("KorvelMap")), QStringLiteral("m3.xml"));
    // Only the exact spelling collects into a list; other spellings are ordinary parameters.
    QCOMPARE(store->getDeviceDescList(), QStringList{QStringLiteral("d1.xml")});
    // The pair named "devicedesc" adds nothing to the list but still overrides the plain lookup,
    // which ignores case. The file's "instrumentrack" below behaves the same way: an empty list,
    // yet a value that can be looked up.
    QCOMPARE(store->getParameter(QStringLiteral("DeviceDesc")), QStringLiteral("d9.xml"));
    QVERIFY(store->getInstrumentRackList().isEmpty());
    QCOMPARE(store->getParameter(QStringLiteral("InstrumentRack")), QStringLiteral("r1.tir"));
}

// Three ways for a save to fail: no directory to write into, a directory in place of the file, and
// a write that stops partway.
void TestDravinConfigData::saveFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("sizeLimit"); // 0: none
    QTest::newRow("missing directory") << QStringLiteral("resources/missing/config.xml") << 0;
    QTest::newRow("path is a directory") << QStringLiteral("resources") << 0;
    // The limit of 64 bytes is far below the size of the file. In the writer's form it is reached
    // right after the version digit: 39 bytes for the XML line, 9 for the Config line and 16 more.
    QTest::newRow("disk full") << kConfigPath << 64;
}

// Whatever the reason for the failure, the save must report it, leave the existing config.xml as
// it was and add nothing to the directory.
void TestDravinConfigData::saveFailure()
{
    QFETCH(QString, path);
    QFETCH(int, sizeLimit);
    const QByteArray original = canonical("2", "d");
    QVERIFY(testsupport::writeFile(kConfigPath, original));
    auto store = quietStore(kConfigPath);
    applyArgs(*store, {QStringLiteral("Interface"), QStringLiteral("UDP")});

    // The message is expected as well as hidden: Qt Test fails the test if it never arrives. The
    // inner quotes are part of the text and have to match exactly.
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable(QStringLiteral("\"Can't create file %1\"").arg(path)));
    if (sizeLimit > 0) {
        // `limit` exists only inside this block, so the file checks below run after it has gone
        // out of scope.
        testsupport::FileSizeLimit limit{rlim_t(sizeLimit)};
        QVERIFY(limit.active());
        store->saveToFile(path);
    } else {
        store->saveToFile(path);
    }
    // A missing directory has to stay missing; saving must not create it.
    QVERIFY(!QFileInfo::exists(QStringLiteral("resources/missing")));
    QVERIFY(QFileInfo(QStringLiteral("resources")).isDir());
    // Matters most in the row with the size limit, where kConfigPath is itself the target: the old
    // content must survive a write that breaks off. The dummy date "d" would give away even a
    // successful save.
    QCOMPARE(testsupport::readFile(kConfigPath), original);
    // Any partly written or temporary file left beside config.xml would show up as a second entry.
    QCOMPARE(QDir(QStringLiteral("resources")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("config.xml")});
}

// The .moc file has to be included after the class because the Q_OBJECT class is declared in this
// source file and not in a header.
DRAVIN_WIDGET_TEST_MAIN(TestDravinConfigData)
#include "tst_dravinconfigdata.moc"
