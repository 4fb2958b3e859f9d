/*
 * Converts between the engine's SqlValue forms (null, int64, double, text) and T-SQL types. A
 * datetime is days from 1900-01-01 plus 1/300-second ticks, and it travels inside SqlValue as the
 * 23-character text that formatIso writes and parseIso reads; parseDateTimeText reads the looser
 * forms that depend on DATEFORMAT. The integer, float, bit and datetime conversions raise the
 * matching SQL Server errors. Decimals are worked as a digit string scaled into a 128-bit integer,
 * checked against the precision, and returned as int64 or double. toWireValue and fromWireValue
 * map between SqlValue and the protocol's Value, using the column type.
 */
#include "values.h"

#include "error.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sim::tsql {

// Expects the name already upper-cased: "mdy" gives nullopt.
std::optional<DateFormat> dateFormatFromName(std::string_view n) {
    if (n == "MDY") return DateFormat::mdy;
    if (n == "DMY") return DateFormat::dmy;
    if (n == "YMD") return DateFormat::ymd;
    if (n == "YDM") return DateFormat::ydm;
    if (n == "MYD") return DateFormat::myd;
    if (n == "DYM") return DateFormat::dym;
    return std::nullopt;
}

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day falls last; era is the 400-year cycle,
    // floored for negative years. As a check, 1970-01-01 yields 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    // Inverse of daysFromCivil: 0 gives 1970-01-01, and m <= 2 moves January and February back
    // into their calendar year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// DateTime.days counts from this day, so days 0 is 1900-01-01 and -1 is 1899-12-31.
const int64_t kEpoch1900 = daysFromCivil(1900, 1, 1);
// At 300 ticks a second, a day is 25,920,000 ticks.
constexpr uint32_t kTicksPerDay = 300u * 86400u;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : dm[m - 1];
}

// Only years 1753 to 9999 are accepted; for example, 2023-02-29 fails and 2024-02-29 passes.
bool validDate(int y, int m, int d) { return y >= 1753 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m); }

SqlError dateConversionError() {
    return SqlError(241, 16, 1, "Conversion failed when converting date and/or time from character string.",
                    ErrorScope::Batch);
}

// A read position over the text; c() gives '\0' past the end, so callers can peek without a bounds
// check.
struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool end() const { return i >= s.size(); }
    char c() const { return i < s.size() ? s[i] : '\0'; }
    void blanks() {
        while (!end() && std::isspace(static_cast<unsigned char>(c()))) ++i;
    }
    // Reads digits; returns the count read.
    int digits(int& value, int maxDigits = 9) {
        int n = 0;
        value = 0;
        // Stops at maxDigits even when more digits follow: "12345" with a limit of 2 reads 12 and
        // leaves 345.
        while (!end() && std::isdigit(static_cast<unsigned char>(c())) && n < maxDigits) {
            value = value * 10 + (c() - '0');
            ++i;
            ++n;
        }
        return n;
    }
};

