#pragma once

// The base of every dockable panel: a named dock with a show action for the tool bar and a
// context menu that switches its features, restricts and chooses its dock area, docks it as a
// tab or beside another dock, and edits the size hints of the frame inside it.

#include "app/frame/areaactions.h"

#include <QDockWidget>
#include <QString>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class TADock;

class TADockWidget : public QDockWidget
{
    Q_OBJECT
public:
    // `name` becomes the object name by which the main window and other panels find the dock.
    // Docks that may exist several times are named "<base>.<n>"; such a dock's `actionAdd`
    // reads "Close".
    TADockWidget(const QString &name, QWidget *parent = nullptr,
                 Qt::WindowFlags flags = Qt::WindowFlags());

    void allow(Qt::DockWidgetArea area, bool on);
    void place(Qt::DockWidgetArea area, bool on);

    // Hands the size to the inner frame while it is still the dock's widget.
    void setCustomSizeHint(const QSize &size);

    // Read by the main window: the Window-menu entry and the Views tool-bar button.
    QMenu *contextMenu = nullptr;
    QAction *actionShow = nullptr;
    // For subclasses: "Close" or "Add new dock...", hidden until a subclass shows it.
    QAction *actionAdd = nullptr;
    // The last value reported by visibilityChanged; true in a new dock.
    bool dockVisible = true;
    // The frame the dock starts with; stays a hidden child when a subclass sets its own widget.
    TADock *innerDock = nullptr;

signals:
    void onAddNewWidget();
    void onCloseWidget(QString text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

public slots:
    void changeClosable(bool on);
    void changeMovable(bool on);
    void changeFloatable(bool on);
    void changeFloating(bool on);
    void changeVerticalTitleBar(bool on);

    void updateContextMenu();

    void allowLeft(bool a);
    void allowRight(bool a);
    void allowTop(bool a);
    void allowBottom(bool a);

    void placeLeft(bool p);
    void placeRight(bool p);
    void placeTop(bool p);
    void placeBottom(bool p);

    void splitInto(QAction *action);
    void tabInto(QAction *action);

    void slotActionShow(bool checked);
    void slotActionAdd();
    void slotVisibilityChanged(bool visible);
    void slotLocationChanged(Qt::DockWidgetArea area);

private:
    QMainWindow *mainWindow() const;
    // The allow and place entries of each area: left, right, top, bottom.
    areaactions::Rows areaRows() const;
    void setFeature(QDockWidget::DockWidgetFeature feature, bool on);
    TADockWidget *dockNamed(const QString &name) const;

    QAction *m_closableAction;
    QAction *m_movableAction;
    QAction *m_floatableAction;
    QAction *m_floatingAction;
    QAction *m_verticalTitleBarAction;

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

    QAction *m_changeSizeHintsAction;

    QMenu *m_tabMenu;
    QMenu *m_splitHMenu;
    QMenu *m_splitVMenu;
};
