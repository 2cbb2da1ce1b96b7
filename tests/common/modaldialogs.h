#pragma once

// Answering the modal dialogs a test sets off: input dialogs and message boxes, which run their
// own event loop until they are closed. Questions for a file name are answered without a
// dialog (fileanswers.h).

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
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

// While it lives, no modal dialog can hold a test for ever. A dialog answered by the helpers
// above may refuse the answer and stay open (a file dialog whose chosen name turned into a
// folder, or that shows a "File not found" box of its own), and an unexpected box has nobody to
// answer it: either would keep the test in the dialog's event loop. A modal dialog still open
// `ms` milliseconds after it came up is rejected, and its title and text are noted; the test
// checks closed() (empty) at its end.
class ModalDialogGuard
{
public:
    explicit ModalDialogGuard(int ms = 15000)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, ms] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal != m_current) {
                m_current = modal;
                m_since.start();
                return;
            }
            if (!modal || m_since.elapsed() < ms)
                return;
            QString what = QString::fromLatin1(modal->metaObject()->className())
                           + QStringLiteral(" \"") + modal->windowTitle() + QLatin1Char('"');
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                what += QStringLiteral(": ") + box->text();
            m_closed << what;
            m_current = nullptr;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        m_poll.start(50);
    }
    ModalDialogGuard(const ModalDialogGuard &) = delete;
    ModalDialogGuard &operator=(const ModalDialogGuard &) = delete;

    // The dialogs that had to be closed, in order.
    QStringList closed() const { return m_closed; }

private:
    QTimer m_poll;
    QPointer<QWidget> m_current;
    QElapsedTimer m_since;
    QStringList m_closed;
};

} // namespace testsupport
