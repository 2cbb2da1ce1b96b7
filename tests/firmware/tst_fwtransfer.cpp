// The firmware manager's transfer against a simulated unit: the blocks of both forms, the
// acknowledgements that release them, resending, pause, resume and abort, the boot-loader
// entry, the erase and the firmware update, and the actions that cannot run.
#include "fwfixtures.h"

#include "common/simulatedunit.h"
#include "common/widgettestmain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace fwfixtures;
using testsupport::SimulatedUnit;
using Record = QSharedPointer<DravinTableRecord>;

namespace {

// Keeps only the first `kept` fields of the packet `packetId` ("0xAB00") in the copied device
// file `file`, and gives it the data length `dataLen`.
bool cutFields(const QString &file, const QString &packetId, int kept, int dataLen)
{
    QString xml = QString::fromUtf8(testsupport::readFile(file));
    const int start = xml.indexOf(QStringLiteral("<PacId>%1</PacId>").arg(packetId));
    const int end = xml.indexOf(QStringLiteral("</Packet>"), start);
    if (start < 0 || end < 0)
        return false;
    QString packet = xml.mid(start, end - start);
    // Only what follows the id tag is in the cut-out part, so the data length is found and
    // replaced only where it stands after the id.
    packet.replace(QRegularExpression(QStringLiteral("<DataLen>[^<]*</DataLen>")),
                   QStringLiteral("<DataLen>%1</DataLen>").arg(dataLen));
    // The match is non-greedy, so it ends at the first closing tag and covers one field, and the
    // dot also matches line breaks. The leading white space is part of the match, so a removed
    // field leaves no blank line.
    const QRegularExpression field(QStringLiteral("\\s*<Field>.*?</Field>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    // Walks past the fields to keep, each search starting where the last match ended. With `kept`
    // at 0 it stays 0, and the removal below then covers the whole part.
    int keptEnd = 0;
    for (int i = 0; i < kept; ++i) {
        const QRegularExpressionMatch m = field.match(packet, keptEnd);
        if (!m.hasMatch())
            return false;
        keptEnd = m.capturedEnd();
    }
    // The text up to the last kept field stays as it is, and fields are removed only behind it.
    packet = packet.left(keptEnd) + packet.mid(keptEnd).remove(field);
    // The length is that of the original part. The edited one is shorter, and its own length would
    // leave old text behind.
    xml.replace(start, end - start, packet);
    return testsupport::writeFile(file, xml.toUtf8());
}

// Gives content whose bytes tell their position, so a block cut at the wrong offset shows up. The
// bytes run 1, 8, 15 and so on, wrapping at 256: index 64 gives 449, stored as 193. The pattern
// repeats after 256 bytes.
QByteArray counting(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 1);
    return bytes;
}

} // namespace

// Tests the path from a button press to the last acknowledgement through the manager's own
// accessors. A press queues the blocks and sends the first; an answer carrying the address of the
// block at the head releases it and sends the next; an expired timer sends the same block again.
// The checks compare the queue, the expected value and the timer with the records that reached the
// simulated unit.
class TestFwTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileGoesOutInCommandBlocks_data();
    void fileGoesOutInCommandBlocks();
    void fileGoesOutInFixedBlocks();
    void blocksAreKeptWhenAsked();
    void aLostAnswerIsMadeUpByTheResend();
    void aWrongValueDelaysTheResend();
    void anAnswerFromAnotherUnitIsIgnored();
    void abortCancelsTheTransfer();
    void pauseAndResumeListenOnce();
    void abortWhilePausedListensAgain();
    void actionsThatCannotRun_data();
    void actionsThatCannotRun();
    void aBlockFileThatCannotBeWrittenStopsTheTransfer();
    void aMissingFixedBlockCommandStopsTheTransfer();
    void bootLoaderEntryGoesOutOnce();
    void eraseIsResentUntilAcknowledged();
    void firmwareUpdateCarriesAddressSizeAndCrc();
    void onlyTheFieldsADescriptionHasAreSet_data();
    void onlyTheFieldsADescriptionHasAreSet();

private:
    // Picks the boot-loader unit with app.bin of `size` bytes and the given settings.
    void prepare(int size, const QString &blockSize, const QString &base = "0x100",
                 const QString &start = "0", const QString &repeat = "1000");

    // Owns the history and the tree that the unit below points into, so it has to outlive the
    // unit.
    std::unique_ptr<Station> s;
    std::unique_ptr<SimulatedUnit> unit;
};

