// The rack file (".tir"): plots, graphs, watches and command buttons bound to the sample
// satellite's messages, read into a rack held by a main window as the program holds it.

#include "fuzzsupport.h"
#include "model/treemodel.h"
#include "racks/instrumentrackdock.h"

#include <QMainWindow>
#include <QWidget>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    fuzz::sampleTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeFile(QStringLiteral("rack.tir"), fuzz::bytes(data, size)))
        std::abort();
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto *rack = new InstrumentRackDockWidget(QStringLiteral("rack"), &window);
    rack->setTreeModel(fuzz::sampleTree());
    window.addDockWidget(Qt::RightDockWidgetArea, rack);
    rack->importRackFromFile(QStringLiteral("rack.tir"));
    return 0;
}
