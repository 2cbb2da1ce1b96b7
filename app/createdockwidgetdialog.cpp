/*
 * Builds a small form whose two buttons do nothing but end the dialog. The input stays in the
 * widgets and the getters read it live, so the results can be fetched after the dialog closes, as
 * long as it still exists. The name comes back exactly as typed, and it may be empty.
 */
#include "app/createdockwidgetdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CreateDockWidgetDialog::CreateDockWidgetDialog(QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit), m_location(new QComboBox)
{
    setWindowTitle(tr("New panel setup"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Panel name:")), 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(new QLabel(tr("Location:")), 1, 0);
    m_location->setEditable(false);
    // Each entry carries its area value as item data, so order and translated texts can change
    // without touching location().
    m_location->addItem(tr("Top"), int(Qt::TopDockWidgetArea));
    m_location->addItem(tr("Left"), int(Qt::LeftDockWidgetArea));
    m_location->addItem(tr("Right"), int(Qt::RightDockWidgetArea));
    m_location->addItem(tr("Bottom"), int(Qt::BottomDockWidgetArea));
    m_location->addItem(tr("Restore"), 0);
    m_location->setCurrentIndex(0);
    layout->addWidget(m_location, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"));
    auto *ok = new QPushButton(tr("Ok"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CreateDockWidgetDialog::objectName() const
{
    return m_name->text();
}

int CreateDockWidgetDialog::location() const
{
    // Without a current entry the index is -1 and the result equals that of "Restore".
    return m_location->currentIndex() < 0 ? 0 : m_location->currentData().toInt();
}
