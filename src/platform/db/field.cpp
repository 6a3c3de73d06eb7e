/*
 * Converts one column's values between what callers hand in, what the owning query holds and the
 * text shown. A field keeps no value itself: it reads and writes the query's current record by its
 * index. setValue() sends input through convert(), which gives dates as QDateTime, while
 * storedValue() gives them as day counts. Text is parsed and numbers and dates are formatted by
 * the regional settings. Unreadable input raises DatabaseError, and a number too large for its
 * integer raises ORA-06502.
 */
#include "field.h"

#include "databaseerror.h"
#include "oradate.h"
#include "query.h"
#include "regionalsettings.h"
#include "sqlerror.h"

#include <cmath>
#include <limits>

namespace vorta::db {

// The owner is a plain pointer that value access dereferences, so the query must outlive its use
// by the field.
Field::Field(Query* owner, int index, const QString& name, FieldType type, int size)
    : m_owner(owner),
      m_index(index),
      m_name(name),
      m_type(type),
      m_size(size)
{
}

QString Field::className() const
{
    switch (m_type) {
    case FieldType::String:
        return QStringLiteral("TStringField");
    case FieldType::Float:
        return QStringLiteral("TFloatField");
    case FieldType::Integer:
        return QStringLiteral("TIntegerField");
    case FieldType::DateTime:
        return QStringLiteral("TDateTimeField");
    case FieldType::Memo:
        return QStringLiteral("TMemoField");
    case FieldType::Blob:
        return QStringLiteral("TBlobField");
    case FieldType::Boolean:
        return QStringLiteral("TBooleanField");
    }
    // Reached only by a value outside the cases above. Without a default label the compiler can
    // warn when a new type is not handled.
    return QStringLiteral("TField");
}

ParamType Field::paramType() const
{
    switch (m_type) {
    case FieldType::String:
        return ParamType::String;
    case FieldType::Float:
        return ParamType::Float;
    case FieldType::Integer:
        return ParamType::Integer;
    case FieldType::DateTime:
        return ParamType::DateTime;
    case FieldType::Memo:
        return ParamType::Memo;
    case FieldType::Blob:
        return ParamType::Blob;
    case FieldType::Boolean:
        return ParamType::Boolean;
    }
    return ParamType::Unknown;
}

QVariant Field::value() const
{
    return m_owner->currentValue(m_index);
}
QVariant Field::oldValue() const
{
    return m_owner->originalValue(m_index);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

bool Field::modified() const
{
    return m_owner->blobModified(m_index);
}

static bool isNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

/// A number too large for the integer it is read as: Oracle's numeric or value error, never a value
/// wrapped around.
static SqlError numberTooLarge()
{
    return SqlError::oracle(6502, QStringLiteral("PL/SQL: numeric or value error: number precision too large"));
}

/// A number rounded half away from zero to a 64-bit integer; ORA-06502 when it is outside them (or NaN).
static qlonglong roundedInteger(double d)
{
    // Rounds 2.5 to 3 and -2.5 to -3. The range test is a negated "less than" because comparisons
    // with NaN are false, which sends NaN to the throw as well.
    const double rounded = std::round(d);
    // 2^63 is exactly a double; every double below it converts.
    if (!(std::fabs(rounded) < 9223372036854775808.0))
        throw numberTooLarge();
    return qlonglong(rounded);
}

static DatabaseError notADateTime(const QString& s)
{
    return DatabaseError(QStringLiteral("'%1' não é uma data e hora válida").arg(s));
}

QVariant Field::convert(const QVariant& v) const
{
    // The result is in the field's own type: QString, double, qlonglong, QDateTime, QByteArray or
    // bool. An invalid QVariant stands for null.
    if (!v.isValid())
        return {};
    // The common cases need no conversion.
    const int id = v.typeId();
    if ((m_type == FieldType::Float && id == QMetaType::Double)
        || (m_type == FieldType::DateTime && id == QMetaType::QDateTime))
        return v;
    // Empty text becomes null, as Oracle treats ''. The general path below keeps the same rule for
    // text fields.
    if ((m_type == FieldType::String || m_type == FieldType::Memo) && id == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty() ? QVariant() : v;
    if (v.isNull())
        return {};
    const auto& rs = RegionalSettings::instance();
    const bool isText = v.typeId() == QMetaType::QString;
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: {
        QString s;
        // Numbers and dates take the regional form here, the same one textOf() gives, instead of
        // QVariant's own fixed text.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            s = rs.formatNumber(v.toDouble());
        else if (v.typeId() == QMetaType::QDateTime)
            s = rs.formatDateTime(v.toDateTime());
        else
            s = v.toString();
        if (s.isEmpty())
            return {};
        return s;
    }
    case FieldType::Float:
    case FieldType::Integer: {
        double d = 0;
        if (isText) {
            const QString s = v.toString();
            if (s.trimmed().isEmpty() && s.isEmpty())
                return {};
            if (!rs.parseNumber(s, &d))
                throw DatabaseError(QStringLiteral("'%1' não é um valor numérico válido").arg(s));
        } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            // A date turns into its day count, so noon on 1900-01-01, two and a half days after
            // 1899-12-30, gives 2.5. An Integer field then rounds that to 3.
            d = toDays(v.toDateTime());
        } else if (v.typeId() == QMetaType::Bool) {
            d = v.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            // Without the ok flag, a type that has no numeric reading would pass as 0.
            d = v.toDouble(&ok);
            if (!ok)
                throw DatabaseError(QStringLiteral("'%1' não é um valor numérico válido").arg(v.toString()));
        }
        if (m_type == FieldType::Integer)
            return QVariant(roundedInteger(d));
        return QVariant(d);
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        // A date without a time means midnight.
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (isText) {
            const QString s = v.toString();
            if (s.isEmpty())
                return {};
            QDateTime dt;
            if (!rs.parseDateTime(s, &dt))
                throw notADateTime(s);
            return dt;
        }
        bool ok = false;
        // A plain number is taken as a day count, the reverse of what a numeric field does with a
        // date.
        const double d = v.toDouble(&ok);
        if (!ok)
            throw DatabaseError(QStringLiteral("'%1' não é uma data e hora válida").arg(v.toString()));
        return fromDays(d);
    }
    case FieldType::Blob:
        // Text goes in as UTF-8, which is how textOf() reads a blob back.
        if (isText)
            return v.toString().toUtf8();
        return v.toByteArray();
    case FieldType::Boolean:
        // QVariant reads empty text, "0" and "false" in any case as false, and other text as true.
        // The "True" and "False" that textOf() writes therefore come back as they were.
        return v.toBool();
    }
    return v;
}

QVariant Field::storedValue(const QVariant& v) const
{
    // Date text goes straight from its date and time parts to a day count, with no QDateTime in
    // between.
    if (m_type == FieldType::DateTime && v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s.isEmpty())
            return {};
        QDate date;
        QTime time;
        if (!RegionalSettings::instance().parseDateTime(s, &date, &time))
            throw notADateTime(s);
        return toDays(date, time);
    }
    const QVariant c = convert(v);
    // convert() leaves dates as QDateTime, so this last step makes them day counts; other types
    // are stored as converted.
    return c.typeId() == QMetaType::QDateTime ? QVariant(toDays(c.toDateTime())) : c;
}

