#include "app/frame/scrollmessagedlg.h"

#include "app/frame/linegridlayout.h"
#include "app/frame/messageoutput.h"
#include "model/quotedtext.h"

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

#include <algorithm>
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

void ScrollMessageDlg::reject()
{
    if (isWindow())
        QDialog::reject();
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

void ScrollMessageDlg::addMsg(const QString &, const QString &message, QtMsgType level)
{
    // The message is the program's own line, in which outside input is quoted already; its
    // line breaks and tabs are the window's to lay out.
    const QString line = shortenedText(message, kShownChars);
    // Most messages are one line: no list made for them.
    const QStringList lines = line.contains(QLatin1Char('\n')) ? line.split(QLatin1Char('\n'))
                                                               : QStringList(line);
    const int added = lines.size();
    const bool alert = isAlert(level);
    ++m_messageCount;

    // Room for the new lines, a third of a bound at a time (at least what they need): the
    // warning and error lines within their own bound, then all lines within the window's,
    // the oldest debug and info lines first.
    int alertsToDrop = 0;
    if (alert && m_alertLines + added > kAlertLimit)
        alertsToDrop = qMin(m_alertLines, qMax(kAlertLimit / 3, m_alertLines + added - kAlertLimit));
    int ordinaryToDrop = 0;
    const int held = m_history.size() - alertsToDrop;
    if (held + added > kLineLimit) {
        const int needed = qMax(kLineLimit / 3, held + added - kLineLimit);
        ordinaryToDrop = qMin(needed, m_history.size() - m_alertLines);
        alertsToDrop = qMin(m_alertLines, alertsToDrop + needed - ordinaryToDrop);
    }
    if (ordinaryToDrop > 0 || alertsToDrop > 0) {
        dropOldest(ordinaryToDrop, alertsToDrop);
        // Added one by one, the view would be rebuilt from the history as it is now.
        m_pending.clear();
        m_rebuildPending = true;
        m_linesSinceTrim = 0;
    }

    if (added != 1 || !showsLiterally(line))
        m_tickPlain = false;
    if (isShown(level, m_filterMode))
        m_pending.append({level, line});
    for (const QString &l : lines)
        m_history.append({level, l, m_nextNumber++});
    if (alert)
        m_alertLines += added;
    m_linesSinceTrim += added;

    updateTitle();
    if ((!m_pending.isEmpty() || m_rebuildPending) && !m_tick->isActive())
        m_tick->start();
}

void ScrollMessageDlg::dropOldest(int ordinary, int alerts)
{
    int kept = 0;
    for (int i = 0; i < m_history.size(); ++i) {
        HistoryLine &l = m_history[i];
        const bool alert = isAlert(l.level);
        int &toDrop = alert ? alerts : ordinary;
        if (toDrop > 0) {
            --toDrop;
            if (alert)
                --m_alertLines;
            if (l.number < m_viewedEnd && isShown(l.level, m_filterMode))
                m_droppedShown.append(l.number);
            continue;
        }
        if (kept != i)
            m_history[kept] = std::move(l);
        ++kept;
    }
    m_history.resize(kept);
}

void ScrollMessageDlg::showPending()
{
    if (m_rebuildPending && m_viewExact && m_tickPlain) {
        // One paragraph a line before and after: the lines the trims took leave the view, the
        // lines not in it yet join at the end.
        removeDroppedBlocks();
        const auto firstNew = std::lower_bound(
            m_history.cbegin(), m_history.cend(), m_viewedEnd,
            [](const HistoryLine &l, qint64 number) { return l.number < number; });
        QVector<HistoryLine> added;
        for (auto it = firstNew; it != m_history.cend(); ++it) {
            if (isShown(it->level, m_filterMode))
                added.append(*it);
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
    m_droppedShown.clear();
    m_viewedEnd = m_nextNumber;
}

void ScrollMessageDlg::removeDroppedBlocks()
{
    if (m_droppedShown.isEmpty())
        return;
    // The view holds a paragraph for each shown line numbered below m_viewedEnd, of those
    // held and of those dropped since: a dropped line's paragraph comes after those of the
    // shown lines numbered below it. Runs of neighbouring paragraphs go together.
    std::sort(m_droppedShown.begin(), m_droppedShown.end());
    struct Run {
        int first;
        int count;
    };
    QVector<Run> runs;
    int block = 0;
    int held = 0;
    for (const qint64 number : qAsConst(m_droppedShown)) {
        for (; held < m_history.size() && m_history.at(held).number < number; ++held) {
            if (isShown(m_history.at(held).level, m_filterMode))
                ++block;
        }
        if (!runs.isEmpty() && runs.last().first + runs.last().count == block)
            ++runs.last().count;
        else
            runs.append({block, 1});
        ++block;
    }

    QTextDocument *doc = m_textView->document();
    // From the last run up, so that the paragraphs before a run keep their numbers.
    for (int r = runs.size() - 1; r >= 0; --r) {
        const QTextBlock first = doc->findBlockByNumber(runs.at(r).first);
        if (!first.isValid())
            continue;
        const QTextBlock next = doc->findBlockByNumber(runs.at(r).first + runs.at(r).count);
        QTextCursor cursor(doc);
        if (next.isValid()) {
            cursor.setPosition(first.position());
            cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
        } else if (first.previous().isValid()) {
            // The run ends the view: the paragraph break before it goes with it.
            cursor.setPosition(first.position() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        } else {
            m_textView->clear();
            continue;
        }
        cursor.removeSelectedText();
    }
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
    m_droppedShown.clear();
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
    m_viewedEnd = end < m_history.size() ? m_history.at(end).number : m_nextNumber;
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
    m_history.clear();
    m_alertLines = 0;
    m_pending.clear();
    m_rebuildPending = false;
    m_linesSinceTrim = 0;
    m_tickPlain = true;
    m_droppedShown.clear();
    m_viewExact = true;
    m_viewedEnd = m_nextNumber;
}

void ScrollMessageDlg::updateTitle()
{
    setWindowTitle(m_title + tr(" < %1 Message(s) >").arg(m_messageCount));
}
