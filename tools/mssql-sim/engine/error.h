// One error type carrying what SQL Server reports: number, class, state, text and line.
#pragma once

#include <stdexcept>
#include <string>

namespace sim {

// How far an error reaches, as SQL Server decides per error number.
enum class ErrorScope : uint8_t {
    Statement,  // the statement fails, the batch goes on
    Batch,      // the rest of the batch (or procedure scope) is skipped
    Compile,    // found before anything of the batch ran
};

class SqlError : public std::runtime_error {
public:
    SqlError(int number, int severity, int state, std::string text, ErrorScope scope = ErrorScope::Statement,
             int line = 0)
        : std::runtime_error(text), number(number), severity(severity), state(state), line(line), scope(scope) {}
    int number;
    int severity;
    int state;
    int line;  // 0 until the executor knows the statement's line
    ErrorScope scope;
};

// The messages of the errors the engine raises itself.
namespace err {
inline SqlError syntaxNear(const std::string& near) {
    return SqlError(102, 15, 1, "Incorrect syntax near '" + near + "'.", ErrorScope::Compile);
}
inline SqlError syntaxNearKeyword(const std::string& kw) {
    return SqlError(156, 15, 1, "Incorrect syntax near the keyword '" + kw + "'.", ErrorScope::Compile);
}
inline SqlError invalidColumn(const std::string& name) {
    return SqlError(207, 16, 1, "Invalid column name '" + name + "'.", ErrorScope::Batch);
}
inline SqlError invalidObject(const std::string& name) {
    return SqlError(208, 16, 1, "Invalid object name '" + name + "'.", ErrorScope::Batch);
}
inline SqlError ambiguousColumn(const std::string& name) {
    return SqlError(209, 16, 1, "Ambiguous column name '" + name + "'.", ErrorScope::Batch);
}
inline SqlError notBound(const std::string& name) {
    return SqlError(4104, 16, 1, "The multi-part identifier \"" + name + "\" could not be bound.", ErrorScope::Batch);
}
inline SqlError mustDeclare(const std::string& name) {
    return SqlError(137, 15, 2, "Must declare the scalar variable \"" + name + "\".", ErrorScope::Compile);
}
inline SqlError unsupported(const std::string& what) {
    return SqlError(50000, 16, 1, "mssql-sim does not support " + what + ".", ErrorScope::Batch);
}
}  // namespace err

}  // namespace sim
