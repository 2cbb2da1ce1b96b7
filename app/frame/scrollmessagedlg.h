#pragma once

// The message window: a bounded history of coloured diagnostic lines, filtered by level.
//
// The history holds at most kLineLimit lines, of which at most kAlertLimit warning and error
// lines. When it is full, the oldest debug and info lines go first (a third of the limit at a
// time), so that a stream of telemetry lines does not push the warnings and errors of the run
// out of sight; warning and error lines go, the oldest first, only when there are more of them
// than their own bound allows. The lines held keep the order they came in.
//
// A message enters the history (and counts toward its limit) at once; the view shows the lines
// of one short tick together, in one block at the tick's end, in the order they came. The view
// then holds exactly what adding them one by one would have shown. The view lays out only the
// lines it draws.
//
// The window shows at most kShownChars characters of a message: a longer one shows its
// beginning and "... (N bytes)" (the error log keeps it whole), so that what the view lays
// out for a message stays small however long the message is.
//
// A view at its end follows the new lines. A view scrolled away from its end stays where it
// is, unless a warning or an error line arrives: the view then brings the last of them into
// sight.

#include <QDialog>
#include <QString>
#include <QVector>

class LineGridLayout;
class QCheckBox;
class QPushButton;
class QTextBlock;
class QTextEdit;
class QTimer;

class ScrollMessageDlg : public QDialog
{
    Q_OBJECT
public:
    // `text` is not shown; the window title is `title` followed by the message count once the
    // first message arrives.
    ScrollMessageDlg(QWidget *parent, const QString &title, const QString &text);
    ~ScrollMessageDlg() override;

    // Adds one message (its text may hold several lines) of the given level. The first
    // argument is not used. Must be called in the window's thread. The view shows it when the
    // current tick ends, at most kTickMs later.
    void addMsg(const QString &unused, const QString &line, QtMsgType level);

    static constexpr int kTickMs = 100;
    static constexpr int kShownChars = 2000;
    static constexpr int kLineLimit = 1000;
    static constexpr int kAlertLimit = kLineLimit / 2;

public slots:
    // Inside a dock the window is a part of it and stays shown: Escape, or any other way of
    // rejecting it, does nothing there. A window of its own closes as a dialog does.
    void reject() override;

    void clearText();
    void warnText();
    void errText();
    void dbgText();

private:
    enum FilterMode { AllButDebug = 0, ErrorsAndWarnings = 1, ErrorsOnly = 2 };

    // One line of the history (or a message waiting for the view); the lines after the first
    // of a multi-line message carry its level too.
    struct HistoryLine {
        QtMsgType level;
        QString text;
        qint64 number = 0; // counts every line ever added, so the held ones keep their order
    };

    bool isShown(QtMsgType level, int filterMode) const;
    // Rebuilds the view from the first `count` history lines (all of them when negative).
    void updateList(int filterMode, int count = -1);
    void updateTitle();
    // The tick's end: the waiting messages go to the view, or the view is rebuilt when the
    // history was trimmed meanwhile.
    void showPending();
    // Appends the lines to the view as paragraphs, in one edit, keeping the view at its
    // bottom when it was there.
    void appendToView(const QVector<HistoryLine> &lines);
    // Takes the oldest `ordinary` debug and info lines and the oldest `alerts` warning and
    // error lines out of the history.
    void dropOldest(int ordinary, int alerts);
    // Takes the paragraphs of the history lines the trims of this tick dropped out of the view.
    void removeDroppedBlocks();
    // Scrolls the view the least that shows the paragraph (its top, if it is taller than the
    // view).
    void bringIntoView(const QTextBlock &block);

    QString m_title;
    QTextEdit *m_textView;
    LineGridLayout *m_layout; // the view's layout: only the lines drawn are laid out
    QPushButton *m_clearButton;
    QCheckBox *m_warningsBox;
    QCheckBox *m_errorsBox;
    QCheckBox *m_debugBox;
    quint32 m_messageCount = 0;
    QVector<HistoryLine> m_history;
    int m_alertLines = 0; // warning and error lines in the history
    int m_filterMode = AllButDebug;
    bool m_debugShown = false;
    QVector<HistoryLine> m_pending; // shown messages the view does not hold yet
    bool m_rebuildPending = false;  // the history was trimmed since the view was built
    int m_linesSinceTrim = 0;       // history lines added since the last trim
    // The number the next history line gets, and one past the number of the last line the
    // view holds.
    qint64 m_nextNumber = 0;
    qint64 m_viewedEnd = 0;
    // The view holds one paragraph for each shown history line before m_viewedEnd, so that a
    // trim can take the paragraphs of the lines it drops out of the view instead of rebuilding
    // it.
    bool m_viewExact = true;
    bool m_tickPlain = true;  // every message of this tick is one line shown as it is
    // The numbers of the lines the trims of this tick took that the view shows as paragraphs.
    QVector<qint64> m_droppedShown;
    QTimer *m_tick; // the tick, started by the first message that waits
};
