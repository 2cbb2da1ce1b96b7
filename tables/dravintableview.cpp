#include "tables/dravintableview.h"

#include <QKeyEvent>

DravinTableView::DravinTableView(QWidget *parent)
    : QTableView(parent)
{
}

void DravinTableView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag only tells where the key sits, not which modifiers are held.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlOnly = mods == Qt::ControlModifier;

    if (event->matches(QKeySequence::Delete)) {
        emit deletFromTableView();
    } else if (event->key() == Qt::Key_Up && ctrlOnly) {
        emit pgUpFromTableView();
    } else if (event->key() == Qt::Key_Down && ctrlOnly) {
        emit pgDnFromTableView();
    } else if (event->key() == Qt::Key_G && ctrlOnly) {
        // swallowed on purpose
    } else if (event->key() == Qt::Key_Space) {
        emit spaceClicked();
    } else {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    event->accept();
}
