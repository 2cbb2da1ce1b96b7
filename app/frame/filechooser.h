#pragma once

// The questions for a file name that the program puts to the operator. They all go through one
// chooser, the file dialog unless another one is set: a test sets its own, which answers at
// once, where a dialog would read its folder in the background and answer when that is done.

#include <QString>

#include <functional>

class QWidget;

// One question for a file name: what the file dialog is opened with.
struct FileQuestion {
    enum Kind {
        Open,  // an existing file to read
        Save,  // a file to write, new or to be replaced
    };
    Kind kind = Open;
    QWidget *parent = nullptr;
    QString caption;
    QString start;   // the folder or the file the dialog starts at
    QString filter;  // the dialog's name filters, ";;" between them
};

namespace FileChooser {

// Picks the file for a question: the chosen path, or empty when the operator cancelled.
using Chooser = std::function<QString(const FileQuestion &)>;

// Asks the current chooser.
QString ask(const FileQuestion &question);
QString openFileName(QWidget *parent, const QString &caption, const QString &start = QString(),
                     const QString &filter = QString());
QString saveFileName(QWidget *parent, const QString &caption, const QString &start = QString(),
                     const QString &filter = QString());

// The file dialog: QFileDialog::getOpenFileName or getSaveFileName with the question's
// parent, caption, start and filter.
QString askFileDialog(const FileQuestion &question);

// Makes `chooser` the one asked (an empty one: the file dialog again); returns the one it
// replaces. GUI thread only.
Chooser setChooser(Chooser chooser);

} // namespace FileChooser
