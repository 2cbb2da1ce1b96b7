#pragma once

// A document layout for a text view of many short paragraphs that only grow at the end: it
// lays out a paragraph only when it is drawn, hit or asked for, so that appending a thousand
// lines costs no text shaping for the lines nobody looks at.
//
// Every line stands on a grid of one fixed pitch (the height of a line of the document's
// default font). A paragraph not laid out yet counts as one line; laid out, it counts the
// lines it wraps into (and keeps that count, as a guess, while a new width waits to be drawn). The counts are kept in the document's own block map
// (QTextBlock::setLineCount), which finds the paragraph at a line, and the line of a
// paragraph, without walking the document. The document's contents and formats are used as
// they are: colours, selections and the cursor draw as in the standard layout. Block margins,
// indents, frames, tables and inline objects are not laid out (the view this serves has none).

#include <QAbstractTextDocumentLayout>
#include <QSizeF>

class QTextBlock;

class LineGridLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
public:
    // Becomes the layout of `doc` (which owns it).
    explicit LineGridLayout(QTextDocument *doc);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // Lays out the last paragraphs, up to `height` of them from the end: what a view scrolled
    // to its end shows, so that its end is where the view will find it.
    void layOutEnd(qreal height);
    // Lays out `block` and the paragraphs before it, up to `height` of them: what a view
    // showing the paragraph at its bottom shows.
    void layOutUpTo(const QTextBlock &block, qreal height);

    // The distance of two lines.
    qreal linePitch() const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Lays the paragraph out unless it is; true when its line count changed.
    bool ensureLaidOut(const QTextBlock &block) const;
    qreal textWidth() const;
    // Emits documentSizeChanged when the size differs from the last one told.
    void reportSize();
    // After drawing or a hit test found other line counts: the size goes out from the loop.
    void postSizeReport() const;

    mutable bool m_sizeReportPosted = false;
    mutable qreal m_widest = 0;  // widest line laid out since the width changed
    qreal m_width = -1;          // the text width the paragraphs were laid out for
    qreal m_pitch = 0;           // linePitch() for the font the paragraphs were laid out in
    QSizeF m_toldSize;
};
