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

void setColumnWidths(QGridLayout *grid)
{
    grid->setColumnMinimumWidth(0, 180);
    grid->setColumnMinimumWidth(1, 320);
    grid->setColumnMinimumWidth(2, 160);
}

QPushButton *button(const QString &text, const QString &toolTip, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    if (!toolTip.isEmpty())
        result->setToolTip(toolTip);
    return result;
}

} // namespace

void DravinFWManager::assembleLayout()
{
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
    grid->addWidget(new QLabel(tr("File: "), writeBox), 0, 0);
    grid->addWidget(m_pFileEdit, 0, 1);
    grid->addWidget(m_pSelectButton, 0, 2);

    m_deviceProxy = new TreeProxyModel(this);
    m_deviceProxy->setSourceModel(m_treeModel);
    m_pDeviceList = new QComboBox(writeBox);
    m_pDeviceView = new QTreeView(m_pDeviceList);
    m_pDeviceList->setModel(m_deviceProxy);
    m_pDeviceList->setView(m_pDeviceView);
    m_pDeviceView->setModel(m_deviceProxy);
    m_pDeviceView->expandToDepth(2);
    grid->addWidget(new QLabel(tr("Device: "), writeBox), 1, 0);
    grid->addWidget(m_pDeviceList, 1, 1);

    m_pMemoryList = new QComboBox(writeBox);
    grid->addWidget(new QLabel(tr("Memory select: "), writeBox), 2, 0);
    grid->addWidget(m_pMemoryList, 2, 1);

    m_pWriteCmdList = new QComboBox(writeBox);
    grid->addWidget(new QLabel(tr("Write memory command: "), writeBox), 3, 0);
    grid->addWidget(m_pWriteCmdList, 3, 1);

    m_pAddrFieldList = new QComboBox(writeBox);
    m_pBaseAddrEdit = new QLineEdit(QStringLiteral("0x00"), writeBox);
    grid->addWidget(new QLabel(tr("Base address field: "), writeBox), 4, 0);
    grid->addWidget(m_pAddrFieldList, 4, 1);
    grid->addWidget(m_pBaseAddrEdit, 4, 2);

    m_pSizeFieldList = new QComboBox(writeBox);
    grid->addWidget(new QLabel(tr("Size of data field: "), writeBox), 5, 0);
    grid->addWidget(m_pSizeFieldList, 5, 1);

    m_pDataFieldList = new QComboBox(writeBox);
    grid->addWidget(new QLabel(tr("Data buffer field: "), writeBox), 6, 0);
    grid->addWidget(m_pDataFieldList, 6, 1);

    m_pBlockSizeEdit = new QLineEdit(QStringLiteral("2048"), writeBox);
    m_pBootButton = button(tr("Boot mode"),
                           tr("Sends command to unit to enter the Bootloader Mode"), writeBox);
    grid->addWidget(new QLabel(tr("Block size, bytes: "), writeBox), 8, 0);
    grid->addWidget(m_pBlockSizeEdit, 8, 1);
    grid->addWidget(m_pBootButton, 8, 2);

    m_pEraseTimeEdit = new QLineEdit(QStringLiteral("16"), writeBox);
    m_pEraseButton = button(tr("Erase Flash"),
                            tr("Sends command to unit to erase Flash memory. Flash must be "
                               "erased before write new data"),
                            writeBox);
    grid->addWidget(new QLabel(tr("Erase time, sec: "), writeBox), 9, 0);
    grid->addWidget(m_pEraseTimeEdit, 9, 1);
    grid->addWidget(m_pEraseButton, 9, 2);

    m_pRepeatTimeEdit = new QLineEdit(QStringLiteral("1000"), writeBox);
    m_pTransmitButton = button(tr("Transmit file"),
                               tr("Generate packets and start transmition to unit"), writeBox);
    grid->addWidget(new QLabel(tr("Repeat time, ms: "), writeBox), 10, 0);
    grid->addWidget(m_pRepeatTimeEdit, 10, 1);
    grid->addWidget(m_pTransmitButton, 10, 2);

    m_pStartPacketEdit = new QLineEdit(QStringLiteral("0"), writeBox);
    grid->addWidget(new QLabel(tr("Transmit since packet number: "), writeBox), 11, 0);
    grid->addWidget(m_pStartPacketEdit, 11, 1);

    m_pDeleteBox = new QCheckBox(writeBox);
    m_pDeleteBox->setChecked(true);
    grid->addWidget(new QLabel(tr("Delete temp files: "), writeBox), 12, 0);
    grid->addWidget(m_pDeleteBox, 12, 1);
    layout->addWidget(writeBox);

    // Update firmware settings.
    auto *updateBox = new QGroupBox(tr("Update firmware settings"), dlg);
    auto *fwGrid = new QGridLayout(updateBox);
    setColumnWidths(fwGrid);

    m_pFwCmdList = new QComboBox(updateBox);
    fwGrid->addWidget(new QLabel(tr("Firmware update command: "), updateBox), 10, 0);
    fwGrid->addWidget(m_pFwCmdList, 10, 1);

    m_pFwAddrFieldList = new QComboBox(updateBox);
    m_pFwAddrEdit = new QLineEdit(updateBox);
    fwGrid->addWidget(new QLabel(tr("Firmware address field: "), updateBox), 20, 0);
    fwGrid->addWidget(m_pFwAddrFieldList, 20, 1);
    fwGrid->addWidget(m_pFwAddrEdit, 20, 2);

    m_pFwSizeFieldList = new QComboBox(updateBox);
    m_pFwSizeEdit = new QLineEdit(updateBox);
    fwGrid->addWidget(new QLabel(tr("Firmware size field: "), updateBox), 30, 0);
    fwGrid->addWidget(m_pFwSizeFieldList, 30, 1);
    fwGrid->addWidget(m_pFwSizeEdit, 30, 2);

    m_pFwCrcFieldList = new QComboBox(updateBox);
    m_pFwCrcEdit = new QLineEdit(updateBox);
    fwGrid->addWidget(new QLabel(tr("Firmware checksum field: "), updateBox), 40, 0);
    fwGrid->addWidget(m_pFwCrcFieldList, 40, 1);
    fwGrid->addWidget(m_pFwCrcEdit, 40, 2);

    m_pBurnButton = button(tr("Burn"), QString(), updateBox);
    fwGrid->addWidget(m_pBurnButton, 50, 2);
    layout->addWidget(updateBox);

    // Status line and Abort.
    auto *bottom = new QHBoxLayout;
    m_pStatusLabel = new QLabel(dlg);
    m_pAbortButton = new QPushButton(tr("Abort"), dlg);
    m_pAbortButton->setFixedWidth(60);
    bottom->addWidget(m_pStatusLabel);
    bottom->addStretch();
    bottom->addWidget(m_pAbortButton, 0, Qt::AlignHCenter);
    layout->addLayout(bottom);

    connect(m_pDeviceList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotDeviceSelected);
    connect(m_pSelectButton, &QPushButton::released, this, &DravinFWManager::slotHandleFileDialog);
    connect(m_pWriteCmdList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotWriteCmdSelected);
    connect(m_pMemoryList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotMemorySelected);
    connect(m_pEraseButton, &QPushButton::released, this, &DravinFWManager::slotFWErasePressed);
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPressed, tr("Transmit file"));
    connect(m_pBootButton, &QPushButton::released, this, &DravinFWManager::slotBootLdrEnter);
    connect(m_pFwCmdList, QOverload<int>::of(&QComboBox::activated), this,
            &DravinFWManager::slotFwUpdateCmdSelected);
    connect(m_pBurnButton, &QPushButton::released, this, &DravinFWManager::slotFWUpdatePressed);
    connect(m_pAbortButton, &QPushButton::pressed, this, &DravinFWManager::slotCancelPressed);
    connect(dlg, &QDialog::rejected, this, &DravinFWManager::slotCancelPressed);

    dlg->show();
}
