#pragma once

// The process-wide Qt message handler. Every diagnostic becomes one time-stamped line that is
// appended to the error log (when one is open), shown in the message window (when one is set)
// and then handed, unformatted, to the handler that was installed before. When that is Qt's
// default handler, its line for standard error is formed here as it would form it.
//
// The error-log lines and the standard-error lines of one pass of the event loop go out
// together, whole, when the pass ends (model/passlinewriter.h), except that a warning, a
// critical or a fatal message is written (after what waits for the same file) before the call
// returns, so that a crash right after it cannot lose it; a fatal message first sends out
// everything that waits.
//
// The handler may run in any thread: error-log writes are serialised (a line from another
// thread goes out at once, after those that wait), and the message window is only ever touched
// in its own thread (lines from other threads are queued to it).

#include <QString>
#include <QtGlobal>

class ScrollMessageDlg;

void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// Start-up: makes `box` the message window and installs messageOutput as Qt's message
// handler, keeping the handler it replaces. A second call only changes the window.
void installMessageOutput(ScrollMessageDlg *box);

// Start-up: opens `fileName` for appending in text mode and writes the line
// "Application started at " followed by the UTC date and time. Returns false, and leaves no
// error log open, when the file cannot be opened (an empty name included); `error` (when given)
// then gets the reason. Only a regular file becomes the error log (model/logfileopen.h).
//
// An error log removed, or moved away by a rotation, while open is written again at its path
// (its folder made again when it is gone, a file there appended to), as the regular log is
// (model/logfileplace.h); the lines before stay in the moved file. While nothing can be opened
// at the path the lines go on into the file open.
bool openErrorLog(const QString &fileName, QString *error = nullptr);

// Shutdown: reinstalls the handler that messageOutput replaced, forgets the message window
// and closes the error log. Call it before the window is released.
void detachMessageOutput();

// Forgets `box` when it is the message window; the window calls this as it is destroyed.
void forgetMessageWindow(ScrollMessageDlg *box);
