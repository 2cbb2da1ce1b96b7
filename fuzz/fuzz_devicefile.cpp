// The device description file.

#include "fuzzsupport.h"
#include "model/dravindatamodel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString path = QStringLiteral("device.xml");
    if (!fuzz::writeFile(path, fuzz::bytes(data, size)))
        std::abort();
    // The model is local, so each input is read into a new one, not on top of devices read before.
    DravinDataModel devices;
    devices.fromXMLFile(&path);
    return 0;
}
