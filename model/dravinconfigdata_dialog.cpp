// The Parameters dialog of DravinConfigData: the group list, the parameter table, and the
// bookkeeping of the values edited while the dialog is open.

#include "model/dravinconfigdata.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row 0 of the group list stands for every group; it is told by its row, not by its
// (translated) text, which a group of that name may share.
constexpr int kAllGroupsRow = 0;

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

void DravinConfigData::populateConfigDialog()
{
    if (dialogBuilt)
        return;
    dialogBuilt = true;

    dialog->setModal(true);
    dialog->setWindowTitle(tr("Parameters"));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(dialog, &QDialog::accepted, this, &DravinConfigData::dlgCloseAccept,
            Qt::UniqueConnection);
    connect(dialog, &QDialog::rejected, this, &DravinConfigData::dlgCloseReject,
            Qt::UniqueConnection);

    auto *mainLayout = new QVBoxLayout(dialog);
    auto *label = new QLabel(tr("Application parameters:"), dialog);
    label->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto *okButton = new QPushButton(tr("Ok"), dialog);
    auto *cancelButton = new QPushButton(tr("Cancel"), dialog);
    okButton->setFixedWidth(60);
    cancelButton->setFixedWidth(60);
    // A press is enough to close the dialog.
    connect(okButton, &QPushButton::pressed, dialog, &QDialog::accept, Qt::UniqueConnection);
    connect(cancelButton, &QPushButton::pressed, dialog, &QDialog::reject, Qt::UniqueConnection);

    auto *tablesLayout = new QHBoxLayout();
    tablesLayout->setSpacing(0);
    tablesLayout->addWidget(groupsTable, 0);
    tablesLayout->addWidget(paramsTable, 1000);
    mainLayout->addLayout(tablesLayout);

    groupsTable->setHorizontalHeaderLabels(QStringList() << tr("Groups"));
    groupsTable->verticalHeader()->hide();
    groupsTable->verticalHeader()->setDefaultSectionSize(20);
    groupsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    populateSwitchers();
    groupsTable->resizeColumnsToContents();
    groupsTable->setColumnWidth(0, 150);
    groupsTable->setMaximumWidth(150);
    connect(groupsTable, &QTableWidget::itemSelectionChanged, this,
            &DravinConfigData::groupConfigSelectorChanged);

    paramsTable->setHorizontalHeaderLabels(QStringList()
                                           << tr("Name") << tr("Value") << tr("Description"));
    paramsTable->verticalHeader()->setDefaultSectionSize(20);
    populateParamsTable(params);
    // Every parameter is listed now: the name column takes the longest name whole (the table
    // lists no more names when a group is chosen).
    paramsTable->resizeColumnsToContents();
    paramsTable->setColumnWidth(0, qMax(120, paramsTable->columnWidth(0)));
    paramsTable->setColumnWidth(1, 280);
    paramsTable->setColumnWidth(2, 400);
    connect(paramsTable, &QTableWidget::itemChanged, this, &DravinConfigData::paramValueChanged);

    auto *buttonsLayout = new QHBoxLayout();
    buttonsLayout->addStretch();
    buttonsLayout->addWidget(cancelButton, 0, Qt::AlignRight);
    buttonsLayout->addWidget(okButton, 0, Qt::AlignRight);
    buttonsLayout->setSizeConstraint(QLayout::SetFixedSize);
    mainLayout->addLayout(buttonsLayout);

    dialog->resize(900, 600);
}

void DravinConfigData::populateParamsTable(ParamMap &map)
{
    const bool wasBlocked = paramsTable->blockSignals(true);
    paramsTable->setRowCount(0);
    for (const QSharedPointer<DravinConfigDataContainer> &c : map) {
        const int row = paramsTable->rowCount();
        paramsTable->insertRow(row);
        paramsTable->setItem(row, 0, readOnlyItem(c->name));
        paramsTable->setItem(row, 1, new QTableWidgetItem(c->value));
        paramsTable->setItem(row, 2, readOnlyItem(c->description));
    }
    paramsTable->blockSignals(wasBlocked);
}

void DravinConfigData::populateSwitchers()
{
    groupsTable->setRowCount(0);
    groupsTable->insertRow(kAllGroupsRow);
    QTableWidgetItem *all = readOnlyItem(tr("All"));
    groupsTable->setItem(kAllGroupsRow, 0, all);
    all->setSelected(true);
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        const int row = groupsTable->rowCount();
        groupsTable->insertRow(row);
        groupsTable->setItem(row, 0, readOnlyItem(g.key()));
    }
}

void DravinConfigData::groupConfigSelectorChanged()
{
    const QList<QTableWidgetItem *> selected = groupsTable->selectedItems();
    if (selected.isEmpty() || selected.first()->row() == kAllGroupsRow) {
        populateParamsTable(params);
        return;
    }
    ParamMap group = groups.value(selected.first()->text());
    populateParamsTable(group);
}

void DravinConfigData::paramValueChanged(QTableWidgetItem *item)
{
    if (!item || item->column() != 1)
        return;
    const QTableWidgetItem *nameItem = paramsTable->item(item->row(), 0);
    if (!nameItem)
        return;
    const QString key = nameItem->text().toLower();
    const auto it = params.constFind(key);
    if (it == params.constEnd())
        return;
    // The first edit of an opening keeps the value from before it; lookups answer with that
    // value until the dialog closes.
    if (!pendingEdits.contains(key))
        pendingEdits.insert(key, **it);
    (*it)->value = item->text();
}

int DravinConfigData::updateFromDialog()
{
    int changed = 0;
    for (auto e = pendingEdits.constBegin(); e != pendingEdits.constEnd(); ++e) {
        const auto it = params.constFind(e.key());
        if (it == params.constEnd())
            continue;
        const QSharedPointer<DravinConfigDataContainer> c = *it;
        if (c->value != e.value().value) {
            emit parmChanged(c->name, c->value);
            ++changed;
        }
    }
    return changed;
}

void DravinConfigData::m_keepAcceptedEdits()
{
    for (auto e = pendingEdits.constBegin(); e != pendingEdits.constEnd(); ++e) {
        const auto it = params.constFind(e.key());
        if (it == params.constEnd() || (*it)->value == e.value().value)
            continue;
        (*it)->fileValue = (*it)->value;
        (*it)->inFile = true;
    }
}

void DravinConfigData::discardUserParamsChanges()
{
    for (auto e = pendingEdits.constBegin(); e != pendingEdits.constEnd(); ++e) {
        const auto it = params.constFind(e.key());
        if (it != params.constEnd())
            **it = e.value();
    }
}

void DravinConfigData::closeAndUpdateDlg()
{
    dialog->close();
    const QList<QTableWidgetItem *> selected = groupsTable->selectedItems();
    if (!selected.isEmpty()) {
        // Reselecting refills the parameter table with the current texts of the same group.
        QTableWidgetItem *first = selected.first();
        groupsTable->clearSelection();
        first->setSelected(true);
    } else {
        // Without a selected group the table lists every parameter; refill it as well, so that
        // it never keeps showing values that were just discarded.
        populateParamsTable(params);
    }
    pendingEdits.clear();
}

void DravinConfigData::dlgCloseAccept()
{
    if (updateFromDialog() != 0) {
        m_keepAcceptedEdits();
        saveToFile(QDir::cleanPath(QStringLiteral("resources") + QDir::separator()
                                   + QStringLiteral("config.xml")));
    }
    closeAndUpdateDlg();
}

void DravinConfigData::dlgCloseReject()
{
    discardUserParamsChanges();
    closeAndUpdateDlg();
}
