/*
 * Gives every port operation an empty body, so a port class can override just the ones it needs
 * and inherit the rest.
 */
#include "transport/dravinhardwareinterface.h"

DravinHardwareInterface::DravinHardwareInterface(QObject *parent)
    : QObject(parent)
{
}

DravinHardwareInterface::~DravinHardwareInterface() = default;

void DravinHardwareInterface::can_HW_init()
{
}

void DravinHardwareInterface::can_HW_close()
{
}

void DravinHardwareInterface::can_HW_send_message(tag_can_message *frame)
{
    Q_UNUSED(frame)
}

void DravinHardwareInterface::can_HW_receive_message()
{
}
