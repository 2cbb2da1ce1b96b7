/*
 * Shows the fields of one packet as items of a layout that flows from left to right and wraps, and
 * reads the edited values back. The two methods that take a tree item or a table record fill
 * record and call populateLayout, which deletes the old rows and makes a label, an editor and a
 * caption for each field. updatePacketFields later walks editors and writes into
 * record->fieldValues, stopping at the first value refused. editors and m_shownTexts are keyed by
 * field number and must be emptied together with the rows they describe. The slots for check
 * boxes, context menus and file choice find their widget through sender(), so they work only when
 * called by a signal.
 */
#include "tables/packeteditlayout.h"

#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"
#include "app/frame/filechooser.h"
#include "tables/fortimetwidget.h"
#include "model/treeitem.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextEdit>

namespace {

// The value standing for "take the current time when the command is sent".
constexpr quint64 kSetTimeWhenSending = 111;

int lineHeight(const QWidget *widget)
{
    return widget->fontMetrics().height();
}

// Every widget of the row layouts below `layout`, depth first.
void collectWidgets(QLayout *layout, QList<QPointer<QWidget>> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out << w;
        else if (QLayout *inner = item->layout())
            collectWidgets(inner, out);
    }
}

} // namespace

PacketEditLayout::PacketEditLayout(int margin, int hSpacing, int vSpacing, QWidget *parent)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    if (margin >= 0)
        setContentsMargins(margin, margin, margin, margin);
}

PacketEditLayout::~PacketEditLayout()
{
    // QLayout knows nothing of m_items, so the rows must be freed while this class still exists.
    m_clearRows();
}

void PacketEditLayout::m_clearRows()
{
    // The editors and the labels belong to the widget the layout is set on, or to nobody
    // while it is set on none; either way they go with their rows.
    QList<QPointer<QWidget>> widgets;
    for (QLayoutItem *item : qAsConst(m_items)) {
        if (QWidget *w = item->widget())
            widgets << w;
        else if (QLayout *row = item->layout())
            collectWidgets(row, widgets);
    }
    // The maps are emptied before the widgets go, so no entry is left pointing at a deleted
    // editor.
    editors.clear();
    m_shownTexts.clear();
    m_menuEditor = nullptr;
    // An item leaves the list before it is deleted, because a nested layout removes itself from
    // its parent on destruction. Deleting a row layout leaves its widgets alive, which is why they
    // were collected above.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
    for (const QPointer<QWidget> &w : qAsConst(widgets))
        delete w.data();
}

void PacketEditLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int PacketEditLayout::count() const
{
    return m_items.size();
}

QLayoutItem *PacketEditLayout::itemAt(int index) const
{
    return m_items.value(index, nullptr);
}

QLayoutItem *PacketEditLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations PacketEditLayout::expandingDirections() const
{
    return {};
}

bool PacketEditLayout::hasHeightForWidth() const
{
    return true;
}

int PacketEditLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void PacketEditLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize PacketEditLayout::sizeHint() const
{
    return minimumSize();
}

QSize PacketEditLayout::minimumSize() const
{
    QSize size;
    // Items can wrap to one per line, so the minimum is the largest width and height among them
    // plus margins: items of 100x20 and 80x30 with margins of 5 give 100x30 and then 110x40.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    return size;
}

int PacketEditLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int PacketEditLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int PacketEditLayout::smartSpacing(QStyle::PixelMetric pm) const
{
    // The parent of a layout is either a widget, whose style is asked, or an outer layout, which
    // supplies its own spacing. Without a parent the result is -1, which doLayout takes as a sign
    // to ask the style.
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

// Places the items line by line, or with testOnly just measures. For a width of 200, no margins
// and spacings of 10, take items of 120x20 and 100x30: the first ends at 120, the second would run
// from 130 to 230, so it starts a new line at y 30 and the height is 30 + 30 = 60.
int PacketEditLayout::doLayout(const QRect &rect, bool testOnly) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effective = rect.adjusted(left, top, -right, -bottom);
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;

    for (QLayoutItem *item : m_items) {
        int spaceX = horizontalSpacing();
        int spaceY = verticalSpacing();
        if (spaceX == -1 || spaceY == -1) {
            const QStyle *style = parentWidget() ? parentWidget()->style() : QApplication::style();
            if (spaceX == -1)
                spaceX = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                              Qt::Horizontal);
            if (spaceY == -1)
                spaceY = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                              Qt::Vertical);
        }
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // The first item of a line never wraps, however wide it is.
        if (nextX - spaceX > effective.right() && lineHeight > 0) {
            x = effective.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + bottom;
}

