/*
 * Consumes each press of Qt::Key_QuoteLeft, auto-repeats included, and emits signalKeyRepeatLast()
 * instead of letting the watched object see it.
 */
#include "app/frame/keypresseater.h"

#include <QEvent>
#include <QKeyEvent>

KeyPressEater::KeyPressEater(QObject *parent) : QObject(parent) {}

bool KeyPressEater::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_QuoteLeft) {
        emit signalKeyRepeatLast();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
