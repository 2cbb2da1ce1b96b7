#pragma once

// The table dock of the append-only tables (history, repeat list).

#include "tables/i_dravintable.h"

class i_ReadOnlyTableWidget : public i_DravinTableWidget
{
    Q_OBJECT
public:
    i_ReadOnlyTableWidget(const QString &name, QSharedPointer<DravinTableModel> model,
                          QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
