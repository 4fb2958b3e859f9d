// A dynamically typed database value. Null (SQL NULL) and Empty (never assigned) are told apart,
// because the program maps both to defaults but a caller may still want to know which it got.
#pragma once

#include <QString>

#include <stdexcept>
#include <variant>

#include "datetime.h"

namespace korvitan {

class VariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fixed-point amount in ten-thousandths, as money columns carry it.
struct Currency {
    qint64 tenThousandths = 0;
    friend bool operator==(Currency, Currency) = default;
};

class Variant {
public:
    enum class Type { Empty, Null, Integer, Float, Currency, Boolean, Text, DateTime };

    Variant() = default;  // Empty
    static Variant Null();
    Variant(int v) : value_(static_cast<qint64>(v)) {}
    Variant(qint64 v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(bool v) : value_(v) {}
    Variant(Currency v) : value_(v) {}
    Variant(const QString& v) : value_(v) {}
    Variant(DateTime v) : value_(v) {}
    Variant(const char*) = delete;  // would silently become a bool

    Type type() const;
    bool isNull() const { return std::holds_alternative<NullTag>(value_); }
    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }

    // Conversions as the forms need them: Empty reads as 0, false or empty text; Null, and text
    // that does not hold the asked type, throw VariantError.
    qint64 toInt64() const;
    qint32 toInt() const;  // throws when out of range
    double toDouble() const;
    bool toBool() const;
    QString toString() const;
    DateTime toDateTime() const;

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    explicit Variant(NullTag n) : value_(n) {}

    std::variant<std::monostate, NullTag, qint64, double, Currency, bool, QString, DateTime> value_;
};

// The value itself, or fallback when it is Null or Empty.
Variant varCoalesce(const Variant& value, const Variant& fallback);

}  // namespace korvitan
