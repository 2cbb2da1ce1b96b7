// The firmware manager's side of the transfer against a simulated unit: each button starts its
// action with the settings of the dialog and the manager's block-file folder, the Transmit
// button goes through its states (idle, running, paused) and back to idle when the transfer
// ends or cannot run, acknowledgements are heard in every state but Paused, and Abort or
// closing the dialog cancels.
#include "fwfixtures.h"

#include "common/qtmessages.h"
#include "common/simulatedunit.h"
#include "common/widgettestmain.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

using namespace fwfixtures;
using testsupport::SimulatedUnit;
using Record = QSharedPointer<DravinTableRecord>;

// Each test drives a fresh Station, which holds the manager, device tree, history and dock,
// against a SimulatedUnit that answers for the ADCS. A test fills the dialog, presses a button and
// reads the outcome in three places: the manager's status line and Transmit button text, the
// engine's pending count and send timer, and the records the unit received. Tests that inspect a
// transfer half way give the unit a very long answer delay and feed acknowledgements in by hand.
class TestFwManagerTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buttonsStartTheirActions_data();
    void buttonsStartTheirActions();
    void aTransmitThatCannotRunReturnsToIdle_data();
    void aTransmitThatCannotRunReturnsToIdle();
    void aMissingFixedBlockCommandReturnsToIdle();
    void actionsWithoutAUnitSendNothing_data();
    void actionsWithoutAUnitSendNothing();
    void aRefusedActionSaysWhy_data();
    void aRefusedActionSaysWhy();
    void choosingTheUnitEndsItsRefusal();
    void aTypedPathIsBurntWithItsSizeAndCrc();
    void bootModeEndsARunningTransfer();
    void abortCancelsTheTransfer();
    void pauseAndResumeListenOnce();
    void abortWhilePausedListensAgain();

private:
    // Picks the boot-loader unit with app.bin of `size` bytes and the given settings.
    void prepare(int size, const QString &blockSize, const QString &base = "0x100",
                 const QString &start = "0", const QString &repeat = "1000");

    // The unit below is built on raw pointers into this station, so the station is declared first.
    // Members are destroyed in reverse order, which keeps the history and tree alive for as long
    // as the unit exists.
    std::unique_ptr<Station> s;
    std::unique_ptr<SimulatedUnit> unit;
};

// QtTest runs this before each test function and again for each data row, so settings changed in
// one row, such as the block-file folder, do not reach the next one.
void TestFwManagerTransfer::init()
{
    s.reset(new Station);
    QVERIFY(s->load());
    // Block files left behind by an earlier run would spoil the tests that count the files in this
    // folder, so it is emptied and made again.
    QDir("fwtmp").removeRecursively();
    QVERIFY(QDir().mkpath("fwtmp"));
    unit.reset(new SimulatedUnit(s->history.data(), s->tree.get(), kAdcs));
    // The boot-loader entry goes on the unit's list of silent ids. The unit still records the
    // command in `received`, which the tests rely on when they count what went out.
    unit->silentIds << FwTransferEngine::kEnterBootloaderId;
}

// The unit goes first because it was given raw pointers to the station's history and tree.
void TestFwManagerTransfer::cleanup()
{
    unit.reset();
    s.reset();
}

// Fills in just what a transmit needs. The erase time and the burn's address, size and CRC stay as
// they are, so tests of those actions set them afterwards. The defaults give a base of 0x100, a
// start at block 0 and a resend period of 1000 ms.
void TestFwManagerTransfer::prepare(int size, const QString &blockSize, const QString &base,
                                    const QString &start, const QString &repeat)
{
    QVERIFY(testsupport::writeFile("app.bin", counting(size)));
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    m->m_pFileEdit->setText("app.bin");
    m->m_pBlockSizeEdit->setText(blockSize);
    m->m_pBaseAddrEdit->setText(base);
    m->m_pStartPacketEdit->setText(start);
    m->m_pRepeatTimeEdit->setText(repeat);
}

