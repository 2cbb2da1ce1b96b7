/*
 * Supplies a complete main function as a macro, which creates the application, runs the test
 * object and returns QtTest's result as the exit code.
 */
#pragma once

// main() for test programs that need a QApplication (anything that creates widgets), run on
// the offscreen platform.

#include "common/guitestsupport.h"

#include <QApplication>
#include <QtTest>

// The application object comes first because widgets cannot be created without it; the test object
// is declared later and so destroyed earlier. Use it once per program, as it defines main.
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
