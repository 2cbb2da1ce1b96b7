// The Help menu's boxes: the program's About box and Qt's.

#include "app/mainwindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// Shows two information boxes over the main window: the first is built here from a label and one
// button, with the version text compiled in, and the second is left wholly to Qt.
void MainWindow::slotShowAboutDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setModal(true);
    dialog->setWindowTitle(tr("About"));
    // Done before the dialog is shown, because changing the flags of a visible window hides it.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->resize(320, 240);

    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(tr("VELMORA Telemetry Viewer\n\n")
                                 + tr("Version: %1").arg(QLatin1String(DRAVIN_VERSION_TEXT)),
                             dialog);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(label);

    auto *buttons = new QHBoxLayout();
    auto *okButton = new QPushButton(tr("Ok"), dialog);
    okButton->setFixedWidth(60);
    buttons->addWidget(okButton, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    // Bound to the press, so the box closes as the button goes down, not on release.
    connect(okButton, &QPushButton::pressed, dialog, &QDialog::close);

    dialog->show();
}

void MainWindow::slotShowAboutQtDialog()
{
    QMessageBox::aboutQt(this, tr("Qt information"));
}
