#pragma once

// The sample satellite for firmware tests, without widgets: the sample resources copied into the
// working directory, the device and map models and a history model; the settings of a transfer
// to the unit with a boot loader as the firmware manager's dialog presets them; and the
// transmit actions that cannot run, for the engine and for the dialog.

#include "common/readerpipe.h"
#include "common/testsupport.h"
#include "firmware/fwtransferengine.h"
#include "firmware/fwtransfersettings.h"
#include "model/dravindatamodel.h"
#include "model/dravinpacketrecord.h"
#include "model/treeitem.h"
#include "model/treemodel.h"
#include "tables/readonlytablemodel.h"

#include <QList>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QtTest>

#include <functional>
#include <memory>

namespace fwfixtures {

// Sample units.
constexpr quint16 kGround = 0x01;
constexpr quint16 kObc = 0x05;   // has its own 0xAA03
constexpr quint16 kPcu = 0x10;   // no memory descriptions
constexpr quint16 kCamera = 0x30;
constexpr quint16 kAdcs = 0x40;  // the unit with a boot loader
constexpr quint16 kAdcsWriteMemory = 0xAB04;
constexpr quint16 kAdcsWriteMemoryLen = 8;
constexpr quint16 kAdcsUpdate = 0xAB06;

struct Satellite {
    std::unique_ptr<DravinDataModel> data;
    std::unique_ptr<TreeModel> tree;
    QSharedPointer<DravinTableModel> history;

    // `edit` (when given) changes the copied resources before they are read.
    bool load(const std::function<bool()> &edit = nullptr)
    {
        if (!testsupport::copySampleResources())
            return false;
        if (edit && !edit())
            return false;
        data.reset(new DravinDataModel);
        data->loadDevXMLs();
        tree.reset(new TreeModel(data.get(), {QStringLiteral("resources/maps/map.xml")}));
        history.reset(new ReadOnlyTableModel(tree.get()));
        return tree->findDevMsg(kAdcs, kAdcsWriteMemory) != nullptr;
    }

    ~Satellite()
    {
        history.reset();
        tree.reset();
        data.reset();
    }

    // The index of the device item at `address` in the tree model; invalid when there is none.
    QModelIndex deviceIndex(quint16 address) const { return indexOf(deviceItem(address)); }

    // The device item at `address`, found by walking the tree from its root.
    TreeItem *deviceItem(quint16 address) const
    {
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < tree->rowCount(parent); ++row) {
                const QModelIndex child = tree->index(row, 0, parent);
                auto *item = static_cast<TreeItem *>(child.internalPointer());
                if (item->mapTag.DevAddress == address && !item->packet)
                    return item;
                pending << child;
            }
        }
        return nullptr;
    }

    QModelIndex indexOf(TreeItem *item) const
    {
        if (!item || !item->parentItem())
            return QModelIndex();
        return tree->index(item->row(), 0, indexOf(item->parentItem()));
    }

    // The column-0 text of the packet `msgId` of the device at `address`.
    QString packetText(quint16 address, quint16 msgId) const
    {
        TreeItem *item = tree->findDevMsg(address, msgId);
        return item ? item->data(0).toString() : QString();
    }

    // A copy of the description of the packet `msgId` of the device at `address`; null when
    // the map has none.
    DravinPacketRecord *packetCopy(quint16 address, quint16 msgId) const
    {
        TreeItem *item = tree->findDevMsg(address, msgId);
        return item && item->packet ? new DravinPacketRecord(*item->packet) : nullptr;
    }

    // What choosing the boot-loader unit presets in the dialog, and its defaults: the unit's
    // write-memory and firmware-update commands with their first three fields (address, size,
    // data or checksum), block files in fwtmp/, deleted after the transfer.
    void presetBootLoaderUnit(FwTransferSettings &s) const
    {
        s.device = deviceItem(kAdcs);
        s.tempFileFolder = QStringLiteral("fwtmp/");
        s.deleteTempFiles = true;
        s.writeCommand.reset(packetCopy(kAdcs, kAdcsWriteMemory));
        s.writeAddrField = 0;
        s.writeSizeField = 1;
        s.writeDataField = 2;
        s.fwUpdateCommand.reset(packetCopy(kAdcs, kAdcsUpdate));
        s.fwAddrField = 0;
        s.fwSizeField = 1;
        s.fwCrcField = 2;
    }
};

// Transmit actions on the boot-loader unit that end before anything is sent: app.bin of `size`
// bytes, block size, start packet, the file to send, the block-file folder, the status line
// they end with, and what stands at the file's path (putFirmwareFile; empty: what the test
// made, if anything). A status starting with "Can't" is also reported as a critical message.
inline void addTransmitsThatCannotRun()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << 0 << 512 << 0 << "app.bin" << "fwtmp/"
                                << "File app.bin is empty" << QString();
    QTest::newRow("empty file, fixed blocks")
        << 0 << 64 << 0 << "app.bin" << "fwtmp/" << "File app.bin is empty" << QString();
    QTest::newRow("start beyond the last block")
        << 1200 << 512 << 3 << "app.bin" << "fwtmp/"
        << "Transmit since packet 3: the file has 3 packets" << QString();
    QTest::newRow("start beyond the last fixed block")
        << 100 << 64 << 2 << "app.bin" << "fwtmp/"
        << "Transmit since packet 2: the file has 2 packets" << QString();
    QTest::newRow("unreadable file")
        << 10 << 512 << 0 << "missing.bin" << "fwtmp/"
        << "Can't open file missing.bin. No such file or directory." << QString();
    QTest::newRow("unreadable file, a line feed in its name")
        << 10 << 512 << 0 << "missing\n05:00:00: ERROR: forged.bin" << "fwtmp/"
        << "Can't open file missing\\x0A05:00:00: ERROR: forged.bin. No such file or directory."
        << QString();
    for (const char *kind : {"named pipe", "folder", "link to /dev/zero"}) {
        QTest::addRow("%s", kind) << 10 << 512 << 0 << "other.bin" << "fwtmp/"
                                  << "Can't open file other.bin. Not a regular file." << kind;
    }
    QTest::newRow("file past the bound")
        << 10 << 512 << 0 << "large.bin" << "fwtmp/"
        << QStringLiteral("Can't open file large.bin. Larger than %1 bytes.")
               .arg(FwTransferEngine::kMaxFirmwareBytes)
        << "file past the bound";
    QTest::newRow("block file that cannot be written")
        << 1200 << 512 << 0 << "app.bin" << "nofolder/"
        << "Can't create file nofolder/_b0_a0x00000100_s512_app.bin" << QString();
}

// Puts what a row of addTransmitsThatCannotRun names at `file`: "file past the bound" (a file
// one byte larger than a transfer takes), or another kind than a regular file (putOtherKind).
inline bool putFirmwareFile(const QString &kind, const QString &file,
                            std::unique_ptr<ReaderPipe> *pipe)
{
    if (kind.isEmpty())
        return true;
    if (kind == QLatin1String("file past the bound")) {
        QFile large(file);
        return large.open(QIODevice::WriteOnly)
               && large.resize(FwTransferEngine::kMaxFirmwareBytes + 1);
    }
    return putOtherKind(kind, file, pipe);
}

// The firmware file of `size` bytes, each one different from its neighbours.
inline QByteArray counting(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 1);
    return bytes;
}

} // namespace fwfixtures
