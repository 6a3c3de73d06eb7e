/*
 * Looks up fields of the drawn cell's row in the model; without a model both lookups return an
 * empty result.
 */
#include "customdrawcell.h"

#include "datagridmodel.h"

namespace vorta::ui {

QVariant CustomDrawCell::value(const QString& fieldName) const
{
    return model ? model->value(row, fieldName) : QVariant();
}

QString CustomDrawCell::displayText(const QString& fieldName) const
{
    return model ? model->text(row, fieldName) : QString();
}

}   // namespace vorta::ui
