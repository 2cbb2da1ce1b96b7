/*
 * Passes name, model, parent and window flags on to the base dock and adds no behaviour here.
 */
#include "tables/i_readabletable.h"

#include "tables/dravintablemodel.h"

i_ReadOnlyTableWidget::i_ReadOnlyTableWidget(const QString &name,
                                             QSharedPointer<DravinTableModel> model,
                                             QWidget *parent, Qt::WindowFlags flags)
    : i_DravinTableWidget(name, std::move(model), parent, flags)
{
}
