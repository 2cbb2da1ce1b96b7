// The command schedule dock: the one message that carries the whole table to the on-board
// scheduler, its board address and start shift, its refusals and its two file kinds.

#include "common/fileanswers.h"
#include "common/modaldialogs.h"
#include "common/spacecraft.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "common/scopedworkdir.h"

#include "model/dravinconfigdata.h"
#include "model/dravintablerecord.h"
#include "tables/commandschedule.h"
#include "tables/dravintableview.h"
#include "tables/editabletablemodel.h"

#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtEndian>
#include <QtTest>

using testsupport::FileAnswers;
using testsupport::closeMessageBoxes;

namespace {

using Record = QSharedPointer<DravinTableRecord>;

// These two numbers must agree with DevAddress and PacId in the XML texts below, because the tests
// look the packet up by them.
constexpr quint32 kDevice = 0x20;
constexpr quint32 kCommand = 0x0102;

// A satellite at base address 0x10 whose device at 0x20 takes the 3-byte command 0x0102.
const char kDevices[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Devices><Device><DevModel>DEV</DevModel>
 <Packet><PacType>command</PacType><PacId>0x0102</PacId><PacName>Load</PacName>
 <DataLen>3</DataLen><Field><FldType>data</FldType><FldName>payload</FldName>
 <FldOffset>0</FldOffset><FldLen>24</FldLen><FldValue>aabbcc</FldValue></Field></Packet>
</Device></Devices>
)";
// The map places a device of model DEV, and that DevModel text is what ties it to the packet list
// above. CenterAddr 0x10 shows up later as the source of the schedule message.
const char kMap[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Korvel><KorvelName>Sat</KorvelName><KorvelDesc>Test</KorvelDesc><CenterAddr>0x10</CenterAddr>
 <System><SysName>Bus</SysName><SysDesc>Bus</SysDesc><Module><ModName>Core</ModName>
 <ModDesc>Core</ModDesc><Device><DevModel>DEV</DevModel><DevName>Unit</DevName>
 <DevDesc>Unit</DevDesc><DevAddress>0x20</DevAddress></Device></Module></System>
</Korvel>
)";

// Republishes the panel's layout, its Validate button and the save slot, so that the tests can
// inspect and call them directly. It adds no behaviour of its own.
class Schedule : public CommandSchedule
{
public:
    using CommandSchedule::CommandSchedule;
    using CommandSchedule::m_pBtnValidate;
    using CommandSchedule::m_pButtonsLayout;
    using CommandSchedule::slotBtnSavePressed;
};

// Reads four bytes, lowest first, starting at `at`. The pointer arithmetic is unchecked, so the
// caller must make sure that at least at + 4 bytes exist.
qint32 le32(const QByteArray &bytes, int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

} // namespace

// The spacecraft is loaded once and shared by the tests, while the folder, the model and the dock
// are built anew for each one. A test may therefore change parameters or rows without affecting
// the next.
class TestCommandSchedule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panel();
    void oneRowMessage_data();
    void oneRowMessage();
    void boardAddressFromConfiguration();
    void startShift();
    void rowWithoutItemSendsFromOne();
    void refusedTables_data();
    void refusedTables();
    void save_data();
    void save();
    void saveEmpty();

private:
    Record addRow();
    Record send();

    // Owns the tree that the models and the row records point into. It is declared first and so
    // destroyed last, after everything that refers to it.
    testsupport::LoadedSpacecraft m_craft;
    std::unique_ptr<testsupport::ScopedWorkDir> m_workDir;  // each test's own
    QSharedPointer<DravinTableModel> m_model;
    std::unique_ptr<Schedule> m_dock;
};

void TestCommandSchedule::initTestCase()
{
    // QSignalSpy can store a signal's argument only when its type is registered, and send() reads
    // the record back through the same registration.
    qRegisterMetaType<Record>();
    QVERIFY(m_craft.loadFiles(kDevices, kMap));
    // Stops here if the constants and the XML disagree, since each addRow() would otherwise build
    // its record from a null item.
    QVERIFY(m_craft.tree->findDevMsg(kDevice, kCommand));
}

