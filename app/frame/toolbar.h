#pragma once

// The application's tool bar: an ordinary QToolBar that its owner fills, with a menu of its
// own for reordering its items, a spare spin box, movability, areas and tool-bar breaks.

#include "app/frame/areaactions.h"

#include <QToolBar>

class QAction;
class QActionGroup;
class QMenu;
class QSpinBox;

class ToolBar : public QToolBar
{
    Q_OBJECT
public:
    // `title` is both the window title and the object name.
    ToolBar(const QString &title, QWidget *parent = nullptr);

    void allow(Qt::ToolBarArea area, bool on);
    void place(Qt::ToolBarArea area, bool on);

    // The tool bar's own menu; nothing opens it by itself.
    QMenu *menu = nullptr;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

public slots:
    void order(bool checked = false);
    void randomize(bool checked = false);
    void addSpinBox(bool checked = false);
    void removeSpinBox(bool checked = false);
    void changeMovable(bool movable);
    void allowLeft(bool a);
    void allowRight(bool a);
    void allowTop(bool a);
    void allowBottom(bool a);
    void placeLeft(bool p);
    void placeRight(bool p);
    void placeTop(bool p);
    void placeBottom(bool p);
    void updateMenu();
    void insertToolBarBreak(bool checked = false);

private:
    QMainWindow *mainWindow() const;
    // The allow and place entries of each area: left, right, top, bottom.
    areaactions::Rows areaRows() const;
    void setItems(const QList<QAction *> &items);

    QSpinBox *m_spinbox = nullptr;
    QAction *m_spinboxAction = nullptr;

    QAction *m_orderAction;
    QAction *m_randomizeAction;
    QAction *m_addSpinBoxAction;
    QAction *m_removeSpinBoxAction;

    QAction *m_movableAction;

    QActionGroup *m_allowedAreasActions;
    QAction *m_allowLeftAction;
    QAction *m_allowRightAction;
    QAction *m_allowTopAction;
    QAction *m_allowBottomAction;

    QActionGroup *m_areaActions;
    QAction *m_leftAction;
    QAction *m_rightAction;
    QAction *m_topAction;
    QAction *m_bottomAction;

    QAction *m_toolBarBreakAction;
};