// The block size picks the form of the transfer: the row with 512 expects the chosen write
// command, the row with 64 expects the boot loader's fixed block write. Expected field values are
// written in decimal because the test compares them as strings, so base 0x100 appears as "256".
void TestFwManagerTransfer::buttonsStartTheirActions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("blockSize");
    QTest::addColumn<int>("id");             // of the records the action sends
    QTest::addColumn<int>("sent");           // how many go out
    QTest::addColumn<QStringList>("fields"); // the first record's first field values
    QTest::addColumn<quint32>("interval");   // the resend period the action runs with
    QTest::addColumn<QString>("running");    // the Transmit button once the action started
    QTest::addColumn<QString>("status");     // the status line at the end
    const QString idle = QStringLiteral("Transmit file");
    const QString done = QStringLiteral("Transfer complete");
    const QString base = QString::number(0x100);
    // 1200 bytes in blocks of 512 give 512, 512 and 176, hence three records. The listed fields
    // are those of the first: address, length and block-file name.
    QTest::newRow("transmit in command blocks")
        << "transmit" << 1200 << "512" << int(kAdcsWriteMemory) << 3
        << QStringList{base, "512", "fwtmp/_b0_a0x00000100_s512_app.bin"} << 1000u << "Pause"
        << done;
    // 100 bytes in blocks of 64 need two records, the second holding the remaining 36 bytes. Just
    // the address is compared here.
    QTest::newRow("transmit in fixed blocks")
        << "transmit" << 100 << "64" << int(FwTransferEngine::kBlockWriteId) << 2
        << QStringList{base} << 1000u << "Pause" << done;
    // The second field is the size of the chosen file. The interval of 2000 ms comes from the 2
    // that the test types into the erase time edit.
    QTest::newRow("erase flash")
        << "erase" << 1200 << "512" << int(FwTransferEngine::kFlashEraseId) << 1
        << QStringList{base, "1200"} << 2000u << idle << done;
    // An empty field list means that no field values are compared for this command.
    QTest::newRow("boot mode")
        << "boot" << 100 << "512" << int(FwTransferEngine::kEnterBootloaderId) << 1
        << QStringList() << 5000u << idle << "Boot mode command sent; no answer is awaited";
    QTest::newRow("burn")
        << "burn" << 1200 << "512" << int(kAdcsUpdate) << 1
        << QStringList{QString::number(0x4000), "1200", QString::number(0xCBF43926u)} << 5000u
        << idle << done;
}

// One body serves the four buttons. It fills in the entries of every action, presses the one the
// row names, checks the state right after the press, then waits for the end and checks what the
// unit received.
void TestFwManagerTransfer::buttonsStartTheirActions()
{
    QFETCH(QString, button);
    QFETCH(int, size);
    QFETCH(QString, blockSize);
    QFETCH(int, id);
    QFETCH(int, sent);
    QFETCH(QStringList, fields);
    QFETCH(quint32, interval);
    QFETCH(QString, running);
    QFETCH(QString, status);
    prepare(size, blockSize);
    DravinFWManager *m = s->manager;
    m->m_pEraseTimeEdit->setText("2");
    m->m_pFwAddrEdit->setText("0x4000");
    m->m_pFwSizeEdit->setText("1200");
    m->m_pFwCrcEdit->setText("0xcbf43926");
    const QMap<QString, QPushButton *> buttons{{"transmit", m->m_pTransmitButton},
                                               {"erase", m->m_pEraseButton},
                                               {"boot", m->m_pBootButton},
                                               {"burn", m->m_pBurnButton}};
    s->press(buttons.value(button));
    // Read straight after the press, before the wait below lets the transfer finish. A transmit
    // shows "Pause" at this point, while the other actions leave the button at its idle text.
    QCOMPARE(m->m_pTransmitButton->text(), running);
    QCOMPARE(m->engine()->sendInterval(), interval);
    // The wait keeps the event loop turning, which the unit's delayed answers need in order to
    // arrive. Up to here nothing has been waited for.
    QTRY_COMPARE(m->statusText(), status);

    const QList<Record> records = unit->receivedWithId(quint16(id));
    QCOMPARE(records.size(), sent);
    // Together with the count by id above, this proves that no record of another id went out.
    QCOMPARE(unit->received.size(), sent);
    const Record &first = records.first();
    QCOMPARE(first->message.source, kGround);
    QCOMPARE(first->message.destination, kAdcs);
    // The loop runs over the row's list, not the record's fields, so a row may name just the
    // leading fields it cares about.
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(first->fieldValues.value(quint32(i)).toString(), fields.at(i));
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QVERIFY(!m->engine()->sendTimer()->isActive());
    // Every send was counted by the History dock and became a history row.
    QCOMPARE(s->dock->outCount(), quint32(sent));
    // The history also holds the unit's answers, so only outgoing rows are counted. A null packet
    // is skipped, as a row need not have one.
    int rows = 0;
    for (int row = 0; row < s->history->rowCount(); ++row) {
        const DravinTableRecord *rec = s->history->itemPacket(s->history->index(row, 0));
        rows += rec && rec->direction == DravinTableRecord::DIR_OUT ? 1 : 0;
    }
    QCOMPARE(rows, sent);
}

