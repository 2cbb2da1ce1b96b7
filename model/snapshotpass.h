#pragma once

// A pass over a catalogue map: a snapshot of the map (sharing the record pointers) and a
// cursor into it. The catalogue keeps one pass per kind and drops it when the pass reaches
// the end, so the next call starts again from the first entry.
template <typename Map>
struct SnapshotPass {
    explicit SnapshotPass(const Map &map) : snapshot(map), cursor(snapshot.constBegin()) {}

    bool atEnd() const { return cursor == snapshot.constEnd(); }

    const Map snapshot;
    typename Map::const_iterator cursor;
};
