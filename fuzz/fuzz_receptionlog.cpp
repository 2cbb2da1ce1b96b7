// Reception-log import: the input is read both as a KISS log (".kss") and as a CSV log
// (".satnogs.csv").

#include "fuzzsupport.h"
#include "transport/receptionlog.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray content = fuzz::bytes(data, size);
    receptionlog::readKiss(content);
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    receptionlog::readCsv(buffer);
    return 0;
}
