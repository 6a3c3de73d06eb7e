#pragma once
// A field's value as text, for any record (the field itself only shows its current record):
// numbers with the regional decimal separator, dates in the short date format.

#include "uiexport.h"

#include <QString>
#include <QVariant>

namespace vorta::db {
class Field;
}

namespace vorta::ui {

VORTA_UI_EXPORT QString fieldText(const db::Field& field, const QVariant& value);

}   // namespace vorta::ui
