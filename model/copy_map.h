#pragma once

#include <QMap>

// Deep copy of an owning map of record pointers: every entry of `source` (in key order) is
// copied into a new record stored under the same key in `destination`. An entry of that key
// already in `destination` is deleted and replaced; other entries of `destination` stay.
template <typename K, typename V>
void copy_map(QMap<K, V *> &destination, QMap<K, V *> source)
{
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        V *copy = it.value() ? new V(*it.value()) : nullptr;
        auto old = destination.find(it.key());
        if (old != destination.end()) {
            delete old.value();
            old.value() = copy;
        } else {
            destination.insert(it.key(), copy);
        }
    }
}