// The station is loaded before the unit is built, since the unit takes the station's history and
// tree. The folder is emptied because several tests count the files in it.
void TestFwTransfer::init()
{
    s.reset(new Station);
    QVERIFY(s->load());
    QDir("fwtmp").removeRecursively();
    QVERIFY(QDir().mkpath("fwtmp"));
    unit.reset(new SimulatedUnit(s->history.data(), s->tree.get(), kAdcs));
    unit->silentIds << DravinFWManager::kEnterBootloaderId;
}

// Reverse order of init(): the unit holds raw pointers into the station.
void TestFwTransfer::cleanup()
{
    unit.reset();
    s.reset();
}

// The unit is chosen before the edits are filled in. `repeat` is the resend period in
// milliseconds, and `start` is the number of the first block to send, counted from 0.
void TestFwTransfer::prepare(int size, const QString &blockSize, const QString &base,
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

// Block addresses are the base plus the offset in the file: 0x100, 0x300 and 0x500 for blocks of
// 512 bytes. The last block holds 1200 - 1024 = 176 bytes. A block file's name carries the block
// number, the address in eight hex digits and the length.
void TestFwTransfer::fileGoesOutInCommandBlocks_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QList<int>>("lengths");
    const QStringList all{"fwtmp/_b0_a0x00000100_s512_app.bin",
                          "fwtmp/_b1_a0x00000300_s512_app.bin",
                          "fwtmp/_b2_a0x00000500_s176_app.bin"};
    QTest::newRow("whole file") << "0" << all << QList<quint32>{0x100, 0x300, 0x500}
                                << QList<int>{512, 512, 176};
    // Starting at block 2 leaves out the first two blocks but changes neither the number nor the
    // address of the third.
    QTest::newRow("since block 2") << "2" << QStringList(all.mid(2)) << QList<quint32>{0x500}
                                   << QList<int>{176};
}

void TestFwTransfer::fileGoesOutInCommandBlocks()
{
    QFETCH(QString, start);
    QFETCH(QStringList, files);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QList<int>, lengths);
    prepare(1200, "512", "0x100", start);
    const QByteArray content = counting(1200);
    DravinFWManager *m = s->manager;

    // Each block file exists while its block is on the air.
    QStringList present;
    // The files are gone once the transfer ends, so their presence has to be noted at the moment
    // each record is sent. Field 2 of the record is the name of the block file.
    connect(s->history.data(), &DravinTableModel::signalSendFromHistory, this,
            [&present](const Record &rec) {
                const QString name = rec->fieldValues.value(2).toString();
                if (QFile::exists(name))
                    present << name;
            });
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Pause"));
    // The manager lists the files of the whole transfer right after the press, in sending order.
    QCOMPARE(m->tempFiles(), files);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));

    const QList<Record> sent = unit->receivedWithId(kAdcsWriteMemory);
    QCOMPARE(sent.size(), files.size());
    for (int i = 0; i < sent.size(); ++i) {
        const Record &rec = sent.at(i);
        QCOMPARE(rec->message.source, kGround);
        QCOMPARE(rec->message.destination, kAdcs);
        // The message length covers the fixed part of the command and the block's bytes behind it.
        // For the last block that is kAdcsWriteMemoryLen + 176.
        QCOMPARE(int(rec->message.length), kAdcsWriteMemoryLen + lengths.at(i));
        QCOMPARE(rec->fieldValues.value(0).toUInt(), addresses.at(i));
        QCOMPARE(rec->fieldValues.value(1).toInt(), lengths.at(i));
        QCOMPARE(rec->fieldValues.value(2).toString(), files.at(i));
        // Turns the address back into an offset in the file: 0x500 - 0x100 is 1024, so the third
        // record has to carry the 176 bytes from there on.
        const int offset = int(addresses.at(i) - 0x100);
        QCOMPARE(rec->dataBytes.mid(kAdcsWriteMemoryLen), content.mid(offset, lengths.at(i)));
    }
    // Equal lists mean that each file existed when its block went out, and that the blocks went
    // out once and in order.
    QCOMPARE(present, files);
    for (const QString &name : files)
        QVERIFY(!QFile::exists(name));
    QVERIFY(m->tempFiles().isEmpty());
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QVERIFY(!m->sendTimer()->isActive());
    // Every send became a history row.
    QCOMPARE(int(s->history->getRecordCount()), 2 * files.size());
}

