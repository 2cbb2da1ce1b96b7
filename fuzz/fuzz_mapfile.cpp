// The satellite map file, read against the sample devices.

#include "fuzzsupport.h"
#include "model/dravindatamodel.h"
#include "model/treemodel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    fuzz::sampleDevices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeFile(QStringLiteral("map.xml"), fuzz::bytes(data, size)))
        std::abort();
    TreeModel tree(fuzz::sampleDevices(), {QStringLiteral("map.xml")});
    QString out = QStringLiteral("map-out.xml");
    // No result is checked after the read, so the save also runs on whatever tree a malformed map
    // leaves; the second name keeps map.xml from being overwritten.
    tree.toXMLfile(&out, true);
    return 0;
}
