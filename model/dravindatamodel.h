#pragma once

// The catalogue of device models: every packet description (with its fields and limits),
// memory block and memory-access description, read once at start-up from the device
// description files in "resources/devices/".

#include "model/dravinfieldrecord.h"
#include "model/dravinlimitrecord.h"
#include "model/dravinmemaccessdesc.h"
#include "model/dravinmemorydesc.h"
#include "model/dravinpacketrecord.h"
#include "model/snapshotpass.h"

#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QXmlStreamReader;

class DravinDataModel : public QObject
{
    Q_OBJECT
public:
    explicit DravinDataModel(QObject *parent = nullptr);
    ~DravinDataModel() override;

    // Reads every "*.xml" file of "resources/devices/" in the order of the lower-case file
    // names. The results of the single files are not reported.
    void loadDevXMLs();

    // Reads one description file. 0 on success; -10 for a null path, -20 for a missing or
    // unreadable file, -30 for an XML error (what was stored before the error stays). The
    // file errors are written to standard output.
    int fromXMLFile(QString *path);

    // fromXMLFile for every path in list order; always 0.
    int fromXMLFileList(QStringList *paths);

    // Stores a deep copy under nextPacketNumber (the copy's number) and returns it; the model
    // owns it.
    DravinPacketRecord *insertPacket(const DravinPacketRecord &packet);

    // Passes over the catalogue (restart, or the first call after a pass ended, starts from
    // the first entry; null ends the pass). nextPacket and nextPacketDevModel share one pass.
    // Packets come in load order; memory blocks and access descriptions by model name, the
    // one read last first within a model. The returned records stay owned by the model.
    DravinPacketRecord *nextPacket(bool restart);
    DravinPacketRecord *nextPacketDevModel(QString *model, bool restart);
    DravinMemoryDesc *nextMemoryDevModel(QString model, bool restart);
    DravinMemAccessDesc *nextMemAccessDevModel(QString model, bool restart);

    // Read the children of one MemoryBlock / MemoryAccess element; the reader stands on its
    // start tag. A reader error is left in `xml` for the caller to report.
    void ReadMemoryBlockElement(QXmlStreamReader *xml, DravinMemoryDesc *desc);
    void ReadMemoryAccessElement(QXmlStreamReader *xml, DravinMemAccessDesc *desc);

    QString toString() const;

    QMap<quint32, DravinPacketRecord *> packets;             // by load number; owned
    QMultiMap<QString, DravinMemoryDesc *> memoryBlocks;     // by DevModel; owned
    QMultiMap<QString, DravinMemAccessDesc *> memoryAccess;  // by DevModel; owned
    quint32 nextPacketNumber;

private:
    using PacketPass = SnapshotPass<QMap<quint32, DravinPacketRecord *>>;
    using MemoryPass = SnapshotPass<QMultiMap<QString, DravinMemoryDesc *>>;
    using AccessPass = SnapshotPass<QMultiMap<QString, DravinMemAccessDesc *>>;

    std::unique_ptr<PacketPass> packetPass;
    std::unique_ptr<MemoryPass> memoryPass;
    std::unique_ptr<AccessPass> accessPass;
};
