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

    TreeModel *m_treeModel = nullptr;
    TreeProxyModel *m_proxy = nullptr;  // owned
    QTreeView *m_treeView;
    QLineEdit *m_filterField;
    QCheckBox *m_hideBox;
    QCheckBox *m_rejectBox;
    QPushButton *m_clearButton;
};
