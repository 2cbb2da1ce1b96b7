#pragma once

// Message boxes that must not stop a program nobody looks at: with a window they are shown
// (modal, one Ok button); headless, their text goes to the diagnostics instead (a warning box
// as a warning, a critical box as a critical message), so start-up and quit never wait for a
// box that nobody can see.

#include <QMessageBox>
#include <QString>

class QWidget;

void showNoticeBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                   const QString &text, bool headless);
