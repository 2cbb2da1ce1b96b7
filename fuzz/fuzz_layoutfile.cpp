// The layout file: split into its window geometry and dock state and restored into a hidden
// main window with docks and a tool bar, as a layout is restored at start.

#include "fuzzsupport.h"
#include "app/layout/layoutfile.h"
#include "app/layout/layoutrestore.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

namespace {

// The window of the program's docks and first tool bar, hidden as at start, made once: one
// window per input would leave the fuzzer a few inputs a second.
struct Window {
    QMainWindow window;
    LayoutRestore *restore = nullptr;
    Window()
    {
        window.setCentralWidget(new QWidget);
        const char *const names[] = {"Tree", "Hex View", "History", "Fields", "Output", "Power"};
        for (const char *name : names) {
            auto *dock = new QDockWidget(QString::fromLatin1(name), &window);
            dock->setObjectName(QString::fromLatin1(name));
            dock->setWidget(new QWidget);
            window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        }
        auto *bar = new QToolBar(QStringLiteral("Views"), &window);
        bar->setObjectName(QStringLiteral("Views"));
        window.addToolBar(bar);
        restore = new LayoutRestore(&window);
    }
};

Window *window()
{
    static Window *w = new Window;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray geometry;
    QByteArray state;
    if (!layoutfile::split(fuzz::bytes(data, size), &geometry, &state))
        return 0;
    Window *w = window();
    w->window.resize(1024, 768);
    w->restore->restore(geometry, state);
    return 0;
}