// In the fixed form the message has the same length for each block: 4 bytes of address and 64 of
// data, 68 in all. The second address is 0x2000 + 64 = 0x2040.
void TestFwTransfer::fileGoesOutInFixedBlocks()
{
    prepare(100, "64", "0x2000");
    DravinFWManager *m = s->manager;
    s->press(m->m_pTransmitButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(DravinFWManager::kBlockWriteId);
    QCOMPARE(sent.size(), 2);
    const QByteArray content = counting(100);
    QCOMPARE(int(sent.at(0)->message.length), 68);
    QCOMPARE(int(sent.at(1)->message.length), 68);
    QCOMPARE(sent.at(0)->fieldValues.value(0).toUInt(), 0x2000u);
    QCOMPARE(sent.at(1)->fieldValues.value(0).toUInt(), 0x2040u);
    QCOMPARE(sent.at(0)->dataBytes.mid(4), content.left(64));
    // Only 36 of the 100 bytes are left for the second block, so 28 zero bytes fill it up to 64.
    QCOMPARE(sent.at(1)->dataBytes.mid(4), content.mid(64) + QByteArray(28, '\0'));
    QVERIFY(QDir("fwtmp").entryList(QDir::Files).isEmpty());
}

void TestFwTransfer::blocksAreKeptWhenAsked()
{
    prepare(600, "512");
    DravinFWManager *m = s->manager;
    // With the box unchecked the files outlive the transfer. 600 bytes make two blocks, of 512 and
    // 88 bytes, so two files stay on disk although the manager's own list is emptied.
    m->m_pDeleteBox->setChecked(false);
    s->press(m->m_pTransmitButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    QVERIFY(m->tempFiles().isEmpty());
    QCOMPARE(QDir("fwtmp").entryList(QDir::Files).size(), 2);
}

void TestFwTransfer::aLostAnswerIsMadeUpByTheResend()
{
    // The unit records the first command but doesn't answer it, as if the answer had been lost.
    // The period of 300 ms keeps the resend well inside the time QTRY_COMPARE waits.
    unit->dropFirst = 1;
    prepare(600, "512", "0x100", "0", "300");
    DravinFWManager *m = s->manager;
    s->press(m->m_pTransmitButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    QList<quint32> addresses;
    for (const Record &rec : unit->received)
        addresses << rec->fieldValues.value(0).toUInt();
    // The first address appears twice because the block stays at the head of the queue until it is
    // acknowledged. The second block follows only after that.
    QCOMPARE(addresses, (QList<quint32>{0x100, 0x100, 0x300}));
    // Each resend went out as a record of its own.
    QVERIFY(unit->received.at(0) != unit->received.at(1));
}

// An answer from the right unit with a wrong value neither releases the block nor triggers a send;
// it only restarts the resend timer with its full period.
void TestFwTransfer::aWrongValueDelaysTheResend()
{
    prepare(600, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;  // the test answers itself
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->pendingCount(), 2);
    QCOMPARE(m->expectedAck(), 0x100u);
    // Shortens the running timer to 50 ms. A remaining time above 500 after the wrong answer can
    // then only come from a restart with the full 1000 ms.
    m->sendTimer()->start(50);

    unit->answer(0x101);
    QCOMPARE(m->pendingCount(), 2);
    QVERIFY(m->sendTimer()->remainingTime() > 500);
    QCOMPARE(unit->received.size(), 1);

    unit->answer(0x100);
    QCOMPARE(m->pendingCount(), 1);
    QCOMPARE(m->expectedAck(), 0x300u);
    // The right value sends the next block at once, without waiting for the timer.
    QCOMPARE(unit->received.size(), 2);
}

// Counterpart of the wrong-value test: an answer from another unit must not even restart the
// timer, although its value is the expected one.
void TestFwTransfer::anAnswerFromAnotherUnitIsIgnored()
{
    prepare(600, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    // A short period again, so that a restart with the full 1000 ms would show in the remaining
    // time, and so that the resend comes soon.
    m->sendTimer()->start(50);
    // The computer describes an 0xAA03 of its own and carries the expected value.
    unit->answerFrom = kObc;
    unit->answer(0x100);
    QCOMPARE(m->pendingCount(), 2);
    QVERIFY(m->sendTimer()->remainingTime() < 500);  // not restarted with the full interval
    QTRY_COMPARE(unit->received.size(), 2);  // resent at the expiry
    // Lets the answers come from the unit itself again. The same value as before now releases the
    // block.
    unit->answerFrom = 0;
    unit->answer(0x100);
    QCOMPARE(m->pendingCount(), 1);
}

void TestFwTransfer::abortCancelsTheTransfer()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    // Keeps the unit from answering during the test, so that the abort meets a transfer with its
    // three blocks still pending.
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    QCOMPARE(QDir("fwtmp").entryList(QDir::Files).size(), 3);
    emit m->m_pAbortButton->pressed();
    QCOMPARE(m->statusText(), QStringLiteral("Canceled by user"));
    // Abort takes effect at once: the queue, the timer, the button and the files are checked
    // without letting the event loop run in between.
    QCOMPARE(m->pendingCount(), 0);
    QVERIFY(!m->sendTimer()->isActive());
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QVERIFY(QDir("fwtmp").entryList(QDir::Files).isEmpty());

    // Closing the dialog cancels the same way.
    s->press(m->m_pTransmitButton);
    // A transfer started after an abort queues its three blocks afresh.
    QCOMPARE(m->pendingCount(), 3);
    m->dialog()->reject();
    QCOMPARE(m->statusText(), QStringLiteral("Canceled by user"));
    QCOMPARE(m->pendingCount(), 0);
    QVERIFY(!m->dialog()->isVisible());
}

// Follows one transfer through repeated pauses. While paused the timer is stopped and even the
// expected answer changes nothing, so the count stays at 3. After the last resume a single answer
// has to take off exactly one block.
void TestFwTransfer::pauseAndResumeListenOnce()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->pendingCount(), 3);

    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Resume"));
    QVERIFY(!m->sendTimer()->isActive());
    unit->answer(0x100);  // not seen while paused
    QCOMPARE(m->pendingCount(), 3);

    // The extra rounds are there to uncover listeners that pile up: one connected at each resume
    // and not removed at each pause would hear an answer more than once.
    for (int i = 0; i < 2; ++i) {
        s->press(m->m_pTransmitButton);
        QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Pause"));
        QVERIFY(m->sendTimer()->isActive());
        s->press(m->m_pTransmitButton);
        QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Resume"));
    }
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Pause"));

    // One acknowledgement releases exactly one block.
    unit->answer(0x100);
    QCOMPARE(m->pendingCount(), 2);
    QCOMPARE(m->expectedAck(), 0x300u);

    // Resume validates again; bad settings keep the transfer paused.
    s->press(m->m_pTransmitButton);
    m->m_pRepeatTimeEdit->setText("0");
    // Two critical messages come from one press, and both have to be announced before it.
    QTest::ignoreMessage(QtCriticalMsg, "Wrong write cmd period input.");
    QTest::ignoreMessage(QtCriticalMsg,
                         "You are trying to start FW update with incorrect parameters!");
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Resume"));
    QVERIFY(!m->sendTimer()->isActive());
}

// A transfer aborted while paused must not leave the manager deaf. The second transfer gets
// through only if its acknowledgements are heard again.
void TestFwTransfer::abortWhilePausedListensAgain()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    unit->delayMs = 60000;
    s->press(m->m_pTransmitButton);
    s->press(m->m_pTransmitButton);  // paused
    emit m->m_pAbortButton->pressed();
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));

    // From now on the unit answers by itself after 20 ms. The transfer needs three answers one
    // after the other, which fits easily into the wait.
    unit->delayMs = 20;
    s->press(m->m_pTransmitButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
}

