// The history-log line parsers of the tables: one line per input.

#include "fuzzsupport.h"
#include "tables/dravintablemodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line = fuzz::bytes(data, size);
    QByteArray bytes;
    DravinTableModel::logString2DravinMsgAndData(line, bytes);
    dravin_message msg = DravinTableModel::logString2DravinMsg(line);
    // The block must hold exactly the head's length.
    unsigned sum = 0;
    for (uint16_t i = 0; msg.data && i < msg.length; ++i)
        sum += msg.data[i];
    std::free(msg.data);
    DravinTableModel::logString2DCStoAppMsg(line);
    return static_cast<int>(sum & 0);
}