void PacketEditLayout::fromDravinTreeItem(TreeItem *item)
{
    if (!item)
        return;
    // An existing record is refilled in place instead of replaced, so the object behind record
    // stays the same.
    if (record)
        record->fromDravinTreeItem(item);
    else
        record.reset(new DravinTableRecord(item));
    populateLayout();
    updateable = false;
}

void PacketEditLayout::fromDravinTableRecord(const DravinTableRecord &rec, bool is_updateable)
{
    if (record)
        record->copyFromPacketTable(rec);
    else
        record.reset(new DravinTableRecord(rec));
    populateLayout();
    updateable = is_updateable;
}

// Returns a widget without parent; populateLayout gives it one by adding its row. The widget's
// class must match what updatePacketFields looks for under the same field type, or the edit is not
// read back.
QWidget *PacketEditLayout::m_makeEditor(const DravinFieldRecord &field, const QVariant &value)
{
    const QString shown = field.valToStr(value);

    switch (field.FldType) {
    case DravinFieldRecord::INT:
    case DravinFieldRecord::UINT:
    case DravinFieldRecord::FLOAT:
    case DravinFieldRecord::DOUBLE: {
        auto *edit = new QLineEdit(shown);
        edit->setFixedSize(100, 2 * lineHeight(edit));
        // Read-only and not disabled, so the text can still be selected and the context menu still
        // opens.
        edit->setReadOnly(!field.FldEdit);
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                &PacketEditLayout::slotHandleContextMenu);
        return edit;
    }
    case DravinFieldRecord::BIT: {
        auto *box = new QCheckBox;
        // As a string, the value is false when it is empty, 0 or false, and true otherwise.
        box->setChecked(QVariant(shown).toBool());
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this,
                &PacketEditLayout::slotHandleContextMenu);
        // Connected after setChecked, so showing the initial state is not taken for an edit and
        // reverted. The box stays enabled to keep its context menu.
        if (!field.FldEdit)
            connect(box, &QCheckBox::stateChanged, this, &PacketEditLayout::slotCheckBoxDumpCheck);
        return box;
    }
    case DravinFieldRecord::TIME_T: {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        auto *parts = new ForTimeTWidget;
        QDateTimeEdit *edit = parts->dateTimeEdit();
        // Base 0 lets the prefix choose the base, so 0x10 reads as 16; text that is no number
        // gives 0, the start of 1970.
        const qint64 raw = shown.toLongLong(nullptr, 0);
        if (field.FldLen > 32) {
            // Microseconds since 1970.
            edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz UTC"));
            edit->setDateTime(QDateTime::fromMSecsSinceEpoch(raw / 1000, Qt::UTC));
        } else {
            edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss UTC"));
            // The value is taken as signed 32 bits, as updatePacketFields stores it: 4294967295
            // becomes -1 and shows 23:59:59 on 31.12.1969.
            edit->setDateTime(QDateTime::fromSecsSinceEpoch(qint32(raw), Qt::UTC));
        }
        if (quint64(raw) == kSetTimeWhenSending) {
            parts->checkBox()->setChecked(true);
            edit->setEnabled(false);
        }
        // The row makes these three direct children of box, the only level updatePacketFields
        // searches.
        row->addWidget(edit);
        row->addWidget(parts->checkBox());
        row->addWidget(parts->label());
        // Never shown; it lives as long as the box that holds its parts.
        parts->setParent(box);
        parts->hide();
        return box;
    }
    case DravinFieldRecord::FILE: {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        auto *edit = new QLineEdit(shown);
        edit->setFixedSize(100, 2 * lineHeight(edit));
        auto *button = new QPushButton(tr("File..."));
        button->setFixedSize(50, 2 * lineHeight(button));
        connect(button, &QPushButton::released, this, &PacketEditLayout::slotHandleFileDialog);
        // The line editor and the button must stay siblings in box: slotHandleFileDialog gets from
        // one to the other through their parent.
        row->addWidget(edit);
        row->addWidget(button);
        return box;
    }
    case DravinFieldRecord::STRING:
    case DravinFieldRecord::DATA:
    default: {
        auto *edit = new QTextEdit;
        edit->setPlainText(shown);
        edit->setFixedSize(100, 2 * lineHeight(edit));
        edit->setEnabled(field.FldEdit);
        return edit;
    }
    }
}