// Start numbers count from 0. A file of 1200 bytes has blocks 0 to 2 of 512 bytes, so 3 is the
// first start to be refused; 100 bytes in blocks of 64 have blocks 0 and 1, so 2 is refused.
void TestFwTransfer::actionsThatCannotRun_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("blockSize");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty file") << 0 << "512" << "0" << "app.bin" << "File app.bin is empty";
    QTest::newRow("empty file, fixed blocks")
        << 0 << "64" << "0" << "app.bin" << "File app.bin is empty";
    QTest::newRow("start beyond the last block")
        << 1200 << "512" << "3" << "app.bin" << "Transmit since packet 3: the file has 3 packets";
    QTest::newRow("start beyond the last fixed block")
        << 100 << "64" << "2" << "app.bin" << "Transmit since packet 2: the file has 2 packets";
    // prepare() still writes an app.bin of 10 bytes, but the test then enters this other name, for
    // which there is no file.
    QTest::newRow("unreadable file")
        << 10 << "512" << "0" << "missing.bin" << "Can't open file missing.bin";
}

void TestFwTransfer::actionsThatCannotRun()
{
    QFETCH(int, size);
    QFETCH(QString, blockSize);
    QFETCH(QString, start);
    QFETCH(QString, file);
    QFETCH(QString, status);
    prepare(size, blockSize, "0x100", start);
    DravinFWManager *m = s->manager;
    m->m_pFileEdit->setText(file);
    // Just the row with the unreadable file logs its text as critical. QtTest fails a function
    // whose announced message doesn't arrive, so the other rows announce none.
    if (status.startsWith("Can't open"))
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(status));
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->statusText(), status);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QCOMPARE(m->pendingCount(), 0);
    QVERIFY(!m->sendTimer()->isActive());
    QVERIFY(unit->received.isEmpty());
    // A transmit that is refused leaves no block files behind either.
    QVERIFY(QDir("fwtmp").entryList(QDir::Files).isEmpty());
}

