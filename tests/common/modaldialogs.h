#pragma once

// Answering the modal dialogs a test sets off: file dialogs and message boxes, which run their
// own event loop until they are closed.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Answers the next file dialog with `answer` (empty: cancel) once it shows.
inline void answerFileDialog(const QString &answer)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            if (answer.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(answer);
                static_cast<QDialog *>(dialog)->accept();
            }
            return;
        }
    });
    timer->start(10);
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