void PacketEditLayout::populateLayout()
{
    if (!record || !record->packet)
        return;
    m_clearRows();

    DravinPacketRecord *packet = record->packet.data();
    // nextField(true) starts the walk and the packet itself keeps the position, so the loop body
    // must not start another walk over the same packet.
    for (DravinFieldRecord *field = packet->nextField(true); field;
         field = packet->nextField(false)) {
        auto *row = new QHBoxLayout;
        auto *name = new QLabel(field->FldName);
        name->setWordWrap(true);
        row->addWidget(name);

        QWidget *editor = m_makeEditor(*field, record->fieldValues.value(field->number));
        row->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->addWidget(editor);
        editors.insert(field->number, editor);
        // Only bare line editors, the numeric ones, are remembered. updatePacketFields compares
        // with this text to leave an untouched field alone, so a value that loses digits when
        // shown is not written back shortened.
        if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
            m_shownTexts.insert(field->number, lineEdit->text());

        auto *caption = new QLabel(tr("  %1\n  (Offset: %2, Len: %3, Type: %4)")
                                       .arg(field->FldDesc, QString::number(field->FldOffset),
                                            QString::number(field->FldLen), field->type2str()));
        caption->setWordWrap(true);
        row->addWidget(caption);

        // addChildLayout gives the row a parent and moves its widgets to the layout's widget;
        // addItem only stores it for counting and placing. Both are needed.
        addChildLayout(row);
        addItem(row);
    }
}

// Returns 0 on success, -1 without a record, otherwise the number of the failing field plus 1, so
// field 0 gives 1 and cannot be mistaken for success. Fields handled before it have already been
// stored.
int PacketEditLayout::updatePacketFields()
{
    if (!record)
        return -1;

    for (auto it = editors.constBegin(); it != editors.constEnd(); ++it) {
        const uint fieldNum = it.key();
        QWidget *editor = it.value();
        const DravinFieldRecord *field =
            record->packet ? record->packet->fields.value(fieldNum, nullptr) : nullptr;
        if (!field) {
            qCritical().noquote() << tr("field not found in packet description!");
            return int(fieldNum) + 1;
        }
        // A field for which the record holds no value is not added. The cast to unsigned also
        // turns a negative type into a large number, which is skipped.
        if (!record->fieldValues.contains(fieldNum) || quint32(field->FldType) > 8)
            continue;

        bool ok = true;
        QString text;  // the text read, quoted when it is refused
        QVariant value;
        QLineEdit *lineEdit = nullptr;

        switch (field->FldType) {
        case DravinFieldRecord::INT:
        case DravinFieldRecord::UINT:
        case DravinFieldRecord::FLOAT:
        case DravinFieldRecord::DOUBLE:
            lineEdit = qobject_cast<QLineEdit *>(editor);
            if (!lineEdit)
                continue;
            if (lineEdit->text().isEmpty())
                lineEdit->setText(QStringLiteral("0"));
            text = lineEdit->text();
            // Untouched: the value stays exactly what the record holds.
            if (m_shownTexts.contains(fieldNum) && text == m_shownTexts.value(fieldNum))
                continue;
            value = DravinFieldRecord::valFromStr(text, field->FldType, field->FldLen, &ok);
            break;
        case DravinFieldRecord::STRING:
        case DravinFieldRecord::DATA: {
            auto *textEdit = qobject_cast<QTextEdit *>(editor);
            if (!textEdit) {
                qDebug() << "PacketEditLayout: field" << fieldNum << "has no text editor";
                continue;
            }
            text = textEdit->toPlainText();
            value = DravinFieldRecord::valFromStr(text, field->FldType, field->FldLen, &ok);
            break;
        }
        case DravinFieldRecord::BIT: {
            auto *box = qobject_cast<QCheckBox *>(editor);
            if (!box)
                continue;
            value = QVariant(box->isChecked());
            break;
        }
        case DravinFieldRecord::TIME_T: {
            auto *box = editor->findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
            auto *edit = editor->findChild<QDateTimeEdit *>(QString(), Qt::FindDirectChildrenOnly);
            if (!box)
                continue;
            QDateTime time;
            // A ticked box stores the moment of this call, not the date shown in the editor.
            if (box->isChecked())
                time = QDateTime::currentDateTimeUtc();
            else if (edit)
                time = edit->dateTime();
            // The same units as in m_makeEditor: whole seconds up to 32 bits, microseconds above,
            // so 1.5 s after the start of 1970 is stored as 1500000.
            if (field->FldLen <= 32)
                value = QVariant(qint32(time.toSecsSinceEpoch()));
            else
                value = QVariant(qint64(time.toMSecsSinceEpoch()) * 1000);
            break;
        }
        case DravinFieldRecord::FILE: {
            auto *edit = editor->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
            text = edit ? edit->text() : QString();
            value = DravinFieldRecord::valFromStr(text, field->FldType, field->FldLen, &ok);
            break;
        }
        }

        record->fieldValues.insert(fieldNum, value);
        if (!ok) {
            qCritical().noquote() << tr("field %1 has incompatible value (%2) for type %3")
                                         .arg(quotedText(field->FldName), quotedText(text),
                                              QString::fromLatin1(value.typeName()));
            // lineEdit is set only for the numeric types; there the refused text is selected so
            // that typing replaces it.
            if (lineEdit) {
                lineEdit->setFrame(true);
                lineEdit->selectAll();
            }
            return int(fieldNum) + 1;
        }
    }
    return 0;
}

