#pragma once

// The table view of every table dock: the keys with which the operator deletes, moves and
// switches rows without leaving the table become signals that the docks connect.

#include <QTableView>

class DravinTableView : public QTableView
{
    Q_OBJECT
public:
    explicit DravinTableView(QWidget *parent = nullptr);

signals:
    void deletFromTableView();
    void pgUpFromTableView();
    void pgDnFromTableView();
    void spaceClicked();

protected:
    // Delete, Ctrl+Up, Ctrl+Down and Space (any modifiers) are signalled and consumed;
    // Ctrl+G is consumed without effect; everything else is the ordinary item-view handling.
    void keyPressEvent(QKeyEvent *event) override;
};
