#include "app/frame/filechooser.h"

#include <QFileDialog>

namespace {

FileChooser::Chooser &current()
{
    static FileChooser::Chooser chooser;
    return chooser;
}

} // namespace

namespace FileChooser {

QString ask(const FileQuestion &question)
{
    // A copy: the chooser may set another one while it answers.
    const Chooser chooser = current();
    return chooser ? chooser(question) : askFileDialog(question);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter)
{
    return ask({FileQuestion::Open, parent, caption, start, filter});
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter)
{
    return ask({FileQuestion::Save, parent, caption, start, filter});
}

QString askFileDialog(const FileQuestion &question)
{
    if (question.kind == FileQuestion::Save) {
        return QFileDialog::getSaveFileName(question.parent, question.caption, question.start,
                                            question.filter);
    }
    return QFileDialog::getOpenFileName(question.parent, question.caption, question.start,
                                        question.filter);
}

Chooser setChooser(Chooser chooser)
{
    Chooser previous = std::move(current());
    current() = std::move(chooser);
    return previous;
}

} // namespace FileChooser
