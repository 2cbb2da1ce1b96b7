#pragma once

// What the operator chose for a firmware transfer: the unit, the firmware file and how it is
// cut into blocks, the memory-write and firmware-update commands with the numbers of the
// fields that carry address, size and data (or checksum), and the firmware's address, size and
// CRC-32. The firmware manager's dialog fills it as it validates its entries; the transfer
// reads it whenever it builds or sends records.

#include "model/dravinpacketrecord.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class TreeItem;

struct FwTransferSettings {
    // The unit's device item of the satellite map: records go from its CenterAddr to its
    // DevAddress. Null until a device is chosen.
    TreeItem *device = nullptr;
    // Prefix of the block-file names ("fwtmp/": files inside fwtmp).
    QString tempFileFolder;
    QString filePath;
    qint32 blockSize = 0;     // bytes per block; 64 selects the fixed block-write message
    qint32 baseAddress = 0;   // memory address of the file's first byte
    quint16 startPacket = 0;  // the first block sent
    quint32 erasePeriod = 16000;  // resend period of the flash erase, ms
    bool deleteTempFiles = false;

    // The chosen commands are copies of the map's descriptions; the chosen fields are kept by
    // their numbers (-1: none), so a command chosen anew never leaves a transfer with a stale
    // field.
    std::unique_ptr<DravinPacketRecord> writeCommand;
    int writeAddrField = -1;
    int writeSizeField = -1;
    int writeDataField = -1;
    std::unique_ptr<DravinPacketRecord> fwUpdateCommand;
    int fwAddrField = -1;
    int fwSizeField = -1;
    int fwCrcField = -1;
    quint32 fwAddress = 0;
    quint32 fwSize = 0;
    quint32 fwCrc = 0;
};
