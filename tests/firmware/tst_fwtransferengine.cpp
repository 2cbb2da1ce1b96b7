// The firmware transfer on its own, without widgets, against a simulated unit: the blocks of both
// forms, the acknowledgements that release them, resending, the boot-loader entry, the erase
// and the firmware update, the actions that cannot run, and the CRC-32 of a firmware file.
#include "fwsatellite.h"

#include "common/simulatedunit.h"
#include "firmware/fwtransferengine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
    // The file is edited as text, not as parsed XML, so everything outside the chosen packet stays
    // byte for byte as it was. False comes back, with nothing written, when the packet isn't found
    // or has fewer than `kept` fields.
    QString xml = QString::fromUtf8(testsupport::readFile(file));
    const int start = xml.indexOf(QStringLiteral("<PacId>%1</PacId>").arg(packetId));
    const int end = xml.indexOf(QStringLiteral("</Packet>"), start);
    if (start < 0 || end < 0)
        return false;
    // The slice runs from the packet's id to its closing tag, so the replacements below can't
    // reach the fields of a neighbouring packet.
    QString packet = xml.mid(start, end - start);
    packet.replace(QRegularExpression(QStringLiteral("<DataLen>[^<]*</DataLen>")),
                   QStringLiteral("<DataLen>%1</DataLen>").arg(dataLen));
    // The lazy match ends at the nearest closing tag, and the dot has to match line breaks because
    // a field may be spread over several lines.
    const QRegularExpression field(QStringLiteral("\\s*<Field>.*?</Field>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    // Each match starts where the last one ended, so keptEnd lands just behind the last field to
    // keep. With `kept` 0 it stays 0 and the removal below takes every field.
    int keptEnd = 0;
    for (int i = 0; i < kept; ++i) {
        const QRegularExpressionMatch m = field.match(packet, keptEnd);
        if (!m.hasMatch())
            return false;
        keptEnd = m.capturedEnd();
    }
    packet = packet.left(keptEnd) + packet.mid(keptEnd).remove(field);
    xml.replace(start, end - start, packet);
    return testsupport::writeFile(file, xml.toUtf8());
}

} // namespace

// Each test drives the real engine through a real history table: a record emitted by the engine
// enters the history, the simulated unit reacts to it there, and the answer returns through the
// history to acknowledge(). The tests then read the engine's status, pending count and timer, and
// the messages the unit received.
class TestFwTransferEngine : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init() and cleanup() around every test function, and around every row of those
    // with a _data partner, so no row inherits engine or history state from another.
    void init();
    void cleanup();
    void crcOfTheCheckString();
    void fileGoesOutInCommandBlocks_data();
    void fileGoesOutInCommandBlocks();
    void fileGoesOutInFixedBlocks();
    void blocksAreKeptWhenAsked();
    void aLostAnswerIsMadeUpByTheResend();
    void aWrongValueDelaysTheResend();
    void anAnswerFromAnotherUnitIsIgnored();
    void actionsThatCannotRun_data();
    void actionsThatCannotRun();
    void aMissingFixedBlockCommandStopsTheTransfer();
    void bootLoaderEntryGoesOutOnce();
    void eraseIsResentUntilAcknowledged();
    void firmwareUpdateCarriesAddressSizeAndCrc();
    void onlyTheFieldsADescriptionHasAreSet_data();
    void onlyTheFieldsADescriptionHasAreSet();

private:
    // The satellite (with `edit` applied to its resources), an engine whose records go into
    // its history and which hears every record the history receives, and the boot-loader
    // unit answering them.
    bool start(const std::function<bool()> &edit = nullptr);
    // Settings for app.bin of `size` bytes sent to the boot-loader unit.
    void prepare(int size, int blockSize, qint32 base = 0x100, quint16 startPacket = 0,
                 quint32 repeat = 1000);
    // The transmit action the dialog picks for the block size.
    void transmit();

    // Members are destroyed in reverse order, so the unit, the spy and the engine go before the
    // satellite whose tree and history they were given as raw pointers. Keep the satellite first.
    std::unique_ptr<Satellite> s;
    std::unique_ptr<FwTransferEngine> engine;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<SimulatedUnit> unit;
};