int PacketEditLayout::slotGetChBoxState(bool state)
{
    qDebug() << "PacketEditLayout::slotGetChBoxState:" << (state ? 1 : 0);
    return updatePacketFields();
}

void PacketEditLayout::slotAddToPlotAction(QPoint pos)
{
    Q_UNUSED(pos)
    for (QWidget *editor : qAsConst(editors)) {
        if (editor == m_menuEditor) {
            m_menuEditor = nullptr;
            return;
        }
    }
}

void PacketEditLayout::slotCheckBoxDumpCheck(int state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    // Put the box back without running this handler for the revert itself.
    const QSignalBlocker blocker(box);
    // The signal arrives after the box has flipped, so the opposite of state is what it showed
    // before: a click that ticks it arrives as Checked and is set back to Unchecked.
    box->setCheckState(state == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

void PacketEditLayout::slotHandleContextMenu(QPoint pos)
{
    QWidget *editor = qobject_cast<QWidget *>(sender());
    m_menuEditor = editor;
    if (!editor)
        return;
    const uint fieldNum = editors.key(editor, uint(-1));
    if (fieldNum == uint(-1) || editors.value(fieldNum) != editor)
        return;

    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    QMenu *menu = lineEdit ? lineEdit->createStandardContextMenu() : new QMenu;
    menu->addSeparator();
    m_plotMenu = menu->addMenu(tr("Add to plot"));
    // Emitted before exec, so a directly connected receiver can fill the submenu before it is
    // shown. The tree item is null without a record.
    emit signalAddField2Graph(m_plotMenu, record ? record->treeItem : nullptr, fieldNum);

    // exec runs its own event loop, in which the editor and a menu belonging to it may be
    // destroyed; the guard then reads null and the delete does nothing.
    QPointer<QMenu> guard(menu);
    menu->exec(editor->mapToGlobal(pos));
    delete guard.data();
}

void PacketEditLayout::slotHandleFileDialog()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    QWidget *box = button ? button->parentWidget() : nullptr;
    QLineEdit *edit = box ? box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
    if (!edit)
        return;
    const QString name =
        FileChooser::openFileName(button, tr("File to send"), edit->text(),
                                     tr("Binary or text (*.bin *.txt);;All files (*.*)"));
    if (name.isEmpty())
        return;
    // Only opened to see that it can be, and without blocking: a named pipe would hold the
    // window. Composing reads it (a regular file only).
    QFile file;
    QString why;
    if (openRegularFile(file, name, kUnboundedFile, &why) == RegularOpen::Opened) {
        file.close();
        // The path changes only after a successful open, so a refused file leaves the old text in
        // place.
        edit->setText(name);
    } else {
        qCritical().noquote() << tr("Can't open file %1").arg(quotedText(name))
                                     + QLatin1Char('.') + reasonSentence(why);
    }
}
