#pragma once

// The records of a pax extended header, as POSIX tar writers (GNU tar's --format=posix among
// them) put them in front of a member ('x', for the next member) or of the rest of the
// archive ('g', for every member after it).

#include <QByteArray>
#include <QString>

#include <optional>

struct TarPaxValues {
    // The keys the profile reader uses; every other key is passed over. Unset: the header did
    // not name the key. Set to an empty name or to -1: the header named it with no value,
    // which takes back a value set earlier.
    std::optional<QString> path;
    std::optional<qint64> size;

    // Takes over the keys `later` names.
    void update(const TarPaxValues &later);
};

// Reads the records of `data` ("LENGTH KEY=VALUE\n" each, LENGTH counting the whole record in
// decimal) into `values`. False, with the fault in `why`, when a record is malformed: a length
// that is not a decimal number or runs past the data, no "=", no line feed at the end, a path
// with a zero byte or a size that is not a decimal number below 10^18.
bool readTarPaxRecords(const QByteArray &data, TarPaxValues *values, QString *why);