void TestFwTransfer::aBlockFileThatCannotBeWrittenStopsTheTransfer()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    // The folder is put in front of the file name as it is, so it ends with a slash. It doesn't
    // exist, and the very first block file already fails.
    m->tempFileFolder = "nofolder/";
    const QString text = "Can't create file nofolder/_b0_a0x00000100_s512_app.bin";
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(text));
    s->press(m->m_pTransmitButton);
    QCOMPARE(m->statusText(), text);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
    QCOMPARE(m->pendingCount(), 0);
    QVERIFY(!m->sendTimer()->isActive());
    // Not a single block goes out, although the transfer has three: the files are written before
    // sending begins.
    QVERIFY(unit->received.isEmpty());
    QCOMPARE(s->history->rowCount(), 0);
}

// 200 bytes in blocks of 64 would need the fixed block write, 0xAB02, printed as 43778 in the
// message. The lookup fails, and the transmit ends with the lookup's warning on the status line.
void TestFwTransfer::aMissingFixedBlockCommandStopsTheTransfer()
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
    QCOMPARE(m->pendingCount(), 0);
    QCOMPARE(s->history->rowCount(), 0);
}

void TestFwTransfer::bootLoaderEntryGoesOutOnce()
{
    prepare(100, "512");
    DravinFWManager *m = s->manager;
    s->press(m->m_pBootButton);
    // The command has reached the unit by the time the press returns, so no wait is needed.
    QCOMPARE(unit->received.size(), 1);
    const Record rec = unit->received.first();
    QCOMPARE(rec->message.msgId, DravinFWManager::kEnterBootloaderId);
    QCOMPARE(int(rec->message.length), 0);
    QCOMPARE(rec->message.destination, kAdcs);
    // The entry isn't kept for an acknowledgement: nothing is pending and the timer is idle, so it
    // can't be sent a second time.
    QCOMPARE(m->pendingCount(), 0);
    QVERIFY(!m->sendTimer()->isActive());
    QCOMPARE(m->statusText(), QStringLiteral("Sending packets, 1 remains"));
}

void TestFwTransfer::eraseIsResentUntilAcknowledged()
{
    prepare(1200, "512", "0x4000");
    DravinFWManager *m = s->manager;
    m->m_pEraseTimeEdit->setText("1");
    // The first erase goes unanswered, so the transfer can complete only through a resend, one
    // second later by the erase time of 1.
    unit->dropFirst = 1;
    s->press(m->m_pEraseButton);
    QCOMPARE(m->sendInterval(), 1000u);
    // An erase is acknowledged with the address it starts from, which is the base address of the
    // dialog.
    QCOMPARE(m->expectedAck(), 0x4000u);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(DravinFWManager::kFlashEraseId);
    QCOMPARE(sent.size(), 2);
    // Two fields of 4 bytes: the base address and the size of the chosen file, here 1200.
    QCOMPARE(int(sent.first()->message.length), 8);
    QCOMPARE(sent.first()->fieldValues.value(0).toUInt(), 0x4000u);
    QCOMPARE(sent.first()->fieldValues.value(1).toUInt(), 1200u);
    QCOMPARE(m->m_pTransmitButton->text(), QStringLiteral("Transmit file"));
}