void TestFwManagerTransfer::aTransmitThatCannotRunReturnsToIdle_data()
{
    // The rows come from a shared helper. Its column names and types have to match the QFETCH
    // lines of the test below, since QFETCH looks a column up by name and checks its type.
    addTransmitsThatCannotRun();
}

// Whatever stops the transmit, the result has to be the same: the row's status text, an idle
// button, an empty queue, a stopped timer, and neither a record at the unit nor a row in the
// history.
void TestFwManagerTransfer::aTransmitThatCannotRunReturnsToIdle()
{
    QFETCH(int, size);
    QFETCH(int, blockSize);
    QFETCH(int, start);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, status);
    QFETCH(QString, kind);
    prepare(size, QString::number(blockSize), "0x100", QString::number(start));
    std::unique_ptr<ReaderPipe> pipe;
    // This runs after prepare() because prepare() writes app.bin itself, and the row's special
    // file must not be overwritten by it.
    QVERIFY(putFirmwareFile(kind, file, &pipe));
    DravinFWManager *m = s->manager;
    // Replaces the app.bin that prepare() entered with the path of the row.
    m->m_pFileEdit->setText(file);
    m->tempFileFolder = folder;
    // Only the texts that start with "Can't" are also logged as critical. Announcing a message
    // that never comes fails a QtTest function, so the other rows must not announce theirs.
    if (status.startsWith("Can't"))
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(status));
    s->press(m->m_pTransmitButton);
    // The pipe stays null for kinds of file that don't use one. Where there is one, a released
    // pipe means that the press was stuck opening it and had to be let go.
    QVERIFY2(!pipe || !pipe->released(), "the transmit was held in open()");
    QCOMPARE(m->statusText(), status);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QCOMPARE(m->engine()->pendingCount(), 0);
    QVERIFY(!m->engine()->sendTimer()->isActive());
    QVERIFY(unit->received.isEmpty());
    QCOMPARE(s->history->rowCount(), 0);
}

// A block size of 64 asks for the fixed form, which needs command 0xAB02, or 43778 in decimal as
// the message prints it. The camera lacks it, so the transmit ends before anything is queued or
// sent.
void TestFwManagerTransfer::aMissingFixedBlockCommandReturnsToIdle()
{
    // The camera has no boot loader: a write command of three fields, but no 0xAB02.
    BoxCloser closer;
    QVERIFY(testsupport::writeFile("app.bin", counting(200)));
    DravinFWManager *m = s->manager;
    s->chooseDevice(kCamera);
    QVERIFY(Station::choose(m->m_pWriteCmdList, s->packetText(kCamera, 0x0401)));
    m->m_pFileEdit->setText("app.bin");
    m->m_pBlockSizeEdit->setText("64");
    const QString text = "Command 43778 for device Camera doesn't exist";
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->statusText(), text);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QCOMPARE(m->engine()->pendingCount(), 0);
    QCOMPARE(s->history->rowCount(), 0);
}

