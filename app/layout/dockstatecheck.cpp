#include "app/layout/dockstatecheck.h"

#include <QDataStream>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace {

// The markers of the state as QMainWindow writes it.
constexpr qint32 kVersionMarker = 0xff;
constexpr quint8 kToolBarState = 0xfe;
constexpr quint8 kToolBarStateEx = 0xfc;
constexpr quint8 kDockWidgetState = 0xfd;
constexpr quint8 kFloatingTabs = 0xf9;
constexpr quint8 kSequence = 0xfc;
constexpr quint8 kTabs = 0xfa;
constexpr quint8 kWidget = 0xfb;
constexpr qint32 kDockAreas = 4;
constexpr quint8 kFloating = 0x02;  // of a dock widget's flags

class Checker
{
public:
    explicit Checker(const QByteArray &state) : m_stream(state)
    {
        m_stream.setVersion(QDataStream::Qt_5_0);
    }

    bool check(int version)
    {
        qint32 marker = 0;
        qint32 saved = 0;
        m_stream >> marker >> saved;
        if (!ok())
            return fail(QObject::tr("the state ends within its header"));
        if (marker != kVersionMarker || saved != version)
            return fail(QObject::tr("the state is not one of this program's layouts"));
        while (!m_stream.atEnd()) {
            quint8 block = 0;
            m_stream >> block;
            bool read = false;
            switch (block) {
            case kToolBarState:
            case kToolBarStateEx:
                read = toolBars(block == kToolBarStateEx);
                break;
            case kDockWidgetState:
                read = dockAreas();
                break;
            case kFloatingTabs: {
                // The group window's place and size.
                QRect geometry;
                m_stream >> geometry;
                read = ok()
                       && floatingFits(geometry.left(), geometry.top(),
                                       qint64(geometry.right()) - geometry.left() + 1,
                                       qint64(geometry.bottom()) - geometry.top() + 1)
                       && area(1);
                break;
            }
            default:
                return fail(QObject::tr("unknown block %1").arg(block));
            }
            if (!read)
                return fail(m_why.isEmpty() ? QObject::tr("the state ends within a block")
                                            : m_why);
        }
        return true;
    }

    QString why() const { return m_why; }

private:
    bool ok() const { return m_stream.status() == QDataStream::Ok; }

    bool fail(const QString &why)
    {
        if (m_why.isEmpty())
            m_why = why;
        return false;
    }

    // A count read from the state: more items than bytes left cannot be.
    bool count(qint32 *n)
    {
        m_stream >> *n;
        return ok() && *n >= 0 && *n <= m_stream.device()->bytesAvailable();
    }

    // A floating dock or tab group of the state: no larger than kMaxFloatingSize either way.
    // Qt makes the window of a dock floated into a shown main window as large as it is told
    // before it bounds it by the screen: its backing store, memory and all (a dock of
    // 144 x 16 777 215 asks for 9 GB). Its place may be anywhere a widget can be: Qt moves the
    // window onto its screen itself, and within that range its arithmetic on the corners
    // stays within an int.
    bool floatingFits(qint64 x, qint64 y, qint64 width, qint64 height)
    {
        using dockstate::kMaxFloatingSize;
        if (width < 0 || height < 0 || width > kMaxFloatingSize || height > kMaxFloatingSize
            || qAbs(x) > QWIDGETSIZE_MAX || qAbs(y) > QWIDGETSIZE_MAX)
            return fail(QObject::tr("a floating dock of %1 x %2 at %3, %4")
                            .arg(width)
                            .arg(height)
                            .arg(x)
                            .arg(y));
        return true;
    }

