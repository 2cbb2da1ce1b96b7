#pragma once

// The message window: a bounded history of coloured diagnostic lines, filtered by level.

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QPushButton;
class QTextEdit;

class ScrollMessageDlg : public QDialog
{
    Q_OBJECT
public:
    // `text` is not shown; the window title is `title` followed by the message count once the
    // first message arrives.
    ScrollMessageDlg(QWidget *parent, const QString &title, const QString &text);
    ~ScrollMessageDlg() override;

    // Adds one message (its text may hold several lines) of the given level. The first
    // argument is not used. Must be called in the window's thread.
    void addMsg(const QString &unused, const QString &line, QtMsgType level);

public slots:
    void clearText();
    void warnText();
    void errText();
    void dbgText();

private:
    enum FilterMode { AllButDebug = 0, ErrorsAndWarnings = 1, ErrorsOnly = 2 };

    // One line of the history; the lines after the first of a multi-line message carry its
    // level too.
    struct HistoryLine {
        QtMsgType level;
        QString html;
    };

    bool isShown(QtMsgType level, int filterMode) const;
    void updateList(int filterMode);
    void updateTitle();

    QString m_title;
    QTextEdit *m_textView;
    QPushButton *m_clearButton;
    QCheckBox *m_warningsBox;
    QCheckBox *m_errorsBox;
    QCheckBox *m_debugBox;
    quint32 m_messageCount = 0;
    quint32 m_lineLimit = 1000;
    QList<HistoryLine> m_history;
    int m_filterMode = AllButDebug;
    bool m_debugShown = false;
};
