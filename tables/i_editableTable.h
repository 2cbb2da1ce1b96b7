#pragma once

// The table dock of the tables whose rows the operator prepares before they are sent (command
// queue, command schedule). Beside the table a side panel deletes and reorders rows, sets send
// times (a relative shift in seconds after the previous row, or a calendar time in UTC),
// validates the table and opens and saves its table files.

#include "tables/i_dravintable.h"
#include "tables/sendtiming.h"

#include <QByteArray>
#include <QModelIndexList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <initializer_list>

class DateTimeEditDelegate;
class DoubleSpinBoxDelegate;
class LineEditDelegate;
class QAction;
class QCheckBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class PanelScrollArea;

class i_EditableTable : public i_DravinTableWidget
{
    Q_OBJECT
public:
    i_EditableTable(const QString &name, QSharedPointer<DravinTableModel> model,
                    QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~i_EditableTable() override;

    // The folder of the dock's table files; the Open menu is rebuilt from it.
    void setDefaultQuePath(QString que_path);
    // Appends the rows of a table file and validates the table. False for an empty name, a
    // dock without model or device tree, a file that cannot be opened or a line that does not
    // read (the table then stays as it was).
    bool loadFromFile(QString fname);
    // Every row back to no send time: shift 0, no calendar time.
    void resetAllTimeShifts();
    // The validation message box; `length` is the binary table block's size (negative: the
    // block cannot be built).
    void showValidationResults(bool ackOrderValid, bool timeValid, int length);
    // Validates `model`; true when no acknowledgement follows another one.
    virtual bool check_for_ACK_duplication(DravinTableModel &model);
    // rec gets the relative shift `shift` (calendar time off); returns shift.
    double setShift(DravinTableRecord *rec, DravinTableRecord *prev, double shift);
    // rec gets the calendar time `time` in seconds since 1970 UTC (shift 0); returns time.
    double setCalendarTime(DravinTableRecord *rec, DravinTableRecord *prev, double time);
    // The Open menu: "From file..." and every file of the folder with the dock's extension.
    void updateOpenMenu();

signals:
    void signalDeleteFromQue(QModelIndexList selection);

public slots:
    void slotBtnUpPressed();
    void slotBtnDownPressed();
    void slotBtnDeletePressed();
    void slotBtnValidatePressed();
    // Sets the send time of `row` (-1: the first selected row): a QDateTime value becomes its
    // calendar time, any other value its shift in seconds (at least m_minTimeGapMs). -1 when
    // there is no such row or it is an acknowledgement; 0 when set, or the row for a calendar
    // time of 1970 (set without touching the view).
    int slotSPBSetTimePressed(QVariant val_shift, int row = -1, bool update_view = true);
    bool slotOpenQueueFromFile(QString filename);

protected slots:
    // Saves the whole table as a text table file under a name the operator picks.
    void slotBtnSavePressed() override;

private slots:
    void slotActOpenQue();
    void slotActOpenQueFromFile();
    void slotBtnOpenPressed();
    void slotBtnCheckBoxTime(int state);
    void slotBtnSetTimePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

    // Validates the send times and packs the table into `block`; the block's size, 0 for an
    // empty table, negative when it cannot be built.
    int m_validateAndPack(bool &ackOrderValid, bool &timeValid, QByteArray &block);
    // Hides the `hidden` columns, sets the column widths (column, pixels) and makes this dock
    // the model's presenting dock.
    void m_setUpColumns(std::initializer_list<int> hidden,
                        std::initializer_list<QPair<int, int>> widths);
    // Moves the selected row by `step` rows (-1 up, +1 down) and validates the table.
    void m_moveSelectedRow(int step);
    // True while the rows must not be deleted or moved (a dock that sends them is running).
    virtual bool m_rowsLocked() const { return false; }

    QVBoxLayout *m_pButtonsLayout = nullptr;
    QString m_queExtension;  // with its point: ".que", ".sch"
    QString m_quePath;
    QPushButton *m_pBtnDelete = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    QPushButton *m_pBtnOpen = nullptr;
    QPushButton *m_pBtnUp = nullptr;
    QPushButton *m_pBtnDown = nullptr;
    // Made and connected here, without parent; a dock that offers validation puts it into
    // m_pButtonsLayout (which takes it), otherwise this dock deletes it.
    QPushButton *m_pBtnValidate = nullptr;
    QDoubleSpinBox *m_pSpinShift = nullptr;
    QPushButton *m_pBtnSetTime = nullptr;
    QCheckBox *m_pCheckCalendar = nullptr;
    QLabel *m_pLabelCalendar = nullptr;
    QDateTimeEdit *m_pDateTimeEdit = nullptr;
    int m_minTimeGapMs = 0;  // the derived dock sets it
    DoubleSpinBoxDelegate *m_pShiftDelegate = nullptr;
    DateTimeEditDelegate *m_pDateTimeDelegate = nullptr;
    LineEditDelegate *m_pNotesDelegate = nullptr;
    QGroupBox *m_pPanelBox = nullptr;
    QHBoxLayout *m_pPanelLayout = nullptr;
    // The side panel scrolls when the dock is lower than the panel.
    PanelScrollArea *m_pSideScroll = nullptr;
    QGroupBox *m_pSideBox = nullptr;
    QGroupBox *m_pCalendarBox = nullptr;
    QHBoxLayout *m_pCalendarLayout = nullptr;
    QMenu *m_pOpenMenu = nullptr;  // owned
    QAction *m_pActFromFile = nullptr;
};