QVariant Field::storedValue(QStringView text) const
{
    // Empty text is null here whatever the field's type, so the parsers below see at least one
    // character.
    if (text.isEmpty())
        return {};
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo:
        return text.toString();
    case FieldType::Float:
    case FieldType::Integer: {
        double d = 0;
        if (!RegionalSettings::instance().parseNumber(text, &d))
            throw DatabaseError(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
        if (m_type == FieldType::Integer)
            return QVariant(roundedInteger(d));
        return QVariant(d);
    }
    case FieldType::DateTime: {
        QDate date;
        QTime time;
        if (!RegionalSettings::instance().parseDateTime(text, &date, &time))
            throw notADateTime(text.toString());
        return toDays(date, time);
    }
    default:
        // Blob and Boolean come here. The explicit QVariant selects the other overload, which
        // converts them through convert().
        return storedValue(QVariant(text.toString()));
    }
}

void Field::setValue(const QVariant& v)
{
    // The conversion runs before the query is called, so a value that is refused leaves the record
    // as it was.
    m_owner->setCurrentValue(m_index, convert(v));
}

void Field::setAsString(const QString& text)
{
    // Empty text clears the field, also for a Boolean, where convert() alone would make it false.
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

QString Field::asString() const
{
    return textOf(value());
}

QString Field::textOf(const QVariant& v) const
{
    // Null shows as empty text, so the result alone does not tell a null from an empty value;
    // isNull() does.
    if (isNullVariant(v))
        return {};
    const auto& rs = RegionalSettings::instance();
    switch (m_type) {
    case FieldType::Float:
    case FieldType::Integer:
        // A value held as text in a numeric column is shown as it stands, without parsing, so
        // showing it cannot fail.
        return v.typeId() == QMetaType::QString ? v.toString() : rs.formatNumber(v.toDouble());
    case FieldType::DateTime:
        // A date must arrive as QDateTime or text; a day count from storedValue() does not convert
        // here.
        return v.typeId() == QMetaType::QString ? v.toString() : rs.formatDateTime(v.toDateTime());
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QString Field::displayText() const
{
    return asString();
}

double Field::asFloat() const
{
    const QVariant v = value();
    // Null reads as 0, and so does asInteger(), which builds on this; callers that must tell them
    // apart ask isNull() first.
    if (isNullVariant(v))
        return 0.0;
    if (m_type == FieldType::DateTime)
        return toDays(v.toDateTime());
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!RegionalSettings::instance().parseNumber(v.toString(), &d))
            throw DatabaseError(QStringLiteral("'%1' não é um valor numérico válido").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

int Field::asInteger() const
{
    const double rounded = std::round(asFloat());
    // The test follows the rounding: 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 becomes 2147483648 and throws. It also stops NaN, and it must come before the
    // cast, which is undefined for a double outside int's range.
    if (!(rounded >= double(std::numeric_limits<int>::min()) && rounded <= double(std::numeric_limits<int>::max())))
        throw numberTooLarge();
    return int(rounded);
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    // Null gives an invalid QDateTime, which callers can test with isValid().
    if (isNullVariant(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QString) {
        QDateTime dt;
        if (!RegionalSettings::instance().parseDateTime(v.toString(), &dt))
            throw DatabaseError(QStringLiteral("'%1' não é uma data e hora válida").arg(v.toString()));
        return dt;
    }
    // What is neither a date nor text is read as a day count, as in convert().
    return fromDays(v.toDouble());
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (isNullVariant(v))
        return {};
    // Text gives its UTF-8 bytes, matching what convert() stores for text put into a blob.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

int Field::displayWidth() const
{
    switch (m_type) {
    case FieldType::String:
        // The declared size is held between 4 and 60: size 2 gives 4, 30 stays 30 and 200 gives
        // 60.
        return std::max(4, std::min(m_size, 60));
    case FieldType::DateTime:
        return 19;
    case FieldType::Memo:
        return 40;
    default:
        return 12;
    }
}

}   // namespace vorta::db
