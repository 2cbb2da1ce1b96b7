#pragma once

// The parts of a time field's editor: a date-time edit in UTC, a check box and the label "Set
// time when sending". The packet field editor places the three into the field's box; this
// object only ties the box to the edit (checked: the time is taken when sending, the edit is
// off) and stays hidden beside them.

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class ForTimeTWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ForTimeTWidget(QWidget *parent = nullptr);
    // Deletes those of the three parts that were never placed anywhere.
    ~ForTimeTWidget() override;

    QCheckBox *checkBox() const { return m_checkBox; }
    QDateTimeEdit *dateTimeEdit() const { return m_dateTimeEdit; }
    QLabel *label() const { return m_label; }

signals:
    void signalChBoxState(bool cb_state);

public slots:
    // Follows a click on the box: checked disables the edit, unchecked enables it; then
    // signalChBoxState with the box's state.
    void slotSetUnsetChBox();

private:
    QPointer<QCheckBox> m_checkBox;
    QPointer<QDateTimeEdit> m_dateTimeEdit;
    QPointer<QLabel> m_label;
};
