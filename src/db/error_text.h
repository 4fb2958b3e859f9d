// What the user reads about a failed database operation. The server's own messages come in the
// login's language and stay as they are; the client library's (driver, network) are in English and
// name things the user has never heard of, so they get a Czech first line saying what failed and
// what to check, with the library's text below as the detail.
#pragma once

#include <QString>

#include <exception>

#include "db/database_error.h"

namespace korvitan::db {

class SqlSession;
struct ConnectionParams;

enum class ErrorKind {
    Own,            // the database layer's own message, written for the user already
    Server,         // the server refused or failed the statement or the login
    CannotConnect,  // no connection came about: unknown host, nothing listening, no route
    TimedOut,       // the server did not answer in time
    LinkLost,       // an open connection broke
    Client,         // any other error of the driver or the driver manager
};

enum class ErrorPhase { Connecting, Working };

// The record came from the server (as opposed to the driver or the driver manager).
bool isServerMessage(const Diagnostic& d);
ErrorKind kindOf(const DatabaseError& e, ErrorPhase phase);

// timeoutSeconds: the limit that expired (the login's while connecting, the query's while working).
QString userErrorText(const DatabaseError& e, ErrorPhase phase, const ConnectionParams& where,
                      int timeoutSeconds);
// For an error raised while working on the session: a database error as above, any other exception
// (out of memory, a library's error) with a Czech text.
QString userErrorText(const std::exception_ptr& error, const SqlSession& session);

}  // namespace korvitan::db
