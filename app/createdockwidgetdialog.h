#pragma once

// The "New panel setup" dialog: the name of a new instrument panel and where it goes.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

class CreateDockWidgetDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CreateDockWidgetDialog(QWidget *parent = nullptr);

    // The typed name (not the dialog's own object name).
    QString objectName() const;
    // The chosen dock area (Qt::DockWidgetArea value), or 0 for "Restore".
    int location() const;

    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *locationBox() const { return m_location; }

private:
    QLineEdit *m_name;
    QComboBox *m_location;
};
