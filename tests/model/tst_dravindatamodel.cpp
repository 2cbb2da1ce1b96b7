/*
 * Checks how DravinDataModel turns XML device descriptions into records, what it drops or
 * complains about, and how its cursors walk the result. Small builder functions put documents
 * together as byte arrays; a test writes them to disk, loads them with fromXMLFile(),
 * fromXMLFileList() or loadDevXMLs(), and then looks at packets, memoryBlocks and memoryAccess.
 * Complaints come by two routes that are checked apart: errors of the XML reader are captured from
 * standard output, while messages about the content are gathered by the collector that init()
 * creates and cleanup() destroys. init() also deletes the resources directory, so files there
 * don't pass from one test to the next.
 */
#include "model/dravindatamodel.h"
#include "common/qtmessages.h"
#include "common/stdoutcapture.h"
#include "common/testsupport.h"

#include <QtTest>

#include <memory>

using testsupport::writeFile;

namespace {

// The body goes in as it is, as do the arguments of the builders below, so markup characters meant
// as text must already be escaped.
QByteArray doc(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>\n" + body + "</Devices>\n";
}

// The id is written in decimal: packet(0x1A, ...) yields a PacId of 26. DataLen is fixed at 4
// whatever the fields add up to.
QByteArray packet(quint32 id, const QByteArray &name, const QByteArray &inner = QByteArray(),
                  const QByteArray &type = "datain")
{
    return "<Packet><PacType>" + type + "</PacType><PacId>" + QByteArray::number(id) +
           "</PacId><PacName>" + name + "</PacName><DataLen>4</DataLen>" + inner + "</Packet>\n";
}

// A null value leaves FldValue out, while an empty one that is not null writes an empty element.
// extra follows the value, which is where the tests put FldByteOrder and Limit.
QByteArray field(const QByteArray &type, int len, const QByteArray &name,
                 const QByteArray &value = QByteArray(), const QByteArray &extra = QByteArray())
{
    QByteArray out = "<Field><FldType>" + type + "</FldType><FldName>" + name +
                     "</FldName><FldLen>" + QByteArray::number(len) + "</FldLen>";
    if (!value.isNull())
        out += "<FldValue>" + value + "</FldValue>";
    return out + extra + "</Field>";
}

// DevModel goes before the inner elements, so the packets and memory descriptions after it get the
// model name.
QByteArray device(const QByteArray &model, const QByteArray &inner)
{
    return "<Device><DevModel>" + model + "</DevModel>" + inner + "</Device>\n";
}

// Follows the container's own order. The tests expect that to be the order of storing, as the keys
// are the packet numbers counted from 1.
QStringList packetNames(const DravinDataModel &model)
{
    QStringList names;
    for (const DravinPacketRecord *p : model.packets)
        names << p->PacName;
    return names;
}

// A description file using every element the reader knows.
const QByteArray kFullFile = doc(
    "<Device>\n"
    " <DevModel>PW</DevModel><DevModel>R</DevModel>\n"
    " <SchemeVersion>2</SchemeVersion>\n"
    " <Packet kind=\"ignored\">\n"
    "  <PacType>datain</PacType><PacId>0x10</PacId><PacName>Status</PacName>\n"
    "  <PacDesc><!-- shown in the tree -->Power status</PacDesc><DataLen>010</DataLen>\n"
    "  <Field>\n"
    "   <FldType>uint</FldType><FldName>volts</FldName><FldDesc>Bus voltage</FldDesc>\n"
    "   <FldOffset>0</FldOffset><FldLen>16</FldLen><FldByteOrder>BE</FldByteOrder>\n"
    "   <FldEdit>YES</FldEdit><FldValue>0x10</FldValue>\n"
    "   <Limit><LimType>&lt;=</LimType><LimAction>warning</LimAction><LimDesc>High</LimDesc>"
    "<LimValue>100</LimValue></Limit>\n"
    "   <Limit><LimType>enum</LimType><LimAction>deny</LimAction><LimDesc>Nominal</LimDesc>"
    "<LimValue>0x78</LimValue></Limit>\n"
    "  </Field>\n"
    "  <Field><FldType>int</FldType><FldName>temp</FldName><FldOffset>16</FldOffset>"
    "<FldLen>8</FldLen><FldByteOrder>LE</FldByteOrder><FldEdit>NO</FldEdit>"
    "<FldValue>-5</FldValue></Field>\n"
    "  <Group><Field><FldType>string</FldType><FldName> label </FldName><FldOffset>24"
    "</FldOffset><FldLen>8</FldLen><FldEdit>no</FldEdit></Field></Group>\n"
    " </Packet>\n"
    " <Packet><PacType>command</PacType><PacId>1</PacId><PacName>Reset</PacName>"
    "<DataLen>0</DataLen></Packet>\n"
    " <MemoryBlock><MemName>Flash</MemName><MemDesc>Main flash</MemDesc>"
    "<MemAddr>0x08000000</MemAddr><MemSize>131072</MemSize></MemoryBlock>\n"
    " <MemoryAccess>\n"
    "  <EnterMemModeCmd>0x20</EnterMemModeCmd><ExitMemModeCmd>0x21</ExitMemModeCmd>\n"
    "  <WriteMemCmd>0x22</WriteMemCmd><WriteMemAddrFld>addr</WriteMemAddrFld>\n"
    "  <WriteMemSizeFld>size</WriteMemSizeFld><WriteMemDataFld>data</WriteMemDataFld>\n"
    "  <FWUpdateCmd>0x23</FWUpdateCmd><FWUpdAddrFld>uaddr</FWUpdAddrFld>\n"
    "  <FWUpdSizeFld>usize</FWUpdSizeFld><FWUpdCrc32Fld>crc</FWUpdCrc32Fld>\n"
    "  <WriteMemBlockSz>128</WriteMemBlockSz><WriteMemPause>50</WriteMemPause>\n"
    "  <DefaultWriteMem>Flash</DefaultWriteMem>\n"
    " </MemoryAccess>\n"
    "</Device>\n");

} // namespace

