#pragma once

// The dock from which the operator picks a packet: the satellite map tree behind a filter, with
// boxes that hide telemetry packets and reject messages of unknown devices, and a context menu
// for the receive filter (check states) and the expansion depth. A click opens the packet in the
// fields dock; activating it (double click, Return, Enter, Right) also asks to queue it, and
// Ctrl+G asks to send it to the message server.

#include "app/frame/TADockWidget.h"

#include <QModelIndex>
#include <QPoint>
#include <QString>

class QCheckBox;
class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTreeView;
class TreeItem;
class TreeModel;
class TreeProxyModel;

class CmdTreeDockWidget : public TADockWidget
{
    Q_OBJECT
public:
    CmdTreeDockWidget(const QString &name, QWidget *parent = nullptr,
                      Qt::WindowFlags flags = Qt::WindowFlags());
    ~CmdTreeDockWidget() override;

    // Shows `model` (not owned) through a filter proxy of the dock's own and wires the filter
    // controls to it. Called once, after construction.
    void setTreeModel(TreeModel *model);

signals:
    void signalForce2Que();
    void signalForce2QueACK();
    void signalForce2Shchedule();
    void signalForce2Server();

private slots:
    void keyPressEvent(QKeyEvent *key) override;
    void slotItemDoubleClicked(QModelIndex index);
    void slotItemClicked(QModelIndex index);
    void slotHandleTreeViewContextMenu(QPoint pos);
    void slotActionAllOn();
    void slotActionAllOff();
    void slotActionCollapseAll();
    void slotActionExpandAll();
    void slotActionExpand1();
    void slotActionExpand2();

protected:
    // Puts the filter controls in one row or two as the dock's width allows.
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void slotClearFilter();
    void slotFilterChanged(QString str);
    void slotFilterUnknownChanged(bool val);
    void slotFilterTelemetryChanged(int state);

private:
    // The packet item under the first selected row; null for an empty selection and for rows
    // that are not packets of a device with an address.
    TreeItem *m_selectedPacket() const;
    void m_setFirstRowCheckState(Qt::CheckState state);
    // The width the filter controls take in one row, the filter field at its narrowest.
    int m_oneRowWidth() const;
    // The check boxes beside the filter field where the dock is wide enough for all the
    // controls, else in a row of their own below it, or each in a row of its own.
    void m_arrangeFilters();

    TreeModel *m_treeModel = nullptr;
    TreeProxyModel *m_proxy = nullptr;  // owned
    QTreeView *m_treeView;
    QLineEdit *m_filterField;
    QCheckBox *m_hideBox;
    QCheckBox *m_rejectBox;
    QPushButton *m_clearButton;
    QWidget *m_filterRow;
    // The clear button and the filter field (with the boxes where they fit), then the rows the
    // boxes take when they do not.
    QHBoxLayout *m_filterRows[3];
};
