/*
 * Turns a record's data bytes into dump text and shows it, read-only, under a title built from the
 * message head. The slot hands the bytes and the current format to a static function that keeps no
 * state, so each record shown replaces the previous text entirely.
 */
#include "tables/dravinhexdock.h"

#include "model/dravintablerecord.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QTextEdit>

namespace {

// The separators match the gaps hexDump writes: one character between cells, three after the
// eighth and the sixteenth.
const char kHeaderLine[] =
    "00|01|02|03|04|05|06|07| |08|09|0A|0B|0C|0D|0E|0F   01234567 89ABCDEF\n";

QIcon iconFromWorkingDir(const QString &relative)
{
    // Resolved against the process's working directory, not the executable's; a missing file gives
    // a null icon.
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(relative));
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

DravinHexDockWidget::DravinHexDockWidget(const QString &name, QWidget *parent,
                                         Qt::WindowFlags flags)
    : TADockWidget(name, parent, flags)
{
    actionShow->setIcon(iconFromWorkingDir(QStringLiteral("resources/icons/document_stroke_24x24.png")));
    m_hexDisplayFormat = 0;

    m_pMessageBox = new QGroupBox(tr("Message"), this);
    m_pHexText = new QTextEdit(m_pMessageBox);
    m_pHexText->setReadOnly(true);
    m_pHexText->setFont(QFont(QStringLiteral("Courier"), 9));
    // A wrapped line would break the column alignment.
    m_pHexText->setLineWrapMode(QTextEdit::NoWrap);
    auto *layout = new QHBoxLayout(m_pMessageBox);
    layout->addWidget(m_pHexText);
    setWidget(m_pMessageBox);
}

QString DravinHexDockWidget::hexDump(const QByteArray &data, int format)
{
    const int n = data.size();
    const QByteArray hex = data.toHex();
    // Rounded up to whole lines: 20 bytes give 32 positions, the last 12 blank; no bytes give no
    // lines.
    const int positions = (n + 15) / 16 * 16;

    QString text;
    text.reserve((positions / 16 + 1) * 72);
    if (format != 0)
        text += QLatin1String(kHeaderLine);

    for (int j = 0; j < positions; ++j) {
        // Each byte is two digits in `hex`, so byte j starts at 2 * j.
        if (j < n)
            text += QLatin1String(hex.constData() + 2 * j, 2);
        else
            text += QLatin1String("  ");

        if (j % 16 == 15) {
            if (format != 0) {
                text += QLatin1String("   ");
                const int lineStart = j - 15;
                // Stops at the last byte, so a short line's ASCII column is not padded.
                for (int k = lineStart; k <= j && k < n; ++k) {
                    // Signed, so bytes from 0x80 up are negative and become dots, like control
                    // codes.
                    const signed char c = static_cast<signed char>(data.at(k));
                    if (c > 31)
                        text += QString::fromLocal8Bit(reinterpret_cast<const char *>(&c), 1);
                    else
                        text += QLatin1Char('.');
                    if ((k - lineStart) % 8 == 7)
                        text += QLatin1Char(' ');
                }
            }
            text += QLatin1Char('\n');
        } else if (j % 8 == 7) {
            text += QLatin1String("   ");
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}

void DravinHexDockWidget::slotUpdateFromTableRecord(const QSharedPointer<DravinTableRecord> &rec_ptr)
{
    if (!rec_ptr)
        return;
    const tag_dravin_message &msg = rec_ptr->message;
    // The length comes from the head, while the dump follows the size of `dataBytes`.
    m_pMessageBox->setTitle(QString::asprintf("Message 0x%X from 0x%X to 0x%X, len = %d",
                                              unsigned(msg.msgId), unsigned(msg.source),
                                              unsigned(msg.destination), int(msg.length)));
    m_pHexText->setPlainText(hexDump(rec_ptr->dataBytes, m_hexDisplayFormat));
}
