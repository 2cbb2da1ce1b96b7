/*
 * Builds a dock whose show action gets its icon from a path resolved against the working directory
 * at construction time.
 */
#include "app/frame/outputdock.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QPixmap>

OutputDockWidget::OutputDockWidget(const QString &name, QWidget *parent, Qt::WindowFlags flags)
    : TADockWidget(name, parent, flags)
{
    const QString icon =
        QDir::current().filePath(QStringLiteral("resources/icons/chat_alt_fill_24x24.png"));
    actionShow->setIcon(QIcon(QPixmap(icon)));
}
