#pragma once

// main() for test programs that need a QApplication (anything that creates widgets), run on
// the offscreen platform.

#include <QApplication>
#include <QList>
#include <QScreen>
#include <QtTest>

namespace testsupport {

// Qt 5.15's offscreen platform plugin never frees its screen objects, which refer to each
// other in a cycle and so show up as a leak at exit. Keeping them reachable from a static
// pointer keeps the leak checker quiet about them without hiding leaks of our own.
inline void keepScreensReachable()
{
    static QList<QScreen *> *screens = nullptr;
    if (!screens)
        screens = new QList<QScreen *>(QGuiApplication::screens());
}

} // namespace testsupport

#define DRAVIN_WIDGET_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char *argv[])                                                           \
    {                                                                                          \
        QApplication app(argc, argv);                                                          \
        testsupport::keepScreensReachable();                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                               \
        TestObject tc;                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                             \
        return QTest::qExec(&tc, argc, argv);                                                  \
    }