// hh:mm[:ss[.fff|:fff]] [AM|PM]; returns false on a malformed time.
bool parseTime(Cursor& cur, int& h, int& mi, int& s, int& ms) {
    h = mi = s = ms = 0;
    // Hour and minute take one or two digits each, and a missing colon after the hour fails.
    if (cur.digits(h, 2) == 0) return false;
    if (cur.c() != ':') return false;
    ++cur.i;
    if (cur.digits(mi, 2) == 0) return false;
    if (cur.c() == ':') {
        ++cur.i;
        if (cur.digits(s, 2) == 0) return false;
        // With '.', ".5" reads as 500 ms and ".1234" rounds to 123; with ':', ":5" is 5 ms.
        if (cur.c() == '.' || cur.c() == ':') {
            bool colon = cur.c() == ':';
            ++cur.i;
            int frac = 0;
            size_t start = cur.i;
            int n = cur.digits(frac, 9);
            if (n == 0) return false;
            if (colon) {
                ms = frac;  // ':mmm' counts milliseconds
            } else {
                std::string digits(cur.s.substr(start, static_cast<size_t>(n)));
                while (digits.size() < 3) digits += '0';
                // Round the fraction to whole milliseconds; ticks round again later.
                double f = std::stod("0." + digits);
                ms = static_cast<int>(std::lround(f * 1000.0));
            }
        }
    }
    cur.blanks();
    // Anything left that is not exactly AM or PM stays unread, and the caller's end check rejects
    // it.
    if (!cur.end()) {
        std::string rest(cur.s.substr(cur.i));
        for (auto& ch : rest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (rest == "AM" || rest == "PM") {
            // On the 12-hour clock, 12 AM becomes 0 and 1 PM becomes 13; 13 PM fails.
            if (h < 1 || h > 12) return false;
            if (rest == "AM" && h == 12) h = 0;
            if (rest == "PM" && h != 12) h += 12;
            cur.i = cur.s.size();
        }
    }
    // Ranges are checked only here, so 24:00 or 10:60 parse and then fail.
    return h < 24 && mi < 60 && s < 60 && ms < 1000;
}

}  // namespace

DateTime dateTimeFromParts(int y, int mo, int d, int h, int mi, int s, int ms) {
    int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kEpoch1900;
    int64_t msOfDay = ((static_cast<int64_t>(h) * 60 + mi) * 60 + s) * 1000 + ms;
    // datetime keeps 1/300 s: .001 → .000, .002 → .003, .005 → .007, .999 → next second.
    int64_t ticks = (msOfDay * 3 + 5) / 10;
    // Example: 23:59:59.999 is 86,399,999 ms, giving (259,199,997 + 5) / 10 = 25,920,000 ticks, a
    // full day, so it becomes tick 0 of the next day.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        ++days;
    }
    return DateTime{static_cast<int32_t>(days), static_cast<uint32_t>(ticks)};
}

void dateTimeToParts(const DateTime& dt, int& y, int& mo, int& d, int& h, int& mi, int& s, int& ms) {
    civilFromDays(dt.days + kEpoch1900, y, mo, d);
    // Ticks are turned back into milliseconds rounding to the nearest: tick 1 is (10 + 1) / 3 = 3
    // ms and tick 2 is 21 / 3 = 7 ms, so the .003 and .007 steps read back as written.
    int64_t msOfDay = (static_cast<int64_t>(dt.ticks) * 10 + 1) / 3;
    ms = static_cast<int>(msOfDay % 1000);
    int64_t secs = msOfDay / 1000;
    s = static_cast<int>(secs % 60);
    mi = static_cast<int>((secs / 60) % 60);
    h = static_cast<int>(secs / 3600);
}

std::string formatIso(const DateTime& dt) {
    int y, mo, d, h, mi, s, ms;
    dateTimeToParts(dt, y, mo, d, h, mi, s, ms);
    char buf[40];
    // For years 1000 to 9999 this is always 23 characters, the exact shape parseIso accepts.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    return buf;
}

std::optional<DateTime> parseIso(std::string_view t) {
    // Only the exact formatIso shape is accepted, for example 2024-03-15T13:05:00.000; anything
    // else falls through to the looser parser.
    if (t.size() != 23 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.')
        return std::nullopt;
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t k = at; k < at + n; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(t[k]))) return -1;
            v = v * 10 + (t[k] - '0');
        }
        return v;
    };
    int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2), ms = num(20, 3);
    // A non-digit in any field makes num return -1, which fails here.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || ms < 0 || !validDate(y, mo, d)) return std::nullopt;
    return dateTimeFromParts(y, mo, d, h, mi, s, ms);
}

