#include "app/frame/scrollmessagedlg.h"

#include "app/frame/linegridlayout.h"
#include "app/frame/messageoutput.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString colourOf(QtMsgType level)
{
    switch (level) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return QStringLiteral("Red");
    case QtWarningMsg:
        return QStringLiteral("SaddleBrown");
    case QtDebugMsg:
        return QStringLiteral("Green");
    default:
        return QStringLiteral("Black");
    }
}

// The text is escaped: a diagnostic may quote anything, received data included, and must
// never act as markup in the window.
QString colouredLine(const QString &text, QtMsgType level)
{
    return QStringLiteral("<font color=\"%1\">%2</font>")
        .arg(colourOf(level), text.toHtmlEscaped());
}

// Whether the coloured line shows its text unchanged. As HTML, white space folds (a run of it
// becomes one space, and none is kept at the start of a paragraph) and some characters end a
// paragraph; a line free of them can be inserted as plain text in the level's colour, which
// shows the same text without parsing any HTML.
bool showsLiterally(const QString &text)
{
    bool afterSpace = true;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        const bool space = u == ' ';
        if (u < 0x20 || (space && afterSpace) || (!space && u != 0xA0 && ch.isSpace())
            || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC)
            return false;
        afterSpace = space;
    }
    return true;
}

// The levels whose lines a view scrolled away from its end brings into sight.
bool isAlert(QtMsgType level)
{
    return level == QtWarningMsg || level == QtCriticalMsg || level == QtFatalMsg;
}

} // namespace

ScrollMessageDlg::ScrollMessageDlg(QWidget *parent, const QString &title, const QString &)
    : QDialog(parent), m_title(title)
{
    m_textView = new QTextEdit(this);
    m_textView->setReadOnly(true);
    // The view is only ever written by the window: nothing to undo, and no undo record of
    // every line appended.
    m_textView->document()->setUndoRedoEnabled(false);
    // Only the lines drawn are laid out: a tick of a thousand lines costs no text shaping for
    // the lines scrolled out of sight, nor for any line while the window is hidden.
    m_layout = new LineGridLayout(m_textView->document());
    m_textView->document()->setDocumentLayout(m_layout);

    m_clearButton = new QPushButton(tr("Clear"), this);
    m_clearButton->setFixedWidth(60);
    m_warningsBox = new QCheckBox(tr("Errors and warnings only"), this);
    m_warningsBox->setFixedWidth(220);
    m_errorsBox = new QCheckBox(tr("Errors only"), this);
    m_errorsBox->setFixedWidth(120);
    m_debugBox = new QCheckBox(tr("Debug"), this);
    m_debugBox->setFixedWidth(120);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clearButton, 2);
    buttons->addWidget(m_warningsBox, 2);
    buttons->addWidget(m_errorsBox, 2);
    buttons->addWidget(m_debugBox, 2);
    buttons->addItem(new QSpacerItem(10, 30, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textView);
    layout->addLayout(buttons);

    connect(m_clearButton, &QPushButton::clicked, this, &ScrollMessageDlg::clearText);
    connect(m_warningsBox, &QCheckBox::clicked, this, &ScrollMessageDlg::warnText);
    connect(m_errorsBox, &QCheckBox::clicked, this, &ScrollMessageDlg::errText);
    connect(m_debugBox, &QCheckBox::clicked, this, &ScrollMessageDlg::dbgText);

    m_tick = new QTimer(this);
    m_tick->setObjectName(QStringLiteral("messageTick"));
    m_tick->setSingleShot(true);
    m_tick->setTimerType(Qt::PreciseTimer);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &ScrollMessageDlg::showPending);
}

ScrollMessageDlg::~ScrollMessageDlg()
{
    forgetMessageWindow(this);
}

bool ScrollMessageDlg::isShown(QtMsgType level, int filterMode) const
{
    switch (level) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return true;
    case QtWarningMsg:
        return filterMode == AllButDebug || filterMode == ErrorsAndWarnings;
    case QtDebugMsg:
        return m_debugShown;
    default:
        return filterMode == AllButDebug;
    }
}