bool TestFwTransferEngine::start(const std::function<bool()> &edit)
{
    // A test may call this a second time after init(), so the old objects are torn down first,
    // dependents before the satellite they point into.
    unit.reset();
    finished.reset();
    engine.reset();
    s.reset(new Satellite);
    if (!s->load(edit))
        return false;
    engine.reset(new FwTransferEngine(s->tree.get()));
    connect(engine.get(), &FwTransferEngine::recordToSend, s->history.data(),
            &DravinTableModel::slotInsertFromQue);
    FwTransferEngine *e = engine.get();
    // The engine is the context object, so the connection ends with it and the captured pointer is
    // not used after its destruction.
    connect(s->history.data(), &DravinTableModel::signalIncomingMsg, e, [e](const Record &rec) {
        if (rec)
            e->acknowledge(*rec);
    });
    // The spy is in place before any action starts, because an action that can't run may finish
    // inside the very call that starts it.
    finished.reset(new QSignalSpy(e, &FwTransferEngine::finished));
    s->presetBootLoaderUnit(engine->settings());
    unit.reset(new SimulatedUnit(s->history.data(), s->tree.get(), kAdcs));
    unit->silentIds << FwTransferEngine::kEnterBootloaderId;
    return true;
}

void TestFwTransferEngine::init()
{
    QVERIFY(start());
    // Block files left by an earlier test, such as the one that keeps them, would upset the checks
    // that count the files in this folder.
    QDir("fwtmp").removeRecursively();
    QVERIFY(QDir().mkpath("fwtmp"));
}

void TestFwTransferEngine::cleanup()
{
    unit.reset();
    finished.reset();
    engine.reset();
    s.reset();
}

void TestFwTransferEngine::prepare(int size, int blockSize, qint32 base, quint16 startPacket,
                                   quint32 repeat)
{
    // The content comes from counting(size), so a test can rebuild the same bytes and compare any
    // block with its slice of the file.
    QVERIFY(testsupport::writeFile("app.bin", counting(size)));
    FwTransferSettings &settings = engine->settings();
    settings.filePath = QStringLiteral("app.bin");
    settings.blockSize = blockSize;
    settings.baseAddress = base;
    settings.startPacket = startPacket;
    engine->setSendInterval(repeat);
}

void TestFwTransferEngine::transmit()
{
    // Block size alone selects the form: kFixedBlockSize sends 0xAB02 messages, while other sizes
    // go through block files and the unit's own write command.
    if (engine->settings().blockSize == FwTransferEngine::kFixedBlockSize)
        engine->sendDataDirectly();
    else
        engine->sendFileDirectly();
}

void TestFwTransferEngine::crcOfTheCheckString()
{
    // 0xCBF43926 is the well-known check value of the common CRC-32 over these nine digits. Empty
    // input gives 0 because the initial value and the final inversion cancel out.
    QCOMPARE(FwTransferEngine::calcCrc32(QByteArray("123456789")), 0xCBF43926u);
    QCOMPARE(FwTransferEngine::calcCrc32(QByteArray()), 0u);
}

void TestFwTransferEngine::fileGoesOutInCommandBlocks_data()
{
    QTest::addColumn<quint16>("start");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QList<int>>("lengths");
    const QStringList all{"fwtmp/_b0_a0x00000100_s512_app.bin",
                          "fwtmp/_b1_a0x00000300_s512_app.bin",
                          "fwtmp/_b2_a0x00000500_s176_app.bin"};
    // 1200 bytes split into 512 + 512 + 176, and each address is the base plus the bytes before
    // it: 0x100, 0x300, 0x500.
    QTest::newRow("whole file") << quint16(0) << all << QList<quint32>{0x100, 0x300, 0x500}
                                << QList<int>{512, 512, 176};
    // Starting at block 2 skips the earlier blocks without renumbering: the file is still called
    // _b2_ and its address is still 0x500, not the base.
    QTest::newRow("since block 2") << quint16(2) << QStringList(all.mid(2))
                                   << QList<quint32>{0x500} << QList<int>{176};
}