std::optional<DateTime> parseDateTimeText(std::string_view text, DateFormat fmt, bool* outOfRange) {
    // The ISO form is tried first, so it reads the same under every DATEFORMAT.
    if (auto iso = parseIso(text)) return iso;
    Cursor cur{text};
    cur.blanks();
    // These defaults put a time-only string on 1900-01-01 and a date-only string at midnight.
    int y = 1900, mo = 1, d = 1, h = 0, mi = 0, s = 0, ms = 0;
    size_t start = cur.i;
    int first = 0;
    int n1 = cur.digits(first, 9);
    if (n1 == 0) return std::nullopt;
    // Examples: "13:05" (time only), "20240315" (eight digits) and "15/03/2024" (separated) take
    // the three branches below.
    if (cur.c() == ':') {
        // time only: the date is 1900-01-01
        cur.i = start;
        if (!parseTime(cur, h, mi, s, ms)) return std::nullopt;
    } else if (n1 == 8 || n1 == 6) {
        // Unseparated yyyymmdd (or yymmdd) is read the same under every DATEFORMAT.
        if (n1 == 8) {
            // 20240315 gives y 2024, mo 3, d 15; 240315 also gives 2024, because two-digit years
            // below 50 are 20xx.
            y = first / 10000;
        } else {
            int yy = first / 10000;
            y = yy < 50 ? 2000 + yy : 1900 + yy;
        }
        mo = (first / 100) % 100;
        d = first % 100;
        // A run of date digits may be followed by T or one blank and then a time, as in "20240315
        // 13:05"; what remains is checked by the final end test.
        if (cur.c() == 'T' || cur.c() == ' ') {
            ++cur.i;
            cur.blanks();
            if (!cur.end() && !parseTime(cur, h, mi, s, ms)) return std::nullopt;
        }
    } else {
        char sep = cur.c();
        if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
        ++cur.i;
        int second = 0, third = 0;
        // The second and third parts take at most four digits each, and the second must be
        // followed by the same separator, so 15/03-2024 fails.
        int n2 = cur.digits(second, 4);
        if (n2 == 0 || cur.c() != sep) return std::nullopt;
        ++cur.i;
        int n3 = cur.digits(third, 4);
        if (n3 == 0) return std::nullopt;
        bool isoT = false;
        // A four-digit first part is always the year.
        if (n1 == 4) {
            y = first;
            if (sep == '-' && cur.c() == 'T') {
                isoT = true;  // yyyy-mm-ddThh:mm:ss is ISO 8601, independent of DATEFORMAT
                mo = second;
                d = third;
            } else if (fmt == DateFormat::dmy || fmt == DateFormat::ydm) {
                d = second;  // datetime reads yyyy-dd-mm under dmy
                mo = third;
            } else {
                mo = second;
                d = third;
            }
        } else {
            int a = first, b = second, c = third;
            int yearValue = 0;  // every format sets both; the compiler cannot see that
            int yearDigits = 4;
            // The remaining formats place the year by DATEFORMAT. Under mdy, 03/15/24 gives
            // 2024-03-15; under dmy, 15.03.1999 gives 1999-03-15.
            switch (fmt) {
            case DateFormat::dmy: d = a; mo = b; yearValue = c; yearDigits = n3; break;
            case DateFormat::mdy: mo = a; d = b; yearValue = c; yearDigits = n3; break;
            case DateFormat::ymd: yearValue = a; mo = b; d = c; yearDigits = n1; break;
            case DateFormat::ydm: yearValue = a; d = b; mo = c; yearDigits = n1; break;
            case DateFormat::myd: mo = a; yearValue = b; d = c; yearDigits = n2; break;
            case DateFormat::dym: d = a; yearValue = b; mo = c; yearDigits = n2; break;
            }
            // Two-digit window: 49 becomes 2049 and 50 becomes 1950; a three-digit year such as
            // 999 is kept as written and then fails validDate.
            if (yearDigits <= 2) y = yearValue < 50 ? 2000 + yearValue : 1900 + yearValue;
            else y = yearValue;
        }
        if (isoT) {
            // Skips the T, after which the time must follow directly.
            ++cur.i;
            if (!parseTime(cur, h, mi, s, ms)) return std::nullopt;
        } else {
            // A time after the date needs at least one blank before it: "2024-03-15 13:05" passes,
            // while "03/15/2024x" fails.
            bool blank = !cur.end() && std::isspace(static_cast<unsigned char>(cur.c()));
            cur.blanks();
            if (!cur.end()) {
                if (!blank) return std::nullopt;
                if (!parseTime(cur, h, mi, s, ms)) return std::nullopt;
            }
        }
    }
    cur.blanks();
    if (!cur.end()) return std::nullopt;
    // A well-formed but impossible date, such as 02/30/2024 or a year before 1753, is flagged as
    // out of range, so the caller can raise 242 instead of 241.
    if (!validDate(y, mo, d)) {
        if (outOfRange) *outOfRange = true;
        return std::nullopt;
    }
    return dateTimeFromParts(y, mo, d, h, mi, s, ms);
}

