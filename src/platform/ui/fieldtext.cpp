#include "fieldtext.h"

#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"

namespace vorta::ui {

QString fieldText(const db::Field& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const auto& rs = db::RegionalSettings::instance();
    switch (field.dataType()) {
    case db::FieldType::Float:
    case db::FieldType::Integer:
        return value.typeId() == QMetaType::QString ? value.toString() : rs.formatNumber(value.toDouble());
    case db::FieldType::DateTime:
        return value.typeId() == QMetaType::QString ? value.toString() : rs.formatDateTime(value.toDateTime());
    case db::FieldType::Blob:
        return QString::fromUtf8(value.toByteArray());
    case db::FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace vorta::ui