// The tests write their files under relative paths, so the working directory must be writable.
class TestDravinDataModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsDescriptionFile();
    void enumerationMismatchDropsPacket_data();
    void enumerationMismatchDropsPacket();
    void loadsXmlFilesInLowerCaseNameOrder();
    void duplicatePacketKeys();
    void fileErrors_data();
    void fileErrors();
    void errorInsideMemoryElementIsReported_data();
    void errorInsideMemoryElementIsReported();
    void memoryBlockEndsAtForeignChild();
    void defaultAndLimitValueMessages();
    void numericFieldWiderThanItsType_data();
    void numericFieldWiderThanItsType();
    void longNamesAndValuesQuotedBounded_data();
    void longNamesAndValuesQuotedBounded();
    void schemeVersion();
    void elementsWithoutTheirRecordAreIgnored();
    void passes();
    void badInputNeverCrashes_data();
    void badInputNeverCrashes();

private:
    // The diagnostics of the test function so far (see QtMessages::tagged).
    QStringList diagnostics() const { return m_messages->tagged(); }

    // Exists from init() to cleanup(), so diagnostics() must not be called outside a test
    // function.
    std::unique_ptr<QtMessages> m_messages;
};

void TestDravinDataModel::init()
{
    // Every test function brings its own description files.
    QDir(QStringLiteral("resources")).removeRecursively();
    // cleanup() has emptied the pointer by now, so the former collector is gone before this one is
    // made; reset() alone would destroy it afterwards.
    m_messages.reset(new QtMessages);
}

void TestDravinDataModel::cleanup()
{
    m_messages.reset();
}