void TestFwManagerTransfer::actionsWithoutAUnitSendNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("boot mode") << "boot";
    QTest::newRow("erase flash") << "erase";
    QTest::newRow("transmit") << "transmit";
    QTest::newRow("burn") << "burn";
}

// prepare() can't be used here because it chooses the device. The entries are filled in by hand so
// that the missing unit is the one thing left to refuse.
void TestFwManagerTransfer::actionsWithoutAUnitSendNothing()
{
    QFETCH(QString, button);
    // Everything but the unit is filled in.
    QVERIFY(testsupport::writeFile("app.bin", counting(100)));
    DravinFWManager *m = s->manager;
    m->m_pFileEdit->setText("app.bin");
    m->m_pFwAddrEdit->setText("0x4000");
    m->m_pFwSizeEdit->setText("100");
    m->m_pFwCrcEdit->setText("0x1");
    const QMap<QString, QPushButton *> buttons{{"transmit", m->m_pTransmitButton},
                                               {"erase", m->m_pEraseButton},
                                               {"boot", m->m_pBootButton},
                                               {"burn", m->m_pBurnButton}};
    QtMessages log;
    s->press(buttons.value(button));
    const QString text =
        QStringLiteral("No unit chosen: choose the device in the Device list; nothing was sent.");
    // Comparing the whole list shows that the refusal is logged once and that no other message,
    // such as a failed entry check, comes with it.
    QCOMPARE(log.texts(), QStringList{text});
    QCOMPARE(m->statusText(), text);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QVERIFY(!m->engine()->sendTimer()->isActive());
    QVERIFY(unit->received.isEmpty());
    QCOMPARE(s->history->rowCount(), 0);
}

// Each row empties one edit that its action checks. Boot mode and transmit close with the "write
// operation" text, erase and burn with the "firmware update" one.
void TestFwManagerTransfer::aRefusedActionSaysWhy_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");  // emptied before the press
    QTest::addColumn<QString>("why");   // the failed check
    QTest::addColumn<QString>("aborted");
    const QString write = QStringLiteral("write operation aborted");
    const QString update = QStringLiteral("firmware update operation aborted");
    QTest::newRow("boot mode") << "boot" << "file" << "File not found." << write;
    QTest::newRow("erase flash") << "erase" << "file" << "File not found." << update;
    QTest::newRow("transmit") << "transmit" << "repeat" << "Wrong write cmd period input." << write;
    QTest::newRow("burn") << "burn" << "crc" << "wrong crc32 format" << update;
}

// After a command went out, an action refused for its entries says on the status line why,
// besides the Output, and sends nothing.
void TestFwManagerTransfer::aRefusedActionSaysWhy()
{
    QFETCH(QString, button);
    QFETCH(QString, edit);
    QFETCH(QString, why);
    QFETCH(QString, aborted);
    prepare(100, "512");
    DravinFWManager *m = s->manager;
    m->m_pFwAddrEdit->setText("0x4000");
    m->m_pFwSizeEdit->setText("100");
    m->m_pFwCrcEdit->setText("0x1");
    // A successful command first, so that the status line holds an older text which the refusal
    // has to replace, and the unit holds one record to count from.
    s->press(m->m_pBootButton);
    QCOMPARE(m->statusText(), QStringLiteral("Boot mode command sent; no answer is awaited"));
    QCOMPARE(unit->received.size(), 1);

    const QMap<QString, QLineEdit *> edits{{"file", m->m_pFileEdit},
                                           {"repeat", m->m_pRepeatTimeEdit},
                                           {"crc", m->m_pFwCrcEdit}};
    edits.value(edit)->clear();
    const QMap<QString, QPushButton *> buttons{{"transmit", m->m_pTransmitButton},
                                               {"erase", m->m_pEraseButton},
                                               {"boot", m->m_pBootButton},
                                               {"burn", m->m_pBurnButton}};
    QtMessages log;
    s->press(buttons.value(button));
    // The log gives the failed check first and the aborted action second. The status line joins
    // the same two the other way round, as in "firmware update operation aborted — wrong crc32
    // format".
    QCOMPARE(log.texts(QtCriticalMsg), (QStringList{why, aborted}));
    QCOMPARE(m->statusText(), aborted + QStringLiteral(" \u2014 ") + why);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QVERIFY(!m->engine()->sendTimer()->isActive());
    // Still the one boot command from the start of the test.
    QCOMPARE(unit->received.size(), 1);
}

