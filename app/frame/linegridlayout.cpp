/*
 * Keeps the document's height as a count of lines times one pitch, and shapes a paragraph's text
 * only when ensureLaidOut() is called for it. documentChanged() clears the layouts of the changed
 * paragraphs and sets provisional line counts; draw(), hitTest() and layOutUpTo() later replace
 * these with real ones. A new count moves the paragraphs below, so positions are computed from
 * firstLineNumber() when needed and not stored. It also changes the document's size, which
 * layOutUpTo() reports at once, while draw() and hitTest() leave the report to the event loop.
 */
#include "app/frame/linegridlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

LineGridLayout::LineGridLayout(QTextDocument *doc) : QAbstractTextDocumentLayout(doc) {}

// Falls back to the font's height until the first documentChanged() sets m_pitch; from then on the
// stored pitch is the one the lines were placed with.
qreal LineGridLayout::linePitch() const
{
    return m_pitch > 0 ? m_pitch : QFontMetricsF(document()->defaultFont()).height();
}

// A page of 200 with a margin of 4 leaves 192; the floor of 1 covers a page narrower than its two
// margins.
qreal LineGridLayout::textWidth() const
{
    const QTextDocument *doc = document();
    const qreal page = doc->pageSize().width();
    // No page width: lines are not wrapped.
    return page > 0 ? qMax<qreal>(1, page - 2 * doc->documentMargin()) : qreal(1 << 24);
}

// Without a page width, the width follows the widest line laid out so far, so it can grow as more
// paragraphs are drawn.
QSizeF LineGridLayout::documentSize() const
{
    const QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const qreal page = doc->pageSize().width();
    const qreal width = page > 0 ? page : m_widest + 2 * margin;
    return QSizeF(width, 2 * margin + doc->lineCount() * linePitch());
}

QRectF LineGridLayout::frameBoundingRect(QTextFrame *) const
{
    return QRectF(QPointF(0, 0), documentSize());
}

// Lays nothing out, so the height may rest on a provisional count. With a margin of 4 and a pitch
// of 16, a paragraph whose first line is number 3 starts at 52.
QRectF LineGridLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || block.document() != document())
        return QRectF();
    const qreal margin = document()->documentMargin();
    const qreal pitch = linePitch();
    const qreal width = document()->pageSize().width() > 0 ? textWidth() : m_widest;
    return QRectF(margin, margin + block.firstLineNumber() * pitch, width,
                  block.lineCount() * pitch);
}

bool LineGridLayout::ensureLaidOut(const QTextBlock &block) const
{
    // No lines in the layout means not laid out yet; clearLayout() in documentChanged() brings a
    // paragraph back to that state.
    QTextLayout *layout = block.layout();
    if (!block.isVisible() || layout->lineCount() > 0)
        return false;
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(block.textDirection());
    layout->setTextOption(option);
    // The glyphs stay for drawing; only paragraphs drawn (or hit) are ever laid out.
    layout->setCacheEnabled(true);
    const qreal width = textWidth();
    const qreal pitch = linePitch();
    int lines = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * pitch));
        m_widest = qMax(m_widest, line.naturalTextWidth());
        ++lines;
    }
    layout->endLayout();
    lines = qMax(1, lines);
    if (block.lineCount() == lines)
        return false;
    // The copy is a handle to the same paragraph, so the count lands in the document and shifts
    // the first line number of the paragraphs after it.
    QTextBlock(block).setLineCount(lines);
    return true;
}

void LineGridLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    const qreal width = textWidth();
    // Read from the font, because linePitch() would return the stored pitch and hide a font
    // change.
    const qreal pitch = QFontMetricsF(doc->defaultFont()).height();
    QTextBlock first;
    QTextBlock last;
    // m_width starts at -1, which textWidth() cannot return, so the first call counts as a
    // relayout.
    const bool relayout = width != m_width || pitch != m_pitch;
    // The whole document "added" again: the document asks for its layout anew (as it does for
    // every new page size, even an unchanged one), or its first text came in.
    const bool wholeAnew = from == 0 && charsRemoved == 0 && charsAdded >= doc->characterCount();
    if (relayout) {
        // Another width or font: every paragraph is laid out anew when it is next drawn.
        m_width = width;
        m_pitch = pitch;
        m_widest = 0;
        first = doc->firstBlock();
        last = doc->lastBlock();
    } else {
        first = doc->findBlock(from);
        // The paragraph of the last added character: 5 characters added at 10 end at 14. A pure
        // removal gives `from` itself.
        last = doc->findBlock(qMax(from, from + charsAdded - 1));
        if (!first.isValid())
            first = doc->lastBlock();
        if (!last.isValid())
            last = doc->lastBlock();
    }
    // The changed paragraphs count one line each until they are laid out. Laid out anew (for
    // another width), a paragraph keeps the lines it had until it is drawn again: the document
    // keeps its height, so that a scroll bar that its lines called for (and that narrowed the
    // view) stays. Counted one line each, they would hide the bar, widen the view, and call
    // for the bar again when drawn, without end.
    const bool keepCounts = relayout || wholeAnew;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        block.clearLayout();
        // A hidden paragraph takes no line; one shown again after that had a count of 0 and gets
        // 1.
        const int lines = !block.isVisible() ? 0 : keepCounts ? qMax(1, block.lineCount()) : 1;
        if (block.lineCount() != lines)
            block.setLineCount(lines);
        if (block == last)
            break;
    }
    reportSize();
    emit update();
}

