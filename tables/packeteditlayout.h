#pragma once

// The editor of one message record: a row per field of its packet description (name, an editor
// chosen by the field's type, a caption with description, offset, length and type), flowed
// left to right and wrapped like words in a paragraph. The layout holds its own copy of the
// record and reads the editors back into the record's field values.

#include "model/dravintablerecord.h"

#include <QLayout>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QStyle>

class TreeItem;

class PacketEditLayout : public QLayout
{
    Q_OBJECT
public:
    // A margin or spacing of -1 is taken from the style.
    explicit PacketEditLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1,
                              QWidget *parent = nullptr);
    ~PacketEditLayout() override;

    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Builds the rows of the record's packet description; nothing without a description.
    void populateLayout();
    // A new (or re-initialised) record of the packet item, then its rows; not updateable.
    void fromDravinTreeItem(TreeItem *item);
    // A copy of `rec` (never `rec` itself), then its rows.
    void fromDravinTableRecord(const DravinTableRecord &rec, bool is_updateable);

    QSharedPointer<DravinTableRecord> record;  // the record being edited; null before filled
    bool updateable = false;   // the record came from a table that takes edits back
    QMap<uint, QWidget *> editors;  // field number -> its editor (or the box holding it)

signals:
    void signalAddField2Graph(QMenu *menu, TreeItem *item, uint fieldNum);

public slots:
    void slotAddToPlotAction(QPoint pos);
    void slotHandleFileDialog();
    // Reads every editor into the record's field values: -1 without a record, 0 when every
    // field was accepted, else the number + 1 of the first refused field (reading stops there).
    int updatePacketFields();
    int slotGetChBoxState(bool state);

private slots:
    void slotHandleContextMenu(QPoint pos);
    void slotCheckBoxDumpCheck(int state);

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric pm) const;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    // Deletes every row with its widgets.
    void m_clearRows();
    QWidget *m_makeEditor(const DravinFieldRecord &field, const QVariant &value);

    QList<QLayoutItem *> m_items;  // owned
    // The text each numeric editor was filled with. A text the operator left as it was keeps
    // the record's value: the shown text of a floating-point value (six significant digits)
    // would not give the same value back.
    QMap<uint, QString> m_shownTexts;
    int m_hSpace;
    int m_vSpace;
    QWidget *m_menuEditor = nullptr;
    QPointer<QMenu> m_plotMenu;  // the last "Add to plot" submenu made
};
