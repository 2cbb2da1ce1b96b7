#pragma once

// The object names of the standard docks, untranslated. A dock is named, and found among the
// main window's descendants, by its translated name: dockName(TA_DOCK_WIDGET_NAME_HISTORY).

#include <QCoreApplication>
#include <QString>

constexpr const char TA_DOCK_WIDGET_NAME_TREE[] = QT_TRANSLATE_NOOP("TADockWidget", "Tree");
constexpr const char TA_DOCK_WIDGET_NAME_HEXVIEW[] = QT_TRANSLATE_NOOP("TADockWidget", "Hex View");
constexpr const char TA_DOCK_WIDGET_NAME_HISTORY[] = QT_TRANSLATE_NOOP("TADockWidget", "History");
constexpr const char TA_DOCK_WIDGET_NAME_FIELDS[] = QT_TRANSLATE_NOOP("TADockWidget", "Fields");
constexpr const char TA_DOCK_WIDGET_NAME_QUEUE[] = QT_TRANSLATE_NOOP("TADockWidget", "Queue");
constexpr const char TA_DOCK_WIDGET_NAME_SCHEDULE[] =
    QT_TRANSLATE_NOOP("TADockWidget", "Command Schedule");
constexpr const char TA_DOCK_WIDGET_NAME_REPEAT[] =
    QT_TRANSLATE_NOOP("TADockWidget", "Repeat command");

// The translated name of a standard dock.
inline QString dockName(const char *name)
{
    return QCoreApplication::translate("TADockWidget", name);
}