void TestFwTransferEngine::fileGoesOutInCommandBlocks()
{
    QFETCH(quint16, start);
    QFETCH(QStringList, files);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QList<int>, lengths);
    prepare(1200, 512, 0x100, start);
    const QByteArray content = counting(1200);

    // Each block file exists while its block is on the air.
    QStringList present;
    // The files are deleted by the end of the transfer, so their existence has to be sampled at
    // the moment each record leaves the history. Field 2 of the write command holds the block
    // file's name.
    connect(s->history.data(), &DravinTableModel::signalSendFromHistory, this,
            [&present](const Record &rec) {
                const QString name = rec->fieldValues.value(2).toString();
                if (QFile::exists(name))
                    present << name;
            });
    transmit();
    // This is checked before the event loop runs again: the block files are all listed as soon as
    // the transmit call returns, not one by one as answers arrive.
    QCOMPARE(engine->tempFiles(), files);
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));

    const QList<Record> sent = unit->receivedWithId(kAdcsWriteMemory);
    QCOMPARE(sent.size(), files.size());
    for (int i = 0; i < sent.size(); ++i) {
        const Record &rec = sent.at(i);
        QCOMPARE(rec->message.source, kGround);
        QCOMPARE(rec->message.destination, kAdcs);
        // The message length counts the command's own fields plus the block's data, so the last
        // message is 176 bytes longer than the bare command, not 512.
        QCOMPARE(int(rec->message.length), kAdcsWriteMemoryLen + lengths.at(i));
        QCOMPARE(rec->fieldValues.value(0).toUInt(), addresses.at(i));
        QCOMPARE(rec->fieldValues.value(1).toInt(), lengths.at(i));
        QCOMPARE(rec->fieldValues.value(2).toString(), files.at(i));
        // Taking the base off the address gives the position in the file, for example 0x300 -
        // 0x100 = 512 for the second block.
        const int offset = int(addresses.at(i) - 0x100);
        QCOMPARE(rec->dataBytes.mid(kAdcsWriteMemoryLen), content.mid(offset, lengths.at(i)));
    }
    QCOMPARE(present, files);
    for (const QString &name : files)
        QVERIFY(!QFile::exists(name));
    QVERIFY(engine->tempFiles().isEmpty());
    QCOMPARE(finished->count(), 1);
    QVERIFY(!engine->sendTimer()->isActive());
    // Every send became a history row.
    QCOMPARE(int(s->history->getRecordCount()), 2 * files.size());
}

void TestFwTransferEngine::fileGoesOutInFixedBlocks()
{
    prepare(100, 64, 0x2000);
    transmit();
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(FwTransferEngine::kBlockWriteId);
    QCOMPARE(sent.size(), 2);
    const QByteArray content = counting(100);
    // Both messages have the full length of 4 address bytes + 64 data bytes = 68, although only 36
    // bytes of the file are left for the second.
    QCOMPARE(int(sent.at(0)->message.length), 68);
    QCOMPARE(int(sent.at(1)->message.length), 68);
    QCOMPARE(sent.at(0)->fieldValues.value(0).toUInt(), 0x2000u);
    QCOMPARE(sent.at(1)->fieldValues.value(0).toUInt(), 0x2040u);
    QCOMPARE(sent.at(0)->dataBytes.mid(4), content.left(64));
    // The remaining 36 bytes are filled up with 28 zeros to reach 64.
    QCOMPARE(sent.at(1)->dataBytes.mid(4), content.mid(64) + QByteArray(28, '\0'));
    QVERIFY(QDir("fwtmp").entryList(QDir::Files).isEmpty());
}

void TestFwTransferEngine::blocksAreKeptWhenAsked()
{
    prepare(600, 512);
    engine->settings().deleteTempFiles = false;
    transmit();
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));
    // The engine's list empties either way; the setting only decides whether the files stay on
    // disk. 600 bytes make two of them, 512 and 88.
    QVERIFY(engine->tempFiles().isEmpty());
    QCOMPARE(QDir("fwtmp").entryList(QDir::Files).size(), 2);
}

void TestFwTransferEngine::aLostAnswerIsMadeUpByTheResend()
{
    // The unit records the first message but leaves it unanswered, so only the 300 ms resend can
    // move the transfer on. Block 0x100 therefore arrives twice before 0x300.
    unit->dropFirst = 1;
    prepare(600, 512, 0x100, 0, 300);
    transmit();
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));
    QList<quint32> addresses;
    for (const Record &rec : unit->received)
        addresses << rec->fieldValues.value(0).toUInt();
    QCOMPARE(addresses, (QList<quint32>{0x100, 0x100, 0x300}));
    // Each resend went out as a record of its own.
    QVERIFY(unit->received.at(0) != unit->received.at(1));
}

void TestFwTransferEngine::aWrongValueDelaysTheResend()
{
    prepare(600, 512);
    unit->delayMs = 60000;  // the test answers itself
    transmit();
    QCOMPARE(engine->pendingCount(), 2);
    // The expected acknowledgement is the address of the block on the air.
    QCOMPARE(engine->expectedAck(), 0x100u);
    // The timer is cut to 50 ms so that a restart can be seen: more than 500 ms remaining after
    // the wrong answer can only come from the full 1000 ms interval.
    engine->sendTimer()->start(50);

    unit->answer(0x101);
    QCOMPARE(engine->pendingCount(), 2);
    QVERIFY(engine->sendTimer()->remainingTime() > 500);
    QCOMPARE(unit->received.size(), 1);

    // The matching value releases the first block, and the second goes out within the same call,
    // without waiting for the timer.
    unit->answer(0x100);
    QCOMPARE(engine->pendingCount(), 1);
    QCOMPARE(engine->expectedAck(), 0x300u);
    QCOMPARE(unit->received.size(), 2);
}

