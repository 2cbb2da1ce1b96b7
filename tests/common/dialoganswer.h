#pragma once

// Answers the modal dialogs a test triggers: a poll finds the next visible dialog of the kind
// and accepts it with the given answer or rejects it. Call before the code that opens the
// dialog; the poll ends with the first dialog it answers.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `answer` on the first visible top-level dialog of class D.
template <class D>
void answerDialog(std::function<void(D *)> answer)
{
    auto *timer = new QTimer;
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

// Answers the next file dialog with `answer` (empty: cancel) once it shows.
inline void answerFileDialog(const QString &answer)
{
    answerDialog<QFileDialog>([answer](QFileDialog *dialog) {
        if (answer.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(answer);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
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

} // namespace testsupport
