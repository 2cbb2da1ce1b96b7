// The AX.25 frame cutter, the main path of outside input: a received frame is cut into
// messages, and each message is decoded against the sample devices and map.

#include "fuzzsupport.h"
#include "model/dravindatamodel.h"
#include "model/dravintablerecord.h"
#include "model/treemodel.h"
#include "transport/ax25_connector.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    fuzz::sampleTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray frame = fuzz::bytes(data, size);
    AX25Header header;
    const std::vector<tag_dravin_message> messages =
        AX25_connector::AX25_to_Dravin_vector(frame, header);
    for (const tag_dravin_message &msg : messages) {
        DravinTableRecord record;
        record.message.msgId = msg.msgId;
        record.message.source = msg.source;
        record.message.destination = msg.destination;
        record.message.length = msg.length;
        record.direction = DravinTableRecord::DIR_IN;
        record.dataBytes = QByteArray(reinterpret_cast<const char *>(msg.data), msg.length);
        record.fillFromDravinMsg(fuzz::sampleTree(), true);
        record.toStr();
    }
    return 0;
}