// The three values typed into the dialog go out as fields of 4 bytes, 12 bytes in all. The resend
// period is 5000 ms, not the 1000 that prepare() sets for the write command.
void TestFwTransfer::firmwareUpdateCarriesAddressSizeAndCrc()
{
    prepare(1200, "512");
    DravinFWManager *m = s->manager;
    m->m_pFwAddrEdit->setText("0x4000");
    m->m_pFwSizeEdit->setText("1200");
    m->m_pFwCrcEdit->setText("0xcbf43926");
    s->press(m->m_pBurnButton);
    QCOMPARE(m->sendInterval(), 5000u);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(kAdcsUpdate);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent.first()->message.length), 12);
    QCOMPARE(sent.first()->fieldValues.value(0).toUInt(), 0x4000u);
    QCOMPARE(sent.first()->fieldValues.value(1).toUInt(), 1200u);
    QCOMPARE(sent.first()->fieldValues.value(2).toUInt(), 0xCBF43926u);
    // The CRC fills bytes 8 to 11 with its lowest byte first, so 0xCBF43926 is sent as 26 39 f4
    // cb.
    QCOMPARE(sent.first()->dataBytes.mid(8, 4), QByteArray::fromHex("2639f4cb"));
}

void TestFwTransfer::onlyTheFieldsADescriptionHasAreSet_data()
{
    // The boot loader's erase or fixed block-write command described with fewer fields than
    // the two the transfer has values for.
    QTest::addColumn<QString>("packetId");
    // `fields` and `dataLen` go together: one field of 4 bytes, or none and a length of 0.
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("dataLen");
    QTest::addColumn<QString>("blockSize");
    QTest::addColumn<QByteArray>("firstData");  // what the first message carries
    // The base address 0x4000 with its lowest byte first is 00 40 00 00. The size finds no field
    // and is left out.
    QTest::newRow("erase with only its address")
        << "0xAB00" << 1 << 4 << "512" << QByteArray::fromHex("00400000");
    // Without fields the command goes out empty, but it is still sent and acknowledged like the
    // others.
    QTest::newRow("erase without fields") << "0xAB00" << 0 << 0 << "512" << QByteArray();
    // The block size of 64 makes the transmit use 0xAB02. Only the address is expected in the
    // message, so the block's bytes are left out.
    QTest::newRow("fixed block write with only its address")
        << "0xAB02" << 1 << 4 << "64" << QByteArray::fromHex("00400000");
}

void TestFwTransfer::onlyTheFieldsADescriptionHasAreSet()
{
    QFETCH(QString, packetId);
    QFETCH(int, fields);
    QFETCH(int, dataLen);
    QFETCH(QString, blockSize);
    QFETCH(QByteArray, firstData);
    // init() has already loaded the full description, and the cut has to be made before a load. So
    // the station is built anew, with the old unit dropped first because it points into the old
    // station.
    unit.reset();
    s.reset(new Station);
    // The callback edits the station's copy of the device file. Its result goes back to load(), so
    // a packet that can't be cut has a way to stop the test here.
    QVERIFY(s->load([&] {
        return cutFields(QStringLiteral("resources/devices/ADCS-1.xml"), packetId, fields,
                         dataLen);
    }));
    unit.reset(new SimulatedUnit(s->history.data(), s->tree.get(), kAdcs));
    const quint16 id = quint16(packetId.toUInt(nullptr, 16));
    // Checks that the cut reached the loaded tree. Otherwise the test could pass or fail on the
    // full description without saying so.
    TreeItem *command = s->tree->findDevMsg(kAdcs, id);
    QVERIFY(command && command->packet);
    QCOMPARE(command->packet->fields.size(), fields);

    prepare(100, blockSize, "0x4000");
    DravinFWManager *m = s->manager;
    m->m_pEraseTimeEdit->setText("1");
    // The packet of the row decides the action: the erase command has its own button, the fixed
    // block write goes out through a transmit.
    s->press(id == DravinFWManager::kFlashEraseId ? m->m_pEraseButton : m->m_pTransmitButton);
    QTRY_COMPARE(m->statusText(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(id);
    QVERIFY(!sent.isEmpty());
    // Just the first message is examined. In the fixed form 100 bytes make two, which differ in
    // their address.
    QCOMPARE(sent.first()->fieldValues.size(), fields);
    QCOMPARE(sent.first()->dataBytes, firstData);
    QCOMPARE(int(sent.first()->message.length), dataLen);
}

// As the class with Q_OBJECT is declared in this source file, its meta-object code has to be
// included at the end, under the file's own base name.
DRAVIN_WIDGET_TEST_MAIN(TestFwTransfer)
#include "tst_fwtransfer.moc"
