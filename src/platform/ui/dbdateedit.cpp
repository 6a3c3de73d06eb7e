#include "dbdateedit.h"

#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vorta::ui {

namespace {
// The empty box: the minimum date, shown as a blank.
const QDate kEmpty(1752, 9, 14);
}   // namespace

DbDateEdit::DbDateEdit(QWidget* parent)
    : QDateEdit(parent),
      m_link(new FieldLink(
          this, [this](db::Field* f) { setValue(f && !f->isNull() ? f->asDateTime().date() : QDate()); },
          [this](db::Field& f) {
              f.setValue(value().isValid() ? QVariant(QDateTime(value(), QTime(0, 0))) : QVariant());
          }))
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

// QDateTimeEdit edits a date section by section: typed over a selection or from the start, a whole
// date does not go in, and Tab walks the sections. The box takes a typed date as a whole instead.
void DbDateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && typeKey(text.at(0))) {
        event->accept();
        return;
    }
    if (!m_typed.isEmpty()) {
        if (event->key() == Qt::Key_Backspace && plain) {
            m_typed.chop(1);
            showTyped();
            if (m_typed.isEmpty())
                endTyping();
            event->accept();
            return;
        }
        const bool escape = event->key() == Qt::Key_Escape;
        endTyping();
        if (escape) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool DbDateEdit::typeKey(QChar key)
{
    static const QString separators = QStringLiteral("/.-");
    const bool separator = separators.contains(key) || key == db::RegionalSettings::instance().dateSeparator();
    if (!key.isDigit() && !separator)
        return false;
    if (m_typed.isEmpty()) {
        QLineEdit* line = lineEdit();
        const int from = line->hasSelectedText() ? int(line->selectionStart()) : int(line->cursorPosition());
        // Typed inside a section, the key edits that section as before.
        if (!key.isDigit() || (from != 0 && value().isValid()))
            return false;
    }
    if (m_typed.size() >= displayFormat().size() + 2)   // no date is that long: the key is dropped
        return true;
    // The box must not read a part of a date as one (it would make "31/02" the 28th).
    setKeyboardTracking(false);
    m_typed += key;
    const QDate typed = typedDate();
    if (!typed.isValid()) {
        showTyped();
        return true;
    }
    m_typed.clear();
    setKeyboardTracking(true);
    setValue(typed);
    lineEdit()->setText(textFromDateTime(dateTime()));   // also when the date was the one shown
    lineEdit()->setCursorPosition(int(lineEdit()->text().size()));
    return true;
}

QDate DbDateEdit::typedDate() const
{
    // Any separator typed stands for the format's own.
    const QString format = displayFormat();
    QChar formatSeparator = QLatin1Char('/');
    for (QChar c : format)
        if (!c.isLetter()) {
            formatSeparator = c;
            break;
        }
    QString typed = m_typed;
    for (QChar& c : typed)
        if (!c.isDigit())
            c = formatSeparator;
    QDate date = QDate::fromString(typed, format);
    if (date.isValid())
        return date;
    // The digits alone, when every section of the format has a fixed width ("ddMMyyyy").
    QString compact = format;
    compact.removeIf([](QChar c) { return !c.isLetter(); });
    bool digits = !m_typed.isEmpty();
    for (QChar c : m_typed)
        digits = digits && c.isDigit();
    if (digits && compact == QLatin1String("ddMMyyyy") && m_typed.size() == compact.size())
        date = QDate::fromString(m_typed, compact);
    return date.isValid() && date > minimumDate() ? date : QDate();
}

// The box's validator would correct what is typed so far ("31/02" into "28/02") as it is shown.
void DbDateEdit::showTyped()
{
    QLineEdit* line = lineEdit();
    const QValidator* validator = line->validator();
    line->setValidator(nullptr);
    line->setText(m_typed);
    line->setValidator(validator);
}

void DbDateEdit::endTyping()
{
    if (m_typed.isEmpty())
        return;
    m_typed = textFromDateTime(dateTime());
    showTyped();
    m_typed.clear();
    setKeyboardTracking(true);
    // Set again, the date drops what the box's parser kept of the keys (a day 31 typed would become
    // the day of the next date it reads).
    setDate(date());
}

void DbDateEdit::focusOutEvent(QFocusEvent* event)
{
    endTyping();
    QDateEdit::focusOutEvent(event);
}

bool DbDateEdit::focusNextPrevChild(bool next)
{
    endTyping();
    return QWidget::focusNextPrevChild(next);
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

}   // namespace vorta::ui
