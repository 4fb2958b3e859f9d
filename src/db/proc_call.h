// Stored-procedure calls written as one EXEC statement with every argument as a literal.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <variant>
#include <vector>

#include "common/variant.h"

namespace korvitan::db {

// "." as decimal separator, 15 significant digits, no thousands separators, the exponent form
// ("1E-5", "1E15") outside 0.0001 <= |v| < 1E15.
QString floatToSqlText(double value);

// One argument of a procedure call. Only kinds that render to a literal can be made; a character,
// a pointer or a bare currency value does not compile.
class ProcArg {
public:
    ProcArg(qint32 v) : value_(static_cast<qint64>(v)) {}
    ProcArg(qint64 v) : value_(v) {}
    ProcArg(bool v) : value_(v) {}
    ProcArg(double v) : value_(v) {}
    ProcArg(const QString& v) : value_(v) {}
    ProcArg(const Variant& v) : value_(v) {}
    ProcArg(char) = delete;
    ProcArg(QChar) = delete;
    ProcArg(const char*) = delete;
    ProcArg(const void*) = delete;
    ProcArg(Currency) = delete;

    // The argument as T-SQL literal.
    QString render() const;

private:
    std::variant<qint64, bool, double, QString, Variant> value_;
};

using ProcArgs = std::vector<ProcArg>;

// "EXEC " (or "EXEC @ret=" when withReturn) + procName + " " + the arguments, separated by ", ",
// each prefixed by its trimmed name and "=" when argNames names it.
QString buildProcCall(const QString& procName, const QStringList& argNames, const ProcArgs& values,
                      bool withReturn);

}  // namespace korvitan::db
