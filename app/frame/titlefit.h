#pragma once

// Windows wide enough for their titles. A title bar elides a title that does not fit ("New
// c...button"), and a small dialog is narrower than its title: these helpers hold a window at
// the width its title needs.

#include <QString>

class QWidget;

namespace titlefit {

// The width at which a title bar shows `title` whole: the title in the bold form of the
// application font, and room for the window icon and the title bar's buttons.
int widthFor(const QString &title);

// Holds the window at least widthFor(its title) wide: a spacer of that width in its layout (a
// grid or a vertical box; message boxes and input dialogs size themselves from their layouts),
// else a minimum width. Call after the title and the layout are set, once.
void fit(QWidget *window);

// A modal single-line text input (as QInputDialog::getText) as wide as its title needs.
// Returns false, leaving `text` as it was, when cancelled; true with the answer otherwise.
bool askText(QWidget *parent, const QString &title, const QString &label, QString *text);

} // namespace titlefit