void TestFwTransferEngine::anAnswerFromAnotherUnitIsIgnored()
{
    prepare(600, 512);
    unit->delayMs = 60000;
    transmit();
    engine->sendTimer()->start(50);
    // The computer describes an 0xAA03 of its own and carries the expected value.
    unit->answerFrom = kObc;
    unit->answer(0x100);
    QCOMPARE(engine->pendingCount(), 2);
    // Not restarted with the full interval.
    QVERIFY(engine->sendTimer()->remainingTime() < 500);
    // The foreign answer left the 50 ms timer running, so its expiry sends the same block again
    // while both blocks are still pending.
    QTRY_COMPARE(unit->received.size(), 2);  // resent at the expiry
    unit->answerFrom = 0;
    unit->answer(0x100);
    QCOMPARE(engine->pendingCount(), 1);
}

void TestFwTransferEngine::actionsThatCannotRun_data()
{
    addTransmitsThatCannotRun();
}

void TestFwTransferEngine::actionsThatCannotRun()
{
    QFETCH(int, size);
    QFETCH(int, blockSize);
    QFETCH(int, start);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, status);
    QFETCH(QString, kind);
    prepare(size, blockSize, 0x100, quint16(start));
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putFirmwareFile(kind, file, &pipe));
    engine->settings().filePath = file;
    engine->settings().tempFileFolder = folder;
    QSignalSpy shown(engine.get(), &FwTransferEngine::statusChanged);
    // The expected message has to be announced before the transmit that logs it, and QtTest fails
    // the test if it never comes. Only the statuses that begin this way are logged as critical.
    if (status.startsWith("Can't"))
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(status));
    transmit();
    // A pipe exists only for some kinds of file. For those, the engine must refuse the file
    // without blocking while opening it.
    QVERIFY2(!pipe || !pipe->released(), "the transmit was held in open()");
    QCOMPARE(engine->status(), status);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().first().toString(), status);
    // A refused action still reports its end, exactly once, so a listener is not left waiting.
    QCOMPARE(finished->count(), 1);
    QCOMPARE(engine->pendingCount(), 0);
    QVERIFY(!engine->sendTimer()->isActive());
    QVERIFY(unit->received.isEmpty());
    QCOMPARE(s->history->rowCount(), 0);
    QVERIFY(QDir("fwtmp").entryList(QDir::Files).isEmpty());
}

void TestFwTransferEngine::aMissingFixedBlockCommandStopsTheTransfer()
{
    // The camera has no boot loader: a write command of three fields, but no 0xAB02.
    prepare(200, 64);
    FwTransferSettings &settings = engine->settings();
    settings.device = s->deviceItem(kCamera);
    settings.writeCommand.reset(s->packetCopy(kCamera, 0x0401));
    QVERIFY(settings.writeCommand);
    // The status gives the command id in decimal: 43778 is 0xAB02.
    const QString text = "Command 43778 for device Camera doesn't exist";
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    transmit();
    QCOMPARE(engine->status(), text);
    QCOMPARE(finished->count(), 1);
    QCOMPARE(engine->pendingCount(), 0);
    QCOMPARE(s->history->rowCount(), 0);
}

void TestFwTransferEngine::bootLoaderEntryGoesOutOnce()
{
    prepare(100, 512);
    engine->sendEnterBootldr();
    // No event loop has run yet, so the command reached the unit within the call itself.
    QCOMPARE(unit->received.size(), 1);
    const Record rec = unit->received.first();
    QCOMPARE(rec->message.msgId, FwTransferEngine::kEnterBootloaderId);
    QCOMPARE(int(rec->message.length), 0);
    QCOMPARE(rec->message.destination, kAdcs);
    QCOMPARE(engine->pendingCount(), 0);
    QVERIFY(!engine->sendTimer()->isActive());
    // Nothing remains and nothing is awaited: the line says so and the action is over.
    QCOMPARE(engine->status(), QStringLiteral("Boot mode command sent; no answer is awaited"));
    QCOMPARE(finished->count(), 1);
}

