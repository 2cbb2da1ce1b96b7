// The main window's layout files: saving, loading, the fallback arrangement and the start
// layout written at quit.

#include "app/mainwindow.h"

#include "app/frame/filechooser.h"
#include "tables/dravinhexdock.h"
#include "app/layoutfile.h"
#include "app/layoutrestore.h"
#include "app/frame/noticebox.h"
#include "app/frame/outputdock.h"
#include "app/windowfit.h"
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

bool MainWindow::loadLayoutFromFile(const QString &fileName)
{
    QFile file(fileName);
    // An empty name (no such parameter) is reported like any file that does not open.
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const QString reason =
            fileName.isEmpty() ? tr("No file name specified") : file.errorString();
        qWarning().noquote()
            << tr("Can't find default layout file %1\n(%2)\nIf this is the first time you "
                  "start application,\nplease create a new default layout file with \n\"File "
                  "- Save layout\" menu.")
                   .arg(quotedText(fileName), reason);
        return false;
    }

    QByteArray geometry;
    QByteArray state;
    const bool restored = layoutfile::split(file.readAll(), &geometry, &state)
                          && m_layoutRestore->restore(geometry, state);
    if (restored)
        return true;

    setDefaultLayout();
    qWarning().noquote() << tr("Default layout file \"%1\" not found. Please save new layout "
                               "or set another file in config.")
                                .arg(quotedText(fileName));
    return false;
}

void MainWindow::fitIntoScreen()
{
    if (isMaximized() || isFullScreen())
        return;
    const QRect fitted = windowfit::fitted(geometry(), windowfit::frameMargins(this),
                                           windowfit::availableArea(this));
    if (fitted != geometry())
        setGeometry(fitted);
}

bool MainWindow::layoutRestorePending() const
{
    return m_layoutRestore->pending();
}

void MainWindow::setDefaultLayout()
{
    QDockWidget *const docks[] = {m_hexDock, m_mainQueueDock, m_mainScheduleDock, m_outputDock,
                                  m_thirdDock};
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
    loadLayoutFromFile(fileName);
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
