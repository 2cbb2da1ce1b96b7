// The firmware manager's dialog: how a unit's descriptions fill it, the file choice with size and
// CRC-32, and the validation of the entries.
#include "fwfixtures.h"

#include "common/fileanswers.h"
#include "common/widgettestmain.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace fwfixtures;

namespace {

// Reads the entries in list order, so that one comparison checks texts, order and count together.
QStringList entries(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace

// QtTest calls init and cleanup around each run of a test slot, and a slot with a _data partner
// runs once per row. Each run therefore starts with newly copied resources and a new dialog, and
// no test depends on what another one chose.
class TestDravinFWManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dialogShowsItsDefaults();
    void choosingTheUnitFillsTheDialog();
    void aRowAboveTheDevicesChangesNothing();
    void aUnitWithoutMemoryDescriptionsIsReported();
    void anotherUnitReplacesTheCommands();
    void aCommandWithTwoFieldsLeavesNoDataField();
    void choosingAFileShowsSizeAndCrc_data();
    void choosingAFileShowsSizeAndCrc();
    void aTypedPathShowsSizeAndCrc_data();
    void aTypedPathShowsSizeAndCrc();
    void writeSettingsAreValidated_data();
    void writeSettingsAreValidated();
    void firmwareSettingsAreValidated_data();
    void firmwareSettingsAreValidated();

private:
    // Owns the window, and through it the manager, for one run. Pointers taken from it, such as
    // the manager or tree items, end with cleanup.
    std::unique_ptr<Station> s;
};

// When load fails, init fails and QtTest skips the test slot, so the slots use the manager without
// a null check.
void TestDravinFWManager::init()
{
    s.reset(new Station);
    QVERIFY(s->load());
}

// Runs after a failed test too, because a failing QVERIFY or QCOMPARE merely returns from the
// slot. The station is thus gone before the next init copies the resources again.
void TestDravinFWManager::cleanup()
{
    s.reset();
}

// Checks the dialog before a unit is chosen; the values here are the dialog's own and not those of
// a unit's description.
void TestDravinFWManager::dialogShowsItsDefaults()
{
    DravinFWManager *m = s->manager;
    QDialog *dialog = m->dialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    // The manager is a child of the window, but its dialog has no parent of its own.
    QVERIFY(!dialog->parent());
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dravin firmware manager"));
    QCOMPARE(m->m_pBlockSizeEdit->text(), QStringLiteral("2048"));
    QCOMPARE(m->m_pEraseTimeEdit->text(), QStringLiteral("16"));
    QCOMPARE(m->m_pRepeatTimeEdit->text(), QStringLiteral("1000"));
    QCOMPARE(m->m_pBaseAddrEdit->text(), QStringLiteral("0x00"));
    QCOMPARE(m->m_pStartPacketEdit->text(), QStringLiteral("0"));
    QVERIFY(m->m_pDeleteBox->isChecked());
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    // The edit shows 16 and the engine holds 16000: the entry is multiplied by 1000.
    QCOMPARE(m->engine()->settings().erasePeriod, 16000u);
    QVERIFY(m->statusText().isEmpty());
    // The device list shows the map down to the devices.
    QVERIFY(m->m_pDeviceView->isExpanded(
        qobject_cast<QAbstractProxyModel *>(m->m_pDeviceList->model())
            ->mapFromSource(s->indexOf(s->deviceItem(kAdcs)->parentItem()))));
}

void TestDravinFWManager::choosingTheUnitFillsTheDialog()
{
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    QCOMPARE(m->selectedDevice(), s->deviceItem(kAdcs));

    // The expected list is built from the unit's children in the tree, so it follows the sample
    // map when packets are added there.
    TreeItem *unit = s->deviceItem(kAdcs);
    QStringList packets;
    for (int row = 0; row < unit->childCount(); ++row)
        packets << unit->child(row)->data(0).toString();
    QCOMPARE(entries(m->m_pWriteCmdList), packets);
    QCOMPARE(entries(m->m_pFwCmdList), packets);

    // The memory-access description preselects everything.
    QCOMPARE(m->m_pWriteCmdList->currentText(), s->packetText(kAdcs, kAdcsWriteMemory));
    QCOMPARE(m->m_pFwCmdList->currentText(), s->packetText(kAdcs, kAdcsUpdate));
    const QStringList fields{"Address", "Size", "Data"};
    QCOMPARE(entries(m->m_pAddrFieldList), fields);
    QCOMPARE(m->m_pAddrFieldList->currentText(), QStringLiteral("Address"));
    QCOMPARE(m->m_pSizeFieldList->currentText(), QStringLiteral("Size"));
    QCOMPARE(m->m_pDataFieldList->currentText(), QStringLiteral("Data"));
    QCOMPARE(m->m_pFwAddrFieldList->currentText(), QStringLiteral("Address"));
    QCOMPARE(m->m_pFwSizeFieldList->currentText(), QStringLiteral("Size"));
    // The third field of the update command is a checksum where the write command has data, so
    // these lists must come from the update command's own fields.
    QCOMPARE(m->m_pFwCrcFieldList->currentText(), QStringLiteral("Crc32"));
    QCOMPARE(entries(m->m_pMemoryList).size(), 2);
    QCOMPARE(m->m_pMemoryList->currentText(), QStringLiteral("Application"));
    // Both addresses follow the preselected memory block, and the block size below changes from
    // the default 2048 to this unit's 128.
    QCOMPARE(m->m_pBaseAddrEdit->text(), QStringLiteral("0x4000"));
    QCOMPARE(m->m_pFwAddrEdit->text(), QStringLiteral("0x4000"));
    QCOMPARE(m->m_pBlockSizeEdit->text(), QStringLiteral("128"));
    QCOMPARE(m->m_pRepeatTimeEdit->text(), QStringLiteral("1000"));

    // Another memory block moves both addresses.
    QVERIFY(Station::choose(m->m_pMemoryList, QStringLiteral("Boot loader")));
    // The text is "0x0", while an untouched dialog shows "0x00", so this also proves that the edit
    // was written.
    QCOMPARE(m->m_pBaseAddrEdit->text(), QStringLiteral("0x0"));
    QCOMPARE(m->m_pFwAddrEdit->text(), QStringLiteral("0x0"));
}

// A unit is chosen first, so that there is a selection to keep. Choosing its parent row must leave
// the selected device, the memory blocks and the fields as they were; the write command list is
// the exception.
void TestDravinFWManager::aRowAboveTheDevicesChangesNothing()
{
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    const QStringList before = entries(m->m_pWriteCmdList);
    TreeItem *module = s->deviceItem(kAdcs)->parentItem();
    s->chooseRow(s->indexOf(module));
    QCOMPARE(m->selectedDevice(), s->deviceItem(kAdcs));
    QCOMPARE(m->m_pDeviceList->currentIndex(), 0);
    QCOMPARE(m->m_pMemoryList->count(), 2);
    QCOMPARE(m->m_pAddrFieldList->count(), 3);
    // The command lists were emptied before the row was looked at.
    QVERIFY(entries(m->m_pWriteCmdList).isEmpty());
    // Without this check an empty list would prove nothing, as it might never have been filled.
    QVERIFY(!before.isEmpty());
}

void TestDravinFWManager::aUnitWithoutMemoryDescriptionsIsReported()
{
    // The closer must be running before the unit is chosen: a modal box holds the call until it is
    // answered.
    BoxCloser closer;
    DravinFWManager *m = s->manager;
    s->chooseDevice(kPcu);
    QCOMPARE(m->selectedDevice(), s->deviceItem(kPcu));
    // Nothing waits for events between the choice and this check, so both boxes have been shown
    // and closed within the choice itself.
    QCOMPARE(closer.boxes.size(), 2);
    QCOMPARE(closer.boxes.at(0).first, QStringLiteral("Memory map not found"));
    QCOMPARE(closer.boxes.at(0).second,
             QStringLiteral("Memory map description was not found for device PCU-3\n"));
    QCOMPARE(closer.boxes.at(1).first, QStringLiteral("Memory descriptor not found"));
    QCOMPARE(closer.boxes.at(1).second,
             QStringLiteral("Memory access description block was not found for device PCU-3\n"));
    // The missing descriptions do not stop the command list from being filled; only the memory and
    // field lists stay empty.
    QCOMPARE(m->m_pWriteCmdList->count(), s->deviceItem(kPcu)->childCount());
    QCOMPARE(m->m_pMemoryList->count(), 0);
    QCOMPARE(m->m_pAddrFieldList->count(), 0);
}

// Chooses two units in a row and expects the values of the second alone. Entries that were added
// instead of replaced would show in the counts, for example 2 + 3 memory blocks instead of 3.
void TestDravinFWManager::anotherUnitReplacesTheCommands()
{
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    s->chooseDevice(kObc);
    QCOMPARE(m->m_pWriteCmdList->count(), s->deviceItem(kObc)->childCount());
    // Both units have a packet with this id, so the expected text has to be looked up under the
    // second unit's address.
    QCOMPARE(m->m_pWriteCmdList->currentText(), s->packetText(kObc, 0xAB04));
    QCOMPARE(m->m_pMemoryList->count(), 3);
    QCOMPARE(m->m_pBaseAddrEdit->text(), QStringLiteral("0x8020000"));
    QCOMPARE(m->m_pRepeatTimeEdit->text(), QStringLiteral("500"));
}

void TestDravinFWManager::aCommandWithTwoFieldsLeavesNoDataField()
{
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    // This command has an address and a size but no third field. The data list must then show no
    // choice, index -1, and not fall back to one of the two.
    QVERIFY(Station::choose(m->m_pWriteCmdList, s->packetText(kAdcs, 0xAB00)));
    QCOMPARE(entries(m->m_pDataFieldList), (QStringList{"Address", "Size"}));
    QCOMPARE(m->m_pDataFieldList->currentIndex(), -1);
    // An empty path is refused with a message of its own, so a name is entered to leave the data
    // field as the only reason for refusal.
    m->m_pFileEdit->setText(QStringLiteral("app.bin"));
    // This must come before the call. It also works as a check: QtTest fails the test when an
    // announced message does not arrive.
    QTest::ignoreMessage(QtCriticalMsg, "Data field not found.");
    QVERIFY(!m->updateFromEditsWrite());
}

void TestDravinFWManager::choosingAFileShowsSizeAndCrc_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("crc");
    // The digits 1 to 9 are the customary check input of CRC-32, with the result 0xcbf43926. The
    // empty file gives zero, shown with all eight digits.
    QTest::newRow("check string") << QByteArray("123456789") << "9" << "0xcbf43926";
    QTest::newRow("empty") << QByteArray() << "0" << "0x00000000";
}

