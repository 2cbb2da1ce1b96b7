#pragma once

// The questions for a file name that the program puts to the operator. They all go through one
// chooser, the file dialog unless another one is set: a test sets its own, which answers at
// once, where a dialog would read its folder in the background and answer when that is done.

#include <QString>
#include <QStringList>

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
    // Save only: a typed name without a suffix gets the first suffix of the filter selected,
    // so the dialog's own check for a file to replace looks at the name that will be written.
    bool typed = false;
};

// What the operator chose: the path (empty when cancelled) and the name filter selected in the
// dialog at that moment (one of the question's filters).
struct FileChoice {
    QString path;
    QString filter;
};

namespace FileChooser {

// Picks the file for a question. A chooser that leaves the filter empty means the first one,
// which the dialog selects when it opens.
using Chooser = std::function<FileChoice(const FileQuestion &)>;

// Asks the current chooser; the filter of the answer is always one of the question's (empty
// only when the question has none).
FileChoice ask(const FileQuestion &question);
QString openFileName(QWidget *parent, const QString &caption, const QString &start = QString(),
                     const QString &filter = QString());
QString saveFileName(QWidget *parent, const QString &caption, const QString &start = QString(),
                     const QString &filter = QString());

// A file to write in one of the types of `filter`: the name comes back with the suffix of the
// type selected when the operator typed none (suffixedName), so the file is written under the
// name the dialog showed and is listed by a dialog that filters by that type. The filter tells
// the caller which type to write.
FileChoice saveTypedFile(QWidget *parent, const QString &caption, const QString &start,
                         const QString &filter);

// The name filters of a dialog's filter string ("PNG(*.png);;All Files(*)": two).
QStringList nameFilters(const QString &filter);

// The patterns of one name filter: "CSV(*.csv *.txt)" and "*.csv *.txt" give "*.csv", "*.txt".
QStringList filterPatterns(const QString &nameFilter);

// `name` as written for the name filter `selected` among `filters` (";;" between them): a name
// that one of the filters' suffix patterns matches (without regard to case) is kept, so is an
// empty one; any other gets the suffix of the first suffix pattern of `selected` (".tar" of
// "*.tar"). A selected filter without such a pattern ("All Files(*)") adds nothing.
QString suffixedName(const QString &name, const QString &filters, const QString &selected);

// The file dialog: QFileDialog::getOpenFileName or getSaveFileName with the question's
// parent, caption, start and filter.
FileChoice askFileDialog(const FileQuestion &question);

// Makes `chooser` the one asked (an empty one: the file dialog again); returns the one it
// replaces. GUI thread only.
Chooser setChooser(Chooser chooser);

} // namespace FileChooser