std::string formatDateTimeStyle0(const DateTime& dt) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int y, mo, d, h, mi, s, ms;
    dateTimeToParts(dt, y, mo, d, h, mi, s, ms);
    // Style 0 uses a 12-hour clock with a space-padded hour: 13:05 on 15 March 2024 prints as "Mar
    // 15 2024  1:05PM".
    int h12 = h % 12 == 0 ? 12 : h % 12;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", months[mo - 1], d, y, h12, mi, h < 12 ? "AM" : "PM");
    return buf;
}

DateTime dateTimeFromDays(double days) {
    // floor keeps the fraction positive: -0.25 becomes day -1 plus 0.75 of a day, which is 6 pm on
    // 1899-12-31.
    double whole = std::floor(days);
    double frac = days - whole;
    int64_t ticks = std::llround(frac * kTicksPerDay);
    int64_t dd = static_cast<int64_t>(whole);
    // A fraction that rounds to a whole day moves into the next day, as in dateTimeFromParts.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        ++dd;
    }
    return DateTime{static_cast<int32_t>(dd), static_cast<uint32_t>(ticks)};
}

// Inverse of dateTimeFromDays: tick 12,960,000 adds 0.5 to the day count.
double dateTimeToDays(const DateTime& dt) { return dt.days + static_cast<double>(dt.ticks) / kTicksPerDay; }

std::string integerText(int64_t v) { return std::to_string(v); }

std::string floatText(double v) {
    // SQL Server's default float style writes up to 6 significant digits.
    char buf[64];
    // %g switches to exponent form for large or tiny values, so 1234567.0 prints as 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

namespace {
// UTF-16 code units of the character that starts with this UTF-8 byte: nvarchar lengths and LEN
// count those, so a character outside the basic plane counts twice.
size_t utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
}  // namespace

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    // Continuation bytes (10xxxxxx) start no character and are skipped; "a€" followed by a
    // four-byte emoji counts 1 + 1 + 2 = 4.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += utf16Units(c);
    return n;
}

std::string utf8Prefix(std::string_view s, size_t chars) {
    size_t n = 0;
    // Example: with chars 2, "a" followed by a four-byte character returns just "a", because the
    // pair would need units 2 and 3.
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            // A pair that would not fit whole is left out rather than split.
            if (n + utf16Units(c) > chars) return std::string(s.substr(0, i));
            n += utf16Units(c);
        }
    }
    return std::string(s);
}

std::string trimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

namespace {
std::string trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}
}  // namespace

namespace {
// The value must fit the target integer type: 8115 for int, 220 for the small types.
int64_t checkRange(int64_t value, const std::string& target) {
    // Only int, smallint and tinyint are checked; any other target name, such as bigint or bit,
    // passes through unchanged.
    if (target == "int" && (value > INT32_MAX || value < INT32_MIN))
        throw SqlError(8115, 16, 2, "Arithmetic overflow error converting expression to data type int.",
                       ErrorScope::Statement);
    if ((target == "smallint" && (value > 32767 || value < -32768)) || (target == "tinyint" && (value > 255 || value < 0)))
        throw SqlError(220, 16, 2, "Arithmetic overflow error for data type " + target + ", value = " +
                                       std::to_string(value) + ".",
                       ErrorScope::Statement);
    return value;
}
}  // namespace

