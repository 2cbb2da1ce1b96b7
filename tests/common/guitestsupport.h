#pragma once

// Support for test programs that create a QGuiApplication or QApplication.

#include <QApplication>
#include <QDockWidget>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QList>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Whether the window is wide enough for a title bar to show its title whole: the title in the
// bold form of the application font, and 100 pixels for the window icon and the title bar's
// buttons.
inline bool titleShowsWhole(const QWidget *window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return window->width() >= QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 100;
}

// Whether a top-level window lies on its screen: its frame's top left corner within the
// screen's available area, and its frame within that area in either direction unless the
// window is at its minimum size there, which is larger.
inline bool onItsScreen(const QWidget *window)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize extra = frame.size() - window->size();
    const bool widthFits = frame.right() <= area.right()
                           || frame.width() <= window->minimumWidth() + extra.width();
    const bool heightFits = frame.bottom() <= area.bottom()
                            || frame.height() <= window->minimumHeight() + extra.height();
    return area.contains(frame.topLeft()) && widthFits && heightFits;
}

// Qt 5.15's offscreen platform plugin never frees the screens it creates, which the leak
// checker reports at exit. Call once the application object exists (initTestCase): a global
// reference keeps those screens reachable, so that only real leaks are reported.
inline void keepScreensReachable()
{
    static QList<QScreen *> *screens = nullptr;
    if (!screens)
        screens = new QList<QScreen *>(QGuiApplication::screens());
}

// The first push button below `parent` that shows `text`, or null.
inline QPushButton *findButton(const QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Whether `w` lies in a dock that is out of sight: closed, or moved off its window as the main
// window does with a dock behind another dock's tab.
inline bool inDockOutOfSight(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const auto *dock = qobject_cast<const QDockWidget *>(p);
        if (!dock)
            continue;
        const QWidget *window = dock->window();
        if (!dock->isVisible()
            || !QRect(dock->mapTo(window, QPoint(0, 0)), dock->size()).intersects(window->rect()))
            return true;
    }
    return false;
}

// Whether some of `w` shows in its window: its rectangle, clipped by every widget it lies in
// (a scroll area's viewport among them), is not empty.
inline bool shownInItsWindow(const QWidget *w)
{
    QRect r = w->rect();
    for (const QWidget *c = w; !c->isWindow(); c = c->parentWidget()) {
        r.translate(c->pos());
        r = r.intersected(c->parentWidget()->rect());
    }
    return !r.isEmpty();
}

// The widgets the Tab key visits in `window`, starting from `start`, until it comes back;
// a null entry where the focus got lost. `unseen` (when given) gets the stops that held the
// focus while nothing of them showed in the window.
inline QList<QWidget *> tabStops(QWidget *window, QWidget *start,
                                 QList<QWidget *> *unseen = nullptr)
{
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops{window->focusWidget()};
    for (int i = 0; i < 500; ++i) {
        QWidget *from = window->focusWidget();
        if (!from)
            break;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *to = window->focusWidget();
        if (unseen && to && !shownInItsWindow(to))
            *unseen << to;
        if (to == stops.first())
            break;
        stops << to;
    }
    return stops;
}

// "QPushButton in A, QLineEdit in the window, nothing" for a list of focus stops, each named by
// its class and the outermost dock it lies in.
inline QString describeStops(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (const QWidget *w : widgets) {
        if (!w) {
            out << QStringLiteral("nothing");
            continue;
        }
        QString place = QStringLiteral("the window");
        for (const QWidget *p = w; p; p = p->parentWidget()) {
            if (qobject_cast<const QDockWidget *>(p))
                place = p->objectName();
        }
        out << QString::fromLatin1(w->metaObject()->className()) + " in " + place;
    }
    return out.join(QStringLiteral(", "));
}

} // namespace testsupport
