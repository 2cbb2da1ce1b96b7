// The line-grid layout in a shown QTextEdit: where it puts paragraphs, what it wraps, draws
// and hits, and what it lays out.

#include "common/guitestsupport.h"
#include "app/frame/linegridlayout.h"

#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

namespace {

// A shown view of `count` paragraphs "line N", laid out by a LineGridLayout.
struct GridView {
    QTextEdit edit;
    LineGridLayout *layout;

    GridView(int count, int width = 400, int height = 200)
    {
        edit.setReadOnly(true);
        layout = new LineGridLayout(edit.document());
        edit.document()->setDocumentLayout(layout);
        edit.resize(width, height);
        QTextCursor cursor(edit.document());
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(QString("line %1").arg(i));
        }
        edit.moveCursor(QTextCursor::Start);
        edit.show();
    }

    QTextDocument *doc() const { return edit.document(); }
    qreal margin() const { return doc()->documentMargin(); }
    qreal pitch() const { return layout->linePitch(); }

    // The viewport point that shows document point `p`.
    QPoint onScreen(QPointF p) const
    {
        return QPoint(int(p.x()) - edit.horizontalScrollBar()->value(),
                      int(p.y()) - edit.verticalScrollBar()->value());
    }
};

} // namespace

class TestLineGridLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void placesParagraphsOnTheGrid_data();
    void placesParagraphsOnTheGrid();
    void wrapsWhatItDraws();
    void wrappedParagraphsKeepTheScrollBar();
    void removalMovesLaterParagraphsUp();
    void drawsColoursAndSelection();
    void doubleClickSelectsTheWordUnderIt_data();
    void doubleClickSelectsTheWordUnderIt();
    void layOutEndLaysOutWhatTheEndShows();
};

void TestLineGridLayout::initTestCase()
{
    testsupport::keepScreensReachable();
}

void TestLineGridLayout::placesParagraphsOnTheGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("scrollTo"); // paragraph at the top of the view, -1: the end

    QTest::newRow("one") << 1 << 0;
    QTest::newRow("top of many") << 500 << 0;
    QTest::newRow("middle of many") << 500 << 250;
    QTest::newRow("end of many") << 500 << -1;
}

void TestLineGridLayout::placesParagraphsOnTheGrid()
{
    QFETCH(int, count);
    QFETCH(int, scrollTo);

    GridView v(count);
    QVERIFY(QTest::qWaitForWindowExposed(&v.edit));
    const qreal pitch = v.pitch();
    QVERIFY(pitch > 0);
    QCOMPARE(v.layout->documentSize().height(), 2 * v.margin() + count * pitch);
    QTRY_COMPARE(v.edit.verticalScrollBar()->maximum(),
                 qMax(0, qCeil(2 * v.margin() + count * pitch) - v.edit.viewport()->height()));

    QScrollBar *bar = v.edit.verticalScrollBar();
    bar->setValue(scrollTo < 0 ? bar->maximum() : int(v.margin() + scrollTo * pitch));
    v.edit.viewport()->repaint();

    // Paragraph i stands at margin + i * pitch, one line high, and is hit where it stands.
    const int first = qMax(0, int((bar->value() - v.margin()) / pitch));
    for (int i = first; i < qMin(count, first + 3); ++i) {
        const QTextBlock b = v.doc()->findBlockByNumber(i);
        QCOMPARE(v.layout->blockBoundingRect(b).top(), v.margin() + i * pitch);
        QCOMPARE(v.layout->blockBoundingRect(b).height(), pitch);
        const QPoint at = v.onScreen(QPointF(v.margin() + 2, v.margin() + (i + 0.5) * pitch));
        QCOMPARE(v.edit.cursorForPosition(at).block().text(), QString("line %1").arg(i));
    }
    // Laid out: the first page, drawn as the view was shown, and the page drawn now.
    const int fits = v.edit.viewport()->height() / int(pitch) + 2;
    for (QTextBlock b = v.doc()->begin(); b.isValid(); b = b.next()) {
        const int n = b.blockNumber();
        if (b.layout()->lineCount() > 0)
            QVERIFY2(n < fits || (n >= first && n < first + fits), qPrintable(QString::number(n)));
    }
}

