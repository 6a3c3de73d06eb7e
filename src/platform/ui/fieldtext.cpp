/*
 * Passes the value on to the field's own textOf, so the field decides the format.
 */
#include "fieldtext.h"

#include "platform/db/field.h"

namespace vorta::ui {

QString fieldText(const db::Field& field, const QVariant& value)
{
    return field.textOf(value);
}

}   // namespace vorta::ui
