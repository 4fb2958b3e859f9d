/*
 * Implements Variant's type query and conversions. Each one visits value_ with an Overloaded set
 * holding one lambda per alternative, so a new alternative in the std::variant stops compiling
 * until every visitor handles it. Numbers convert between each other, and Currency goes through
 * its ten-thousandths. Empty gives the target's zero or default, and Null throws in every
 * conversion. Failed conversions go through throwCast, so each message names the source and target
 * type.
 */
#include "variant.h"

#include <cmath>
#include <limits>

namespace korvitan {

namespace {

// Inherits every lambda's call operator, so std::visit sees one callable overloaded on all
// alternatives.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // clang 14 does not deduce aggregates by itself

[[noreturn]] void throwCast(const char* from, const char* to) {
    // For example, "Could not convert variant of type (Null) into type (Int64)".
    throw VariantError(std::string("Could not convert variant of type (") + from + ") into type (" + to + ")");
}

// 12345 ten-thousandths give 1.2345.
double currencyToDouble(Currency c) { return static_cast<double>(c.tenThousandths) / 10000.0; }

qint64 roundToInt64(double d) {
    // 9.2e18 stays just below the largest qint64 (about 9.22e18), so the cast that follows cannot
    // overflow. NaN and infinities are rejected too.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throwCast("Double", "Int64");
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(d));  // ties to even, like the ERP's own rounding
}

}  // namespace

Variant Variant::Null() { return Variant(NullTag{}); }

Variant::Type Variant::type() const {
    return std::visit(Overloaded{[](std::monostate) { return Type::Empty; },
                                 [](NullTag) { return Type::Null; },
                                 [](qint64) { return Type::Integer; },
                                 [](double) { return Type::Float; },
                                 [](Currency) { return Type::Currency; },
                                 [](bool) { return Type::Boolean; },
                                 [](const QString&) { return Type::Text; },
                                 [](DateTime) { return Type::DateTime; }},
                      value_);
}

qint64 Variant::toInt64() const {
    return std::visit(Overloaded{[](std::monostate) -> qint64 { return 0; },
                                [](NullTag) -> qint64 { throwCast("Null", "Int64"); },
                                [](qint64 v) { return v; },
                                [](double v) { return roundToInt64(v); },
                                [](Currency v) { return roundToInt64(currencyToDouble(v)); },
                                [](bool v) -> qint64 { return v ? 1 : 0; },
                                [](const QString& v) -> qint64 {
                                    bool ok = false;
                                    // Only whole numbers are read: " 42 " gives 42, while "7.5"
                                    // and "7,5" throw.
                                    const qint64 n = v.trimmed().toLongLong(&ok);
                                    if (!ok) throwCast("String", "Int64");
                                    return n;
                                },
                                [](DateTime v) { return roundToInt64(v.value); }},
                      value_);
}

qint32 Variant::toInt() const {
    const qint64 v = toInt64();
    // The range test on the 64-bit result catches values such as 3000000000 that would wrap in a
    // cast.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw VariantError("Integer value out of range");
    return static_cast<qint32>(v);
}

double Variant::toDouble() const {
    return std::visit(Overloaded{[](std::monostate) { return 0.0; },
                                 [](NullTag) -> double { throwCast("Null", "Double"); },
                                 [](qint64 v) { return static_cast<double>(v); },
                                 [](double v) { return v; },
                                 [](Currency v) { return currencyToDouble(v); },
                                 [](bool v) { return v ? 1.0 : 0.0; },
                                 [](const QString& v) {
                                     bool ok = false;
                                     const double d = v.trimmed().toDouble(&ok);
                                     if (!ok) throwCast("String", "Double");
                                     return d;
                                 },
                                 [](DateTime v) { return v.value; }},
                      value_);
}

bool Variant::toBool() const {
    return std::visit(Overloaded{[](std::monostate) { return false; },
                                 [](NullTag) -> bool { throwCast("Null", "Boolean"); },
                                 [](qint64 v) { return v != 0; },
                                 [](double v) { return v != 0.0; },
                                 [](Currency v) { return v.tenThousandths != 0; },
                                 [](bool v) { return v; },
                                 [](const QString& v) {
                                     const QString t = v.trimmed();
                                     if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
                                     if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
                                     // Text other than "true" or "false", in any case, is read as
                                     // a number: "0" is false, "2" is true and "yes" throws.
                                     bool ok = false;
                                     const double d = t.toDouble(&ok);
                                     if (!ok) throwCast("String", "Boolean");
                                     return d != 0.0;
                                 },
                                 [](DateTime v) { return v.value != 0.0; }},
                      value_);
}

QString Variant::toString() const {
    return std::visit(Overloaded{[](std::monostate) { return QString(); },
                                 [](NullTag) -> QString { throwCast("Null", "String"); },
                                 [](qint64 v) { return QString::number(v); },
                                 [](double v) { return QString::number(v, 'g', 15); },
                                 [](Currency v) { return QString::number(currencyToDouble(v), 'f', 4); },
                                 [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); },
                                 [](const QString& v) { return v; },
                                 [](DateTime v) {
                                     return toQDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                                 }},
                      value_);
}

DateTime Variant::toDateTime() const {
    return std::visit(Overloaded{[](std::monostate) { return DateTime(); },
                                 [](NullTag) -> DateTime { throwCast("Null", "Date"); },
                                 [](qint64 v) { return DateTime(static_cast<double>(v)); },
                                 [](double v) { return DateTime(v); },
                                 [](Currency v) { return DateTime(currencyToDouble(v)); },
                                 [](bool) -> DateTime { throwCast("Boolean", "Date"); },
                                 [](const QString& v) {
                                     // Text must parse as an ISO 8601 date and time; anything else
                                     // throws.
                                     const QDateTime parsed = QDateTime::fromString(v.trimmed(), Qt::ISODateWithMs);
                                     if (!parsed.isValid()) throwCast("String", "Date");
                                     return fromQDateTime(parsed);
                                 },
                                 [](DateTime v) { return v; }},
                      value_);
}

Variant varCoalesce(const Variant& value, const Variant& fallback) {
    // Only Null and Empty are replaced; 0, false and empty text are kept.
    return value.isNull() || value.isEmpty() ? fallback : value;
}

}  // namespace korvitan
