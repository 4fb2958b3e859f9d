/*
 * Renders procedure arguments as T-SQL literals and joins them into one EXEC statement, which can
 * capture the return value into @ret. render dispatches on the variant's held alternative, and
 * Variant values go through a second switch on their runtime type.
 */
#include "proc_call.h"

#include <cmath>
#include <cstdio>

#include "common/text.h"

namespace korvitan::db {

QString floatToSqlText(double value) {
    // %G would print "-0" for negative zero, so both zeros return "0" directly.
    if (value == 0.0) return QStringLiteral("0");  // also -0
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    // printf writes "1E+15" and "1E-05"; the literal form is "1E15" and "1E-5".
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'E');
    if (e < 0) return text;
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    // printf always writes a sign in the exponent, so its first character is dropped. Example
    // 1E-05: exponent "-05", negative, then "05", zeros stripped to "5", giving "1E-5".
    exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
    return text.left(e) + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

namespace {

QString renderVariant(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Empty:
        case Variant::Type::Null: return QStringLiteral("NULL");
        case Variant::Type::Integer: return QString::number(v.toInt64());
        case Variant::Type::Float:
        // Currency goes through its double value and the same formatter.
        case Variant::Type::Currency: return floatToSqlText(v.toDouble());
        case Variant::Type::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case Variant::Type::DateTime:
            return u'\'' + toQDateTime(v.toDateTime()).toString(QStringLiteral("yyyyMMdd HH:mm:ss.zzz")) +
                   u'\'';
        case Variant::Type::Text: return nQuotedStr(v.toString());
    }
    return QStringLiteral("NULL");
}

}  // namespace

QString ProcArg::render() const {
    struct Visitor {
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(bool v) const { return v ? QStringLiteral("1") : QStringLiteral("0"); }
        QString operator()(double v) const { return floatToSqlText(v); }
        QString operator()(const QString& v) const { return nQuotedStr(v); }
        QString operator()(const Variant& v) const { return renderVariant(v); }
    };
    return std::visit(Visitor{}, value_);
}

QString buildProcCall(const QString& procName, const QStringList& argNames, const ProcArgs& values,
                      bool withReturn) {
    QString sql = (withReturn ? QStringLiteral("EXEC @ret=") : QStringLiteral("EXEC ")) + procName + u' ';
    for (size_t j = 0; j < values.size(); ++j) {
        if (j > 0) sql += QStringLiteral(", ");
        const qsizetype index = static_cast<qsizetype>(j);
        if (index < argNames.size()) {
            const QString name = trim(argNames[index]);
            // A whitespace-only name, or a value beyond the end of argNames, leaves that argument
            // positional. For example, names {"@a", " "} with values {1, 2} give "EXEC p @a=1, 2".
            if (!name.isEmpty()) sql += name + u'=';
        }
        sql += values[j].render();
    }
    return sql;
}

}  // namespace korvitan::db
