// The plot's exports: the picture (PNG, JPG, PDF, BMP) and the points as text lines. Every file
// is written through QSaveFile, so a failed write leaves an earlier file of that name intact.

#include "racks/trvcustomplot.h"

#include "app/frame/filechooser.h"
#include "racks/instrumentrackdock.h"
#include "model/filewrite.h"
#include "model/quotedtext.h"

#include <QDateTime>
#include <QDebug>
#include <QImageWriter>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>

void TrvCustomPlot::savePlotToFile()
{
    // A name without a suffix of the listed formats gets the one of the format selected; the
    // format then follows the name.
    const FileChoice choice = FileChooser::saveTypedFile(
        this, tr("Choose a filename to save plot"), objectName(),
        tr("PNG(*.png);;JPG(*.jpg);;PDF(*.pdf);;BMP(*.bmp);;All Files(*)"));
    if (choice.path.isEmpty())
        return;
    savePlotImage(choice.path);
}

QString TrvCustomPlot::savePlotImage(const QString &fileName)
{
    QString name = fileName;
    const QString lower = name.toLower();
    QByteArray format;
    if (lower.endsWith(QLatin1String(".png")))
        format = "PNG";
    else if (lower.endsWith(QLatin1String(".jpg")))
        format = "JPG";
    else if (lower.endsWith(QLatin1String(".pdf")))
        format = "PDF";
    else if (lower.endsWith(QLatin1String(".bmp")))
        format = "BMP";
    else {
        name += QStringLiteral(".png");
        format = "PNG";
    }

    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    bool written;
    if (format == "PDF") {
        written = m_savePdf(&file);
    } else {
        QImageWriter writer(&file, format);
        written = writer.write(toPixmap(width(), height(), 1.0).toImage());
    }
    if (!written) {
        file.cancelWriting();
        return QString();
    }
    return commitSaveFile(file) ? name : QString();
}

// A vector picture of the plot at its current size with cosmetic pens, empty creator and title.
// The page has as many points as the widget has pixels, and the plot is laid out for the
// widget's size as the raster export lays it out. The writer works at the widget's resolution,
// so a font of n points takes as many of the plot's units as it takes pixels on the screen and
// the page shows what the widget shows; at the writer's own 1200 dpi every text came out
// 1200/dpi times too large against the rest.
bool TrvCustomPlot::m_savePdf(QIODevice *device)
{
    QPdfWriter pdf(device);
    pdf.setCreator(QString());
    pdf.setTitle(QString());
    pdf.setResolution(logicalDpiY());
    const QRect area(0, 0, width(), height());
    QPageLayout layout;
    layout.setMode(QPageLayout::FullPageMode);
    layout.setOrientation(QPageLayout::Portrait);
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    layout.setPageSize(QPageSize(area.size(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    pdf.setPageLayout(layout);

    QCPPainter painter;
    if (!painter.begin(&pdf))
        return false;
    const QRect shown = viewport();
    setViewport(area);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic, false);
    painter.setWindow(area);
    if (mBackgroundBrush.style() != Qt::NoBrush && mBackgroundBrush.color() != Qt::white
        && mBackgroundBrush.color() != Qt::transparent && mBackgroundBrush.color().alpha() > 0)
        painter.fillRect(area, mBackgroundBrush);
    draw(&painter);
    setViewport(shown);
    return painter.end();
}

void TrvCustomPlot::savePlotToCSV()
{
    const QString fileName = FileChooser::saveFileName(
        this, tr("Choose a filename to save plot"), objectName(), tr("CSV(*.csv)"));
    if (fileName.isEmpty())
        return;
    savePlotData(fileName);
}

bool TrvCustomPlot::savePlotData(const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCritical() << tr("Plot data file creation failed: %1").arg(quotedText(fileName));
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << tr("Plot %1 data from rack %2 ").arg(objectName(), m_rack->objectName())
        << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        << "\n\n";
    const QString row = tr("%1;%2");
    for (int i = 0; i < graphCount(); ++i) {
        const QCPGraph *g = graph(i);
        out << g->name() << " - " << xAxis->label() << ';' << g->name() << " - "
            << yAxis->label() << '\n';
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(qRound64(it->key));
            out << row.arg(at.toLocalTime().toString(QStringLiteral("yy-MM-dd hh:mm:ss:zzz")),
                           QString::number(it->value, 'g', QLocale::FloatingPointShortest))
                << '\n';
        }
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !commitSaveFile(file)) {
        qCritical() << tr("Plot data file creation failed: %1").arg(quotedText(fileName));
        return false;
    }
    return true;
}