void LineGridLayout::reportSize()
{
    const QSizeF size = documentSize();
    if (size == m_toldSize)
        return;
    // Stored before the signal, so a slot that leads back here with the same size does not emit it
    // again.
    m_toldSize = size;
    emit documentSizeChanged(size);
}

void LineGridLayout::postSizeReport() const
{
    if (m_sizeReportPosted)
        return;
    m_sizeReportPosted = true;
    auto *self = const_cast<LineGridLayout *>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            // Cleared first, so that a change found during the report or the repaint can post
            // another one.
            self->m_sizeReportPosted = false;
            self->reportSize();
            emit self->update();
        },
        Qt::QueuedConnection);
}

void LineGridLayout::layOutEnd(qreal height)
{
    layOutUpTo(document()->lastBlock(), height);
}

void LineGridLayout::layOutUpTo(const QTextBlock &last, qreal height)
{
    const qreal pitch = linePitch();
    bool changed = false;
    qreal filled = 0;
    // With a pitch of 16 and a height of 100, seven one-line paragraphs are laid out, as six fill
    // only 96.
    for (QTextBlock block = last; block.isValid() && filled < height; block = block.previous()) {
        // The call stands left of the ||, so it still runs after a change has been found.
        changed = ensureLaidOut(block) || changed;
        filled += block.lineCount() * pitch;
    }
    if (changed)
        reportSize();
}

void LineGridLayout::draw(QPainter *painter, const PaintContext &context)
{
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const qreal pitch = linePitch();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const int firstLine = qMax(0, int(std::floor((clip.top() - margin) / pitch)));
    if (firstLine >= doc->lineCount())
        return;
    const QVariant widthProperty = property("cursorWidth");
    const int cursorWidth = widthProperty.isValid() ? widthProperty.toInt() : 1;

    bool changed = false;
    for (QTextBlock block = doc->findBlockByLineNumber(firstLine); block.isValid();
         block = block.next()) {
        if (!block.isVisible())
            continue;
        // Read after the paragraphs above were laid out, so a changed count moves this one within
        // the same paint.
        const QPointF at(margin, margin + block.firstLineNumber() * pitch);
        if (at.y() > clip.bottom())
            break;
        changed = ensureLaidOut(block) || changed;
        QTextLayout *layout = block.layout();

        // The parts of the selections (the view's own, and any extra ones) in this paragraph.
        const int position = block.position();
        const int length = block.length();
        QVector<QTextLayout::FormatRange> selections;
        for (const Selection &sel : context.selections) {
            // Relative to the paragraph, so a selection from 90 to 110 becomes -10 to 10 in a
            // paragraph at 100.
            const int start = sel.cursor.selectionStart() - position;
            const int end = sel.cursor.selectionEnd() - position;
            if (start < length && end > 0 && end > start) {
                selections.append({start, end - start, sel.format});
            } else if (!sel.cursor.hasSelection()
                       && sel.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(sel.cursor.position())) {
                // A full-width format without selected text marks the whole wrapped line that
                // holds its cursor; an empty line still gets a range of one.
                const QTextLine line = layout->lineForTextPosition(sel.cursor.position() - position);
                if (line.isValid())
                    selections.append({line.textStart(), qMax(1, line.textLength()), sel.format});
            }
        }
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, at, selections, clip);
        if (context.cursorPosition >= position && context.cursorPosition < position + length)
            layout->drawCursor(painter, at, context.cursorPosition - position, cursorWidth);
    }
    // Posted, since a size change told during painting could make the view change its geometry in
    // the middle of it.
    if (changed)
        postSizeReport();
}

int LineGridLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    const QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const qreal y = point.y() - margin;
    if (y < 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    const int lineNumber = int(y / linePitch());
    // Below the last line, a fuzzy hit gives the last cursor position, one less than the character
    // count.
    if (lineNumber >= doc->lineCount())
        return accuracy == Qt::ExactHit ? -1 : doc->characterCount() - 1;
    const QTextBlock block = doc->findBlockByLineNumber(lineNumber);
    if (!block.isValid())
        return -1;
    if (ensureLaidOut(block))
        postSizeReport();
    const QTextLayout *layout = block.layout();
    // The line number came from the count before layout. If a paragraph guessed at 3 lines now
    // wraps into 2, index 2 is brought back to 1.
    const int index = qBound(0, lineNumber - block.firstLineNumber(), layout->lineCount() - 1);
    const QTextLine line = layout->lineAt(index);
    const qreal x = point.x() - margin;
    // An exact hit must fall on the line's text; a fuzzy one goes on to the nearest cursor
    // position in the line.
    if (accuracy == Qt::ExactHit && (x < line.x() || x > line.x() + line.naturalTextWidth()))
        return -1;
    return block.position() + line.xToCursor(x);
}
