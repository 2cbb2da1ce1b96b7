#pragma once

// Support for test programs that create a QGuiApplication or QApplication.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QGuiApplication>
#include <QList>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace testsupport {

// Whether the window is wide enough for a title bar to show its title whole: the title in the
// bold form of the application font, and 100 pixels for the window icon and the title bar's
// buttons.
inline bool titleShowsWhole(const QWidget *window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return window->width() >= QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 100;
}

// Qt 5.15's offscreen platform plugin never frees the screens it creates, which the leak
// checker reports at exit. Call once the application object exists (initTestCase): a global
// reference keeps those screens reachable, so that only real leaks are reported.
inline void keepScreensReachable()
{
    static QList<QScreen *> *screens = nullptr;
    if (!screens)
        screens = new QList<QScreen *>(QGuiApplication::screens());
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
// folders involved (for dialogs that start in a folder still being read).
inline void answerFileDialogOnceLoaded(const QString &answer)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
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
            if (!fileDialogFolderLoaded(dialog) || dialog->selectedFiles() != QStringList{answer})
                return; // the next tick tries again
            timer->stop();
            timer->deleteLater();
            static_cast<QDialog *>(dialog)->accept();
            return;
        }
    });
    timer->start(10);
}

// The first push button below `parent` that shows `text`, or null.
inline QPushButton *findButton(const QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace testsupport
