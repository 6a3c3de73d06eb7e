#include "dbdateedit.h"

#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"

namespace vorta::ui {

namespace {
// The empty box: the minimum date, shown as a blank.
const QDate kEmpty(1752, 9, 14);
}

DbDateEdit::DbDateEdit(QWidget* parent)
    : QDateEdit(parent)
    , m_link(new FieldLink(
          this, [this](db::Field* f) { setValue(f && !f->isNull() ? f->asDateTime().date() : QDate()); },
          [this](db::Field& f) { f.setValue(value().isValid() ? QVariant(QDateTime(value(), QTime(0, 0))) : QVariant()); }))
{
    const auto& rs = db::RegionalSettings::instance();
    setDisplayFormat(displayFormatOf(rs.shortDateFormat(), rs.dateSeparator()));
    setCalendarPopup(true);
    setMinimumDate(kEmpty);
    setSpecialValueText(QStringLiteral(" "));
    connect(this, &QDateEdit::dateChanged, m_link, &FieldLink::modify);
}

QDate DbDateEdit::value() const
{
    return date() == kEmpty ? QDate() : date();
}

void DbDateEdit::setValue(const QDate& date)
{
    setDate(date.isValid() ? date : kEmpty);
}

QString DbDateEdit::displayFormatOf(const QString& shortDateFormat, QChar dateSeparator)
{
    QString out;
    for (QChar c : shortDateFormat) {
        if (c == QLatin1Char('m'))
            out += QLatin1Char('M');
        else if (c == QLatin1Char('/'))
            out += dateSeparator;
        else
            out += c;
    }
    return out;
}

} // namespace vorta::ui
