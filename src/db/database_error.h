// The one error type of the database layer: server errors, driver errors and the layer's own.
#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

namespace korvitan::db {

// One diagnostic record as ODBC reports it. The SQL Server fields are filled as far as the
// driver gives them (0 or empty otherwise).
struct Diagnostic {
    QString sqlState;        // five characters, e.g. 42S02
    qint32 nativeError = 0;  // the server's error number, e.g. 208
    int severity = 0;        // the server's class
    int state = 0;
    int line = 0;
    QString server;
    QString procedure;
    QString message;  // without the driver's bracketed prefixes
    QString rawMessage;
};

class DatabaseError : public std::runtime_error {
public:
    // The first record is the error's own; the others come along for the details.
    explicit DatabaseError(std::vector<Diagnostic> records);
    static DatabaseError simple(qint32 number, int severity, int state, int line, const QString& message,
                                const QString& sqlState = QStringLiteral("HY000"));
    // An error of the program's own making, neither the server's nor the driver's: number 0,
    // severity 16, state 1.
    static DatabaseError ownError(const QString& message, const QString& sqlState = QStringLiteral("HY000"));

    const QString& sqlState() const { return first().sqlState; }
    qint32 number() const { return first().nativeError; }
    int severity() const { return first().severity; }
    int state() const { return first().state; }
    int line() const { return first().line; }
    const QString& server() const { return first().server; }
    const QString& procedure() const { return first().procedure; }
    const QString& message() const { return first().message; }
    const std::vector<Diagnostic>& records() const { return records_; }
    // Every record's message, one per line, for a log or a details box.
    QString details() const;

    // The link to the server broke (as opposed to the server refusing a statement).
    bool isConnectionLoss() const;

private:
    const Diagnostic& first() const { return records_.front(); }
    std::vector<Diagnostic> records_;
};

}  // namespace korvitan::db
