#pragma once
// The workstation's regional settings as the library uses them: decimal separator, date order and
// separators. Initialised from the system locale, overridable in the configuration
// (group "regional": decimal_separator, thousand_separator, date_separator, time_separator,
// short_date_format);
// the short date format is "dd/mm/yyyy" from load.

#include "dbexport.h"
#include <QChar>
#include <QDateTime>
#include <QString>

namespace vorta::db {

class VORTA_DB_EXPORT RegionalSettings {
public:
    static RegionalSettings& instance();

    QChar decimalSeparator() const { return m_decimal; }
    /// Groups the thousands of a number shown through a picture; never the decimal separator.
    QChar thousandSeparator() const { return m_thousand; }
    QChar dateSeparator() const { return m_dateSep; }
    QChar timeSeparator() const { return m_timeSep; }
    /// Delphi-style picture: "dd/mm/yyyy" ("/" stands for the date separator).
    const QString& shortDateFormat() const { return m_shortDate; }

    void setDecimalSeparator(QChar c) { m_decimal = c; }
    void setThousandSeparator(QChar c) { m_thousand = c; }
    void setDateSeparator(QChar c) { m_dateSep = c; }
    void setTimeSeparator(QChar c) { m_timeSep = c; }
    void setShortDateFormat(const QString& f) { m_shortDate = f; }
    /// Brazilian settings: ',' decimal, '.' thousands, '/' date separator, ':' time separator, dd/mm/yyyy.
    void useBrazilian();

    /// Text to number with the decimal separator; blanks around allowed. False when it is not a number.
    bool parseNumber(const QString& text, double* out) const { return parseNumber(QStringView(text), out); }
    bool parseNumber(QStringView text, double* out) const;
    QString formatNumber(double value) const;
    /// A number in a host display picture: literal text around a digit pattern with ',' for thousands
    /// grouping and '.' before the decimals, shown with these settings' separators
    /// ("#,##0.00" gives "2.061,50" with Brazilian settings; "Total:,0" gives "Total:1.234").
    QString formatPicture(const QString& picture, double value) const;
    /// Date (and optional time) in the short date order; false when the text is not one.
    bool parseDateTime(const QString& text, QDateTime* out) const;
    /// The same reading, giving the date and the time of day apart (no local date-time is built).
    bool parseDateTime(QStringView text, QDate* date, QTime* time) const;
    bool parseDate(const QString& text, QDate* out) const;
    QString formatDate(const QDate& d) const;
    /// Date, then the time when it is not midnight.
    QString formatDateTime(const QDateTime& dt) const;

private:
    RegionalSettings();
    QChar m_decimal = QLatin1Char(',');
    QChar m_thousand = QLatin1Char('.');
    QChar m_dateSep = QLatin1Char('/');
    QChar m_timeSep = QLatin1Char(':');
    QString m_shortDate = QStringLiteral("dd/mm/yyyy");
};

}   // namespace vorta::db