void TestDravinFWManager::choosingAFileShowsSizeAndCrc()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, size);
    QFETCH(QString, crc);
    QVERIFY(testsupport::writeFile(QStringLiteral("fw.bin"), content));
    DravinFWManager *m = s->manager;
    // The answer has to be ready before the button is pressed, because the press asks for the file
    // at once.
    testsupport::FileAnswers answers(QDir::current().absoluteFilePath(QStringLiteral("fw.bin")));
    s->press(m->m_pSelectButton);
    QCOMPARE(m->m_pFwSizeEdit->text(), size);
    QCOMPARE(m->m_pFwCrcEdit->text(), crc);
    QCOMPARE(m->m_pFileEdit->text(), QDir::current().absoluteFilePath("fw.bin"));
}

void TestDravinFWManager::aTypedPathShowsSizeAndCrc_data()
{
    QTest::addColumn<bool>("typed");    // typed and confirmed with Return, or set by the program
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("size");  // the edits afterwards; both held "5" and "0x5" before
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("kind");  // what stands at the path (putFirmwareFile)
    // A readable file fills both edits. In the rows with an error both must end up empty, so that
    // the size and checksum of an earlier file are not taken for those of the new path.
    QTest::newRow("a file") << true << "fw.bin" << "9" << "0xcbf43926" << "" << "";
    QTest::newRow("no such file") << true << "missing.bin" << "" << ""
                                  << "Can't open file missing.bin. No such file or directory."
                                  << "";
    // The file exists, but a path set by the program is not read, so both edits keep their old
    // values.
    QTest::newRow("not typed") << false << "fw.bin" << "5" << "0x5" << "" << "";
    // Opening a pipe can block until a writer comes, and reading /dev/zero never ends. These kinds
    // have to be refused by what they are, before any reading.
    for (const char *kind : {"named pipe", "folder", "link to /dev/zero"}) {
        QTest::addRow("%s", kind) << true << "other.bin" << "" << ""
                                  << "Can't open file other.bin. Not a regular file." << kind;
    }
    // The file is one byte larger than the bound, and the expected text takes the number from the
    // same constant, so the row stays right when the bound changes.
    QTest::newRow("file past the bound")
        << true << "large.bin" << "" << ""
        << QStringLiteral("Can't open file large.bin. Larger than %1 bytes.")
               .arg(FwTransferEngine::kMaxFirmwareBytes)
        << "file past the bound";
}