SqlValue toInteger(const SqlValue& v, const char* targetName, const char* fromType) {
    // NULL stays NULL for every target.
    if (std::holds_alternative<std::monostate>(v)) return v;
    if (auto i = std::get_if<int64_t>(&v)) return checkRange(*i, targetName);
    if (auto d = std::get_if<double>(&v)) {
        // Floats are truncated toward zero, so 3.9 gives 3 and -3.9 gives -3; a value beyond about
        // ±9.2e18 cannot fit int64 and is reported as an overflow.
        double t = std::trunc(*d);
        if (t > 9.2e18 || t < -9.2e18)
            throw SqlError(8115, 16, 2, std::string("Arithmetic overflow error converting float to data type ") +
                                            targetName + ".",
                           ErrorScope::Statement);
        return checkRange(static_cast<int64_t>(t), targetName);
    }
    const std::string& s = std::get<std::string>(v);
    std::string t = trimBlanks(s);
    // After trimming, text must be an optional sign followed by digits: " +42 " gives 42, while
    // "4.0", "1e3", "" and "-" fail with 245.
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool ok = i < t.size();
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) ok = false;
    if (!ok)
        throw SqlError(245, 16, 1,
                       std::string("Conversion failed when converting the ") + fromType + " value '" + s +
                           "' to data type " + targetName + ".",
                       ErrorScope::Batch);
    errno = 0;
    long long r = std::strtoll(t.c_str(), nullptr, 10);
    std::string target = targetName;
    // Digit strings beyond int64 set ERANGE. For int, out-of-range text raises 248 instead of
    // checkRange's 8115, while smallint and tinyint still go to checkRange and its 220.
    if (errno == ERANGE || (target == "int" && (r > INT32_MAX || r < INT32_MIN)))
        throw SqlError(248, 16, 1,
                       std::string("The conversion of the ") + fromType + " value '" + s +
                           "' overflowed an int column.",
                       ErrorScope::Batch);
    return checkRange(static_cast<int64_t>(r), target);
}

SqlValue toFloat(const SqlValue& v) {
    if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<double>(v)) return v;
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    std::string t = trimBlanks(std::get<std::string>(v));
    char* end = nullptr;
    // strtod must consume the whole trimmed text: "1e3" gives 1000.0, while "12abc" and "" fail
    // with 8114.
    double d = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size())
        throw SqlError(8114, 16, 5, "Error converting data type nvarchar to float.", ErrorScope::Batch);
    return d;
}

SqlValue toBit(const SqlValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    // Any nonzero number becomes 1: 2 and -0.5 both give 1.
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<int64_t>(*i != 0);
    if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(*d != 0);
    std::string t = trimBlanks(std::get<std::string>(v));
    std::string up;
    for (char c : t) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up == "TRUE") return int64_t{1};
    if (up == "FALSE") return int64_t{0};
    // Any other text must be an integer: "2" gives 1, and "yes" fails with 245 naming bit.
    SqlValue n = toInteger(v, "bit", "nvarchar");
    return static_cast<int64_t>(std::get<int64_t>(n) != 0);
}

SqlValue toDateTime(const SqlValue& v, DateFormat fmt, const char* fromType) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    // A number counts days from 1900-01-01: 1 gives 1900-01-02T00:00:00.000, and 1.5 gives noon
    // that day.
    if (auto i = std::get_if<int64_t>(&v)) return formatIso(dateTimeFromDays(static_cast<double>(*i)));
    if (auto d = std::get_if<double>(&v)) return formatIso(dateTimeFromDays(*d));
    bool outOfRange = false;
    auto dt = parseDateTimeText(std::get<std::string>(v), fmt, &outOfRange);
    // Text that parses but names an impossible date raises 242; text that does not parse raises
    // 241.
    if (!dt && outOfRange)
        throw SqlError(242, 16, 3, std::string("The conversion of a ") + fromType +
                                       " data type to a datetime data type resulted in an out-of-range value.",
                       ErrorScope::Batch);
    if (!dt) throw dateConversionError();
    return formatIso(*dt);
}