void TestFwTransferEngine::eraseIsResentUntilAcknowledged()
{
    prepare(1200, 512, 0x4000);
    engine->settings().erasePeriod = 1000;
    unit->dropFirst = 1;
    engine->sendFlashErase();
    QCOMPARE(engine->sendInterval(), 1000u);
    QCOMPARE(engine->expectedAck(), 0x4000u);
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(FwTransferEngine::kFlashEraseId);
    // The first erase went unanswered, so a second one follows. Its 8 bytes are the 4-byte start
    // address and the 4-byte size, here the 1200 bytes of app.bin.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(int(sent.first()->message.length), 8);
    QCOMPARE(sent.first()->fieldValues.value(0).toUInt(), 0x4000u);
    QCOMPARE(sent.first()->fieldValues.value(1).toUInt(), 1200u);
    QCOMPARE(finished->count(), 1);
}

void TestFwTransferEngine::firmwareUpdateCarriesAddressSizeAndCrc()
{
    prepare(1200, 512);
    FwTransferSettings &settings = engine->settings();
    settings.fwAddress = 0x4000;
    settings.fwSize = 1200;
    settings.fwCrc = 0xCBF43926;
    engine->sendFWUpdate();
    // The update waits 5000 ms between sends, in place of the 1000 ms that prepare() set.
    QCOMPARE(engine->sendInterval(), 5000u);
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(kAdcsUpdate);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent.first()->message.length), 12);
    QCOMPARE(sent.first()->fieldValues.value(0).toUInt(), 0x4000u);
    QCOMPARE(sent.first()->fieldValues.value(1).toUInt(), 1200u);
    QCOMPARE(sent.first()->fieldValues.value(2).toUInt(), 0xCBF43926u);
    // Values travel with the lowest byte first, so 0xCBF43926 appears as 26 39 f4 cb behind the 8
    // bytes of address and size.
    QCOMPARE(sent.first()->dataBytes.mid(8, 4), QByteArray::fromHex("2639f4cb"));
}

void TestFwTransferEngine::onlyTheFieldsADescriptionHasAreSet_data()
{
    // The boot loader's erase or fixed block-write command described with fewer fields than
    // the two the transfer has values for.
    QTest::addColumn<QString>("packetId");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("dataLen");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QByteArray>("firstData");  // what the first message carries
    // The address 0x4000 is sent as 00 40 00 00, lowest byte first. A value whose field is missing
    // from the description is left out, which leaves 4 bytes, or none in the row without fields.
    QTest::newRow("erase with only its address")
        << "0xAB00" << 1 << 4 << 512 << QByteArray::fromHex("00400000");
    QTest::newRow("erase without fields") << "0xAB00" << 0 << 0 << 512 << QByteArray();
    QTest::newRow("fixed block write with only its address")
        << "0xAB02" << 1 << 4 << 64 << QByteArray::fromHex("00400000");
}

void TestFwTransferEngine::onlyTheFieldsADescriptionHasAreSet()
{
    QFETCH(QString, packetId);
    QFETCH(int, fields);
    QFETCH(int, dataLen);
    QFETCH(int, blockSize);
    QFETCH(QByteArray, firstData);
    // The satellite from init() is replaced by one loaded from the shortened description. The edit
    // runs inside load(), so the locals captured by reference are still alive.
    QVERIFY(start([&] {
        return cutFields(QStringLiteral("resources/devices/ADCS-1.xml"), packetId, fields,
                         dataLen);
    }));
    const quint16 id = quint16(packetId.toUInt(nullptr, 16));
    TreeItem *command = s->tree->findDevMsg(kAdcs, id);
    QVERIFY(command && command->packet);
    // This proves that the cut reached the loaded tree; otherwise the checks below would be
    // testing the full description.
    QCOMPARE(command->packet->fields.size(), fields);

    prepare(100, blockSize, 0x4000);
    engine->settings().erasePeriod = 1000;
    if (id == FwTransferEngine::kFlashEraseId)
        engine->sendFlashErase();
    else
        transmit();
    // The transfer has to complete even when the command carries no address for the unit to read.
    QTRY_COMPARE(engine->status(), QStringLiteral("Transfer complete"));
    const QList<Record> sent = unit->receivedWithId(id);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first()->fieldValues.size(), fields);
    // Only the first message is compared, since the fixed block row sends 100 bytes as two blocks
    // with different addresses.
    QCOMPARE(sent.first()->dataBytes, firstData);
    QCOMPARE(int(sent.first()->message.length), dataLen);
}

// The guiless main supplies a core application, whose event loop the timers and the QTRY checks
// need, without requiring a display.
QTEST_GUILESS_MAIN(TestFwTransferEngine)
#include "tst_fwtransferengine.moc"