void TestLineGridLayout::wrapsWhatItDraws()
{
    // A paragraph that wraps into several lines in a narrow view counts one line until it is
    // drawn; drawn, it takes its lines and the paragraphs after it move down.
    GridView v(40, 200, 150);
    QVERIFY(QTest::qWaitForWindowExposed(&v.edit));
    QTextCursor cursor(v.doc()->findBlockByNumber(30));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QString(" word").repeated(40));
    const qreal pitch = v.pitch();
    const QTextBlock wide = v.doc()->findBlockByNumber(30);
    QCOMPARE(v.layout->blockBoundingRect(wide).height(), pitch);

    v.edit.verticalScrollBar()->setValue(int(v.margin() + 29 * pitch));
    v.edit.viewport()->repaint();
    const int lines = wide.lineCount();
    QVERIFY2(lines > 3, qPrintable(QString::number(lines)));
    QCOMPARE(v.layout->blockBoundingRect(wide).height(), lines * pitch);
    const QTextBlock next = wide.next();
    QCOMPARE(v.layout->blockBoundingRect(next).top(), v.margin() + (31 + lines - 1) * pitch);
    QCOMPARE(v.layout->documentSize().height(), 2 * v.margin() + (40 + lines - 1) * pitch);
    // The view learns the new height from the event loop.
    QTRY_COMPARE(v.edit.verticalScrollBar()->maximum(),
                 qCeil(2 * v.margin() + (40 + lines - 1) * pitch) - v.edit.viewport()->height());
    // Its second line is hit where it stands.
    const QPoint second = v.onScreen(QPointF(v.margin() + 2, v.margin() + 31.5 * pitch));
    QCOMPARE(v.edit.cursorForPosition(second).block().blockNumber(), 30);
    QVERIFY(v.edit.cursorForPosition(second).positionInBlock() > 0);
}

// Paragraphs of two lines each: counted one line each they fit the view, laid out they do
// not. The scroll bar their lines call for narrows the view; laid out anew for that width they
// still need it, and the view keeps it: its end, the last paragraph, can be scrolled to.
void TestLineGridLayout::wrappedParagraphsKeepTheScrollBar()
{
    GridView v(1, 300, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&v.edit));
    v.edit.viewport()->repaint();
    const QFontMetrics metrics(v.doc()->defaultFont());
    const int count = int((v.edit.viewport()->height() - 2 * v.margin()) / v.pitch()) - 1;
    QString text = "p";
    while (metrics.horizontalAdvance(text) < 400)
        text += " word";
    v.edit.clear();
    QTextCursor cursor(v.doc());
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QString("%1 %2").arg(i).arg(text));
    }
    QScrollBar *bar = v.edit.verticalScrollBar();
    QVERIFY(bar->maximum() == 0 && !bar->isVisible());
    // Drawn, the paragraphs take their lines.
    QVERIFY(QTest::qWaitFor([&] {
        v.edit.viewport()->repaint();
        return bar->maximum() > 0 && bar->isVisible();
    }));

    // The view settles: drawn again, nothing changes.
    for (int i = 0; i < 5; ++i) {
        const int maximum = bar->maximum();
        v.edit.viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), maximum);
        QVERIFY(bar->isVisible());
    }
    // Scrolled to its end (the paragraphs drawn there for the first time take their lines).
    QVERIFY(QTest::qWaitFor([&] {
        bar->setValue(bar->maximum());
        v.edit.viewport()->repaint();
        QCoreApplication::processEvents();
        return bar->value() == bar->maximum();
    }));
    const QPoint bottom(10, v.edit.viewport()->height() - int(v.pitch() / 2) - 4);
    QCOMPARE(v.edit.cursorForPosition(bottom).block().blockNumber(), count - 1);
}

