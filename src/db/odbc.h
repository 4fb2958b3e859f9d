// Thin RAII layer over the ODBC API: handles that free themselves and one checked call wrapper
// that turns every failure into a DatabaseError with all diagnostic records.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <utility>

#include "db/database_error.h"

namespace korvitan::db::odbc {

template <SQLSMALLINT HandleType>
class Handle {
public:
    Handle() = default;
    explicit Handle(SQLHANDLE parent) {  // a child handle of `parent`
        if (!SQL_SUCCEEDED(SQLAllocHandle(HandleType, parent, &handle_)))
            throw DatabaseError::ownError(QStringLiteral("Cannot allocate an ODBC handle"));
    }
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, SQLHANDLE{});
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() noexcept {
        if (handle_ != nullptr) SQLFreeHandle(HandleType, std::exchange(handle_, SQLHANDLE{}));
    }

private:
    SQLHANDLE handle_ = nullptr;
};

using Connection = Handle<SQL_HANDLE_DBC>;
using Statement = Handle<SQL_HANDLE_STMT>;

// The process-wide ODBC 3 environment, made on first use.
SQLHENV environment();

// Every diagnostic record of a handle.
std::vector<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// Throws a DatabaseError made of the handle's diagnostics unless rc succeeded.
SQLRETURN check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);

// QString <-> SQLWCHAR; unixODBC and Windows both use 16-bit SQLWCHAR.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be UTF-16");
inline SQLWCHAR* wide(const QString& s) {
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(s.utf16()));
}
inline QString fromWide(const SQLWCHAR* s, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), length);
}

}  // namespace korvitan::db::odbc