namespace {

// The message as the window shows it: whole up to kShownChars characters, otherwise its first
// ones (a surrogate pair kept whole or not at all) and its length. The message is the program's
// own line, in which outside input is quoted already; its line breaks and tabs are the window's
// to lay out.
QString shownText(const QString &message)
{
    if (message.size() <= ScrollMessageDlg::kShownChars)
        return message;
    int cut = ScrollMessageDlg::kShownChars;
    if (message.at(cut - 1).isHighSurrogate() && message.at(cut).isLowSurrogate())
        --cut;
    return message.left(cut) + QStringLiteral("... (%1 bytes)").arg(message.toUtf8().size());
}

} // namespace

void ScrollMessageDlg::addMsg(const QString &, const QString &message, QtMsgType level)
{
    const QString line = shownText(message);
    // Most messages are one line: no list made for them.
    const QStringList lines = line.contains(QLatin1Char('\n')) ? line.split(QLatin1Char('\n'))
                                                               : QStringList(line);
    ++m_messageCount;

    if (quint32(m_history.size() + lines.size()) > m_lineLimit) {
        const int drop = qMin(int(m_lineLimit / 3), m_history.size());
        for (int i = 0; i < drop && m_base + i < m_viewedEnd; ++i) {
            if (isShown(m_history.at(i).level, m_filterMode))
                ++m_droppedBlocks;
        }
        m_history.erase(m_history.begin(), m_history.begin() + drop);
        m_base += drop;
        // Added one by one, the view would be rebuilt from the history as it is now.
        m_pending.clear();
        m_rebuildPending = true;
        m_linesSinceTrim = 0;
    }

    if (lines.size() != 1 || !showsLiterally(line))
        m_tickPlain = false;
    if (isShown(level, m_filterMode))
        m_pending.append({level, line});
    for (const QString &l : lines)
        m_history.append({level, l});
    m_linesSinceTrim += lines.size();

    updateTitle();
    if ((!m_pending.isEmpty() || m_rebuildPending) && !m_tick->isActive())
        m_tick->start();
}

void ScrollMessageDlg::showPending()
{
    if (m_rebuildPending && m_viewExact && m_tickPlain) {
        // One paragraph a line before and after: the lines the trims took leave the top of
        // the view, the lines not in it yet join at the end.
        removeLeadingBlocks(m_droppedBlocks);
        QVector<HistoryLine> added;
        for (int i = int(qMax(m_viewedEnd, m_base) - m_base); i < m_history.size(); ++i) {
            if (isShown(m_history.at(i).level, m_filterMode))
                added.append(m_history.at(i));
        }
        appendToView(added);
    } else if (m_rebuildPending) {
        const QVector<HistoryLine> after = m_pending;
        const bool plain = m_tickPlain;
        updateList(m_filterMode, m_history.size() - m_linesSinceTrim);
        appendToView(after);
        m_viewExact = m_viewExact && plain;
    } else {
        appendToView(m_pending);
        m_viewExact = m_viewExact && m_tickPlain;
    }
    m_pending.clear();
    m_rebuildPending = false;
    m_linesSinceTrim = 0;
    m_tickPlain = true;
    m_droppedBlocks = 0;
    m_viewedEnd = m_base + m_history.size();
}

