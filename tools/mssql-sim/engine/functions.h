// T-SQL semantics that SQLite lacks, registered on every connection: the collation of text
// (case-insensitive, accent-sensitive, Czech order, trailing blanks ignored), LIKE, UPPER/LOWER,
// conversions with SQL Server's errors, GETDATE from the test clock, DATEDIFF and friends.
#pragma once

#include "error.h"
#include "values.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

struct UCollator;

namespace sim::tsql {

inline constexpr const char* kCollation = "TSQL";

// The session state the functions read. An error raised inside a function is parked in
// pendingError and reported once SQLite hands the failure back.
class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    virtual DateFormat dateFormat() const = 0;
    virtual int dateFirst() const = 0;
    virtual std::string currentLogin() const = 0;
    virtual DateTime now() const = 0;
    std::optional<SqlError> pendingError;
};

// One ICU collator per connection: collators are not shared between threads.
class TextCollator {
public:
    TextCollator();
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;
    int compare(std::string_view a, std::string_view b) const;  // ignores trailing blanks

private:
    UCollator* coll_ = nullptr;
};

// Registers the collation and functions; host and collator must outlive the connection's use.
void registerFunctions(sqlite3* db, FunctionHost& host, TextCollator& collator);

// Case-insensitive, accent-sensitive LIKE with %, _ and [] classes.
bool likeMatch(std::string_view pattern, std::string_view text, int escape);
std::string upperText(std::string_view s);
std::string lowerText(std::string_view s);

int64_t dateDiff(const std::string& part, const DateTime& a, const DateTime& b);
DateTime dateAdd(const std::string& part, int64_t n, const DateTime& d);
int64_t datePart(const std::string& part, const DateTime& d, int dateFirst);

}  // namespace sim::tsql
