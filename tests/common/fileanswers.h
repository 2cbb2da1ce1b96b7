#pragma once

// Answers the program's questions for a file name in place of the file dialog while it lives,
// at once and in order: the dialog reads its folder in the background and, when that comes in,
// may change what was chosen meanwhile, which no test can wait for reliably.

#include "app/frame/filechooser.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

class FileAnswers
{
public:
    // Each question gets the next of `answers` (an empty path: the operator cancelled; an empty
    // filter: the question's first, which the dialog selects when it opens); a question beyond
    // them is cancelled.
    explicit FileAnswers(QList<FileChoice> answers) : m_answers(std::move(answers))
    {
        m_previous = FileChooser::setChooser([this](const FileQuestion &question) {
            questions << question;
            return m_answers.isEmpty() ? FileChoice() : m_answers.takeFirst();
        });
    }
    explicit FileAnswers(const QStringList &paths) : FileAnswers(choices(paths)) {}
    explicit FileAnswers(const QString &answer) : FileAnswers(QStringList{answer}) {}
    ~FileAnswers() { FileChooser::setChooser(m_previous); }
    FileAnswers(const FileAnswers &) = delete;
    FileAnswers &operator=(const FileAnswers &) = delete;

    // Answers not given yet.
    int left() const { return m_answers.size(); }

    // Every question asked, in order.
    QList<FileQuestion> questions;

private:
    static QList<FileChoice> choices(const QStringList &paths)
    {
        QList<FileChoice> list;
        for (const QString &path : paths)
            list << FileChoice{path, QString()};
        return list;
    }

    QList<FileChoice> m_answers;
    FileChooser::Chooser m_previous;
};

} // namespace testsupport
