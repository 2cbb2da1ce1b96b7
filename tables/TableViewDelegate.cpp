/*
 * Four item delegates supply the cell editors: createEditor builds the widget, setEditorData fills
 * it from the cell and setModelData writes the result back under the edit role. In three of them
 * the editor's editingFinished signal leads to emitCommitData, whose commitData signal makes the
 * view call setModelData. The whole-number delegate has no such connection and leaves committing
 * to its base class. No delegate keeps a pointer to its editors, so one delegate can serve several
 * cells.
 */
#include "tables/TableViewDelegate.h"

#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

// Largest value the spin box editors accept.
constexpr double kSpinMaximum = 1e11;

} // namespace

// The value is in UTC but the date limits come from the local date, and the day of margin at the
// lower end keeps the two compatible. At 20:00 UTC on 5 May a clock at UTC+9 already reads 6 May;
// the minimum is then 5 May, and the current UTC date still fits.
void setUpSendTimeEdit(QDateTimeEdit *edit)
{
    edit->setTimeSpec(Qt::UTC);
    edit->setDateTime(QDateTime::currentDateTimeUtc());
    edit->setToolTip(QStringLiteral("Time in UTC"));
    const QDate today = QDate::currentDate();
    edit->setMinimumDate(today.addDays(-1));
    edit->setMaximumDate(today.addDays(3650));
    edit->setTimeRange(QTime(0, 0, 0, 0), QTime(23, 59, 59, 999));
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz, UTC"));
}

// ---------------------------------------------------------------------------------------------

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

// The range starts at 0, so a negative shift cannot be entered. The spin box keeps its default of
// two decimals, which rounds a shift to hundredths.
QWidget *DoubleSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setFrame(false);
    editor->setReadOnly(false);
    editor->setRange(0, kSpinMaximum);
    // Enter and loss of focus both raise this signal, so setModelData may run more than once for
    // one edit.
    connect(editor, SIGNAL(editingFinished()), this, SLOT(emitCommitData()));
    return editor;
}

// Reads the displayed text rather than the edit role, so a change to how the cell shows its shift
// also changes what the editor starts with.
void DoubleSpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    // The cell shows the shift with a leading "+", which the spin box's own parser accepts.
    spin->setValue(spin->valueFromText(index.data(Qt::DisplayRole).toString()));
}

void DoubleSpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    // Turns text still being typed into the value; without it value() could return the previous
    // number.
    spin->interpretText();
    // With six digits 12345.67 is stored as "12345.7", so large shifts lose their decimals.
    model->setData(index, QString::number(spin->value(), 'g', 6), Qt::EditRole);
}

// Works only as a slot called through a signal, because sender() is what identifies the editor to
// commit.
void DoubleSpinBoxDelegate::emitCommitData()
{
    emit commitData(qobject_cast<QWidget *>(sender()));
}

// ---------------------------------------------------------------------------------------------

DateTimeEditDelegate::DateTimeEditDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

// The limits are computed when the editor is created and do not move while it stays open.
QWidget *DateTimeEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    auto *editor = new QDateTimeEdit(parent);
    setUpSendTimeEdit(editor);
    editor->setFrame(false);
    editor->setReadOnly(false);
    connect(editor, SIGNAL(editingFinished()), this, SLOT(emitCommitData()));
    return editor;
}

void DateTimeEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QDateTimeEdit *>(editor);
    if (!edit)
        return;
    const QDateTime value = index.data(Qt::DisplayRole).toDateTime();
    // A cell without a valid date-time keeps the current UTC time that createEditor has put in.
    if (value.isValid())
        edit->setDateTime(value);
}

void DateTimeEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *edit = qobject_cast<QDateTimeEdit *>(editor);
    if (!edit)
        return;
    // The editor's time spec is UTC, so the stored date-time is marked as UTC too.
    model->setData(index, edit->dateTime(), Qt::EditRole);
}

void DateTimeEditDelegate::emitCommitData()
{
    emit commitData(qobject_cast<QWidget *>(sender()));
}

// ---------------------------------------------------------------------------------------------

LineEditDelegate::LineEditDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

QWidget *LineEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setToolTip(tr("User text notes for the packet"));
    editor->setFrame(false);
    editor->setReadOnly(false);
    // The view calls setEditorData after creating an editor, which replaces this text with the
    // cell's own, even if that is empty.
    editor->setText(QStringLiteral("test"));
    connect(editor, SIGNAL(editingFinished()), this, SLOT(emitCommitData()));
    return editor;
}

void LineEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    line->setText(index.data(Qt::DisplayRole).toString());
}

void LineEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    model->setData(index, line->text(), Qt::EditRole);
}

void LineEditDelegate::emitCommitData()
{
    emit commitData(qobject_cast<QWidget *>(sender()));
}

// ---------------------------------------------------------------------------------------------

SpinBoxDelegate::SpinBoxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// A double spin box, although an int is stored, because the upper limit lies beyond what an int
// holds; setModelData brings the value back into range. The base class commits on Enter, Tab or
// loss of focus.
QWidget *SpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setFrame(false);
    editor->setRange(0, kSpinMaximum);
    return editor;
}

void SpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    // Needs a valid index, as model() is null for an invalid one. Content that does not convert to
    // an int gives 0.
    spin->setValue(index.model()->data(index, Qt::EditRole).toInt());
}

void SpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    spin->interpretText();
    // The editor goes beyond what an int holds: such values end at the int's largest value
    // instead of overflowing.
    const double value = std::trunc(spin->value());
    // An entry of 7.9 was cut to 7 above and is stored so; 3000000000 ends at 2147483647. The
    // lower end needs no check, since the editor's range starts at 0.
    const int stored = value >= double(std::numeric_limits<int>::max())
                           ? std::numeric_limits<int>::max()
                           : int(value);
    model->setData(index, stored, Qt::EditRole);
}

// Gives the editor the whole cell rectangle instead of the area the base class would work out from
// the style.
void SpinBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
