/*
 * Builds the layer's error from ODBC diagnostic records and keeps at least one record, so every
 * accessor can read the first. It also renders the records as text and checks them for a lost
 * link.
 */
#include "database_error.h"

#include <QStringList>

namespace korvitan::db {

namespace {

// An empty list gets one generic HY000 record, so records_.front() in the accessors never meets an
// empty vector.
std::vector<Diagnostic> nonEmpty(std::vector<Diagnostic> records) {
    if (records.empty()) {
        Diagnostic unknown;
        unknown.sqlState = QStringLiteral("HY000");
        unknown.message = QStringLiteral("Unknown database error");
        records.push_back(unknown);
    }
    return records;
}

}  // namespace

// The base class is initialized before records_, so the what() text is taken from a copy of
// records before they are moved.
DatabaseError::DatabaseError(std::vector<Diagnostic> records)
    : std::runtime_error(nonEmpty(records).front().message.toStdString()), records_(nonEmpty(std::move(records))) {}

DatabaseError DatabaseError::simple(qint32 number, int severity, int state, int line, const QString& message,
                                    const QString& sqlState) {
    Diagnostic d;
    d.sqlState = sqlState;
    d.nativeError = number;
    d.severity = severity;
    d.state = state;
    d.line = line;
    d.message = message;
    // rawMessage equals the message here, so it carries no bracketed driver prefix unless the
    // message itself starts with one.
    d.rawMessage = message;
    return DatabaseError({d});
}

DatabaseError DatabaseError::ownError(const QString& message, const QString& sqlState) {
    return simple(0, 16, 1, 0, message, sqlState);
}

QString DatabaseError::details() const {
    QStringList lines;
    for (const Diagnostic& d : records_)
        lines << QStringLiteral("[%1] (%2) %3").arg(d.sqlState).arg(d.nativeError).arg(d.message);
    return lines.join(u'\n');
}

bool DatabaseError::isConnectionLoss() const {
    for (const Diagnostic& d : records_) {
        // 08S01 communication link failure, 08003 connection not open, 08007 failure during a
        // transaction. Drivers report some losses otherwise; the session also asks the driver.
        if (d.sqlState == u"08S01" || d.sqlState == u"08003" || d.sqlState == u"08007") return true;
    }
    return false;
}

}  // namespace korvitan::db