void TestDravinFWManager::aTypedPathShowsSizeAndCrc()
{
    QFETCH(bool, typed);
    QFETCH(QString, path);
    QFETCH(QString, size);
    QFETCH(QString, crc);
    QFETCH(QString, error);
    QFETCH(QString, kind);
    QVERIFY(testsupport::writeFile(QStringLiteral("fw.bin"), QByteArray("123456789")));
    // Declared outside the call because the check for a blocked open needs it later; it may stay
    // null, which that check allows for.
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putFirmwareFile(kind, path, &pipe));
    DravinFWManager *m = s->manager;
    // These marks tell three outcomes apart: still "5" means untouched, empty means refused, and
    // "9" means the file was read.
    m->m_pFwSizeEdit->setText("5");
    m->m_pFwCrcEdit->setText("0x5");
    if (!error.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(error));
    // No answer is prepared, since no file question is expected; one set off by Return would
    // appear in questions.
    testsupport::FileAnswers answers{QStringList()};
    if (typed) {
        // Typed keys make QLineEdit emit textEdited and set its modified flag, which setText in
        // the other branch does not. Return then emits editingFinished, so both branches reach
        // that signal with a different history.
        QTest::keyClicks(m->m_pFileEdit, path);
        QTest::keyClick(m->m_pFileEdit, Qt::Key_Return);
        // Return only confirms the path: no button of the dialog is pressed by it.
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(s->history->rowCount(), 0);
    } else {
        m->m_pFileEdit->setText(path);
        emit m->m_pFileEdit->editingFinished();
    }
    QVERIFY2(!pipe || !pipe->released(), "the dialog was held in open()");
    QCOMPARE(m->m_pFwSizeEdit->text(), size);
    QCOMPARE(m->m_pFwCrcEdit->text(), crc);
    QCOMPARE(m->m_pFileEdit->text(), path);

    // Confirming it again (the focus leaving the edit) reads nothing more.
    m->m_pFwSizeEdit->setText("7");
    // No row expects "7", so a second reading would show by replacing or clearing it.
    emit m->m_pFileEdit->editingFinished();
    QCOMPARE(m->m_pFwSizeEdit->text(), QStringLiteral("7"));
}

