/*
 * A connector without a link: every send returns -1, which can_send_from_que turns into SENTERR.
 */
#include "transport/nullreader.h"

NullReader::NullReader(QObject *parent)
    : AbstractConnector(parent)
{
}

void NullReader::HW_init()
{
}

void NullReader::HW_close()
{
}

quint32 NullReader::readerDataCount()
{
    return 0;
}

qint64 NullReader::dravin_send_message(tag_dravin_message *msg)
{
    Q_UNUSED(msg)
    return -1;
}
