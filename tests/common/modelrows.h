#pragma once

// Finding a row of an item model (a tree or its proxy) by the text it shows.

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>

namespace testsupport {

// The index of the row whose display text is `text`, searched depth first.
inline QModelIndex findRow(const QAbstractItemModel &model, const QString &text,
                           const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (model.data(index, Qt::DisplayRole).toString() == text)
            return index;
        const QModelIndex below = findRow(model, text, index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

} // namespace testsupport
