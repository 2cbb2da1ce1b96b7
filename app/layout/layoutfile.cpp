#include "app/layout/layoutfile.h"

#include <QDataStream>
#include <QSize>
#include <QWidget>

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

bool split(const QByteArray &file, QByteArray *geometry, QByteArray *state)
{
    if (file.isEmpty())
        return false;
    const int length = int(quint8(file.at(0)));
    if (file.size() < 1 + length)
        return false;
    *geometry = file.mid(1, length);
    *state = file.mid(1 + length);
    return true;
}

bool fitsScreens(const SavedWindow &saved, const QVector<QRect> &areas)
{
    if (!saved.valid)
        return false;
    // Corners compared only: a rectangle of the file may span the whole int range, whose
    // width an int does not hold.
    const auto within = [](const QRect &r, const QRect &area) {
        return r.left() <= r.right() && r.top() <= r.bottom() && r.left() >= area.left()
               && r.top() >= area.top() && r.right() <= area.right()
               && r.bottom() <= area.bottom();
    };
    for (const QRect &area : areas) {
        if (within(saved.frame, area) && within(saved.normal, area)
            && (saved.version < 3 || within(saved.client, area)))
            return true;
    }
    return false;
}

SavedWindow readGeometry(const QByteArray &geometry)
{
    // The block as QWidget::saveGeometry writes it: a magic number and a version, the frame and
    // normal geometry, the screen number, the maximized and full-screen flags, from version 2
    // the screen width and from version 3 the geometry without the frame. Qt reads any block
    // of a major version up to 3, version 0 included, and any minor version.
    constexpr quint32 magic = 0x1D9D0CB;
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 storedMagic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> storedMagic >> major >> minor;
    SavedWindow out;
    if (storedMagic != magic || major > 3)
        return out;
    qint32 screenNumber = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> out.frame >> out.normal >> screenNumber >> maximized >> fullScreen;
    qint32 screenWidth = 0;
    if (major > 1)
        stream >> screenWidth;
    QRect client;
    if (major > 2)
        stream >> client;
    if (stream.status() != QDataStream::Ok || !out.frame.isValid())
        return out;
    out.valid = true;
    out.version = major;
    out.client = client;
    out.maximized = maximized != 0;
    out.fullScreen = fullScreen != 0;
    // A window manager's frame is a few pixels at the sides and a title bar: anything else is
    // no frame this window could have had.
    // (In 64 bits: the frame may span the whole coordinate range.)
    if (client.isValid() && out.frame.contains(client)) {
        const qint64 left = qint64(client.left()) - out.frame.left();
        const qint64 top = qint64(client.top()) - out.frame.top();
        const qint64 right = qint64(out.frame.right()) - client.right();
        const qint64 bottom = qint64(out.frame.bottom()) - client.bottom();
        if (left <= 64 && top <= 64 && right <= 64 && bottom <= 64)
            out.frameMargins = QMargins(int(left), int(top), int(right), int(bottom));
    }
    return out;
}

} // namespace layoutfile