void ScrollMessageDlg::removeLeadingBlocks(int count)
{
    QTextDocument *doc = m_textView->document();
    if (count <= 0)
        return;
    if (count >= doc->blockCount()) {
        m_textView->clear();
        return;
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
    cursor.removeSelectedText();
}

void ScrollMessageDlg::appendToView(const QVector<HistoryLine> &lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar *bar = m_textView->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();

    QTextDocument *doc = m_textView->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    bool first = doc->isEmpty();
    // A run of plain lines of one colour goes in with one insertion, a paragraph each.
    QString run;
    QtMsgType runLevel = QtInfoMsg;
    // Where the last warning or error line ends: in the document, or in the run not inserted
    // yet.
    int alertAt = -1;
    int alertInRun = -1;
    const auto flushRun = [&] {
        if (run.isEmpty())
            return;
        if (alertInRun >= 0)
            alertAt = cursor.position() + alertInRun;
        alertInRun = -1;
        QTextCharFormat format;
        format.setForeground(QColor(colourOf(runLevel)));
        cursor.insertText(run, format);
        run.clear();
    };
    for (const HistoryLine &l : lines) {
        const bool plain = showsLiterally(l.text);
        if (!plain || colourOf(l.level) != colourOf(runLevel))
            flushRun();
        if (!first) {
            if (run.isEmpty())
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            else
                run += QChar::ParagraphSeparator;
        }
        first = false;
        if (plain) {
            if (run.isEmpty())
                runLevel = l.level;
            run += l.text;
            if (isAlert(l.level))
                alertInRun = run.size();
        } else {
            cursor.insertHtml(colouredLine(l.text, l.level));
            if (isAlert(l.level))
                alertAt = cursor.position();
        }
    }
    flushRun();
    cursor.endEditBlock();

    // The view's end is laid out before the view is moved there.
    if (m_textView->isVisible())
        m_layout->layOutEnd(m_textView->viewport()->height());
    if (atBottom)
        bar->setValue(bar->maximum());
    else if (alertAt >= 0)
        bringIntoView(doc->findBlock(alertAt));
}

void ScrollMessageDlg::bringIntoView(const QTextBlock &block)
{
    const int height = m_textView->viewport()->height();
    // The paragraph and those above it that the view will show are laid out, so that the
    // paragraph stays where the view finds it when they are drawn.
    if (m_textView->isVisible())
        m_layout->layOutUpTo(block, height);
    const QRectF rect = m_layout->blockBoundingRect(block);
    QScrollBar *bar = m_textView->verticalScrollBar();
    const int top = int(std::floor(rect.top()));
    const int bottom = int(std::ceil(rect.bottom() + m_textView->document()->documentMargin()));
    if (bottom > bar->value() + height)
        bar->setValue(qMin(top, bottom - height));
    else if (top < bar->value())
        bar->setValue(top);
}

void ScrollMessageDlg::updateList(int filterMode, int count)
{
    m_pending.clear();
    m_rebuildPending = false;
    m_linesSinceTrim = 0;
    m_tickPlain = true;
    m_droppedBlocks = 0;
    m_textView->clear();
    QVector<HistoryLine> shown;
    const int end = count < 0 ? m_history.size() : qMin(count, m_history.size());
    m_viewExact = true;
    for (int i = 0; i < end; ++i) {
        const HistoryLine &l = m_history.at(i);
        if (isShown(l.level, filterMode)) {
            shown.append(l);
            m_viewExact = m_viewExact && showsLiterally(l.text);
        }
    }
    m_viewedEnd = m_base + end;
    appendToView(shown);
}

void ScrollMessageDlg::warnText()
{
    if (m_warningsBox->isChecked()) {
        m_errorsBox->setChecked(false);
        m_filterMode = ErrorsAndWarnings;
    } else {
        m_filterMode = AllButDebug;
    }
    updateList(m_filterMode);
}

void ScrollMessageDlg::errText()
{
    if (m_errorsBox->isChecked()) {
        m_warningsBox->setChecked(false);
        m_filterMode = ErrorsOnly;
    } else {
        m_filterMode = AllButDebug;
    }
    updateList(m_filterMode);
}

void ScrollMessageDlg::dbgText()
{
    m_debugShown = m_debugBox->isChecked();
    updateList(m_filterMode);
}

void ScrollMessageDlg::clearText()
{
    m_messageCount = 0;
    m_textView->clear();
    m_base += m_history.size();
    m_history.clear();
    m_pending.clear();
    m_rebuildPending = false;
    m_linesSinceTrim = 0;
    m_tickPlain = true;
    m_droppedBlocks = 0;
    m_viewExact = true;
    m_viewedEnd = m_base;
}

void ScrollMessageDlg::updateTitle()
{
    setWindowTitle(m_title + tr(" < %1 Message(s) >").arg(m_messageCount));
}
