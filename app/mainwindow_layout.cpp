// The main window's layout files: saving, loading, the fallback arrangement and the start
// layout written at quit.

#include "app/mainwindow.h"

#include "app/frame/filechooser.h"
#include "tables/dravinhexdock.h"
#include "app/layout/layoutfile.h"
#include "app/layout/layoutrestore.h"
#include "app/frame/noticebox.h"
#include "app/frame/outputdock.h"
#include "app/layout/windowfit.h"
#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/regularfile.h"

#include <QDebug>
#include <QDockWidget>
#include <QFileInfo>
#include <QSaveFile>

void MainWindow::saveLayoutToFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    m_writeLayout(fileName, saveGeometry(), saveState(0));
}

void MainWindow::m_writeLayout(const QString &fileName, const QByteArray &geometry,
                               const QByteArray &state)
{
    // Written through a temporary file that replaces the old one only when complete, so a
    // failed or interrupted save keeps the previous layout. The temporary file goes beside what
    // a link at the name leads to and takes its place: a name that stands for something other
    // than a regular file (a named pipe, a link to a device) is left as it is.
    const QFileInfo target(fileName);
    const bool notRegular = target.exists() && !target.isFile();
    QSaveFile file(fileName);
    if (notRegular || !file.open(QIODevice::WriteOnly)) {
        const QString reason = notRegular
                                   ? regularOpenReason(RegularOpen::NotRegular, 0, QString())
                                   : file.errorString();
        showNoticeBox(this, QMessageBox::Warning, tr("Error"),
                      tr("Failed to open %1\n%2").arg(quotedText(fileName), reason),
                      m_headless);
        return;
    }

    QByteArray bytes;
    if (!layoutfile::compose(geometry, state, &bytes)) {
        file.cancelWriting();
        showNoticeBox(this, QMessageBox::Warning, tr("Error"),
                      tr("Error writing to %1\n%2")
                          .arg(quotedText(fileName),
                               tr("The window geometry takes %1 bytes; a layout file holds "
                                  "at most %2.")
                                   .arg(geometry.size())
                                   .arg(layoutfile::MaxGeometrySize)),
                      m_headless);
        return;
    }

    // The file buffers the bytes: a failed write (a full disk) may show only when the buffer
    // is flushed, which the commit checks.
    QString error;
    if (!writeAll(file, bytes)) {
        error = writeFailureReason(file);
        file.cancelWriting();
        file.commit();
    } else if (commitSaveFile(file, &error)) {
        return;
    }
    showNoticeBox(this, QMessageBox::Warning, tr("Error"),
                  tr("Error writing to %1\n%2").arg(quotedText(fileName), error), m_headless);
}

namespace {

// Restores the layout file `fileName` through `restore`. Empty when it was restored; else what
// was wrong, naming the file; a file that cannot be read at all also leaves the reason in
// `openError`.
QString restoreLayoutFile(LayoutRestore *restore, const QString &fileName, QString *openError)
{
    // Opened without waiting for a named pipe's writer and read only when a regular file of a
    // layout's size.
    QByteArray bytes;
    if (fileName.isEmpty()
        || readRegularFile(fileName, layoutfile::MaxFileSize, &bytes, openError)
               != RegularOpen::Opened) {
        if (fileName.isEmpty())
            *openError = MainWindow::tr("No file name specified");
        return *openError;
    }
    QByteArray geometry;
    QByteArray state;
    QString why;
    if (bytes.isEmpty())
        why = MainWindow::tr("the file is empty");
    else if (!layoutfile::split(bytes, &geometry, &state))
        why = MainWindow::tr("the file ends within its window geometry");
    else if (restore->restore(geometry, state, &why))
        return QString();
    return MainWindow::tr("Layout file \"%1\" was not restored: %2. The Hex View and Output "
                          "docks are hidden.")
        .arg(quotedText(fileName), why);
}

} // namespace

bool MainWindow::loadLayoutFromFile(const QString &fileName)
{
    QString openError;
    const QString failure = restoreLayoutFile(m_layoutRestore, fileName, &openError);
    if (failure.isEmpty())
        return true;
    // A file that does not open leaves the arrangement as it is.
    if (!openError.isEmpty()) {
        qWarning().noquote()
            << tr("Can't find default layout file %1\n(%2)\nIf this is the first time you "
                  "start application,\nplease create a new default layout file with \n\"File "
                  "- Save layout\" menu.")
                   .arg(quotedText(fileName), openError);
        return false;
    }
    setDefaultLayout();
    qWarning().noquote() << failure;
    return false;
}

void MainWindow::fitIntoScreen()
{
    windowfit::keepOnScreen(this, windowfit::frameMargins(this));
}

bool MainWindow::layoutRestorePending() const
{
    return m_layoutRestore->pending();
}

void MainWindow::setDefaultLayout()
{
    QDockWidget *const docks[] = {m_hexDock, m_outputDock};
    for (QDockWidget *dock : docks) {
        if (!dock)
            continue;
        dock->hide();
        emit dock->visibilityChanged(false);
    }
}

void MainWindow::loadLayout()
{
    const QString fileName = FileChooser::openFileName(this, tr("Load layout"));
    if (fileName.isEmpty())
        return;
    // The operator asked for this file: what went wrong is shown in a box, not only in the
    // Output, which the fallback arrangement hides.
    QString openError;
    const QString failure = restoreLayoutFile(m_layoutRestore, fileName, &openError);
    if (failure.isEmpty())
        return;
    if (openError.isEmpty())
        setDefaultLayout();
    const QString notice = openError.isEmpty()
                               ? failure
                               : tr("Layout file \"%1\" could not be read: %2")
                                     .arg(quotedText(fileName), openError);
    // The error log keeps it too; headless, the box itself becomes that line.
    if (!m_headless)
        qWarning().noquote() << notice;
    showNoticeBox(this, QMessageBox::Warning, tr("Load layout"), notice, m_headless);
}

void MainWindow::saveLayout()
{
    const QString fileName = FileChooser::saveFileName(this, tr("Save layout"));
    saveLayoutToFile(fileName);
    checkRacksUnsaved(QString());
}

// The application's quit closes every window still open before it announces the quit, floating
// racks and docks among them: at that point they would be written as hidden. The layout the
// window had when it closed is written instead.
void MainWindow::slotOnClose()
{
    if (m_startLayoutFile.isEmpty())
        return;
    if (m_closedState.isEmpty())
        saveLayoutToFile(m_startLayoutFile);
    else
        m_writeLayout(m_startLayoutFile, m_closedGeometry, m_closedState);
}