// "No unit chosen" holds until a unit is chosen; the action then started says what it did.
void TestFwManagerTransfer::choosingTheUnitEndsItsRefusal()
{
    QVERIFY(testsupport::writeFile("app.bin", counting(100)));
    DravinFWManager *m = s->manager;
    m->m_pFileEdit->setText("app.bin");
    const QString noUnit =
        QStringLiteral("No unit chosen: choose the device in the Device list; nothing was sent.");
    // The expected message is announced before the press, because the manager logs it during the
    // press.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(noUnit));
    s->press(m->m_pBootButton);
    QCOMPARE(m->statusText(), noUnit);

    // A row that is no unit leaves it standing.
    s->chooseRow(s->indexOf(s->deviceItem(kAdcs)->parentItem()));
    QVERIFY(!m->selectedDevice());
    QCOMPARE(m->statusText(), noUnit);

    s->chooseDevice(kAdcs);
    // Choosing a unit clears the refusal at once, without waiting for the next action.
    QVERIFY(m->statusText().isEmpty());
    s->press(m->m_pBootButton);
    QCOMPARE(m->statusText(), QStringLiteral("Boot mode command sent; no answer is awaited"));
    QCOMPARE(unit->received.size(), 1);
}

// The size and CRC edits are never filled in by this test, so the values in the record have to
// come from the file itself. The file holds "123456789", the usual check string of CRC-32, whose
// result is 0xCBF43926, and it is 9 bytes long.
void TestFwManagerTransfer::aTypedPathIsBurntWithItsSizeAndCrc()
{
    QVERIFY(testsupport::writeFile("fw.bin", QByteArray("123456789")));
    DravinFWManager *m = s->manager;
    s->chooseDevice(kAdcs);
    m->m_pFwAddrEdit->setText("0x4000");
    // Typed, and Burn pressed without leaving the edit first.
    QTest::keyClicks(m->m_pFileEdit, "fw.bin");
    s->press(m->m_pBurnButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(kAdcsUpdate);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first()->fieldValues.value(0).toUInt(), 0x4000u);
    QCOMPARE(sent.first()->fieldValues.value(1).toUInt(), 9u);
    QCOMPARE(sent.first()->fieldValues.value(2).toUInt(), 0xCBF43926u);
}

void TestFwManagerTransfer::bootModeEndsARunningTransfer()
{
    // Boot mode abandons the blocks on the air; with nothing left to send or to wait for, the
    // Transmit button is idle again.
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    // With answers a minute away, no acknowledgement can arrive during the test and the three
    // blocks stay pending until boot mode drops them.
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->engine()->pendingCount(), 3);
    s->press(m->m_pBootButton);
    QCOMPARE(m->statusText(), QStringLiteral("Boot mode command sent; no answer is awaited"));
    QCOMPARE(m->engine()->pendingCount(), 0);
    QVERIFY(!m->engine()->sendTimer()->isActive());
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QCOMPARE(unit->receivedWithId(FwTransferEngine::kEnterBootloaderId).size(), 1);
}