SqlValue toText(const SqlValue& v, bool sourceIsDateTime) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    if (auto i = std::get_if<int64_t>(&v)) return integerText(*i);
    if (auto d = std::get_if<double>(&v)) return floatText(*d);
    const std::string& s = std::get<std::string>(v);
    if (sourceIsDateTime) {
        // Only ISO text from a datetime source is reformatted to style 0; other text is returned
        // as it is.
        if (auto dt = parseIso(s)) return formatDateTimeStyle0(*dt);
    }
    return s;
}

// ---- decimal ----

namespace {

__extension__ typedef unsigned __int128 U128;  // 38 decimal digits fit; GCC and clang have it

// A decimal number as digits: value = (negative ? -1 : 1) × digits × 10^exponent.
struct Digits {
    bool negative = false;
    std::string digits;  // no sign, may have leading zeros
    int exponent = 0;
};

// The double's digits: its 15-digit form when that reads back as the same double (so the 2.675
// someone wrote stays 2.675), else the 17 digits that always do.
Digits digitsOfDouble(double v) {
    char buf[64];
    // Example: 2.675 prints at 15 digits as 2.67500000000000e+00, which reads back equal; when the
    // 15-digit form does not read back, the loop ends with buf holding the 17-digit form.
    for (int precision : {15, 17}) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    Digits out;
    const char* p = buf;
    out.negative = *p == '-';
    if (out.negative) ++p;
    for (; *p && *p != 'e'; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) out.digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // The digit string holds the mantissa as an integer, so the exponent drops by its digit count
    // less one: 2.675 becomes digits 267500000000000 with exponent 0 - 14 = -14.
    out.exponent = exponent - static_cast<int>(out.digits.size() - 1);
    return out;
}

// "[blanks][+|-]digits[.digits][blanks]" as SQL Server reads text into a decimal.
std::optional<Digits> digitsOfText(std::string_view text) {
    size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    Digits out;
    // Example: " -12.50 " gives negative, digits 1250 and exponent -2; a second point, an exponent
    // or a bare "." fails.
    if (i < end && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    bool point = false, any = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            out.digits += c;
            any = true;
            if (point) --out.exponent;
        } else {
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    return out;
}

// The unscaled value at `scale` decimals, rounded half away from zero. False when it has more
// than 38 digits.
bool unscaled(const Digits& d, int scale, U128& out) {
    // Worked case for 12.50 (digits 1250, exponent -2): scale 1 drops one digit to 125, and the
    // dropped 0 does not round; scale 0 drops two digits to 12, and the first dropped digit, 5,
    // rounds it up to 13. Rounding works on the magnitude, so -12.5 becomes -13.
    std::string digits = d.digits;
    const int shift = d.exponent + scale;
    bool roundUp = false;
    if (shift >= 0) {
        digits.append(static_cast<size_t>(shift), '0');
    } else {
        const size_t drop = static_cast<size_t>(-shift);
        // The double 0.004 (15 digits, exponent -17) at scale 0 drops 17 digits, more than it has,
        // and gives 0 with no rounding.
        if (drop > digits.size()) {
            digits.clear();
        } else {
            roundUp = digits[digits.size() - drop] >= '5';
            digits.resize(digits.size() - drop);
        }
    }
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    // Leading zeros are stripped before the 38-digit limit, so 0012 counts as two digits; the
    // round-up after this check can still reach 10^38, which fitDecimal's precision limit rejects.
    if (digits.size() > 38) return false;
    out = 0;
    for (char c : digits) out = out * 10 + static_cast<unsigned>(c - '0');
    if (roundUp) ++out;
    return true;
}

std::string u128Text(U128 v) {
    std::string s;
    // A do-while loop so that 0 prints as "0".
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

Digits digitsOf(const SqlValue& v, const char* fromType) {
    // Integers are exact with exponent 0; the sign is removed from the digit text.
    if (const auto* i = std::get_if<int64_t>(&v)) {
        Digits d;
        d.negative = *i < 0;
        d.digits = std::to_string(*i);
        if (d.negative) d.digits.erase(0, 1);
        return d;
    }
    if (const auto* f = std::get_if<double>(&v)) {
        // Infinity and NaN have no digits, so they are reported as an overflow.
        if (!std::isfinite(*f))
            throw SqlError(8115, 16, 6, "Arithmetic overflow error converting float to data type numeric.",
                           ErrorScope::Statement);
        return digitsOfDouble(*f);
    }
    auto d = digitsOfText(std::get<std::string>(v));
    if (!d)
        throw SqlError(8114, 16, 5, std::string("Error converting data type ") + fromType + " to numeric.",
                       ErrorScope::Batch);
    return *d;
}

// The value rounded to `scale` and checked against the precision (8115).
U128 fitDecimal(const SqlValue& v, int precision, int scale, const char* fromType, bool& negative) {
    Digits d = digitsOf(v, fromType);
    U128 u = 0;
    U128 limit = 1;
    // The limit is 10^precision, so precision 5 allows up to 99999 unscaled. For example, 999.995
    // at (5, 2) rounds to 100000 and fails with 8115.
    for (int k = 0; k < precision; ++k) limit *= 10;
    if (!unscaled(d, scale, u) || u >= limit)
        throw SqlError(8115, 16, 2, std::string("Arithmetic overflow error converting ") + fromType +
                                        " to data type numeric.",
                       ErrorScope::Statement);
    // A value that rounds to zero loses its sign, so -0.001 at scale 2 is 0.00, not -0.00.
    negative = d.negative && u != 0;
    return u;
}

std::string scaledText(U128 u, bool negative, int scale) {
    std::string s = u128Text(u);
    if (scale > 0) {
        // Short values get leading zeros so that one digit stays before the point: u 5 at scale 3
        // becomes 0.005.
        if (s.size() <= static_cast<size_t>(scale)) s.insert(0, static_cast<size_t>(scale) + 1 - s.size(), '0');
        s.insert(s.size() - static_cast<size_t>(scale), ".");
    }
    return (negative ? "-" : "") + s;
}

}  // namespace

SqlValue toDecimal(const SqlValue& v, int precision, int scale, const char* fromType) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    bool negative = false;
    const U128 u = fitDecimal(v, precision, scale, fromType, negative);
    // Whole results that fit int64 stay integers; anything with a scale comes back as a double
    // parsed from the rounded text, for example 12.345 at (10, 2) as 12.35.
    if (scale == 0 && u <= static_cast<U128>(INT64_MAX)) {
        const auto i = static_cast<int64_t>(u);
        return negative ? -i : i;
    }
    return std::strtod(scaledText(u, negative, scale).c_str(), nullptr);
}

SqlValue roundDecimal(const SqlValue& v, int places) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    Digits d = digitsOf(v, "numeric");
    if (places < 0) {
        // Round at tens, hundreds ...: shift the point, round to whole units, shift back.
        d.exponent += places;
        U128 u = 0;
        // Too many digits returns the input unchanged instead of failing.
        if (!unscaled(d, 0, u)) return v;
        // Example: 1234 at -2 gets exponent -2, rounds to 12 and is rebuilt as 12e2 = 1200; 1250
        // gives 13e2 = 1300.
        const std::string text = (d.negative ? "-" : "") + u128Text(u) + "e" + std::to_string(-places);
        const double r = std::strtod(text.c_str(), nullptr);
        // Integer input stays an integer when the result fits int64.
        if (std::holds_alternative<int64_t>(v) && std::fabs(r) < 9.2e18) return static_cast<int64_t>(r);
        return r;
    }
    U128 u = 0;
    if (!unscaled(d, places, u)) return v;
    // Integers have no fraction to round when places >= 0, so they are returned as they are;
    // doubles come back rounded, 2.675 at 2 giving 2.68.
    if (std::holds_alternative<int64_t>(v)) return v;
    return std::strtod(scaledText(u, d.negative && u != 0, places).c_str(), nullptr);
}