void TestLineGridLayout::removalMovesLaterParagraphsUp()
{
    GridView v(100);
    QVERIFY(QTest::qWaitForWindowExposed(&v.edit));
    QTextCursor cursor(v.doc());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 40);
    cursor.removeSelectedText();

    QCOMPARE(v.doc()->begin().text(), QString("line 40"));
    QCOMPARE(v.layout->blockBoundingRect(v.doc()->begin()).top(), v.margin());
    QCOMPARE(v.layout->blockBoundingRect(v.doc()->findBlockByNumber(10)).top(),
             v.margin() + 10 * v.pitch());
    QCOMPARE(v.layout->documentSize().height(), 2 * v.margin() + 60 * v.pitch());
    QTRY_COMPARE(v.edit.verticalScrollBar()->maximum(),
                 qCeil(2 * v.margin() + 60 * v.pitch()) - v.edit.viewport()->height());
}

void TestLineGridLayout::drawsColoursAndSelection()
{
    // Paragraph 1 red, paragraph 3 selected: each band of the view shows its colour.
    GridView v(6);
    QVERIFY(QTest::qWaitForWindowExposed(&v.edit));
    QTextCursor red(v.doc()->findBlockByNumber(1));
    red.select(QTextCursor::BlockUnderCursor);
    QTextCharFormat format;
    format.setForeground(QColor(Qt::red));
    red.mergeCharFormat(format);
    QTextCursor selected(v.doc()->findBlockByNumber(3));
    selected.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    v.edit.setTextCursor(selected);

    const QColor active = v.edit.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = v.edit.palette().color(QPalette::Inactive, QPalette::Highlight);
    auto bandHas = [&](int paragraph, auto &&match) {
        const QImage image = v.edit.viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const int top = int((v.margin() + paragraph * v.pitch()) * ratio);
        const int bottom = int((v.margin() + (paragraph + 1) * v.pitch()) * ratio);
        for (int y = top; y < bottom && y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (match(QColor(image.pixel(x, y))))
                    return true;
            }
        }
        return false;
    };
    auto reddish = [](const QColor &c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    auto highlighted = [&](const QColor &c) { return c == active || c == inactive; };
    QVERIFY(bandHas(1, reddish));
    QVERIFY(!bandHas(2, reddish));
    QVERIFY(bandHas(3, highlighted));
    QVERIFY(!bandHas(4, highlighted));
}

void TestLineGridLayout::doubleClickSelectsTheWordUnderIt_data()
{
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("word"); // 0: "line", 1: the number

    QTest::newRow("first, number") << 0 << 1;
    QTest::newRow("fifth, word") << 4 << 0;
    QTest::newRow("ninth, number") << 8 << 1;
}

void TestLineGridLayout::doubleClickSelectsTheWordUnderIt()
{
    QFETCH(int, paragraph);
    QFETCH(int, word);

    GridView v(10);
    QVERIFY(QTest::qWaitForWindowExposed(&v.edit));
    const QFontMetricsF metrics(v.edit.font());
    const qreal x = word == 0 ? metrics.horizontalAdvance("li")
                              : metrics.horizontalAdvance("line ") + 1;
    const QPoint at = v.onScreen(QPointF(v.margin() + x, v.margin() + (paragraph + 0.5) * v.pitch()));
    QTest::mouseDClick(v.edit.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(v.edit.textCursor().selectedText(),
             word == 0 ? QString("line") : QString::number(paragraph));
}

void TestLineGridLayout::layOutEndLaysOutWhatTheEndShows()
{
    // Hidden, nothing is laid out; asked for the end, the paragraphs that fill that height.
    QTextEdit edit;
    auto *layout = new LineGridLayout(edit.document());
    edit.document()->setDocumentLayout(layout);
    edit.document()->setPageSize(QSizeF(300, -1));
    QTextCursor cursor(edit.document());
    for (int i = 0; i < 200; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QString("line %1").arg(i));
    }
    int laidOut = 0;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        laidOut += b.layout()->lineCount() > 0 ? 1 : 0;
    QCOMPARE(laidOut, 0);

    layout->layOutEnd(10.5 * layout->linePitch());
    QStringList shaped;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() > 0)
            shaped << b.text();
    }
    QCOMPARE(shaped.size(), 11);
    QCOMPARE(shaped.first(), QString("line 189"));
    QCOMPARE(shaped.last(), QString("line 199"));
}

QTEST_MAIN(TestLineGridLayout)
#include "tst_linegridlayout.moc"
