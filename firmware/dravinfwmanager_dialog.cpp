// The firmware manager's dialog: the write settings, the firmware-update settings and the
// status row, and the connections of its lists and buttons.

#include "firmware/dravinfwmanager.h"

#include "model/treemodel.h"
#include "model/treeproxymodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Both settings boxes call this, so their label, field and extra columns line up although each box
// has a grid of its own. The minimums add up to 660 pixels before spacing.
void setColumnWidths(QGridLayout *grid)
{
    grid->setColumnMinimumWidth(0, 180);
    grid->setColumnMinimumWidth(1, 320);
    grid->setColumnMinimumWidth(2, 160);
}

// A button of the dialog. None is a default button: Return in an edit only confirms what was
// typed there, it never chooses a file or starts an action.
QPushButton *button(const QString &text, const QString &toolTip, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setAutoDefault(false);
    if (!toolTip.isEmpty())
        result->setToolTip(toolTip);
    return result;
}

// One row of a settings grid: the label, the field in column 1 and an optional widget (an edit
// or a button) in column 2.
void addRow(QGridLayout *grid, int row, const QString &label, QWidget *field,
            QWidget *extra = nullptr)
{
    // The label takes the field's parent, so the field has to be created inside its group box
    // before it is passed in.
    grid->addWidget(new QLabel(label, field->parentWidget()), row, 0);
    grid->addWidget(field, row, 1);
    if (extra)
        grid->addWidget(extra, row, 2);
}

} // namespace

