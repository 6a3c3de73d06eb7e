#pragma once

// The root of a JSON value model: the abstract value, the Boolean value with shared true and
// false instances, the null value with a shared instance, and the exception for what is not
// implemented. The names `_Boolean`, `_TRUE`, `_FALSE` (reserved in C++: underscore and capital)
// and `NULL` (a macro) are spelled Boolean_, TRUE_, FALSE_ and NULL_.

#include <QString>

#include <memory>
#include <stdexcept>

namespace vorta::services {

class NotImplmentedFeature : public std::runtime_error {
public:
    explicit NotImplmentedFeature(const QString& message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromUtf8(what()); }
};

class TZAbstractObject {
public:
    TZAbstractObject() = default;
    TZAbstractObject(const TZAbstractObject&) = delete;
    TZAbstractObject& operator=(const TZAbstractObject&) = delete;
    virtual ~TZAbstractObject() = default;

    // True exactly when value is this very object.
    virtual bool equals(const TZAbstractObject* value) const;
    // Raises NotImplmentedFeature ("Rotina Não Implementada").
    virtual std::unique_ptr<TZAbstractObject> Clone() const;
    // "<class name> <address>".
    virtual QString toString() const;

    virtual QString className() const { return QStringLiteral("TZAbstractObject"); }
    // The object's identity: its address as an int32.
    qint32 hash() const;
    // True exactly when value is present.
    bool instanceOf(const TZAbstractObject* value) const;
};

class Boolean_ : public TZAbstractObject {
public:
    explicit Boolean_(bool b) : fvalue(b) { }

    // The shared instances; throw std::logic_error before initializeJsonValues().
    static Boolean_* TRUE_();
    static Boolean_* FALSE_();
    static Boolean_* valueOf(bool b) { return b ? TRUE_() : FALSE_(); }

    bool value() const { return fvalue; }
    std::unique_ptr<TZAbstractObject> Clone() const override;   // a new instance, never a shared one
    QString toString() const override;   // "true" or "false"
    QString className() const override { return QStringLiteral("_Boolean"); }

private:
    bool fvalue;
};

class NULL_ : public TZAbstractObject {
public:
    // The shared instance; throws std::logic_error before initializeJsonValues().
    static NULL_* instance();

    // True when value is absent or is a null value.
    bool equals(const TZAbstractObject* value) const override;
    QString toString() const override { return QStringLiteral("null"); }
    QString className() const override { return QStringLiteral("NULL"); }
};

// Creates the shared false, true and null instances, in that order; no effect when they exist.
void initializeJsonValues();
// Frees the shared false, true and null instances, in that order.
void finalizeJsonValues();

}   // namespace vorta::services