void TestDravinDataModel::readsDescriptionFile()
{
    QVERIFY(writeFile(QStringLiteral("full.xml"), kFullFile));
    DravinDataModel model;
    QString path = QStringLiteral("full.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    QVERIFY2(diagnostics().isEmpty(), qPrintable(diagnostics().join('\n')));

    // Packets are numbered from 1, fields from 0 and limits from 1. With two packets stored, the
    // next free number is 3.
    QCOMPARE(model.packets.keys(), QList<quint32>({1, 2}));
    QCOMPARE(model.nextPacketNumber, 3u);
    const DravinPacketRecord *status = model.packets.value(1);
    QCOMPARE(status->number, 1u);
    // The two DevModel elements, "PW" and "R", are joined into one name.
    QCOMPARE(status->DevModel, QStringLiteral("PWR"));
    QCOMPARE(status->SchemeVersion, 2u);
    QCOMPARE(status->PacType, DravinPacketRecord::DATAIN);
    QCOMPARE(status->PacId, 0x10u);
    QCOMPARE(status->PacName, QStringLiteral("Status"));
    // The XML comment inside the element is no part of the text.
    QCOMPARE(status->PacDesc, QStringLiteral("Power status"));
    // The file says 010, and the leading zero makes it octal, so the length is 8 and not 10.
    QCOMPARE(status->DataLen, 8u);
    QCOMPARE(status->fields.keys(), QList<quint32>({0, 1, 2}));

    const DravinFieldRecord *volts = status->fields.value(0);
    QCOMPARE(volts->number, 0u);
    QCOMPARE(volts->FldType, DravinFieldRecord::UINT);
    QCOMPARE(volts->FldName, QStringLiteral("volts"));
    QCOMPARE(volts->FldDesc, QStringLiteral("Bus voltage"));
    QCOMPARE(volts->FldLen, 16u);
    QCOMPARE(volts->FldByteOrder, DravinFieldRecord::BE);
    QVERIFY(volts->FldEdit);
    QCOMPARE(volts->FldValue, QStringLiteral("0x10"));
    // The default 0x10 becomes an unsigned 16. The radix keeps the fact that it was written in
    // hex, which the number alone no longer shows.
    QCOMPARE(volts->value, QVariant(16u));
    QCOMPARE(volts->radix, DravinFieldRecord::RadixHex);
    QCOMPARE(volts->limits.keys(), QList<quint32>({1, 2}));
    const DravinLimitRecord *high = volts->limits.value(1);
    QCOMPARE(high->LimType, DravinLimitRecord::LESS_OR_EQUAL);
    QCOMPARE(high->LimAction, DravinLimitRecord::WARNING);
    QCOMPARE(high->LimDesc, QStringLiteral("High"));
    // A limit's value takes the type of its field, here unsigned, and the 0x78 of the second limit
    // is read as hex in the same way.
    QCOMPARE(high->value, QVariant(100u));
    QCOMPARE(volts->limits.value(2)->LimType, DravinLimitRecord::ENUMVAL);
    QCOMPARE(volts->limits.value(2)->LimAction, DravinLimitRecord::DENY);
    QCOMPARE(volts->limits.value(2)->value, QVariant(0x78u));

    const DravinFieldRecord *temp = status->fields.value(1);
    QCOMPARE(temp->FldType, DravinFieldRecord::INT);
    QCOMPARE(temp->FldOffset, 16u);
    QCOMPARE(temp->FldByteOrder, DravinFieldRecord::LE);
    QVERIFY(!temp->FldEdit);
    QCOMPARE(temp->value, QVariant(-5));
    QCOMPARE(temp->radix, DravinFieldRecord::RadixDec);

    // Read from inside an unknown element; texts are kept untrimmed; only "NO" forbids edits.
    const DravinFieldRecord *label = status->fields.value(2);
    QCOMPARE(label->FldType, DravinFieldRecord::STRING);
    QCOMPARE(label->FldName, QStringLiteral(" label "));
    QVERIFY(label->FldEdit);
    // A string field without FldValue gets an empty string, which draws no complaint.
    QCOMPARE(label->value, QVariant(QString()));
    // Little-endian is what a field without FldByteOrder gets.
    QCOMPARE(label->FldByteOrder, DravinFieldRecord::LE);

    const DravinPacketRecord *reset = model.packets.value(2);
    QCOMPARE(reset->PacType, DravinPacketRecord::COMMAND);
    QCOMPARE(reset->PacId, 1u);
    QVERIFY(reset->fields.isEmpty());

    QCOMPARE(model.memoryBlocks.size(), 1);
    const DravinMemoryDesc *flash = model.memoryBlocks.value(QStringLiteral("PWR"));
    // The model is the QObject parent, so the description is deleted together with it.
    QCOMPARE(flash->parent(), &model);
    QCOMPARE(flash->DevModel, QStringLiteral("PWR"));
    QCOMPARE(flash->MemName, QStringLiteral("Flash"));
    QCOMPARE(flash->MemDesc, QStringLiteral("Main flash"));
    QCOMPARE(flash->MemAddr, 0x08000000u);
    QCOMPARE(flash->MemSize, 131072u);

    QCOMPARE(model.memoryAccess.size(), 1);
    const DravinMemAccessDesc *acc = model.memoryAccess.value(QStringLiteral("PWR"));
    QCOMPARE(acc->parent(), &model);
    QCOMPARE(acc->DevModel, QStringLiteral("PWR"));
    QCOMPARE(acc->EnterMemModeCmd, 0x20u);
    QCOMPARE(acc->ExitMemModeCmd, 0x21u);
    QCOMPARE(acc->WriteMemCmd, 0x22u);
    QCOMPARE(acc->WriteMemAddrFld, QStringLiteral("addr"));
    QCOMPARE(acc->WriteMemSizeFld, QStringLiteral("size"));
    QCOMPARE(acc->WriteMemDataFld, QStringLiteral("data"));
    QCOMPARE(acc->FWUpdateCmd, 0x23u);
    QCOMPARE(acc->FWUpdAddrFld, QStringLiteral("uaddr"));
    QCOMPARE(acc->FWUpdSizeFld, QStringLiteral("usize"));
    QCOMPARE(acc->FWUpdCrc32Fld, QStringLiteral("crc"));
    QCOMPARE(acc->WriteMemBlockSz, 128u);
    QCOMPARE(acc->WriteMemPause, 50u);
    QCOMPARE(acc->DefaultWriteMem, QStringLiteral("Flash"));

    // The dump prints the id in decimal: 0x10 appears as 16, between the model and the packet
    // name.
    QVERIFY(model.toString().startsWith(QStringLiteral("Dravin data structure\nPacket: 1 PWR 16 "
                                                       "Status\n   Field: UInt volts 0\n")));
}

// In every row one enumeration text is off by case, blanks or spelling, and the rest of the packet
// is valid, so nothing else can be the reason for dropping it.
void TestDravinDataModel::enumerationMismatchDropsPacket_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QStringList>("messages");

    const QByteArray f = field("uint", 8, "f", "1");
    QTest::newRow("PacType Command") << packet(1, "bad", f, "Command") << QStringList();
    QTest::newRow("PacType with spaces") << packet(1, "bad", f, " command ") << QStringList();
    // An unknown field type is the one mismatch here that also leaves a message; the other rows
    // expect silence.
    QTest::newRow("FldType INT")
        << packet(1, "bad", field("INT", 8, "f", "1"))
        << QStringList({"W: bool DravinFieldRecord::str2type(const QString&) \"Unknown string "
                        "with type: INT\""});
    QTest::newRow("FldByteOrder be")
        << packet(1, "bad", field("uint", 16, "f", "1", "<FldByteOrder>be</FldByteOrder>"))
        << QStringList();
    QTest::newRow("LimType ==")
        << packet(1, "bad",
                  field("uint", 8, "f", "1", "<Limit><LimType>==</LimType><LimValue>1</LimValue>"
                                             "</Limit>"))
        << QStringList();
    // The type "=" is a known one, so the action is what fails: "Deny" differs from "deny" by its
    // capital.
    QTest::newRow("LimAction Deny")
        << packet(1, "bad",
                  field("uint", 8, "f", "1", "<Limit><LimType>=</LimType><LimAction>Deny"
                                             "</LimAction><LimValue>1</LimValue></Limit>"))
        << QStringList();
}

