#include "app/frame/titlefit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QBoxLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QPointer>
#include <QSpacerItem>

namespace titlefit {

namespace {

// The window icon, three buttons and the gaps between them, as window managers draw them.
constexpr int kTitleBarRoom = 140;

} // namespace

int widthFor(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
}

void fit(QWidget *window)
{
    if (!window)
        return;
    const int width = widthFor(window->windowTitle());
    // Windows whose layout sets their size (message boxes, input dialogs) override a minimum
    // width given to the window: the layout itself is held open, by a spacer in a row of its own
    // below everything.
    QLayout *layout = window->layout();
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
        return;
    }
    auto *box = qobject_cast<QBoxLayout *>(layout);
    if (box && (box->direction() == QBoxLayout::TopToBottom
                || box->direction() == QBoxLayout::BottomToTop)) {
        box->addSpacerItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
        return;
    }
    if (window->minimumWidth() < width)
        window->setMinimumWidth(width);
}

bool askText(QWidget *parent, const QString &title, const QString &label, QString *text)
{
    // On the heap and watched: the parent may go while the dialog runs (a quit), and takes the
    // dialog with it.
    QPointer<QInputDialog> dialog(new QInputDialog(parent));
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(*text);
    // The dialog builds its layout when first measured: build it, then hold it open.
    dialog->minimumSizeHint();
    fit(dialog.data());
    const int result = dialog->exec();
    if (!dialog)
        return false;
    const bool accepted = result == QDialog::Accepted;
    if (accepted)
        *text = dialog->textValue();
    delete dialog;
    return accepted;
}

} // namespace titlefit
