/*
 * Reads map files into a tree, writes the tree back and checks that nothing is lost, added or left
 * half written. Trees are compared as text dumps and files byte by byte, and an outside parser
 * judges whether the output is well formed. Every test function or data row starts in init() with
 * fresh device data, a fresh message log and a new map.xml in the working directory. Trees are
 * built by makeTree() on the shared device data, and diagnostics() then tells what reading or
 * writing them reported.
 */
#include "common/qtmessages.h"
#include "treefixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace treefixtures;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Checks the file with an outside XML parser; the text is empty when the file is well formed.
QString xmllintErrors(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // A missing tool counts as an error text, so callers that expect an empty string fail instead
    // of passing unchecked.
    if (tool.isEmpty())
        return QStringLiteral("xmllint is not installed");
    QProcess process;
    process.start(tool, {QStringLiteral("--noout"), path});
    // False after 30 seconds without an end, and also when the process could not be started.
    if (!process.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is tested for as well.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("exit code %1: %2").arg(process.exitCode()).arg(errors);
    // Even with exit code 0, anything printed to standard error makes the result non-empty.
    return errors;
}

// The topmost item above `item`, the tree's root when the item is attached.
const TreeItem *topOf(const TreeItem *item)
{
    while (item && item->parentItem())
        item = item->parentItem();
    return item;
}

} // namespace

// Holds what the tests share; the trees themselves are locals of the test functions, so they are
// gone before cleanup() takes the device data away.
class TestTreeMapFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void singleSatelliteRoundTripIsByteIdentical();
    void twoSatellitesRoundTrip();
    void onlyCheckedDevicesAreWritten();
    void truncatedMapKeepsWhatWasRead_data();
    void truncatedMapKeepsWhatWasRead();
    void mapFileProblems_data();
    void mapFileProblems();
    void writeFailureKeepsOldFile();
    void emptyTreeWritesWellFormedMap();

private:
    std::unique_ptr<TreeModel> makeTree(const QStringList &files);

    // Owns the device data to which each tree gets a bare pointer in makeTree().
    std::unique_ptr<DravinDataModel> m_data;
    // The diagnostics of the test function so far (see QtMessages::tagged).
    QStringList diagnostics() const { return m_messages->tagged(); }

    std::unique_ptr<QtMessages> m_messages;
};

void TestTreeMapFile::init()
{
    // Rows of mapFileProblems() put a default map below this directory. If it stayed, the later
    // row that expects no default map would find one.
    QDir(QStringLiteral("resources")).removeRecursively();
    // The log comes first so that messages from loading the devices fall within its lifetime.
    m_messages.reset(new QtMessages);
    m_data.reset(new DravinDataModel);
    QVERIFY(loadDevices(*m_data));
    QVERIFY(writeFile(QStringLiteral("map.xml"), mapFile()));
}

void TestTreeMapFile::cleanup()
{
    // Reverse order of init(): the log outlives the device data.
    m_data.reset();
    m_messages.reset();
}

std::unique_ptr<TreeModel> TestTreeMapFile::makeTree(const QStringList &files)
{
    // An empty list is allowed and makes the tree look for resources/maps/map.xml, as
    // mapFileProblems() shows.
    return std::unique_ptr<TreeModel>(new TreeModel(m_data.get(), files));
}

void TestTreeMapFile::singleSatelliteRoundTripIsByteIdentical()
{
    auto tree = makeTree({QStringLiteral("map.xml")});
    QString out = QStringLiteral("written.xml");
    QCOMPARE(tree->toXMLfile(&out, true), 0);
    // Byte equality also covers indentation, line ends and the way numbers are spelled, which a
    // comparison of dumps would miss.
    QCOMPARE(readFile(out), mapFile());
    QCOMPARE(xmllintErrors(out), QString());
    QVERIFY(diagnostics().filter(QStringLiteral("Can't create")).isEmpty());

    auto again = makeTree({out});
    QCOMPARE(dump(*again), mapFileDump());
    QCOMPARE(again->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("First satellite"));
}