void TestDravinDataModel::enumerationMismatchDropsPacket()
{
    QFETCH(QByteArray, bad);
    QFETCH(QStringList, messages);

    // The faulty packet comes first, which shows that the reader carries on behind it.
    QVERIFY(writeFile(QStringLiteral("enum.xml"),
                      doc(device("M", bad + packet(2, "good", field("uint", 8, "f", "1"))))));
    DravinDataModel model;
    QString path = QStringLiteral("enum.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    QCOMPARE(packetNames(model), QStringList({"good"}));
    // The dropped packet used up no number: the good one is stored under 1.
    QCOMPARE(model.packets.value(1)->PacId, 2u);
    QCOMPARE(diagnostics(), messages);
}

void TestDravinDataModel::loadsXmlFilesInLowerCaseNameOrder()
{
    {
        // No directory: nothing is read, nothing is reported.
        DravinDataModel model;
        StdoutCapture out;
        model.loadDevXMLs();
        QVERIFY(model.packets.isEmpty());
        QCOMPARE(out.text(), QString());
    }

    const QString dir = QStringLiteral("resources/devices/");
    // Lower-case order puts "_" before letters; upper-case order would put "A" first.
    QVERIFY(writeFile(dir + "b.xml", doc(device("M", packet(1, "b")))));
    // The extension matches in capitals too.
    QVERIFY(writeFile(dir + "A.XML", doc(device("M", packet(1, "A")))));
    QVERIFY(writeFile(dir + "_x.xml", doc(device("M", packet(1, "_x")))));
    // This file and the next three are not taken: two end in another extension, one is hidden, and
    // one lies below a directory that is itself named like a description.
    QVERIFY(writeFile(dir + "c.xml.bak", doc(device("M", packet(1, "bak")))));
    QVERIFY(writeFile(dir + "notes.txt", doc(device("M", packet(1, "txt")))));
    QVERIFY(writeFile(dir + ".hidden.xml", doc(device("M", packet(1, "hidden")))));
    QVERIFY(writeFile(dir + "sub.xml/inner.xml", doc(device("M", packet(1, "inner")))));

    DravinDataModel model;
    StdoutCapture out;
    model.loadDevXMLs();
    QCOMPARE(out.text(), QString());
    QCOMPARE(packetNames(model), QStringList({"_x", "A", "b"}));
    QCOMPARE(model.packets.keys(), QList<quint32>({1, 2, 3}));

    // The list is read in its own order, so b comes before _x. The missing entry is reported and
    // passed over without changing the result of 0.
    QStringList list{dir + "b.xml", QStringLiteral("missing.xml"), dir + "_x.xml"};
    DravinDataModel listed;
    StdoutCapture out2;
    QCOMPARE(listed.fromXMLFileList(&list), 0);
    // A null list counts as nothing to read.
    QCOMPARE(listed.fromXMLFileList(nullptr), 0);
    QCOMPARE(out2.text(), QStringLiteral("File missing.xml does not exist.\n"));
    QCOMPARE(packetNames(listed), QStringList({"b", "_x"}));
}

void TestDravinDataModel::duplicatePacketKeys()
{
    // 0xabc01 and 0xbc01 share the low 16 bits, so they share a key within one model.
    QVERIFY(writeFile(QStringLiteral("resources/devices/a.xml"),
                      doc(device("M", packet(0xBC01, "First") + packet(0xABC01, "Second")) +
                          device("N", packet(0xBC01, "Other")))));
    // The same id and model in another file is no duplicate: the check covers one file at a time.
    QVERIFY(writeFile(QStringLiteral("resources/devices/b.xml"),
                      doc(device("M", packet(0xBC01, "Again")))));
    DravinDataModel model;
    model.loadDevXMLs();
    // Second is refused, since 0xabc01 & 0xffff is 0xbc01. Other has another model, and Again
    // comes from another file. Again gets number 3, so the refused packet used none.
    QCOMPARE(packetNames(model), QStringList({"First", "Other", "Again"}));
    QCOMPARE(model.packets.value(3)->DevModel, QStringLiteral("M"));
    // The message gives the full id, not the 16 bits compared.
    QCOMPARE(diagnostics(),
             QStringList({"W: \"Packet 0xabc01 (Second) for device M already exists, skip!\""}));
}

// Results are -10 for a null path, -20 for a path that is missing or no regular file, and -30 for
// an error from the XML reader.
void TestDravinDataModel::fileErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("stored");

    // A null path makes the test pass a null pointer. Null content, here and in the next two rows,
    // means that no file is written.
    QTest::newRow("null path") << QString() << QByteArray() << -10
                               << "Usage: xmlstreamlint <path to XML file>\n" << QStringList();
    QTest::newRow("missing") << "nothere.xml" << QByteArray() << -20
                             << "File nothere.xml does not exist.\n" << QStringList();
    QTest::newRow("directory") << "adir.xml" << QByteArray() << -20
                               << "Failed to open file adir.xml. Not a regular file.\n"
                               << QStringList();
    // QByteArray("") is empty but not null, so a file of zero bytes is written.
    QTest::newRow("empty file") << "empty.xml" << QByteArray("") << -30
                                << "Error: Premature end of document. in file empty.xml at line 1, "
                                   "column 0.\n"
                                << QStringList();
    // A file name is outside input: a line feed in it does not end the line.
    QTest::newRow("empty file, a line feed in its name")
        << "empty\n05:00:00: ERROR: forged.xml" << QByteArray("") << -30
        << "Error: Premature end of document. in file empty\\x0A05:00:00: ERROR: forged.xml at "
           "line 1, column 0.\n"
        << QStringList();
    QTest::newRow("tag mismatch keeps earlier packets")
        << "bad.xml"
        << QByteArray("<D><Device><DevModel>M</DevModel>\n") + packet(1, "kept") +
               "<Packet><PacName>x</Name>\n" + packet(2, "lost") + "</Device></D>\n"
        << -30 << "Error: Opening and ending tag mismatch. in file bad.xml at line 3, column 25.\n"
        << QStringList({"kept"});
    // The last line is cut after 8 + 7 + 1 + 4 = 20 characters, which gives the column.
    QTest::newRow("truncated") << "cut.xml"
                               << QByteArray("<D><Device><DevModel>M</DevModel>") +
                                      packet(1, "kept") + "<Packet><PacId>2</Pa"
                               << -30
                               << "Error: Premature end of document. in file cut.xml at line 2, "
                                  "column 20.\n"
                               << QStringList({"kept"});
}

