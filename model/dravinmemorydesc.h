#pragma once

#include <QObject>
#include <QString>

// A memory block of a device model (name, start address and size), as the firmware manager
// offers it for writing.
class DravinMemoryDesc : public QObject
{
    Q_OBJECT
public:
    explicit DravinMemoryDesc(QObject *parent = nullptr);
    ~DravinMemoryDesc() override;

    QString DevModel;
    QString MemName;
    QString MemDesc;
    quint32 MemAddr = 0;
    quint32 MemSize = 0;
};
