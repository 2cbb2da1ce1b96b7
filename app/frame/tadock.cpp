/*
 * Keeps two size hints for a layout to read and lets code or a modal dialog change them. The
 * constructor starts with no preferred size and a minimum hint of 125 x 75. changeSizeHints copies
 * the current sizes into spin boxes, and only an accepted dialog writes them back, so Cancel
 * leaves them as they were. After a change updateGeometry tells the layout to ask for the hints
 * again.
 */
#include "app/frame/tadock.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Qt's largest widget size.
constexpr int kWidgetSizeMax = 16777215;
constexpr int kHintMax = 1000;
} // namespace

QSpinBox *createSpinBox(int value, QWidget *parent, int max)
{
    auto *box = new QSpinBox(parent);
    // The range is set before the value because setValue clamps to it: under QSpinBox's default
    // maximum of 99, a value of 125 would end as 99.
    box->setMinimum(-1);
    box->setMaximum(max);
    box->setValue(value);
    return box;
}

TADock::TADock(const QString &name, QWidget *parent)
    : QFrame(parent), m_name(name), m_customSizeHint(-1, -1), m_minimumSizeHint(125, 75)
{
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

QSize TADock::sizeHint() const
{
    return m_customSizeHint;
}

QSize TADock::minimumSizeHint() const
{
    return m_minimumSizeHint;
}

void TADock::setCustomSizeHint(const QSize &size)
{
    m_customSizeHint = size;
    updateGeometry();
}

void TADock::changeSizeHints(bool)
{
    // Without a parent the fourth row starts at -1 x -1 and its values are not applied.
    QWidget *dock = parentWidget();

    QDialog dialog(this);
    dialog.setWindowTitle(m_name);
    auto *topLayout = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    topLayout->addLayout(grid);
    topLayout->addStretch();

    struct Row {
        const char *label;
        QSize initial;
        int max;
    };
    // sizeOf and maximumOf find a row by its position here, so moving one means changing its index
    // below.
    const Row rows[] = {
        {QT_TR_NOOP("Size Hint:"), m_customSizeHint, kHintMax},
        {QT_TR_NOOP("Min Size Hint:"), m_minimumSizeHint, kHintMax},
        {QT_TR_NOOP("Max Size:"), maximumSize(), kWidgetSizeMax},
        {QT_TR_NOOP("Dockwgt Max Size:"), dock ? dock->maximumSize() : QSize(-1, -1),
         kWidgetSizeMax},
    };
    QSpinBox *width[4];
    QSpinBox *height[4];
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(tr(rows[i].label), &dialog), i, 0);
        width[i] = createSpinBox(rows[i].initial.width(), &dialog, rows[i].max);
        height[i] = createSpinBox(rows[i].initial.height(), &dialog, rows[i].max);
        grid->addWidget(width[i], i, 1);
        grid->addWidget(height[i], i, 2);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    topLayout->addLayout(buttons);
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), &dialog);
    auto *ok = new QPushButton(tr("Ok"), &dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    if (dialog.exec() != QDialog::Accepted)
        return;

    auto sizeOf = [&](int row) { return QSize(width[row]->value(), height[row]->value()); };
    // In a maximum, -1 means no limit: applied as it is, it would shrink the widget to nothing.
    auto maximumOf = [&](int row) {
        // Entering -1 x 300 gives 16777215 x 300, while a 0 stays a limit of 0.
        auto limit = [](int v) { return v < 0 ? QWIDGETSIZE_MAX : v; };
        return QSize(limit(width[row]->value()), limit(height[row]->value()));
    };
    m_customSizeHint = sizeOf(0);
    m_minimumSizeHint = sizeOf(1);
    setMaximumSize(maximumOf(2));
    if (dock)
        dock->setMaximumSize(maximumOf(3));
    updateGeometry();
    update();
}