// Each row changes one entry of otherwise valid settings, so the message can only come from that
// entry. The first column is a key that the test maps to an edit, except "delete", which stands
// for the check box and has no text.
void TestDravinFWManager::writeSettingsAreValidated_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");  // empty: accepted

    QTest::newRow("no file") << "file" << "" << "File not found.";
    QTest::newRow("block size 0") << "block" << "0" << "Wrong block size format.";
    QTest::newRow("block size text") << "block" << "big" << "Wrong block size format.";
    QTest::newRow("block size hex") << "block" << "0x40" << "";
    // The write command's fixed part is 8 bytes: 65527 more still fit a 16-bit length.
    QTest::newRow("block size at the limit") << "block" << "65527" << "";
    // One more than the row before: 65528 + 8 = 65536, which needs 17 bits.
    QTest::newRow("block size past the limit") << "block" << "65528" << "Wrong block size format.";
    QTest::newRow("repeat 0") << "repeat" << "0" << "Wrong write cmd period input.";
    // This is 2^31, one more than the largest 32-bit int, 2147483647.
    QTest::newRow("repeat past int") << "repeat" << "2147483648" << "Wrong write cmd period input.";
    QTest::newRow("repeat negative") << "repeat" << "-5" << "Wrong write cmd period input.";
    // Accepted but not used as entered: the engine gets 100 and a warning is logged.
    QTest::newRow("repeat raised to 100") << "repeat" << "50" << "";
    QTest::newRow("erase 0") << "erase" << "0" << "Wrong erase timer input.";
    // The limit applies after the conversion to milliseconds: 2147484 * 1000 = 2147484000 is above
    // 2147483647, while 2147483 would still fit.
    QTest::newRow("erase past int") << "erase" << "2147484" << "Wrong erase timer input.";
    QTest::newRow("start at the limit") << "start" << "65535" << "";
    // Cut to 16 bits, 65537 would become 1 and look like a valid packet number, so the range must
    // be checked before narrowing.
    QTest::newRow("start past 16 bits") << "start" << "65537" << "Wrong block number input.";
    // The base address is signed, so 2^31 is refused here, although the firmware address takes the
    // same text.
    QTest::newRow("base address signed") << "base" << "0x80000000" << "Wrong address format.";
    // A leading zero means octal: 0100 is 64, not 100.
    QTest::newRow("base address octal") << "base" << "0100" << "";
    QTest::newRow("block files kept") << "delete" << "" << "";
}

