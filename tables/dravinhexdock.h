#pragma once

// The "Hex View" dock: the message of the record last selected in a table, its head in the
// group-box title and its data bytes as a hexadecimal dump of 16 bytes a line, optionally with
// a column header line and an ASCII column.

#include "app/frame/TADockWidget.h"

#include <QSharedPointer>

class DravinTableRecord;
class QGroupBox;
class QTextEdit;

class DravinHexDockWidget : public TADockWidget
{
    Q_OBJECT
public:
    DravinHexDockWidget(const QString &name, QWidget *parent = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());

    // The dump text of `data`: 16 cells a line, padded to full width; with `format` non-zero a
    // column header line first and an ASCII column at the end of every line.
    static QString hexDump(const QByteArray &data, int format);

    QGroupBox *m_pMessageBox = nullptr;
    QTextEdit *m_pHexText = nullptr;
    // Non-zero: column header line and ASCII column. Read each time a record is shown.
    int m_hexDisplayFormat = 0;

public slots:
    // Shows the record's message; a null record changes nothing.
    void slotUpdateFromTableRecord(const QSharedPointer<DravinTableRecord> &rec_ptr);
};