void TestDravinDataModel::fileErrors()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QString, output);
    QFETCH(QStringList, stored);

    // The directory row has null content like the missing file, so it has to be told apart by its
    // name.
    if (path == QLatin1String("adir.xml"))
        QVERIFY(QDir().mkpath(path));
    else if (!content.isNull())
        QVERIFY(writeFile(path, content));

    DravinDataModel model;
    StdoutCapture out;
    const int got = model.fromXMLFile(path.isNull() ? nullptr : &path);
    QCOMPARE(out.text(), output);
    QCOMPARE(got, result);
    QCOMPARE(packetNames(model), stored);
    // Reader errors go to standard output only.
    QVERIFY2(diagnostics().isEmpty(), qPrintable(diagnostics().join('\n')));
}

// The first two rows have a child element where plain text is expected; the other three just stop
// in the middle.
void TestDravinDataModel::errorInsideMemoryElementIsReported_data()
{
    QTest::addColumn<QByteArray>("memory");
    QTest::addColumn<bool>("complete");   // the rest of the document follows

    QTest::newRow("MemName holding an element")
        << QByteArray("<MemoryBlock><MemName><b>x</b></MemName><MemSize>4</MemSize>"
                      "</MemoryBlock>\n")
        << true;
    QTest::newRow("access field name holding an element")
        << QByteArray("<MemoryAccess><WriteMemCmd>1</WriteMemCmd><FWUpdAddrFld>a<i/>"
                      "</FWUpdAddrFld></MemoryAccess>\n")
        << true;
    QTest::newRow("document ends inside a block's child")
        << QByteArray("<MemoryBlock><MemAddr>1") << false;
    QTest::newRow("document ends inside a block") << QByteArray("<MemoryBlock><MemAddr>1</MemAddr>")
                                                  << false;
    QTest::newRow("document ends inside an access description")
        << QByteArray("<MemoryAccess>\n<WriteMemCmd>1</WriteMemCmd>") << false;
}

void TestDravinDataModel::errorInsideMemoryElementIsReported()
{
    QFETCH(QByteArray, memory);
    QFETCH(bool, complete);

    // For a complete row the rest is well-formed, so the error comes from the child element alone.
    // The packet "after" must not turn up, as reading stops at the error.
    const QByteArray tail = complete ? packet(2, "after") + "</Device></D>\n" : QByteArray();
    QVERIFY(writeFile(QStringLiteral("mem.xml"),
                      "<D><Device><DevModel>M</DevModel>\n" + packet(1, "before") + memory + tail));
    DravinDataModel model;
    QString path = QStringLiteral("mem.xml");
    StdoutCapture out;
    QCOMPARE(model.fromXMLFile(&path), -30);
    const QString text = out.text();
    // Wording and position differ between the rows, so just the fixed parts of the line are
    // compared.
    QVERIFY2(text.startsWith(QLatin1String("Error: ")) &&
                 text.contains(QLatin1String(" in file mem.xml at line ")) &&
                 text.endsWith(QLatin1String(".\n")),
             qPrintable(text));
    QCOMPARE(packetNames(model), QStringList({"before"}));
    QVERIFY(model.memoryBlocks.isEmpty());
    QVERIFY(model.memoryAccess.isEmpty());
    // Memory descriptions are children of the model, so one left half-read would show up here even
    // when it is in neither container. The stored packet does not count: it is no child.
    QVERIFY(model.children().isEmpty());
}

