#pragma once

// The base of every dock that shows a message table: one table model shared with the main
// window and one table view on it. It copies the selected cells to the clipboard, offers the
// table's context menu, repaints a busy table from a timer instead of on every insert, trims
// the history and repeat tables before an insert while keeping the operator's current row, and
// announces the record of a clicked row through the model.

#include "app/frame/TADockWidget.h"

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>

class DravinTableModel;
class DravinTableRecord;
class DravinTableView;
class QItemSelectionModel;
class QMenu;
class QTimer;

class i_DravinTableWidget : public TADockWidget
{
    Q_OBJECT
public:
    // `name` is the dock's object name, by which other parts find it. The view is made a child
    // of `parent`; the derived dock puts it into its own panel.
    i_DravinTableWidget(const QString &name, QSharedPointer<DravinTableModel> model,
                        QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~i_DravinTableWidget() override;

    // Replaces the model (the old one is released) and shows the new one in the view.
    void setModel(QSharedPointer<DravinTableModel> model);
    // The model the view shows; null without a view.
    DravinTableModel *getModel() const;
    // The view's selection model; null without a view.
    QItemSelectionModel *getSelectionModel();

    // Repaints the visible rows when the dock is on screen and the rows changed since the last
    // repaint (always when forced), ending a hold of their repaints.
    void repaintVisible(bool force);
    // With the delayed repaint on: the view's repaints of the rows wait for the next period
    // (or for the rows' area to be shown, resized, moved or mirrored). Every change of the
    // model does this by itself; a dock calls it before it changes the view for the rows'
    // sake (scrolling to a new row).
    void holdRowRepaints();

    // Trims the "History" and "Repeat command" tables of the main window to their depth before
    // an insert; a table whose view has a current row keeps that row.
    void prepareHistory2Insert();
    // True when the "History" or "Repeat command" view has a current row that
    // prepareHistory2Insert keeps: rows must then go in one at a time to keep it.
    bool historyHasCurrentRow() const;

    DravinTableView *m_pTableView = nullptr;
    int m_repaintMs = 50;
    // On: the view is repainted from m_pRepaintTimer instead of on every change.
    bool m_delayedRepaint = false;
    QTimer *m_pRepaintTimer = nullptr;

signals:
    // The table's context menu is being built for a queue: receivers add their entries to the
    // "Add to rack" submenu. The records are the model's rows; valid while those rows exist.
    void signalAddCommand2Button(QMenu *menu, QList<DravinTableRecord *> queList);

public slots:
    void slotHandleContextMenu(const QPoint &pos);
    // Copies the selected cells of the visible columns as tab-separated text and as an HTML
    // table; without such cells the clipboard is left alone.
    void copyToClipBoard();
    // Enters a record stamped with the current time into this dock's model (filling on only).
    void slotInsertFromTable(const QSharedPointer<DravinTableRecord> &cmd_ptr);

    virtual void slotBtnSavePressed();
    // On: the view stops painting by itself and is repainted every `ms` milliseconds. A
    // negative interval is refused with a warning and leaves the delayed repaint off; an
    // interval of 0 means off as well.
    virtual void setEnableDelayedRepaint(bool enable, int ms);

private slots:
    void slotRepaintVisible();
    void slotHandleIsAbout2Remove1st();
    void slotItemClicked(const QModelIndex &index_in);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Copies the selected cells (of the visible columns only unless `hiddenToo`), sorted by
    // row and column, as tab-separated text and as an HTML table; without such cells the
    // clipboard is left alone.
    void m_copyCells(bool hiddenToo);
    // The records of the selected rows that are commands with a description.
    QList<DravinTableRecord *> m_selectedCommands() const;

    QSharedPointer<DravinTableModel> m_model;

private:
    // The table dock of that (translated) name among the descendants of the dock's parent,
    // kept in `cache` until it is gone.
    i_DravinTableWidget *m_findTableDock(QPointer<i_DravinTableWidget> &cache,
                                         const QString &name) const;
    static void m_trimKeepingCurrent(i_DravinTableWidget *dock);
    static bool m_hasCurrentRow(i_DravinTableWidget *dock);
    // Holds the rows' repaints on every change of `model`; before the view connects to it.
    void m_holdOnChangesOf(DravinTableModel *model);
    // Ends a hold: the rows' area is repainted. False when none was on.
    bool m_releaseRows();
    // The view's viewport, where the rows are painted.
    QPointer<QWidget> m_rowsArea;
    // The rows' area has its updates off until the next period (holdRowRepaints).
    bool m_rowsHeld = false;

    mutable QPointer<i_DravinTableWidget> m_historyDock;
    mutable QPointer<i_DravinTableWidget> m_repeatDock;
};
