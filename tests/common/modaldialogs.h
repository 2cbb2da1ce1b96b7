#pragma once

// Answering the modal dialogs a test sets off: input dialogs and message boxes, which run their
// own event loop until they are closed. Questions for a file name are answered without a
// dialog (fileanswers.h).

#include <QApplication>
#include <QDialog>
#include <QDir>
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
