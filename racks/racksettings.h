#pragma once

// The plain settings values that a rack, its plots, buttons and watches and the rack file pass
// between each other by value.

#include <QString>
#include <QtGlobal>

// The binding of one graph to one field of one message of one device.
struct CPGraphSettings {
    quint32 devAddr = 0;     // device address of the message's tree item
    quint32 msgId = 0;       // the packet's id
    quint32 fieldRecId = 0;  // number of the field in the packet description
};

// Ordered by (devAddr, msgId, fieldRecId); equal when all three are.
bool operator<(const CPGraphSettings &a, const CPGraphSettings &b);
bool operator==(const CPGraphSettings &a, const CPGraphSettings &b);
// The decimal text of fieldRecId, devAddr and msgId run together, hashed as a string.
uint qHash(const CPGraphSettings &key, uint seed = 0);

// What a plot is made from. Times in milliseconds since 1970-01-01 UTC.
struct CustomPlotSettings {
    QString title;        // plot title, also the plot's object name
    bool legend = true;
    QString xName;
    qint64 xMin = 0;
    qint64 xMax = 0;
    QString yName;
    qint64 yMin = 0;
    qint64 yMax = 0;
    double maxPoints = 0;   // point limit of every graph of the plot; 0: none
    double maxVisible = 0;  // "Visible points": stored and written only
};

struct CommandButtonSettings {
    QString title;        // object name and label
    QString description;  // tool tip
    QString reserved;     // always empty
};

struct FieldViewSettings {
    quint32 devAddr = 0;
    quint32 msgId = 0;
};
