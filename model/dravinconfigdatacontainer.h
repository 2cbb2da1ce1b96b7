#pragma once

#include <QString>

// One configuration parameter. The store shares each container between its lookup map and
// the map of the group the parameter was read into; the Parameters dialog keeps value copies
// of the ones being edited.
struct DravinConfigDataContainer {
    QString name;        // as written in the file (or typed on the command line for a new one)
    QString value;       // the value in force for this run
    QString description; // empty for parameters added on the command line

    // What the configuration file holds for this parameter. A command-line value lives for the
    // run only: saving writes `fileValue`, and a parameter with `inFile` false (one that exists
    // only on the command line) is not written at all. Accepting a changed value in the
    // Parameters dialog makes it the file's value.
    QString fileValue;
    bool inFile = false;
};