std::string decimalText(const SqlValue& v, int scale) {
    bool negative = false;
    // Text at the given scale, under the widest precision of 38; overflow beyond that still throws
    // 8115.
    const U128 u = fitDecimal(v, 38, scale, "numeric", negative);
    return scaledText(u, negative, scale);
}

Decimal decimalWire(const SqlValue& v, int precision, int scale) {
    Decimal out;
    bool negative = false;
    const U128 u = fitDecimal(v, precision, scale, "numeric", negative);
    // The 128-bit magnitude is split into two 64-bit halves, and the sign is kept separately.
    out.low = static_cast<uint64_t>(u);
    out.high = static_cast<uint64_t>(u >> 64);
    out.negative = negative;
    out.scale = static_cast<uint8_t>(scale);
    return out;
}

const char* numberSourceName(const SqlType& t) {
    switch (t.base) {
    case SqlType::BigInt: return "bigint";
    case SqlType::SmallInt: return "smallint";
    case SqlType::TinyInt: return "tinyint";
    case SqlType::Bit: return "bit";
    case SqlType::Float: return "float";
    case SqlType::Decimal: return "numeric";
    case SqlType::VarChar: case SqlType::Char: case SqlType::Text: return "varchar";
    case SqlType::NVarChar: case SqlType::NChar: case SqlType::NText: return "nvarchar";
    // Any other base type is named int in error messages.
    default: return "int";
    }
}