void TestTreeMapFile::twoSatellitesRoundTrip()
{
    // A name holding the display suffix itself, a system with a description only, and a
    // satellite without description after one with a description.
    QVERIFY(writeFile(QStringLiteral("second.xml"),
                      "<Korvel mission=\"b\"><KorvelName>Odd (Base address 9)</KorvelName>"
                      "<CenterAddr>0x1ff</CenterAddr>"
                      "<System><SysDesc>Only description</SysDesc><Module><ModName>Bay</ModName>"
                      "<Device><DevModel>CAM</DevModel><DevName>Cam2</DevName>"
                      "<DevAddress>0x30</DevAddress></Device></Module></System></Korvel>"));
    auto tree = makeTree({QStringLiteral("map.xml"), QStringLiteral("second.xml")});
    // 0x1ff is 256 + 240 + 15 = 511, shown in decimal behind the name. The name's own "(Base
    // address 9)" must survive, hence two suffixes in one row. The XML lists no messages, so rows
    // 30-5 and 30-6 come from the device data for model CAM.
    const QStringList expected = mapFileDump()
                                 + QStringList({"Odd (Base address 9) (Base address 511)",
                                                "  Only description", "    Bay",
                                                "      30 Cam2 (CAM)", "        30-5 Shoot",
                                                "        ~30-6 Image"});
    QCOMPARE(dump(*tree), expected);

    QString out = QStringLiteral("two.xml");
    QCOMPARE(tree->toXMLfile(&out, true), 0);
    const QByteArray written = readFile(out);
    QCOMPARE(xmllintErrors(out), QString());
    // The blank after the tag name matters: without it the count would include <KorvelName> too.
    QCOMPARE(written.count("<Korvel "), 2);
    QVERIFY(written.contains("<Korvel mission=\"b\">"));
    QVERIFY(written.contains("<CenterAddr>0x1ff</CenterAddr>"));

    auto again = makeTree({out});
    QCOMPARE(dump(*again), expected);
    QCOMPARE(again->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("First satellite"));
    // The description of the first satellite must not carry over to the second, which has none.
    QCOMPARE(again->index(1, 0).data(Qt::ToolTipRole).toString(), QString());
    // The module item is the module read last, here the one from the second satellite.
    QCOMPARE(again->getModuleItem()->data(0).toString(), QStringLiteral("Bay"));
    QVERIFY(again->findDevMsg(0x30, 6));

    // Saving the read-back tree gives the same file: nothing grows from save to save.
    QString third = QStringLiteral("three.xml");
    QCOMPARE(again->toXMLfile(&third, true), 0);
    QCOMPARE(readFile(third), written);
}