// Creates the widgets first, then the connections, and shows the dialog last. The order matters
// for the Transmit button: m_setTransmitTarget returns without connecting while m_pTransmitButton
// is null. The device list gets its content here; the memory, command and field lists start empty.
void DravinFWManager::assembleLayout()
{
    // The dialog has no parent widget, so m_dialog alone deletes it, and with it the widgets the
    // m_p pointers refer to. Those pointers are valid only as long as this dialog exists.
    m_dialog.reset(new QDialog);
    QDialog *dlg = m_dialog.get();
    dlg->setModal(true);
    dlg->setWindowFlags(dlg->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dlg->setWindowTitle(tr("Dravin firmware manager"));
    auto *layout = new QVBoxLayout(dlg);

    // Write memory settings.
    auto *writeBox = new QGroupBox(tr("Write memory settings"), dlg);
    auto *grid = new QGridLayout(writeBox);
    setColumnWidths(grid);

    m_pFileEdit = new QLineEdit(writeBox);
    m_pSelectButton = button(tr("Select..."), tr("Select firmware file"), writeBox);
    addRow(grid, 0, tr("File: "), m_pFileEdit, m_pSelectButton);

    m_deviceProxy = new TreeProxyModel(this);
    m_deviceProxy->setSourceModel(m_treeModel);
    m_pDeviceList = new QComboBox(writeBox);
    m_pDeviceView = new QTreeView(m_pDeviceList);
    // The combo box and its tree popup work on the same proxy, so a model index taken from one is
    // valid in the other.
    m_pDeviceList->setModel(m_deviceProxy);
    m_pDeviceList->setView(m_pDeviceView);
    m_pDeviceView->setModel(m_deviceProxy);
    // Has to follow setModel, because a view drops its expanded state with a new model. Depth
    // counts from 0, so 2 opens the first three levels and makes the fourth visible.
    m_pDeviceView->expandToDepth(2);
    addRow(grid, 1, tr("Device: "), m_pDeviceList);

    m_pMemoryList = new QComboBox(writeBox);
    addRow(grid, 2, tr("Memory select: "), m_pMemoryList);
    m_pWriteCmdList = new QComboBox(writeBox);
    addRow(grid, 3, tr("Write memory command: "), m_pWriteCmdList);
    m_pAddrFieldList = new QComboBox(writeBox);
    m_pBaseAddrEdit = new QLineEdit(QStringLiteral("0x00"), writeBox);
    addRow(grid, 4, tr("Base address field: "), m_pAddrFieldList, m_pBaseAddrEdit);
    m_pSizeFieldList = new QComboBox(writeBox);
    addRow(grid, 5, tr("Size of data field: "), m_pSizeFieldList);
    m_pDataFieldList = new QComboBox(writeBox);
    addRow(grid, 6, tr("Data buffer field: "), m_pDataFieldList);

    m_pBlockSizeEdit = new QLineEdit(QStringLiteral("2048"), writeBox);
    m_pBootButton = button(tr("Boot mode"),
                           tr("Sends command to unit to enter the Bootloader Mode"), writeBox);
    // Row numbers only set the order. The skipped row 7 here and the steps of ten in the update
    // box take no space, since the grid collapses empty rows.
    addRow(grid, 8, tr("Block size, bytes: "), m_pBlockSizeEdit, m_pBootButton);
    m_pEraseTimeEdit = new QLineEdit(QStringLiteral("16"), writeBox);
    m_pEraseButton = button(tr("Erase Flash"),
                            tr("Sends command to unit to erase Flash memory. Flash must be "
                               "erased before write new data"),
                            writeBox);
    addRow(grid, 9, tr("Erase time, sec: "), m_pEraseTimeEdit, m_pEraseButton);
    m_pRepeatTimeEdit = new QLineEdit(QStringLiteral("1000"), writeBox);
    m_pTransmitButton = button(tr("Transmit file"),
                               tr("Generate packets and start transmition to unit"), writeBox);
    addRow(grid, 10, tr("Repeat time, ms: "), m_pRepeatTimeEdit, m_pTransmitButton);
    // Blocks are counted from 0, so the default sends the whole file, while 2 would leave out
    // blocks 0 and 1.
    m_pStartPacketEdit = new QLineEdit(QStringLiteral("0"), writeBox);
    addRow(grid, 11, tr("Transmit since packet number: "), m_pStartPacketEdit);
    m_pDeleteBox = new QCheckBox(writeBox);
    m_pDeleteBox->setChecked(true);
    addRow(grid, 12, tr("Delete temp files: "), m_pDeleteBox);
    layout->addWidget(writeBox);

    // Update firmware settings.
    auto *updateBox = new QGroupBox(tr("Update firmware settings"), dlg);
    auto *fwGrid = new QGridLayout(updateBox);
    setColumnWidths(fwGrid);

    m_pFwCmdList = new QComboBox(updateBox);
    addRow(fwGrid, 10, tr("Firmware update command: "), m_pFwCmdList);
    m_pFwAddrFieldList = new QComboBox(updateBox);
    m_pFwAddrEdit = new QLineEdit(updateBox);
    addRow(fwGrid, 20, tr("Firmware address field: "), m_pFwAddrFieldList, m_pFwAddrEdit);
    m_pFwSizeFieldList = new QComboBox(updateBox);
    m_pFwSizeEdit = new QLineEdit(updateBox);
    addRow(fwGrid, 30, tr("Firmware size field: "), m_pFwSizeFieldList, m_pFwSizeEdit);
    m_pFwCrcFieldList = new QComboBox(updateBox);
    m_pFwCrcEdit = new QLineEdit(updateBox);
    addRow(fwGrid, 40, tr("Firmware checksum field: "), m_pFwCrcFieldList, m_pFwCrcEdit);
    m_pBurnButton = button(tr("Burn"), QString(), updateBox);
    // Burn has neither label nor field, so it bypasses addRow and goes straight into column 2,
    // under the edits.
    fwGrid->addWidget(m_pBurnButton, 50, 2);
    layout->addWidget(updateBox);

    // Status line and Abort.
    auto *bottom = new QHBoxLayout;
    m_pStatusLabel = new QLabel(dlg);
    m_pAbortButton = button(tr("Abort"), QString(), dlg);
    m_pAbortButton->setFixedWidth(60);
    bottom->addWidget(m_pStatusLabel);
    bottom->addStretch();
    bottom->addWidget(m_pAbortButton, 0, Qt::AlignHCenter);
    layout->addLayout(bottom);

    // The activated signal reports a choice made by the user, so code that fills a list or sets
    // its current index does not run the slot. The other lists connected below rely on the same
    // signal.
    connect(m_pDeviceList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotDeviceSelected);
    connect(m_pSelectButton, &QPushButton::released, this, &DravinFWManager::slotHandleFileDialog);
    connect(m_pFileEdit, &QLineEdit::editingFinished, this, &DravinFWManager::m_fileEdited);
    connect(m_pWriteCmdList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotWriteCmdSelected);
    connect(m_pMemoryList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotMemorySelected);
    connect(m_pEraseButton, &QPushButton::released, this, &DravinFWManager::slotFWErasePressed);
    // Transmit changes its slot during a transfer, so the helper keeps the connection in order to
    // replace it. A plain connect here would stay in place and run beside the later slots.
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPressed, tr("Transmit file"));
    connect(m_pBootButton, &QPushButton::released, this, &DravinFWManager::slotBootLdrEnter);
    connect(m_pFwCmdList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotFwUpdateCmdSelected);
    connect(m_pBurnButton, &QPushButton::released, this, &DravinFWManager::slotFWUpdatePressed);
    connect(m_pAbortButton, &QPushButton::pressed, this, &DravinFWManager::slotCancelPressed);
    // Escape and the window's close button reject the dialog, so closing it cancels the transfer
    // instead of leaving the engine resending behind a hidden window.
    connect(dlg, &QDialog::rejected, this, &DravinFWManager::slotCancelPressed);

    // Returns at once: the modal flag blocks input to the other windows, while the event loop
    // keeps running for the resend timer and the incoming records.
    dlg->show();
}