// Builds the folder first, then the model, then the dock that takes the model. cleanup() has
// emptied the pointers by then, so the objects of two tests do not exist side by side.
void TestCommandSchedule::init()
{
    m_workDir.reset(new testsupport::ScopedWorkDir);
    QVERIFY(m_workDir->isValid());
    m_model.reset(new EditableTableModel(m_craft.tree.get()));
    m_dock.reset(new Schedule(QStringLiteral("Command Schedule.2"), m_model));
}

void TestCommandSchedule::cleanup()
{
    // Reverse order of init(): the dock goes before the model it presents, and the folder last.
    m_dock.reset();
    m_model.reset();
    m_workDir.reset();
}

// Composes the message before inserting, so the row carries its bytes. It returns the pointer the
// model holds for the last row, so a later edit of notes or timeShift reaches the table itself.
Record TestCommandSchedule::addRow()
{
    Record rec(new DravinTableRecord(m_craft.tree->findDevMsg(kDevice, kCommand)));
    rec->composeDravinMessage();
    m_model->insertPacket(rec);
    return m_model->recordPtrAtRow(m_model->getRecordCount() - 1);
}

// Presses Send Schedule and returns the one record it announced (null when none).
Record TestCommandSchedule::send()
{
    // The spy must exist before the slot runs, and the signal must be emitted before the slot
    // returns. Two announcements also give null, so the callers' QVERIFY catches a double send as
    // well as a missing one.
    QSignalSpy spy(m_dock.get(), &CommandSchedule::scheduleReady);
    m_dock->slotBtnSendSchedulePressed();
    return spy.size() == 1 ? spy.at(0).at(0).value<Record>() : Record();
}

void TestCommandSchedule::panel()
{
    // Send Schedule heads the panel, Validate stands just before the closing stretch, and
    // the dock presents its model.
    auto *first = qobject_cast<QPushButton *>(m_dock->m_pButtonsLayout->itemAt(0)->widget());
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("Send Schedule"));
    // The stretch counts as a layout item: it sits at count - 1, which puts Validate at count - 2.
    const int count = m_dock->m_pButtonsLayout->count();
    QCOMPARE(m_dock->m_pButtonsLayout->itemAt(count - 2)->widget(), m_dock->m_pBtnValidate);
    QVERIFY(m_dock->m_pButtonsLayout->itemAt(count - 1)->spacerItem());
    QCOMPARE(m_model->m_pParent, static_cast<QObject *>(m_dock.get()));
    // 5 is the board address while no parameter has been given; the "default" row of oneRowMessage
    // relies on it too.
    QCOMPARE(m_dock->boardAddress(), 5u);
}

void TestCommandSchedule::oneRowMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("destination");
    // The byte arrays are given an explicit length because their zero bytes would otherwise end
    // the text. The address goes low byte first, so 5 becomes 05 00.
    QTest::newRow("default") << QString() << QString() << QByteArray("\x05\x00", 2);
    QTest::newRow("hex") << "BoardAddress" << "0x10" << QByteArray("\x10\x00", 2);
    // The prefix selects the base: 010 is octal and gives 8, while 300 below is decimal, 0x012C,
    // and goes out as 2c 01.
    QTest::newRow("octal") << "BoardAddress" << "010" << QByteArray("\x08\x00", 2);
    QTest::newRow("decimal") << "BoardAddress" << "300" << QByteArray("\x2c\x01", 2);
    // Text that is no number yields address 0, not the default 5. A parameter whose name differs,
    // even only in case, leaves the default in place.
    QTest::newRow("not a number") << "BoardAddress" << "x" << QByteArray("\x00\x00", 2);
    QTest::newRow("other case") << "boardaddress" << "0x10" << QByteArray("\x05\x00", 2);
    QTest::newRow("other name") << "HexDisplayFormat" << "0x10" << QByteArray("\x05\x00", 2);
}

