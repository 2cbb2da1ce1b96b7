/*
 * Blocks in a modal box until it is closed or, when headless, logs one line and returns at once.
 */
#include "app/frame/noticebox.h"

#include <QDebug>

void showNoticeBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                   const QString &text, bool headless)
{
    if (!headless) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.exec();
        return;
    }
    const QString line = title + QStringLiteral(": ") + text;
    // Any other icon, NoIcon included, ends at the info level.
    if (icon == QMessageBox::Critical)
        qCritical().noquote() << line;
    else if (icon == QMessageBox::Warning)
        qWarning().noquote() << line;
    else
        qInfo().noquote() << line;
}