    // A tool bar's last two numbers of an extended tool-bar block: whether it floats and, if
    // so, its window packed into them (the lowest bit of the first says floating; the first
    // holds 15 bits of width above 16 bits of x, the second 16 bits of height above 16 bits of
    // y, both places offset by 0x7fff). Qt gives a floating tool bar that window as it is, up
    // to 32 767 x 65 535, and does not bound it by the screen: held to kMaxFloatingSize as a
    // floating dock is. The place cannot be more than 32 768 off.
    bool floatingToolBarFits(quint32 first, quint32 second)
    {
        if (!(first & 1))
            return true;
        const qint64 x = qint64((first >> 1) & 0xffff) - 0x7fff;
        const qint64 y = qint64(second & 0xffff) - 0x7fff;
        const qint64 width = (first >> 17) & 0xffff;
        const qint64 height = (second >> 16) & 0xffff;
        using dockstate::kMaxFloatingSize;
        if (width > kMaxFloatingSize || height > kMaxFloatingSize)
            return fail(QObject::tr("a floating tool bar of %1 x %2 at %3, %4")
                            .arg(width)
                            .arg(height)
                            .arg(x)
                            .arg(y));
        return true;
    }

    bool skipInts(int n)
    {
        qint32 value = 0;
        for (int i = 0; i < n; ++i)
            m_stream >> value;
        return ok();
    }

    bool name()
    {
        QString text;
        m_stream >> text;
        return ok();
    }

    bool toolBars(bool extended)
    {
        qint32 lines = 0;
        if (!count(&lines))
            return false;
        for (qint32 line = 0; line < lines; ++line) {
            // The line's area: Qt refuses a state whose number is none of its tool-bar areas.
            if (!skipInts(1))
                return false;
            qint32 items = 0;
            if (!count(&items))
                return false;
            for (qint32 i = 0; i < items; ++i) {
                quint8 shown = 0;
                if (!name())
                    return false;
                m_stream >> shown;
                // Its place in the line and its size there, then one number (floating or not
                // is not kept) or, extended, the two that hold a floating window.
                if (!skipInts(2))
                    return false;
                quint32 first = 0;
                quint32 second = 0;
                m_stream >> first;
                if (extended)
                    m_stream >> second;
                if (!ok())
                    return false;
                if (extended && !floatingToolBarFits(first, second))
                    return false;
            }
        }
        return true;
    }

    bool dockAreas()
    {
        qint32 areas = 0;
        if (!count(&areas))
            return false;
        for (qint32 i = 0; i < areas; ++i) {
            qint32 position = -1;
            QSize size;
            m_stream >> position >> size;
            if (!ok())
                return false;
            if (position < 0 || position >= kDockAreas)
                return fail(QObject::tr("a dock block names area %1").arg(position));
            if (!area(1))
                return false;
        }
        // The central widget's size and the four corners.
        return skipInts(2 + 4);
    }

    // One dock area or a split or tab group within one, at nesting `depth`.
    bool area(int depth)
    {
        if (depth > dockstate::kMaxNesting)
            return fail(QObject::tr("dock areas nest more than %1 deep")
                            .arg(dockstate::kMaxNesting));
        quint8 marker = 0;
        m_stream >> marker;
        if (!ok())
            return false;
        if (marker != kSequence && marker != kTabs)
            return fail(QObject::tr("unknown dock area marker %1").arg(marker));
        if (marker == kTabs && !skipInts(1))
            return false;
        quint8 orientation = 0;
        m_stream >> orientation;
        qint32 items = 0;
        if (!ok() || !count(&items))
            return false;
        for (qint32 i = 0; i < items; ++i) {
            quint8 item = 0;
            m_stream >> item;
            if (!ok())
                return false;
            if (item == kWidget) {
                // The name, the flags, then four numbers: a floating dock's place and size,
                // or a docked one's place and size within its area and two that are not used.
                quint8 flags = 0;
                if (!name())
                    return false;
                m_stream >> flags;
                qint32 x = 0, y = 0, width = 0, height = 0;
                m_stream >> x >> y >> width >> height;
                if (!ok())
                    return false;
                if ((flags & kFloating) && !floatingFits(x, y, width, height))
                    return false;
            } else if (item == kSequence) {
                if (!skipInts(4) || !area(depth + 1))
                    return false;
            } else {
                return fail(QObject::tr("unknown dock item marker %1").arg(item));
            }
        }
        return true;
    }

    QDataStream m_stream;
    QString m_why;
};

} // namespace

namespace dockstate {

bool wellFormed(const QByteArray &state, int version, QString *why)
{
    Checker checker(state);
    const bool good = checker.check(version);
    if (!good && why)
        *why = checker.why();
    return good;
}

} // namespace dockstate
