#pragma once

// Answering the modal dialogs a test sets off: file and input dialogs and message boxes, which
// run their own event loop until they are closed.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

// Runs `answer` on the first visible top-level dialog of class D once it shows. Call before the
// code that opens the dialog; the poll ends with the first dialog it answers.
template <class D>
void answerDialog(std::function<void(D *)> answer)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<D *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            answer(dialog);
            return;
        }
    });
    timer->start(10);
}

// True once the dialog lists every entry of the folder it shows (the folders and the files its
// chosen filter lets through): it reads folders in the background and, when a folder comes in, may
// replace the file name chosen meanwhile.
inline bool fileDialogFolderLoaded(QFileDialog *dialog)
{
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!model)
        return false;
    const QString folder = dialog->directory().absolutePath();
    const QModelIndex root = model->index(folder);
    QStringList patterns;
    const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    patterns = inParentheses.match(dialog->selectedNameFilter())
                   .captured(1)
                   .split(' ', Qt::SkipEmptyParts);
    const int entries =
        QDir(folder).entryList(patterns, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot).size();
    return root.isValid() && model->rowCount(root) >= entries;
}

// Answers the next file dialog with `answer` (empty: cancel) once it shows and has read the
// folders involved.
inline void answerFileDialog(const QString &answer)
{
    auto *timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, tries] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (answer.isEmpty()) {
                timer->stop();
                timer->deleteLater();
                dialog->reject();
                return;
            }
            if (!fileDialogFolderLoaded(dialog))
                return;
            dialog->selectFile(answer);
            const QString expected = QDir::isAbsolutePath(answer)
                                         ? answer
                                         : dialog->directory().absoluteFilePath(answer);
            // A dialog that completes the name itself (a default suffix) never shows exactly
            // the answer: after a second of loaded folders, its own form is taken.
            const bool shown = dialog->selectedFiles() == QStringList{QDir::cleanPath(expected)};
            if (!fileDialogFolderLoaded(dialog) || (!shown && ++*tries < 100))
                return; // the next tick tries again
            timer->stop();
            timer->deleteLater();
            static_cast<QDialog *>(dialog)->accept();
            return;
        }
    });
    timer->start(10);
}

// Answers the next text input dialog with `answer`, or cancels it.
inline void answerInputDialog(const QString &answer, bool accept = true)
{
    answerDialog<QInputDialog>([answer, accept](QInputDialog *dialog) {
        if (!accept) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(answer);
        dialog->accept();
    });
}

// What a message box showed.
struct SeenBox {
    int count = 0;  // boxes shown during the call
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Runs `trigger`, reading and closing every message box it shows; reports the last one.
inline SeenBox closeMessageBoxes(const std::function<void()> &trigger)
{
    SeenBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++seen.count;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        box->done(QMessageBox::Ok);
    });
    poll.start(10);
    trigger();
    return seen;
}

} // namespace testsupport