void TestFwManagerTransfer::abortCancelsTheTransfer()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    // The block files of the whole transfer exist right after the press, not just the one being
    // sent, so an abort has three files to remove.
    QCOMPARE(QDir("fwtmp").entryList(QDir::Files).size(), 3);
    emit m->m_pAbortButton->pressed();
    QCOMPARE(m->statusText(), QStringLiteral("Canceled by user"));
    QCOMPARE(m->engine()->pendingCount(), 0);
    QVERIFY(!m->engine()->sendTimer()->isActive());
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QVERIFY(QDir("fwtmp").entryList(QDir::Files).isEmpty());

    // Closing the dialog cancels the same way.
    s->press(m->m_pTransmitButton);
    // The second transfer starts again with the full three blocks, so nothing of the aborted one
    // is left in the queue.
    QCOMPARE(m->engine()->pendingCount(), 3);
    m->dialog()->reject();
    QCOMPARE(m->statusText(), QStringLiteral("Canceled by user"));
    QCOMPARE(m->engine()->pendingCount(), 0);
    QVERIFY(!m->dialog()->isVisible());
}

// The Transmit button is pressed over and over, and each press moves between running and paused.
// The test follows the listening for acknowledgements through these changes: off while paused, on
// once after a resume, however many pauses came before.
void TestFwManagerTransfer::pauseAndResumeListenOnce()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->engine()->pendingCount(), 3);

    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Resume"));
    QVERIFY(!m->engine()->sendTimer()->isActive());
    unit->answer(0x100);  // not seen while paused
    QCOMPARE(m->engine()->pendingCount(), 3);

    // Two more rounds of resume and pause. A resume that added a further listener each time would
    // make the acknowledgement below be heard several times.
    for (int i = 0; i < 2; ++i) {
        s->press(m->m_pTransmitButton);
        QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Pause"));
        QVERIFY(m->engine()->sendTimer()->isActive());
        s->press(m->m_pTransmitButton);
        QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Resume"));
    }
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Pause"));

    // One acknowledgement releases exactly one block.
    unit->answer(0x100);
    QCOMPARE(m->engine()->pendingCount(), 2);
    // The next expected value is the address of the block now at the head: 0x100 plus 512 is
    // 0x300.
    QCOMPARE(m->engine()->expectedAck(), 0x300u);

    // Resume validates again; bad settings keep the transfer paused.
    s->press(m->m_pTransmitButton);
    m->m_pRepeatTimeEdit->setText("0");
    // Both messages are announced before the press that causes them. The first names the failed
    // entry, the second the refused resume.
    QTest::ignoreMessage(QtCriticalMsg, "Wrong write cmd period input.");
    QTest::ignoreMessage(QtCriticalMsg,
                         "You are trying to start FW update with incorrect parameters!");
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Resume"));
    QVERIFY(!m->engine()->sendTimer()->isActive());
    QCOMPARE(m->statusText(),
             QStringLiteral("You are trying to start FW update with incorrect parameters! \u2014 "
                            "Wrong write cmd period input."));
    // Resumed, the transfer's status replaces the refusal.
    m->m_pRepeatTimeEdit->setText("1000");
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Pause"));
    // Two blocks remain of three, because the acknowledgement of 0x100 before this pause still
    // counts.
    QCOMPARE(m->statusText(), QStringLiteral("Sending packets, 2 remains"));
}

// Pausing stops the listening, so an abort from the paused state has to leave the manager able to
// hear the next transfer. If it didn't, the last wait would run out with the first block still
// unacknowledged.
void TestFwManagerTransfer::abortWhilePausedListensAgain()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    s->press(m->m_pTransmitButton);  // paused
    emit m->m_pAbortButton->pressed();
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));

    // A short delay lets the unit answer the new transfer by itself. The answers of the first one
    // are still about a minute away and can't interfere.
    unit->delayMs = 20;
    s->press(m->m_pTransmitButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
}

// The include that follows brings in the meta-object code of the class above. It is needed because
// a class with Q_OBJECT is declared in this source file and not in a header.
DRAVIN_WIDGET_TEST_MAIN(TestFwManagerTransfer)
#include "tst_dravinfwmanager_transfer.moc"
