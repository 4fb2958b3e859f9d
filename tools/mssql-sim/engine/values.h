// Values as the engine holds them between SQLite and T-SQL, and the conversions between
// T-SQL types that SQL Server performs (with its error numbers).
#pragma once

#include "ast.h"
#include "engine.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sim::tsql {

// What SQLite stores: NULL, integer, real or text. Datetimes are ISO 8601 text
// "yyyy-mm-ddThh:mm:ss.mmm": it sorts as text and, unlike "yyyy-mm-dd hh:mm", SQL Server reads it
// the same under every DATEFORMAT, so stored values never change meaning when read back.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

enum class DateFormat : uint8_t { mdy, dmy, ymd, ydm, myd, dym };
std::optional<DateFormat> dateFormatFromName(std::string_view upperName);

// Calendar helpers for SQL Server's datetime (days since 1900-01-01, 1/300 s ticks).
DateTime dateTimeFromParts(int y, int mo, int d, int h, int mi, int s, int ms);
void dateTimeToParts(const DateTime& dt, int& y, int& mo, int& d, int& h, int& mi, int& s, int& ms);
std::string formatIso(const DateTime& dt);                   // storage form, sorts as text
std::optional<DateTime> parseIso(std::string_view text);     // the storage form only
// SQL Server's reading of a string as datetime: unseparated yyyymmdd, ISO with T, or numeric
// dates in the session's DATEFORMAT. Nullopt when it is not a date.
std::optional<DateTime> parseDateTimeText(std::string_view text, DateFormat fmt, bool* outOfRange = nullptr);
std::string formatDateTimeStyle0(const DateTime& dt);        // "Jan  5 2024 10:15AM"
DateTime dateTimeFromDays(double days);
double dateTimeToDays(const DateTime& dt);

// Conversions with SQL Server's errors (245, 241, 8114, 8152 ...). `fromType` names the source
// type in messages ("nvarchar", "varchar").
SqlValue toInteger(const SqlValue& v, const char* targetName, const char* fromType = "varchar");
SqlValue toFloat(const SqlValue& v);
SqlValue toBit(const SqlValue& v);
// Text that reads as a date but names no real day (31.02.) is error 242, other text 241.
SqlValue toDateTime(const SqlValue& v, DateFormat fmt, const char* fromType = "nvarchar");
std::string integerText(int64_t v);
std::string floatText(double v);  // as CONVERT(nvarchar, float) writes it
SqlValue toText(const SqlValue& v, bool sourceIsDateTime);
const char* numberSourceName(const SqlType& t);  // "int", "numeric", "float" ... for messages

// decimal(p, s). SQLite holds such a value as a double already rounded to the scale (an integer at
// scale 0), which is exact to 15 significant digits; every conversion to a decimal type rounds half
// away from zero in decimal digits, as SQL Server does, so 2.675 rounds to 2.68 although the double
// nearest to it is a little less. `fromType` names the source in messages (8114, 8115).
SqlValue toDecimal(const SqlValue& v, int precision, int scale, const char* fromType);
// Rounds to `places` decimals (negative: tens, hundreds ...) for ROUND on a decimal.
SqlValue roundDecimal(const SqlValue& v, int places);
std::string decimalText(const SqlValue& v, int scale);  // "12.50": exactly `scale` decimals
Decimal decimalWire(const SqlValue& v, int precision, int scale);

// Characters of UTF-8 text (code points).
// Lengths in UTF-16 code units, as SQL Server counts nvarchar characters.
size_t utf8Length(std::string_view s);
std::string utf8Prefix(std::string_view s, size_t chars);
std::string trimTrailingBlanks(std::string s);

// Converts a value of T-SQL type `t` for the result stream.
Value toWireValue(const SqlValue& v, const SqlType& t);
SqlValue fromWireValue(const Value& v);

}  // namespace sim::tsql
