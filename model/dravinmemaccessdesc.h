#pragma once

#include <QObject>
#include <QString>

// How a device model's memory is written and its firmware updated: the message ids of the
// commands, the names of their fields and the block-writing parameters. Numbers not given
// by the description file are 0, which means "not given".
class DravinMemAccessDesc : public QObject
{
    Q_OBJECT
public:
    explicit DravinMemAccessDesc(QObject *parent = nullptr);
    ~DravinMemAccessDesc() override;

    QString DevModel;
    quint32 EnterMemModeCmd = 0;
    quint32 ExitMemModeCmd = 0;
    quint32 WriteMemCmd = 0;
    QString WriteMemAddrFld;
    QString WriteMemSizeFld;
    QString WriteMemDataFld;
    quint32 FWUpdateCmd = 0;
    QString FWUpdAddrFld;
    QString FWUpdSizeFld;
    QString FWUpdCrc32Fld;
    quint32 WriteMemBlockSz = 0;   // bytes
    quint32 WriteMemPause = 0;     // milliseconds
    QString DefaultWriteMem;       // MemName of the block preselected for writing
};
