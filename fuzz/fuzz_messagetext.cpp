// The message text form (one message line with time, direction and notes).

#include "fuzzsupport.h"
#include "model/dravinmessagetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                            static_cast<int>(size));
    QString notes;
    double time = 0;
    unsigned int dir = 0;
    tag_dravin_message msg;
    QByteArray bytes;
    if (dravinFromStr(notes, time, dir, &msg, line, &bytes)) {
        dravinToStr(&msg, &bytes);
    }
    std::free(msg.data);
    return 0;
}