void TestCommandSchedule::oneRowMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, destination);
    if (!name.isEmpty())
        m_dock->slotParamChanged(name, value);
    const Record row = addRow();
    row->notes = QStringLiteral("first");

    // The clock is read before and after the send, so the check on the send time still holds when
    // a second turns over in between.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Record rec = send();
    QVERIFY(rec);
    const QByteArray wire = dravin::toWire(rec->message);
    // The head is four 16-bit values, low byte first: id 0xF030, source 0x10 (the satellite's base
    // address), the board address, and the length 0x11, which is 17.
    QCOMPARE(wire.left(8), QByteArray("\x30\xF0\x10\x00", 4) + destination + QByteArray("\x11\x00", 2));
    // The 17 data bytes are 2 for the row count, 4 for the send time, 8 for the row's own head and
    // 3 for its payload.
    QCOMPARE(wire.size(), 8 + 17);
    QCOMPARE(wire.mid(8, 2), QByteArray("\x01\x00", 2));
    // The default start of the chain: 10 s after validation.
    const qint32 sendTime = le32(wire, 10);
    QVERIFY2(sendTime >= before + 10 && sendTime <= QDateTime::currentSecsSinceEpoch() + 10,
             qPrintable(QString::number(sendTime - before)));
    // The row travels as a complete message: id 0x0102, source 0x10, destination 0x20, length 3,
    // then the payload aabbcc.
    QCOMPARE(QByteArray::fromHex("0201100020000300aabbcc"), wire.mid(14));

    // The record: the first row's, carrying the schedule.
    QCOMPARE(rec->dataBytes, wire.mid(8));
    QCOMPARE(rec->status, int(DravinTableRecord::WAITSEND));
    QCOMPARE(rec->header.PacId, 0xF030u);
    QCOMPARE(rec->header.PacName, QStringLiteral("Schedule"));
    QCOMPARE(rec->receiver, quint32(qFromLittleEndian<quint16>(destination.constData())));
    QCOMPARE(rec->notes, QStringLiteral("first"));
    QCOMPARE(rec->treeItem, row->treeItem);
    // The announced record is a new one that shares the row's tree item. Sending adds nothing to
    // the table, which still has its single row.
    QVERIFY(rec != row);
    QCOMPARE(m_model->getRecordCount(), 1u);
}

void TestCommandSchedule::boardAddressFromConfiguration()
{
    // The store finds a parameter whatever the case of its name in the file.
    QVERIFY(testsupport::writeFile(
        "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
                      "<Parameter><ParmName>boardADDRESS</ParmName><ParmValue>0x2A</ParmValue>"
                      "</Parameter>\n<Parameter><ParmName>SchedulerTimeShiftSec</ParmName>"
                      "<ParmValue>100</ParmValue></Parameter>\n</Config>\n"));
    DravinConfigData config(QStringLiteral("config.xml"));
    // Unlike slotParamChanged, which ignored "boardaddress" in oneRowMessage, the configuration
    // lookup accepts another case.
    QCOMPARE(config.getParameter("BoardAddress"), QStringLiteral("0x2A"));
    m_dock->applyParameters(config);
    QCOMPARE(m_dock->boardAddress(), 0x2Au);

    addRow();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Record rec = send();
    QVERIFY(rec);
    QCOMPARE(rec->message.destination, quint16(0x2A));
    // dataBytes starts after the 8-byte head, so the time found at offset 10 of the wire is at
    // offset 2 here. A bound of 100 cannot be met by the default shift of 10.
    QVERIFY(le32(rec->dataBytes, 2) >= before + 100);
}

void TestCommandSchedule::startShift()
{
    // The same parameter given through the slot instead of a file: 30 replaces the default shift
    // of 10 seconds.
    m_dock->slotParamChanged("SchedulerTimeShiftSec", "30");
    addRow();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Record rec = send();
    QVERIFY(rec);
    const qint32 sendTime = le32(rec->dataBytes, 2);
    QVERIFY(sendTime >= before + 30 && sendTime <= QDateTime::currentSecsSinceEpoch() + 30);
}

void TestCommandSchedule::rowWithoutItemSendsFromOne()
{
    // A record made without a tree item gives the dock no satellite to take a base address from.
    // The source then falls back to 1, even though the row's own message says 0x10.
    const Record rec(new DravinTableRecord);
    rec->message.msgId = 0x44;
    rec->message.source = 0x10;
    rec->message.destination = 0x20;
    rec->message.length = 2;
    rec->dataBytes = QByteArray::fromHex("0102");
    rec->direction = DravinTableRecord::DIR_OUT;
    m_model->insertPacket(rec);

    const Record sent = send();
    QVERIFY(sent);
    QCOMPARE(sent->message.source, quint16(1));
    QCOMPARE(sent->message.msgId, quint16(0xF030));
}

