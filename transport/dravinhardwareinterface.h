#pragma once

#include "model/dravinmessage.h"

#include <QObject>

// What a CAN port offers the CAN transport: opening, closing, sending one frame, and the
// frames it receives. Every operation does nothing here; a real port overrides them.
class DravinHardwareInterface : public QObject
{
    Q_OBJECT
public:
    explicit DravinHardwareInterface(QObject *parent = nullptr);
    ~DravinHardwareInterface() override;

    virtual void can_HW_init();
    virtual void can_HW_close();
    // The port copies what it needs of the frame during the call.
    virtual void can_HW_send_message(tag_can_message *frame);
    virtual void can_HW_receive_message();

signals:
    void can_message_ready(can_message msg);
};