void TestDravinFWManager::writeSettingsAreValidated()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, error);
    DravinFWManager *m = s->manager;
    // Choosing the unit fills in the write command and its fields, without which no row could be
    // accepted.
    s->chooseDevice(kAdcs);
    m->m_pFileEdit->setText(QStringLiteral("app.bin"));
    const QMap<QString, QLineEdit *> edits{{"file", m->m_pFileEdit},
                                           {"block", m->m_pBlockSizeEdit},
                                           {"repeat", m->m_pRepeatTimeEdit},
                                           {"erase", m->m_pEraseTimeEdit},
                                           {"start", m->m_pStartPacketEdit},
                                           {"base", m->m_pBaseAddrEdit}};
    // "delete" is not a key of the map; looking it up would give a null pointer.
    if (edit == "delete")
        m->m_pDeleteBox->setChecked(false);
    else
        edits.value(edit)->setText(text);
    if (!error.isEmpty()) {
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(error));
        QVERIFY(!m->updateFromEditsWrite());
        // A refused row ends here, since the checks below apply to accepted settings.
        return;
    }
    if (edit == "repeat")
        QTest::ignoreMessage(QtWarningMsg, "Repeat time 50 ms is too short, 100 ms is used.");
    QVERIFY(m->updateFromEditsWrite());
    // The 1000 comes from the chosen unit and the dialog; only the row with 50 differs, as its
    // value is raised to 100.
    QCOMPARE(m->engine()->sendInterval(), edit == "repeat" ? 100u : 1000u);
    // Base 0 lets toInt recognise the prefix as the dialog does, so "0x40" is compared as 64 and
    // "65527" as decimal.
    if (edit == "block")
        QCOMPARE(m->engine()->settings().blockSize, qint32(text.toInt(nullptr, 0)));
    if (edit == "start")
        QCOMPARE(int(m->engine()->settings().startPacket), 65535);
    if (edit == "base")
        QCOMPARE(m->engine()->settings().baseAddress, 64);
    // The box is ticked by default, so every accepted row but "delete" expects the block files to
    // be deleted.
    QCOMPARE(m->engine()->settings().deleteTempFiles, edit != "delete");
    QCOMPARE(m->engine()->settings().erasePeriod, 16000u);
}

void TestDravinFWManager::firmwareSettingsAreValidated_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QString>("error");
    // 0x80000000 is beyond a signed 32-bit number and must be accepted, as the firmware address is
    // unsigned.
    QTest::newRow("all good") << "0x80000000" << "1200" << "0xcbf43926" << "";
    QTest::newRow("address") << "addr" << "1200" << "0x1" << "wrong firmware address format";
    // A negative size must be refused, not wrapped round to a large unsigned number.
    QTest::newRow("size") << "0x100" << "-1" << "0x1" << "wrong firmware size format";
    // An empty checksum is an error and does not count as zero.
    QTest::newRow("crc") << "0x100" << "12" << "" << "wrong crc32 format";
}

// The file edit is not set in any row: the update command takes its address, size and checksum
// from their own edits, so it can be validated without a file.
void TestDravinFWManager::firmwareSettingsAreValidated()
{
    QFETCH(QString, address);
    QFETCH(QString, size);
    QFETCH(QString, crc);
    QFETCH(QString, error);
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    m->m_pFwAddrEdit->setText(address);
    m->m_pFwSizeEdit->setText(size);
    m->m_pFwCrcEdit->setText(crc);
    if (!error.isEmpty()) {
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(error));
        QVERIFY(!m->updateFromEditsFWUpdate());
        return;
    }
    QVERIFY(m->updateFromEditsFWUpdate());
    QCOMPARE(m->engine()->settings().fwAddress, 0x80000000u);
    QCOMPARE(m->engine()->settings().fwSize, 1200u);
    QCOMPARE(m->engine()->settings().fwCrc, 0xCBF43926u);
}

// Defines main for this program. The moc output is included after it because the Q_OBJECT class is
// defined in a source file, and moc's code needs the full class definition before it.
DRAVIN_WIDGET_TEST_MAIN(TestDravinFWManager)
#include "tst_dravinfwmanager.moc"