void TestTreeMapFile::onlyCheckedDevicesAreWritten()
{
    auto tree = makeTree({QStringLiteral("map.xml")});
    QVERIFY(tree->setData(findRow(*tree, QStringLiteral("20 Camera (CAM)")), int(Qt::Unchecked),
                          Qt::CheckStateRole));
    QString out = QStringLiteral("checked.xml");
    QCOMPARE(tree->toXMLfile(&out, false), 0);
    QStringList expected = mapFileDump();
    // Only the device row and its two message rows go; the module around them stays in the file.
    expected.removeAll(QStringLiteral("      20 Camera (CAM)"));
    expected.removeAll(QStringLiteral("        20-5 Shoot"));
    expected.removeAll(QStringLiteral("        ~20-6 Image"));
    QCOMPARE(dump(*makeTree({out})), expected);

    // With `all` the unchecked device is written too.
    QCOMPARE(tree->toXMLfile(&out, true), 0);
    QCOMPARE(readFile(out), mapFile());

    // Nothing checked: satellite, systems and modules without a single device.
    QVERIFY(tree->setData(tree->index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(tree->toXMLfile(&out, false), 0);
    const QByteArray bare = readFile(out);
    QVERIFY(!bare.contains("<Device>"));
    QCOMPARE(bare.count("<Module>"), 2);
    QCOMPARE(xmllintErrors(out), QString());
}

// Each row gives the text to cut after, the dump rows that must remain and the name of the last
// module, empty when none was reached.
void TestTreeMapFile::truncatedMapKeepsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("cutAfter");   // the map is cut right after this text
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("moduleItem");

    const QStringList all = mapFileDump();
    // The device is still open at the cut, so its row, the last of the dump, is dropped although
    // its name was read.
    QTest::newRow("inside the last device")
        << QByteArray("<DevName>Spare</DevName>") << QStringList(all.mid(0, all.size() - 1)) << "Optics";
    // The line break and indentation belong to the searched text and must match the map exactly.
    QTest::newRow("after a device, module open")
        << QByteArray("<DevAddress>0x1a</DevAddress>\n            </Device>\n")
        << QStringList(all.mid(0, 8)) << "PDU";
    QTest::newRow("inside the first device")
        << QByteArray("<DevModel>EP") << QStringList(all.mid(0, 3)) << "PDU";
    // The partial name "Sat" is discarded and no address was read, which leaves an empty name with
    // base address 0.
    QTest::newRow("inside the satellite name")
        << QByteArray("<KorvelName>Sat") << QStringList({" (Base address 0)"}) << "";
}

void TestTreeMapFile::truncatedMapKeepsWhatWasRead()
{
    QFETCH(QByteArray, cutAfter);
    QFETCH(QStringList, tree);
    QFETCH(QString, moduleItem);

    const QByteArray full = mapFile();
    const int cut = full.indexOf(cutAfter);
    // indexOf() gives -1 for a text that is not in the map; the test then stops here instead of
    // cutting at a wrong place.
    QVERIFY(cut > 0);
    QVERIFY(writeFile(QStringLiteral("cut.xml"), full.left(cut + cutAfter.size())));
    auto model = makeTree({QStringLiteral("cut.xml")});

    QCOMPARE(diagnostics().filter(QStringLiteral("File read error: ")).size(), 1);
    QVERIFY(diagnostics().filter(QStringLiteral("in file cut.xml at line")).size() == 1);
    QCOMPARE(dump(*model), tree);
    if (moduleItem.isEmpty())
        QVERIFY(!model->getModuleItem());
    else
        QCOMPARE(model->getModuleItem()->data(0).toString(), moduleItem);

    // Every device that decodes traffic is in the tree, so it can be unchecked there.
    const TreeItem *root = model->rowCount() ? topOf(static_cast<TreeItem *>(
                                                   model->index(0, 0).internalPointer()))
                                             : nullptr;
    // A message must be found exactly when its device's row is expected, and it must hang below
    // the same root as the visible rows. For the cut inside the satellite name neither device is
    // expected, so both lookups have to return null.
    for (quint32 address : {0x1au, 0x20u}) {
        const TreeItem *packet = model->findDevMsg(address, address == 0x1a ? 1 : 5);
        const bool shown = tree.join('\n').contains(
            address == 0x1a ? QLatin1String("1A Battery") : QLatin1String("20 Camera"));
        QCOMPARE(packet != nullptr, shown);
        if (packet)
            QCOMPARE(topOf(packet), root);
    }
}

void TestTreeMapFile::mapFileProblems_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("defaultMap");   // "resources/maps/map.xml" is there
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("satellites");

    // The missing file is reported and skipped, and map.xml after it is still read. The warnings
    // carry quotes and an escaped line break because they are compared in the form in which the
    // log holds them.
    QTest::newRow("listed file missing")
        << QStringList({"nope.xml", "map.xml"}) << false
        << "\"File nope.xml does not exist.\\n\"" << 1;
    // The default map serves two ends here: writing it creates the directory "resources", and the
    // 0 satellites prove that it is not used in place of a listed file that fails.
    QTest::newRow("listed file is a directory")
        << QStringList({"resources"}) << true
        << "\"Failed to open file resources. Not a regular file.\\n\"" << 0;
    QTest::newRow("no list, no default map")
        << QStringList() << false << "\"File resources/maps/map.xml does not exist.\\n\"" << 0;
    QTest::newRow("no list, default map") << QStringList() << true << "" << 1;
}

