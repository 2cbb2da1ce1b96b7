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

#include <QDebug>
#include <QDockWidget>
#include <QFile>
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
    // failed or interrupted save keeps the previous layout.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        showNoticeBox(this, QMessageBox::Warning, tr("Error"),
                      tr("Failed to open %1\n%2").arg(quotedText(fileName), file.errorString()),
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

    // The file buffers the bytes: a failed write (a full disk) shows only when the buffer is
    // flushed, which commit() alone does not report.
    if (!writeAll(file, bytes) || !flushAll(file) || !file.commit()) {
        showNoticeBox(this, QMessageBox::Warning, tr("Error"),
                      tr("Error writing to %1\n%2")
                          .arg(quotedText(fileName), writeFailureReason(file)),
                      m_headless);
    }
}

namespace {

// Restores the layout file `fileName` through `restore`. Empty when it was restored; else what
// was wrong, naming the file; a file that cannot be read at all also leaves the reason in
// `openError`.
QString restoreLayoutFile(LayoutRestore *restore, const QString &fileName, QString *openError)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *openError = fileName.isEmpty() ? MainWindow::tr("No file name specified")
                                        : file.errorString();
        return *openError;
    }
    const QByteArray bytes = file.readAll();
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
    showNoticeBox(this, QMessageBox::Warning, tr("Load layout"),
                  openError.isEmpty()
                      ? failure
                      : tr("Layout file \"%1\" could not be read: %2")
                            .arg(quotedText(fileName), openError),
                  m_headless);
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