Value toWireValue(const SqlValue& v, const SqlType& t) {
    if (std::holds_alternative<std::monostate>(v)) return Value{};
    switch (t.base) {
    case SqlType::BigInt:
        return Value{std::get<int64_t>(toInteger(v, "bigint"))};
    // A column typed Null is sent the same way as int.
    case SqlType::Null:
    case SqlType::Int:
    case SqlType::SmallInt:
    case SqlType::TinyInt:
        // Sent as a 4-byte INTN: a larger value is SQL Server's overflow error, not a cut.
        return Value{std::get<int64_t>(toInteger(v, "int"))};
    case SqlType::Bit:
        return Value{std::get<int64_t>(toBit(v))};
    case SqlType::Float:
        return Value{std::get<double>(toFloat(v))};
    case SqlType::Decimal:
        return Value{decimalWire(v, t.precision, t.scale)};
    case SqlType::DateTime: {
        // Text is read as ISO first, then by the looser parser with ymd fixed, independent of the
        // session's DATEFORMAT; a number counts days from 1900-01-01.
        if (auto s = std::get_if<std::string>(&v)) {
            if (auto dt = parseIso(*s)) return Value{*dt};
            if (auto dt2 = parseDateTimeText(*s, DateFormat::ymd)) return Value{*dt2};
            throw dateConversionError();
        }
        if (auto i = std::get_if<int64_t>(&v)) return Value{dateTimeFromDays(static_cast<double>(*i))};
        return Value{dateTimeFromDays(std::get<double>(v))};
    }
    default:
        // Every other type is sent as text: numbers go through integerText or floatText, and ISO
        // datetime text is passed unchanged because sourceIsDateTime is false.
        return Value{std::get<std::string>(toText(v, false))};
    }
}

SqlValue fromWireValue(const Value& v) {
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return *d;
    // A datetime comes back as formatIso text, the same form toDateTime produces.
    if (auto dt = std::get_if<DateTime>(&v)) return formatIso(*dt);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<Decimal>(&v)) {
        // A decimal is rebuilt from its two halves and scale, then returned as the nearest double
        // to its text.
        const U128 u = (static_cast<U128>(d->high) << 64) | d->low;
        return std::strtod(scaledText(u, d->negative, d->scale).c_str(), nullptr);
    }
    // Any other wire value becomes NULL.
    return std::monostate{};
}

}  // namespace sim::tsql