void TestCommandSchedule::refusedTables_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("dataLength");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << 0 << 0 << "List is empty";
    // Two rows of 12 + 40000 bytes: a block the 16-bit length cannot announce.
    QTest::newRow("too long") << 2 << 40000 << "exceeds the 65535 bytes";
}

void TestCommandSchedule::refusedTables()
{
    QFETCH(int, rows);
    QFETCH(int, dataLength);
    QFETCH(QString, text);
    // With zero rows the loop leaves the model empty. Otherwise each row is acceptable alone, as
    // 40000 fits in 16 bits; only the sum, 2 + 2 * 40012 = 80026, passes 65535.
    for (int i = 0; i < rows; ++i) {
        const Record rec(new DravinTableRecord);
        rec->message.msgId = 0x44;
        rec->message.destination = 0x20;
        rec->message.length = quint16(dataLength);
        rec->dataBytes = QByteArray(dataLength, 'x');
        rec->direction = DravinTableRecord::DIR_OUT;
        m_model->insertPacket(rec);
    }
    QSignalSpy spy(m_dock.get(), &CommandSchedule::scheduleReady);
    // The press runs inside closeMessageBoxes because a modal warning would hold up the test until
    // somebody closed it.
    const testsupport::SeenBox box = closeMessageBoxes([this] { m_dock->slotBtnSendSchedulePressed(); });
    QCOMPARE(spy.size(), 0);
    QCOMPARE(box.count, 1);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(text), qPrintable(box.text));
}

void TestCommandSchedule::save_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("binary");
    // Only .sch and .bin count as extensions, in either case, and are kept as typed. Anything else
    // gets .sch appended, so plan.txt becomes plan.txt.sch.
    QTest::newRow("no extension") << "plan" << "plan.sch" << false;
    QTest::newRow("text") << "plan.SCH" << "plan.SCH" << false;
    QTest::newRow("binary") << "plan.BIN" << "plan.BIN" << true;
    QTest::newRow("other") << "plan.txt" << "plan.txt.sch" << false;
}

void TestCommandSchedule::save()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(bool, binary);

    QVERIFY(QDir().mkpath("out"));
    const QString folder = QDir::current().absoluteFilePath("out");
    // Removes leftovers, because the folder is later compared with a list of exactly one file.
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + '/' + name);
    // The shift set here comes back as "time:2" in the text file.
    addRow()->timeShift = 2;

    // Supplies the path in place of the file dialog's user, and has to stay alive until the save
    // is done.
    FileAnswers answers(folder + '/' + answer);
    const testsupport::SeenBox box = closeMessageBoxes([this] { m_dock->slotBtnSavePressed(); });
    QCOMPARE(box.count, 1);
    QCOMPARE(box.title, QStringLiteral("Save table to file..."));
    QCOMPARE(box.text, QStringLiteral("File saved successfully."));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList(written));

    const QByteArray bytes = testsupport::readFile(folder + '/' + written);
    if (binary) {
        QByteArray block;
        QVERIFY(m_model->toByteArray(block) > 0);
        // The binary file is exactly the block the model builds, with nothing before or after it.
        QCOMPARE(bytes, block);
    } else {
        QCOMPARE(bytes, QByteArray("SRC=0X10, DST=0X20, MSGID=0X102, DLEN=0X3, data:aabbcc, "
                                   "time:2, notes:\n"));
    }
}

void TestCommandSchedule::saveEmpty()
{
    // Has to come before the press. It also makes the test fail if the warning does not appear, so
    // the refusal is checked through the log and not through a box.
    QTest::ignoreMessage(QtWarningMsg, "Schedule is empty - nothing to save");
    const testsupport::SeenBox box = closeMessageBoxes([this] { m_dock->slotBtnSavePressed(); });
    QCOMPARE(box.count, 0);
}

DRAVIN_WIDGET_TEST_MAIN(TestCommandSchedule)
#include "tst_commandschedule.moc"