void TestTreeMapFile::mapFileProblems()
{
    QFETCH(QStringList, files);
    QFETCH(bool, defaultMap);
    QFETCH(QString, warning);
    QFETCH(int, satellites);

    // The map has to exist before makeTree(), since the files are read while the tree is
    // constructed.
    if (defaultMap)
        QVERIFY(writeFile(QStringLiteral("resources/maps/map.xml"), mapFile()));
    auto tree = makeTree(files);
    QCOMPARE(tree->rowCount(), satellites);
    if (warning.isEmpty())
        QVERIFY2(diagnostics().isEmpty(), qPrintable(diagnostics().join('\n')));
    else
        QCOMPARE(diagnostics(), QStringList({QStringLiteral("W: ") + warning}));
    QCOMPARE(tree->findDevMsg(0x1a, 1) != nullptr, satellites > 0);
}

void TestTreeMapFile::writeFailureKeepsOldFile()
{
    auto tree = makeTree({QStringLiteral("map.xml")});

    QString missingDir = QStringLiteral("no/such/dir/map.xml");
    QCOMPARE(tree->toXMLfile(&missingDir, true), -1);
    QCOMPARE(diagnostics().filter(QStringLiteral("C: \"Can't create file no/such/dir/map.xml\"")).size(), 1);
    QVERIFY(!QFile::exists(missingDir));

    // A write that fails part-way (here: the file size limit) leaves the old file as it was.
    const QByteArray old = "<Korvel><KorvelName>Old</KorvelName></Korvel>\n";
    QVERIFY(writeFile(QStringLiteral("old.xml"), old));
    QString path = QStringLiteral("old.xml");
    // Drops the message of the first failure, so that the checks below see only the second write.
    m_messages->clear();
    int result = 0;
    {
        // The limit is meant for this block alone. The old text has 46 bytes and is written
        // beforehand; the new map is longer than 64 bytes, so writing it must fail on the way.
        testsupport::FileSizeLimit limit(64);
        QVERIFY(limit.active());
        result = tree->toXMLfile(&path, true);
    }

    QCOMPARE(result, -1);
    QCOMPARE(readFile(path), old);
    QCOMPARE(diagnostics().filter(QStringLiteral("C: \"Can't create file old.xml\"")).size(), 1);
    // The filter matches any name containing "old.xml", so a temporary file left beside it under a
    // longer name would show up as an extra entry.
    QCOMPARE(QDir().entryList(QDir::Files).filter(QStringLiteral("old.xml")),
             QStringList({QStringLiteral("old.xml")}));
}

void TestTreeMapFile::emptyTreeWritesWellFormedMap()
{
    // The only listed file is missing, which is a simple way to get a tree without satellites.
    auto tree = makeTree({QStringLiteral("nope.xml")});
    QCOMPARE(tree->rowCount(), 0);
    QString out = QStringLiteral("empty.xml");
    QCOMPARE(tree->toXMLfile(&out, true), 0);
    QCOMPARE(xmllintErrors(out), QString());
    // Building the first tree has already logged the missing file; without clearing, the final
    // check would fail on that warning.
    m_messages->clear();
    QCOMPARE(makeTree({out})->rowCount(), 0);
    QVERIFY2(diagnostics().isEmpty(), qPrintable(diagnostics().join('\n')));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestTreeMapFile)
#include "tst_treemapfile.moc"
