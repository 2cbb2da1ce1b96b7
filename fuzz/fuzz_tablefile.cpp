// The text table file (".que"): message lines with time and notes, read into a table of the
// sample devices.

#include "fuzzsupport.h"
#include "model/dravindatamodel.h"
#include "model/treemodel.h"
#include "tables/dravintablemodel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    fuzz::sampleTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeFile(QStringLiteral("table.que"), fuzz::bytes(data, size)))
        std::abort();
    DravinTableModel table(fuzz::sampleTree());
    table.loadFromFile(QStringLiteral("table.que"));
    table.rowCount();
    return 0;
}
