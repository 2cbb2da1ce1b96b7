// The configuration file ("config.xml").

#include "fuzzsupport.h"
#include "model/dravinconfigdata.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A failed write ends the run, because going on would parse the file an earlier input left.
    if (!fuzz::writeFile(QStringLiteral("config.xml"), fuzz::bytes(data, size)))
        std::abort();
    DravinConfigData config(QStringLiteral("config.xml"));
    config.getParameter(QStringLiteral("Language"));
    // Saving under a second name keeps the input file from being overwritten.
    config.saveToFile(QStringLiteral("config-out.xml"));
    return 0;
}
