#pragma once

// In-place editors of the editable tables: the send time as a relative shift in seconds or as a
// calendar date-time, the notes, and a whole number in a spin box.

#include <QItemDelegate>
#include <QStyledItemDelegate>

class QDateTimeEdit;

// Sets up `edit` for a calendar send time: the current UTC date-time, time spec UTC, tooltip
// "Time in UTC", dates from yesterday to today + 3650 days (local current date), the whole day
// and the display format "yyyy.MM.dd hh:mm:ss.zzz, UTC".
void setUpSendTimeEdit(QDateTimeEdit *edit);

// Relative send shift in seconds; stores the value as text with 6 significant digits.
class DoubleSpinBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit DoubleSpinBoxDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private slots:
    void emitCommitData();
};

// Calendar send time in UTC, from yesterday up to ten years ahead; stores a QDateTime.
class DateTimeEditDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit DateTimeEditDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private slots:
    void emitCommitData();
};

// Free text notes of a record.
class LineEditDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit LineEditDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private slots:
    void emitCommitData();
};

// A whole number edited in a spin box and stored as int (the fraction is cut off).
class SpinBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SpinBoxDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
