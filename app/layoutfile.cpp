/*
 * Packs window geometry and dock state into one byte array, the geometry's length in front to mark
 * where the state begins.
 */
#include "app/layoutfile.h"

namespace layoutfile {

bool compose(const QByteArray &geometry, const QByteArray &state, QByteArray *out)
{
    if (geometry.size() > MaxGeometrySize)
        return false;
    QByteArray bytes;
    bytes.reserve(1 + geometry.size() + state.size());
    bytes.append(char(quint8(geometry.size())));
    bytes.append(geometry);
    bytes.append(state);
    *out = bytes;
    return true;
}

} // namespace layoutfile
