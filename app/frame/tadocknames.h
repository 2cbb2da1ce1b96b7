#pragma once

// The object names of the standard docks, untranslated. A dock is named, and found among the
// main window's descendants, by its translated name: dockName(TA_DOCK_WIDGET_NAME_HISTORY).
// Numbered docks ("Queue.2") take the translated base name from the same function. Every
// dock name is translated in the one context "MainWindow", so that whoever names a dock and
// whoever looks for it always agree.

#include <QCoreApplication>
#include <QString>

constexpr const char TA_DOCK_WIDGET_NAME_TREE[] = QT_TRANSLATE_NOOP("MainWindow", "Tree");
constexpr const char TA_DOCK_WIDGET_NAME_HEXVIEW[] = QT_TRANSLATE_NOOP("MainWindow", "Hex View");
constexpr const char TA_DOCK_WIDGET_NAME_HISTORY[] = QT_TRANSLATE_NOOP("MainWindow", "History");
constexpr const char TA_DOCK_WIDGET_NAME_FIELDS[] = QT_TRANSLATE_NOOP("MainWindow", "Fields");
constexpr const char TA_DOCK_WIDGET_NAME_OUTPUT[] = QT_TRANSLATE_NOOP("MainWindow", "Output");
constexpr const char TA_DOCK_WIDGET_NAME_QUEUE[] = QT_TRANSLATE_NOOP("MainWindow", "Queue");
constexpr const char TA_DOCK_WIDGET_NAME_SCHEDULE[] =
    QT_TRANSLATE_NOOP("MainWindow", "Command Schedule");
constexpr const char TA_DOCK_WIDGET_NAME_REPEAT[] =
    QT_TRANSLATE_NOOP("MainWindow", "Repeat command");

// The translated name of a standard dock.
inline QString dockName(const char *name)
{
    return QCoreApplication::translate("MainWindow", name);
}