void TestDravinDataModel::memoryBlockEndsAtForeignChild()
{
    // Note is foreign to a block and ends its reading: MemName came earlier and is kept, while
    // MemSize 5 comes later and is lost, leaving 0. The second block and the packet show that the
    // elements behind it are read as usual.
    QVERIFY(writeFile(QStringLiteral("mem.xml"),
                      doc(device("M", "<MemoryBlock><MemName>Boot</MemName><Note>x</Note>"
                                      "<MemSize>5</MemSize></MemoryBlock>"
                                      "<MemoryBlock><MemAddr>0x100</MemAddr></MemoryBlock>" +
                                          packet(1, "after")))));
    DravinDataModel model;
    QString path = QStringLiteral("mem.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    QCOMPARE(model.memoryBlocks.size(), 2);
    // The block read last comes first within its model.
    QList<DravinMemoryDesc *> blocks = model.memoryBlocks.values(QStringLiteral("M"));
    QCOMPARE(blocks.at(0)->MemAddr, 0x100u);
    QCOMPARE(blocks.at(0)->MemSize, 0u);
    QCOMPARE(blocks.at(1)->MemName, QStringLiteral("Boot"));
    QCOMPARE(blocks.at(1)->MemSize, 0u);
    QCOMPARE(blocks.at(1)->MemAddr, 0u);
    QCOMPARE(packetNames(model), QStringList({"after"}));
}

void TestDravinDataModel::defaultAndLimitValueMessages()
{
    // For 8 bits, 300 is above the unsigned maximum of 255, and the 200 in the limit is above the
    // signed maximum of 127. "unset" has no default at all, which is reported for an integer field
    // but not for the string field "text".
    const QByteArray fields =
        field("uint", 8, "big", "300") + field("uint", 8, "unset") + field("string", 0, "text") +
        // The default is parsed with the type and length standing at the end tag.
        "<Field><FldValue>0X20</FldValue><FldType>uint</FldType><FldLen>8</FldLen>"
        "<FldName>late</FldName></Field>" +
        field("int", 8, "t", "1",
              "<Limit><LimType>&gt;</LimType><LimDesc>Hi</LimDesc><LimValue>200</LimValue></Limit>");
    QVERIFY(writeFile(QStringLiteral("values.xml"), doc(device("M", packet(16, "P", fields)))));
    DravinDataModel model;
    QString path = QStringLiteral("values.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    // The messages follow the order of the document. "late" raises none, as 0X20 is 32 and fits.
    QCOMPARE(diagnostics(),
             QStringList(
                 {"C: \"field big has incompatible default value (300) for type uint, Device: M, "
                  "MsgId: 16\"",
                  "C: \"field unset has incompatible default value () for type uint, Device: M, "
                  "MsgId: 16\"",
                  "C: \"Limit Hi for field t has incompatible value (200) for type int\""}));

    // The packet is stored with the values as parsed.
    QCOMPARE(model.packets.size(), 1);
    const DravinPacketRecord *p = model.packets.value(1);
    // 300 is kept whole, not cut to 8 bits, so code that uses the value must not take it to fit
    // the field.
    QCOMPARE(p->fields.value(0)->value, QVariant(300u));
    QCOMPARE(p->fields.value(1)->value, QVariant(0u));
    QCOMPARE(p->fields.value(2)->value, QVariant(QString()));
    // The prefix is read as hex in capitals too.
    QCOMPARE(p->fields.value(3)->value, QVariant(32u));
    QCOMPARE(p->fields.value(3)->radix, DravinFieldRecord::RadixHex);
    QCOMPARE(p->fields.value(4)->limits.value(1)->value, QVariant(200));
    QCOMPARE(p->fields.value(4)->limits.value(1)->LimType, DravinLimitRecord::MORE);
}

// The limit is what the type can hold: 64 bits for integers, time_t and double, 32 for float. Data
// and strings have none. The int rows at 64 and 65 and the float rows at 32 and 33 stand on either
// side of the boundary.
void TestDravinDataModel::numericFieldWiderThanItsType_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<int>("limit");   // 0: the packet is kept

    QTest::newRow("int 64") << QByteArray("int") << 64 << "Int" << 0;
    QTest::newRow("int 65") << QByteArray("int") << 65 << "Int" << 64;
    QTest::newRow("uint 72") << QByteArray("uint") << 72 << "UInt" << 64;
    QTest::newRow("time_t 65") << QByteArray("time_t") << 65 << "time_t" << 64;
    QTest::newRow("float 32") << QByteArray("float") << 32 << "Float" << 0;
    QTest::newRow("float 16") << QByteArray("float") << 16 << "Float" << 0;
    QTest::newRow("float 33") << QByteArray("float") << 33 << "Float" << 32;
    QTest::newRow("double 64") << QByteArray("double") << 64 << "Double" << 0;
    QTest::newRow("double 128") << QByteArray("double") << 128 << "Double" << 64;
    QTest::newRow("data 128") << QByteArray("data") << 128 << "Hex data" << 0;
    QTest::newRow("string 256") << QByteArray("string") << 256 << "String" << 0;
}

void TestDravinDataModel::numericFieldWiderThanItsType()
{
    QFETCH(QByteArray, type);
    QFETCH(int, length);
    QFETCH(QString, displayName);
    QFETCH(int, limit);

    // The value 1 suits all the types tried here, so the length is the one thing left to complain
    // about.
    QVERIFY(writeFile(QStringLiteral("wide.xml"),
                      doc(device("M", packet(0x1A, "Wide", field(type, length, "w", "1")) +
                                          packet(2, "next")))));
    DravinDataModel model;
    QString path = QStringLiteral("wide.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    if (limit == 0) {
        QCOMPARE(packetNames(model), QStringList({"Wide", "next"}));
        QVERIFY2(diagnostics().isEmpty(), qPrintable(diagnostics().join('\n')));
    } else {
        // One field too wide costs the whole packet, and the packet after it is still read.
        QCOMPARE(packetNames(model), QStringList({"next"}));
        QCOMPARE(diagnostics(),
                 QStringList({QStringLiteral("W: \"Field w of packet 0x1a (Wide) for device M is %1 "
                                             "bits long, more than type %2 holds (%3 bits), skip "
                                             "packet!\"")
                                  .arg(length)
                                  .arg(displayName)
                                  .arg(limit)}));
    }
}

void TestDravinDataModel::longNamesAndValuesQuotedBounded_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<QStringList>("kinds");   // of the diagnostics, in order
    QTest::addColumn<int>("bounded");          // texts of the file quoted bounded

    // Far longer than a quote may be. As a default or limit value it is no number either, which is
    // what triggers the message in those rows.
    const QByteArray big(5000, 'N');
    QTest::newRow("packet named twice")
        << device("M", packet(1, big) + packet(1, big)) << QStringList{"W"} << 1;
    QTest::newRow("default value")
        << device("M", packet(1, "P", field("uint", 8, big, big))) << QStringList{"C"} << 2;
    QTest::newRow("limit value")
        << device("M", packet(1, "P",
                              field("int", 8, "t", "1",
                                    "<Limit><LimType>&gt;</LimType><LimDesc>" + big +
                                        "</LimDesc><LimValue>" + big + "</LimValue></Limit>")))
        << QStringList{"C"} << 2;
    // There is no default, so a first message quotes field and model; the second quotes field,
    // packet and model. That makes 2 + 3 = 5.
    QTest::newRow("field wider than its type")
        << device(big, packet(1, big, field("uint", 72, big))) << QStringList{"C", "W"} << 5;
}

// A name or value of a description file is quoted by its first characters and its length,
// however long it is.
void TestDravinDataModel::longNamesAndValuesQuotedBounded()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, kinds);
    QFETCH(int, bounded);

    QVERIFY(writeFile(QStringLiteral("long.xml"), doc(devices)));
    DravinDataModel model;
    QString path = QStringLiteral("long.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    const QStringList messages = diagnostics();
    QStringList shownKinds;
    for (const QString &m : messages) {
        shownKinds << m.left(1);
        // A quote takes 200 characters plus the 16 of "... (5000 bytes)", so three of them need
        // 648 and leave room for the wording below 1000.
        QVERIFY2(m.size() < 1000, qPrintable(m.left(300)));
    }
    QVERIFY2(shownKinds == kinds, qPrintable(messages.join('\n').left(2000)));
    // The length suffix ends a match, so a quoted text is counted once.
    QCOMPARE(messages.join('\n').count(QString(200, 'N') + "... (5000 bytes)"), bounded);
}

void TestDravinDataModel::schemeVersion()
{
    // A version holds on for later devices of the same file: B states none and gets A's 2. The
    // text 0x2 is not read as hex and gives 0, while blanks round the 1 do no harm.
    QVERIFY(writeFile(QStringLiteral("resources/devices/1.xml"),
                      doc(device("A", "<SchemeVersion>2</SchemeVersion>" + packet(1, "a")) +
                          device("B", packet(1, "b")) +
                          device("C", "<SchemeVersion>0x2</SchemeVersion>" + packet(1, "c")) +
                          device("D", "<SchemeVersion> 1 </SchemeVersion>" + packet(1, "d")))));
    // A new file starts over at 0 rather than with the 1 of D.
    QVERIFY(writeFile(QStringLiteral("resources/devices/2.xml"), doc(device("E", packet(1, "e")))));
    DravinDataModel model;
    model.loadDevXMLs();
    QStringList got;
    for (const DravinPacketRecord *p : model.packets)
        got << p->PacName + QString::number(p->SchemeVersion);
    QCOMPARE(got, QStringList({"a2", "b2", "c0", "d1", "e0"}));
}

void TestDravinDataModel::elementsWithoutTheirRecordAreIgnored()
{
    // Elements are placed in front of and behind the packet they could belong to. Before it there
    // is no record to attach them to; after it, they must not reach back into the packet just
    // stored.
    QVERIFY(writeFile(QStringLiteral("stray.xml"),
                      doc("<PacName>x</PacName><FldName>y</FldName><LimValue>1</LimValue>"
                          "<Field><FldName>orphan</FldName><Limit><LimValue>1</LimValue></Limit>"
                          "</Field><Limit><LimDesc>z</LimDesc></Limit>" +
                          packet(7, "nomodel", field("uint", 8, "f", "3")) +
                          "<Field><FldName>late</FldName></Field><Limit/><PacName>after</PacName>"
                          "<MemoryBlock><Packet><PacName>p</PacName></Packet></MemoryBlock>")));
    DravinDataModel model;
    QString path = QStringLiteral("stray.xml");
    QCOMPARE(model.fromXMLFile(&path), 0);
    // "after" did not rename the packet, and the one inside the MemoryBlock was not stored.
    QCOMPARE(packetNames(model), QStringList({"nomodel"}));
    const DravinPacketRecord *p = model.packets.value(1);
    // A packet outside any device is stored with an empty model.
    QCOMPARE(p->DevModel, QString());
    QCOMPARE(p->fields.size(), 1);
    QVERIFY(p->fields.value(0)->limits.isEmpty());
}

void TestDravinDataModel::passes()
{
    // Device A is split in two with B between, so a pass over A has to skip b1 and carry on.
    QVERIFY(writeFile(QStringLiteral("resources/devices/1.xml"),
                      doc(device("A", packet(1, "a1")) + device("B", packet(1, "b1")) +
                          device("A", packet(2, "a2") + "<MemoryBlock><MemName>X</MemName>"
                                                        "</MemoryBlock><MemoryBlock><MemName>Y"
                                                        "</MemName></MemoryBlock>"
                                                        "<MemoryAccess><WriteMemCmd>5"
                                                        "</WriteMemCmd></MemoryAccess>") +
                          device("B", "<MemoryBlock><MemName>Z</MemName></MemoryBlock>"))));
    QVERIFY(writeFile(QStringLiteral("resources/devices/2.xml"), doc(packet(9, "plain"))));
    DravinDataModel model;
    model.loadDevXMLs();
    QCOMPARE(packetNames(model), QStringList({"a1", "b1", "a2", "plain"}));

    QString a = QStringLiteral("A");
    QString none = QStringLiteral("C");

    // A model without packets: null at once, no pass left running.
    QVERIFY(model.nextPacketDevModel(&none, true) == nullptr);
    QCOMPARE(model.nextPacket(false)->PacName, QStringLiteral("a1"));

    // nextPacket and nextPacketDevModel share one cursor.
    QCOMPARE(model.nextPacketDevModel(&a, true)->PacName, QStringLiteral("a1"));
    // Moving the cursor to b1 costs the A pass nothing, as the next A packet lies behind it.
    // Mixing the calls can skip packets, though: had a2 been returned here, the A pass would have
    // missed it.
    QCOMPARE(model.nextPacket(false)->PacName, QStringLiteral("b1"));
    QCOMPARE(model.nextPacketDevModel(&a, false)->PacName, QStringLiteral("a2"));
    // The search runs past "plain" to the end, and returning null ends the pass.
    QVERIFY(model.nextPacketDevModel(&a, false) == nullptr);
    // The pass ended: the next call starts over whatever restart says.
    QCOMPARE(model.nextPacketDevModel(&a, false)->PacName, QStringLiteral("a1"));
    QCOMPARE(model.nextPacketDevModel(&a, true)->PacName, QStringLiteral("a1"));

    // A null model name matches packets outside any device.
    QCOMPARE(model.nextPacketDevModel(nullptr, true)->PacName, QStringLiteral("plain"));
    QVERIFY(model.nextPacketDevModel(nullptr, false) == nullptr);

    // The pass runs over a snapshot: a packet stored meanwhile is not part of it.
    QCOMPARE(model.nextPacket(true)->PacName, QStringLiteral("a1"));
    DravinPacketRecord extra;
    extra.PacName = QStringLiteral("extra");
    // Four packets came from the files, so this one is number 5.
    QCOMPARE(model.insertPacket(extra)->number, 5u);
    QStringList rest;
    while (DravinPacketRecord *p = model.nextPacket(false))
        rest << p->PacName;
    QCOMPARE(rest, QStringList({"b1", "a2", "plain"}));

    // Memory blocks: last read first within the model.
    QCOMPARE(model.nextMemoryDevModel(a, true)->MemName, QStringLiteral("Y"));
    QCOMPARE(model.nextMemoryDevModel(a, false)->MemName, QStringLiteral("X"));
    QVERIFY(model.nextMemoryDevModel(a, false) == nullptr);
    // The null before ended the pass over A, so a call without restart begins one for B.
    QCOMPARE(model.nextMemoryDevModel(QStringLiteral("B"), false)->MemName, QStringLiteral("Z"));

    QCOMPARE(model.nextMemAccessDevModel(a, true)->WriteMemCmd, 5u);
    // A has one access description, so the second call finds the end.
    QVERIFY(model.nextMemAccessDevModel(a, false) == nullptr);
    QVERIFY(model.nextMemAccessDevModel(QStringLiteral("B"), true) == nullptr);
}

void TestDravinDataModel::badInputNeverCrashes_data()
{
    QTest::addColumn<QByteArray>("content");

    // Takes every seventh length from 0 on, so cuts fall inside tags and texts as well as between
    // elements, and the first row is an empty file.
    for (int cut = 0; cut < kFullFile.size(); cut += 7)
        QTest::addRow("cut at %d", cut) << kFullFile.left(cut);
    const char bad[] = {'<', '>', '&', '\0', '\xff', '/', '"'};
    // Position 40 is the first letter of the root element's name, so the XML declaration before it
    // stays intact.
    for (int pos = 40; pos < kFullFile.size(); pos += 29) {
        QByteArray corrupt = kFullFile;
        // 29 leaves 1 when divided by 7, so successive rows take successive bytes of the list: 40
        // gives index 5, 69 index 6 and 98 index 0.
        corrupt[pos] = bad[pos % int(sizeof(bad))];
        QTest::addRow("byte %d corrupted", pos) << corrupt;
    }
    QTest::newRow("binary noise") << QByteArray::fromHex("3c3f786d6c00fffe3c443e00");
    QTest::newRow("unclosed comment") << QByteArray("<D><Device><!-- <Packet>");
    // Ten references per level turn 10 characters into 100, 1000, 10000 and finally 100000 for e.
    QTest::newRow("entity bomb refused")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE D [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                      "<D><Device><DevModel>&e;</DevModel></Device></D>");
}

void TestDravinDataModel::badInputNeverCrashes()
{
    QFETCH(QByteArray, content);

    QVERIFY(writeFile(QStringLiteral("bad.xml"), content));
    DravinDataModel model;
    QString path = QStringLiteral("bad.xml");
    StdoutCapture out;
    const int result = model.fromXMLFile(&path);
    const QString text = out.text();
    // Some damaged content is still well-formed, so 0 is accepted beside -30. The error line must
    // appear exactly when the result is -30.
    QVERIFY2(result == 0 || result == -30, qPrintable(QString::number(result)));
    QCOMPARE(text.startsWith(QLatin1String("Error: ")), result == -30);
    // Whatever was stored is whole.
    for (DravinPacketRecord *p : model.packets) {
        // The copy has to bring along as many fields as the stored record holds.
        DravinPacketRecord copy(*p);
        QCOMPARE(copy.fields.size(), p->fields.size());
    }
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDravinDataModel)
#include "tst_dravindatamodel.moc"
