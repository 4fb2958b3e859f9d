/*
 * Adds SQL Server's text and scalar-function behaviour to SQLite: ICU comparison and case mapping,
 * a LIKE matcher, date arithmetic, and the t_* functions that rendered SQL calls.
 * registerFunctions installs one collation backed by a TextCollator and every callback, each with
 * the FunctionHost as user data, so a callback can read the session's clock, login and date
 * settings. A callback reads its arguments through arg or textArg, converts them with shared
 * helpers and writes back through result. A SqlError thrown inside guarded is stored on the host
 * and turned into a SQLite error. Only pointers to the host and collator are stored, so both must
 * outlive the connection.
 */
#include "functions.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sim::tsql {

// The collator is opened once and reused for every comparison; a missing locale fails construction
// rather than falling back to another order.
TextCollator::TextCollator() {
    UErrorCode status = U_ZERO_ERROR;
    coll_ = ucol_open("cs_CZ", &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU collator for cs_CZ is not available");
    // Secondary strength: accents count, case does not (as a _CI_AS collation).
    ucol_setStrength(coll_, UCOL_SECONDARY);
}

TextCollator::~TextCollator() { ucol_close(coll_); }

// Trailing blanks are stripped from both sides first, so 'ab' and 'ab  ' compare equal, as with
// SQL Server's padded comparison. Returns -1, 0 or 1.
int TextCollator::compare(std::string_view a, std::string_view b) const {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(coll_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size()), &status);
    // If ICU reports a failure, plain byte order decides, so the comparison still returns a stable
    // answer.
    if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

namespace {

// Decodes UTF-8 into code points so that LIKE, CHARINDEX, STUFF and REVERSE count characters, not
// bytes. A malformed sequence becomes U+FFFD instead of being dropped, which keeps positions in
// step with the input.
std::vector<UChar32> codePoints(std::string_view s) {
    std::vector<UChar32> out;
    int32_t i = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t n = static_cast<int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

// Simple case folding makes 'A' and 'a' equal in pattern and search comparisons; accents are left
// as they are.
UChar32 fold(UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }

// Matches pattern p from position pi against text t from position ti and returns whether the rest
// of the text is consumed. The escape code point is -1 when there is none. The '%' case backtracks
// by recursion over every split point.
bool likeAt(const std::vector<UChar32>& p, size_t pi, const std::vector<UChar32>& t, size_t ti, int escape) {
    while (pi < p.size()) {
        UChar32 pc = p[pi];
        // An escape character followed by another pattern character matches that character
        // literally, still case-folded. An escape at the very end of the pattern falls through and
        // is compared as an ordinary character.
        if (escape >= 0 && pc == escape && pi + 1 < p.size()) {
            if (ti >= t.size() || fold(t[ti]) != fold(p[pi + 1])) return false;
            pi += 2;
            ++ti;
            continue;
        }
        // A run such as '%%' acts like one '%'. A '%' at the end of the pattern matches any
        // remainder, including the empty one. Otherwise each start k from ti up to the text's end
        // is tried, so '%c' against 'abc' succeeds at k = 2.
        if (pc == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            if (pi == p.size()) return true;
            for (size_t k = ti; k <= t.size(); ++k)
                if (likeAt(p, pi, t, k, escape)) return true;
            return false;
        }
        // Every case below needs one text character, so running out of text here means no match.
        if (ti >= t.size()) return false;
        if (pc == '_') {
            ++pi;
            ++ti;
            continue;
        }
        // A '[' with no later ']' is not a set; control falls through and the '[' is compared as a
        // literal character.
        if (pc == '[') {
            size_t close = pi + 1;
            while (close < p.size() && p[close] != ']') ++close;
            if (close < p.size()) {
                size_t k = pi + 1;
                bool negate = k < close && p[k] == '^';
                if (negate) ++k;
                bool hit = false;
                UChar32 tc = fold(t[ti]);
                for (; k < close; ++k) {
                    // 'a-z' is a range only when a character follows the '-' inside the brackets.
                    // Ranges compare folded code points, so '[A-C]' accepts 'b'.
                    if (k + 2 < close && p[k + 1] == '-') {
                        if (tc >= fold(p[k]) && tc <= fold(p[k + 2])) hit = true;
                        k += 2;
                    } else if (fold(p[k]) == tc) {
                        hit = true;
                    }
                }
                // With '^' the set succeeds only on a miss. For example '[^0-9]' against '5' sets
                // hit and negate both true, so the match fails.
                if (hit == negate) return false;
                pi = close + 1;
                ++ti;
                continue;
            }
        }
        if (fold(pc) != fold(t[ti])) return false;
        ++pi;
        ++ti;
    }
    // Trailing blanks of the text do not stop a match, as in SQL Server.
    while (ti < t.size() && t[ti] == ' ') ++ti;
    return ti == t.size();
}

// Upper- or lower-cases UTF-8 by way of UTF-16, since ICU's case mapping works on UTF-16 strings.
std::string caseMap(std::string_view s, bool upper) {
    UErrorCode st = U_ZERO_ERROR;
    int32_t len16 = 0;
    // This first call only measures: with no buffer ICU reports the needed length through len16
    // and sets an overflow status, which is reset before the real conversion.
    u_strFromUTF8(nullptr, 0, &len16, s.data(), static_cast<int32_t>(s.size()), &st);
    st = U_ZERO_ERROR;
    std::vector<UChar> src(static_cast<size_t>(len16) + 1);
    u_strFromUTF8(src.data(), len16 + 1, nullptr, s.data(), static_cast<int32_t>(s.size()), &st);
    // Case mapping can lengthen text (one lower-case character may map to two upper-case ones), so
    // the target has room for twice the source plus slack. The empty locale id is ICU's root
    // locale, so no language-specific rules apply.
    std::vector<UChar> dst(static_cast<size_t>(len16) * 2 + 4);
    st = U_ZERO_ERROR;
    int32_t n = upper ? u_strToUpper(dst.data(), static_cast<int32_t>(dst.size()), src.data(), len16, "", &st)
                      : u_strToLower(dst.data(), static_cast<int32_t>(dst.size()), src.data(), len16, "", &st);
    // On any ICU failure the input is returned unchanged.
    if (U_FAILURE(st)) return std::string(s);
    // Each UTF-16 unit needs at most 3 UTF-8 bytes, so n * 3 + 4 always holds the result, and the
    // string is then cut to the real length.
    std::string out(static_cast<size_t>(n) * 3 + 4, '\0');
    int32_t outLen = 0;
    st = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLen, dst.data(), n, &st);
    out.resize(static_cast<size_t>(outLen));
    return out;
}

// Rounds the quotient toward negative infinity, where C++ division truncates toward zero. Example:
// floorDiv(-1, 7) gives 0 - 1 = -1, while -1 / 7 is 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Maps the short datepart spellings to full names by exact, case-sensitive match. Anything else,
// full names included, comes back unchanged, so full names pass and unknown words reach the
// callers' error branches.
std::string canonicalPart(const std::string& p) {
    static const std::pair<const char*, const char*> aliases[] = {
        {"YY", "YEAR"}, {"YYYY", "YEAR"}, {"QQ", "QUARTER"}, {"Q", "QUARTER"}, {"MM", "MONTH"}, {"M", "MONTH"},
        {"DY", "DAYOFYEAR"}, {"Y", "DAYOFYEAR"}, {"DD", "DAY"}, {"D", "DAY"}, {"WK", "WEEK"}, {"WW", "WEEK"},
        {"DW", "WEEKDAY"}, {"HH", "HOUR"}, {"MI", "MINUTE"}, {"N", "MINUTE"}, {"SS", "SECOND"}, {"S", "SECOND"},
        {"MS", "MILLISECOND"},
    };
    for (auto& [a, c] : aliases)
        if (p == a) return c;
    return p;
}

// Error 155 with compile scope, worded for DATEDIFF; dateAdd and datePart build their own wording.
SqlError badPart(const std::string& part) {
    return SqlError(155, 15, 1, "'" + part + "' is not a recognized datediff option.", ErrorScope::Compile);
}

// ---- SQLite glue ----

FunctionHost& hostOf(sqlite3_context* ctx) { return *static_cast<FunctionHost*>(sqlite3_user_data(ctx)); }

// Turns an SQLite argument into a SqlValue: integer, double, NULL, or text for any other storage
// class, blobs included.
SqlValue arg(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return std::monostate{};
    default: {
        // The text pointer is fetched before the byte count, as SQLite requires, so the count is
        // that of the UTF-8 form.
        const unsigned char* t = sqlite3_value_text(v);
        return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)));
    }
    }
}

// Like arg but always text; a NULL pointer, as for a NULL argument, becomes the empty string.
std::string textArg(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : "";
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because the string lives only for this call.
void result(sqlite3_context* ctx, const SqlValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) sqlite3_result_int64(ctx, *i);
    else if (auto d = std::get_if<double>(&v)) sqlite3_result_double(ctx, *d);
    else if (auto s = std::get_if<std::string>(&v))
        sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else sqlite3_result_null(ctx);
}

// Runs a callback body. A SqlError becomes an SQLite function error carrying its message, while
// the full error, with number, severity and scope, is kept on the host for the caller to report.
template <typename F>
void guarded(sqlite3_context* ctx, F&& f) {
    try {
        f();
    } catch (const SqlError& e) {
        hostOf(ctx).pendingError = e;
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// True when any argument is SQL NULL; most functions below then return NULL without evaluating.
bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// Converts the argument with the session's date format and parses the ISO text that toDateTime
// produces. A conversion error is thrown from inside toDateTime and so reaches guarded.
DateTime dtArg(sqlite3_context* ctx, sqlite3_value* v) {
    SqlValue s = toDateTime(arg(v), hostOf(ctx).dateFormat());
    return *parseIso(std::get<std::string>(s));
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**) { result(ctx, formatIso(hostOf(ctx).now())); }
void fnSuser(sqlite3_context* ctx, int, sqlite3_value**) { result(ctx, hostOf(ctx).currentLogin()); }
// With one argument the source type is taken as nvarchar; the two-argument form names it.
void fnDt(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        std::string from = argc > 1 ? textArg(a[1]) : "nvarchar";
        result(ctx, toDateTime(arg(a[0]), hostOf(ctx).dateFormat(), from.c_str()));
    });
}
// Arguments are the value, the target type name and the source type name, all passed on to
// toInteger.
void fnInt(sqlite3_context* ctx, int, sqlite3_value** a) {
    guarded(ctx, [&] {
        std::string target = textArg(a[1]), from = textArg(a[2]);
        result(ctx, toInteger(arg(a[0]), target.c_str(), from.c_str()));
    });
}
void fnFloat(sqlite3_context* ctx, int, sqlite3_value** a) {
    guarded(ctx, [&] { result(ctx, toFloat(arg(a[0]))); });
}
void fnBit(sqlite3_context* ctx, int, sqlite3_value** a) {
    guarded(ctx, [&] { result(ctx, toBit(arg(a[0]))); });
}
// t_text(x, isDateTime, maxChars): explicit conversion to text, cut to maxChars when > 0.
void fnText(sqlite3_context* ctx, int, sqlite3_value** a) {
    guarded(ctx, [&] {
        SqlValue v = toText(arg(a[0]), sqlite3_value_int(a[1]) != 0);
        int n = sqlite3_value_int(a[2]);
        if (auto s = std::get_if<std::string>(&v); s && n > 0) v = utf8Prefix(*s, static_cast<size_t>(n));
        result(ctx, v);
    });
}
// t_fit(x, maxChars): assignment to a column of limited length; longer text is error 8152.
void fnFit(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Text is cut only when it is longer than the column. The error is raised only if it is still
    // too long after trailing blanks are removed. Example, n = 2: 'ab  ' trims to 'ab' and is
    // stored as 'ab'; 'abc' raises 8152.
    guarded(ctx, [&] {
        SqlValue v = arg(a[0]);
        int n = sqlite3_value_int(a[1]);
        if (auto s = std::get_if<std::string>(&v); s && n > 0 && utf8Length(*s) > static_cast<size_t>(n)) {
            std::string trimmed = trimTrailingBlanks(*s);
            if (utf8Length(trimmed) > static_cast<size_t>(n))
                throw SqlError(8152, 16, 30, "String or binary data would be truncated.", ErrorScope::Statement);
            v = utf8Prefix(*s, static_cast<size_t>(n));
        }
        result(ctx, v);
    });
}
// t_dec(x, precision, scale, fromType): conversion to decimal(p, s).
void fnDec(sqlite3_context* ctx, int, sqlite3_value** a) {
    guarded(ctx, [&] {
        std::string from = textArg(a[3]);
        result(ctx, toDecimal(arg(a[0]), sqlite3_value_int(a[1]), sqlite3_value_int(a[2]), from.c_str()));
    });
}
// t_dectext(x, scale, maxChars): a decimal as text, with all its decimals ("1.50").
void fnDecText(sqlite3_context* ctx, int, sqlite3_value** a) {
    // NULL passes through; otherwise the text is built with the given scale, and text longer than
    // a positive maxChars is overflow error 8115, never a cut.
    guarded(ctx, [&] {
        if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        std::string s = decimalText(arg(a[0]), sqlite3_value_int(a[1]));
        int n = sqlite3_value_int(a[2]);
        if (n > 0 && s.size() > static_cast<size_t>(n))
            throw SqlError(8115, 16, 2, "Arithmetic overflow error converting numeric to data type varchar.",
                           ErrorScope::Statement);
        result(ctx, s);
    });
}
// t_round(x, places): ROUND of a decimal, in decimal digits.
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        result(ctx, roundDecimal(arg(a[0]), sqlite3_value_int(a[1])));
    });
}
// Unlike the other errors in this file, divide by zero carries batch scope, which the executor
// uses to decide whether the batch goes on.
SqlError divideByZero() { return SqlError(8134, 16, 1, "Divide by zero error encountered.", ErrorScope::Batch); }
// Text operands are first made floats, so '7' / 2 divides as float. Two integers divide in integer
// arithmetic; anything else divides as double. A zero divisor is error 8134 in both paths.
void fnDiv(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        SqlValue x = arg(a[0]), y = arg(a[1]);
        if (std::holds_alternative<std::string>(x)) x = toFloat(x);
        if (std::holds_alternative<std::string>(y)) y = toFloat(y);
        // Example: -7 / 2 gives -3, not -4.
        if (std::holds_alternative<int64_t>(x) && std::holds_alternative<int64_t>(y)) {
            int64_t d = std::get<int64_t>(y);
            if (d == 0) throw divideByZero();
            return result(ctx, std::get<int64_t>(x) / d);  // truncates toward zero, as T-SQL
        }
        double dx = std::get<double>(toFloat(x)), dy = std::get<double>(toFloat(y));
        if (dy == 0) throw divideByZero();
        result(ctx, dx / dy);
    });
}
// Both operands go through toInteger as int; C++ % keeps the dividend's sign, so -7 % 3 is -1.
void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        SqlValue x = toInteger(arg(a[0]), "int"), y = toInteger(arg(a[1]), "int");
        int64_t d = std::get<int64_t>(y);
        if (d == 0) throw divideByZero();
        result(ctx, std::get<int64_t>(x) % d);
    });
}
// The remainder of decimals: the sign of the dividend, as T-SQL's %.
void fnFmod(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    // Example: fmod(-7.5, 2) is -1.5. Only a zero divisor is an error.
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        double y = sqlite3_value_double(a[1]);
        if (y == 0) throw divideByZero();
        sqlite3_result_double(ctx, std::fmod(sqlite3_value_double(a[0]), y));
    });
}
// Arguments are the part name, start and end. The result counts crossed boundaries, so the order
// matters: an end before the start gives a negative number.
void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        result(ctx, dateDiff(textArg(a[0]), dtArg(ctx, a[1]), dtArg(ctx, a[2])));
    });
}
// The count is converted to int first, so non-integer text in it raises that conversion's error.
void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        int64_t n = std::get<int64_t>(toInteger(arg(a[1]), "int"));
        result(ctx, formatIso(dateAdd(textArg(a[0]), n, dtArg(ctx, a[2]))));
    });
}
void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        result(ctx, datePart(textArg(a[0]), dtArg(ctx, a[1]), hostOf(ctx).dateFirst()));
    });
}
// datetime ± number of days
void fnDtAdd(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    // The third argument multiplies the day count, so one function serves both + and -. Example:
    // 1.5 with -1 moves back 36 hours. Fractional days carry the time of day.
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        DateTime d = dtArg(ctx, a[0]);
        double days = std::get<double>(toFloat(arg(a[1]))) * sqlite3_value_int(a[2]);
        result(ctx, formatIso(dateTimeFromDays(dateTimeToDays(d) + days)));
    });
}
// CONVERT(nvarchar, datetime, style) for the common styles.
void fnDtStyle(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    // Arguments are the value, the style number and an optional maximum length. With a positive
    // length the formatted text is cut to that many characters.
    guarded(ctx, [&] {
        if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        DateTime d = dtArg(ctx, a[0]);
        int style = sqlite3_value_int(a[1]);
        int n = argc > 2 ? sqlite3_value_int(a[2]) : 0;
        int y, mo, dd, h, mi, s, ms;
        dateTimeToParts(d, y, mo, dd, h, mi, s, ms);
        char buf[64];
        // Each style is a fixed layout of the parts. For example, style 104 writes day.month.year
        // with two-digit day and month and a four-digit year.
        switch (style) {
        case 0: case 100: std::snprintf(buf, sizeof buf, "%s", formatDateTimeStyle0(d).c_str()); break;
        case 101: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", mo, dd, y); break;
        case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, mo, dd); break;
        case 103: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", dd, mo, y); break;
        case 104: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", dd, mo, y); break;
        case 108: case 8: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s); break;
        case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, mo, dd); break;
        case 23: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, dd); break;
        case 120: case 20: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, dd, h, mi, s); break;
        case 121: case 21:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, dd, h, mi, s, ms);
            break;
        case 126:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, dd, h, mi, s, ms);
            break;
        default:
            // An unsupported style raises 281 naming the style number, instead of falling back to
            // a default layout.
            throw SqlError(281, 16, 1, std::to_string(style) +
                                           " is not a valid style number when converting from datetime to a character string.",
                           ErrorScope::Statement);
        }
        std::string out = buf;
        result(ctx, n > 0 ? utf8Prefix(out, static_cast<size_t>(n)) : out);
    });
}

// Takes no arguments and always fails with 512, so SQL can raise the error at the point where a
// subquery yields more than one row.
void fnFail512(sqlite3_context* ctx, int, sqlite3_value**) {
    guarded(ctx, [&] {
        throw SqlError(512, 16, 1, "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or when the subquery is used as an expression.",
                       ErrorScope::Statement);
    });
}

// Converts to text and counts characters after removing trailing blanks, so LEN('ab  ') is 2,
// while leading blanks count.
void fnLen(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (anyNull(argc, a)) return sqlite3_result_null(ctx);
    SqlValue v = toText(arg(a[0]), false);
    result(ctx, static_cast<int64_t>(utf8Length(trimTrailingBlanks(std::get<std::string>(v)))));
}
// Overrides SQLite's like(). SQLite calls like(pattern, text[, escape]) for "text LIKE pattern",
// so a[0] is the pattern. NULL pattern or text gives NULL.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Only the first code point of the escape argument is used; an empty escape leaves the pattern
    // with no escape character.
    int esc = -1;
    if (argc == 3) {
        auto cps = codePoints(textArg(a[2]));
        if (!cps.empty()) esc = cps[0];
    }
    // The text side goes through toText, so a number can be matched against a pattern, while the
    // pattern is read as raw text.
    std::string text = std::get<std::string>(toText(arg(a[1]), false));
    sqlite3_result_int(ctx, likeMatch(textArg(a[0]), text, esc) ? 1 : 0);
}
// Replaces SQLite's built-in upper() and lower(), which change only ASCII letters, with ICU case
// mapping.
void fnUpper(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    result(ctx, upperText(textArg(a[0])));
}
void fnLower(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    result(ctx, lowerText(textArg(a[0])));
}
// RIGHT counts characters: the length of the kept prefix in bytes gives the cut point, so a
// multi-byte character is never split.
void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (anyNull(argc, a)) return sqlite3_result_null(ctx);
    std::string s = std::get<std::string>(toText(arg(a[0]), false));
    int64_t n = sqlite3_value_int64(a[1]);
    size_t len = utf8Length(s);
    // A zero or negative count gives the empty string; a count at or past the length gives the
    // whole text.
    if (n <= 0) return result(ctx, std::string());
    if (static_cast<size_t>(n) >= len) return result(ctx, s);
    // Example: RIGHT('abcde', 2) has len 5, head 'abc' (3 bytes), and substr(3) returns 'de'.
    std::string head = utf8Prefix(s, len - static_cast<size_t>(n));
    result(ctx, s.substr(head.size()));
}
// Finds the first case-folded occurrence of needle in the text from a 1-based start and returns
// its 1-based position, or 0. An empty needle is always 0.
void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (anyNull(argc, a)) return sqlite3_result_null(ctx);
    auto needle = codePoints(textArg(a[0]));
    auto hay = codePoints(textArg(a[1]));
    // Starts below 1 act as 1. Example: CHARINDEX('b', 'abcb', 3) begins at index 2, passes 'c'
    // and returns 4. A start past the end never enters the loop and gives 0.
    int64_t start = argc > 2 ? std::max<int64_t>(1, sqlite3_value_int64(a[2])) : 1;
    if (needle.empty()) return sqlite3_result_int64(ctx, 0);
    for (size_t i = static_cast<size_t>(start - 1); i + needle.size() <= hay.size(); ++i) {
        bool ok = true;
        for (size_t k = 0; k < needle.size() && ok; ++k) ok = fold(hay[i + k]) == fold(needle[k]);
        if (ok) return sqlite3_result_int64(ctx, static_cast<int64_t>(i + 1));
    }
    sqlite3_result_int64(ctx, 0);
}

// ---- more string, date and math built-ins ----

std::string fromCodePoints(const std::vector<UChar32>& cps, size_t from = 0, size_t count = SIZE_MAX) {
    // Encodes code points from index `from`, at most `count` of them. A value U8_APPEND rejects is
    // dropped, not replaced.
    std::string out;
    for (size_t i = from; i < cps.size() && i - from < count; ++i) {
        char buf[4];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, cps[i], error);
        if (!error) out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string textOf(sqlite3_value* v) { return std::get<std::string>(toText(arg(v), false)); }

// t_replicate(text, n, maxChars): NULL for a negative count; a result over maxChars (> 0) is cut
// there, as SQL Server cuts a non-max result at 8000 bytes.
void fnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    // A NULL argument or a negative count gives NULL; a count of 0 or an empty string gives the
    // empty string.
    if (anyNull(argc, a)) return sqlite3_result_null(ctx);
    const int64_t n = sqlite3_value_int64(a[1]);
    if (n < 0) return sqlite3_result_null(ctx);
    const std::string s = textOf(a[0]);
    const int64_t limit = sqlite3_value_int64(a[2]);
    std::string out;
    // The text is appended until the count or the character limit is reached. Example,
    // REPLICATE('ab', 3) with limit 5: 'ab', 'abab', 'ababab' reaches 6 >= 5 and is cut to
    // 'ababa'.
    for (int64_t i = 0; i < n && !s.empty(); ++i) {
        out += s;
        if (limit > 0 && utf8Length(out) >= static_cast<size_t>(limit)) {
            out = utf8Prefix(out, static_cast<size_t>(limit));
            break;
        }
        // A second stop once the result passes 1 GiB in bytes, for huge counts with no limit.
        if (out.size() > (1u << 30)) break;
    }
    result(ctx, out);
}
// t_datalength(text, bytesPerUnit): nvarchar counts 2 bytes per UTF-16 unit, varchar 1 per
// character (single-byte code page); trailing blanks count.
void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Characters times the per-unit byte count, trailing blanks included. Example: 'ab ' as
    // nvarchar (2) gives 6, as varchar (1) gives 3.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<int64_t>(utf8Length(textOf(a[0]))) * sqlite3_value_int64(a[1]));
}
void fnReverse(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Reverses code points, not bytes, so multi-byte characters keep their encoding.
    auto cps = codePoints(textOf(a[0]));
    std::reverse(cps.begin(), cps.end());
    result(ctx, fromCodePoints(cps));
}
// STUFF(text, start, length, insert): NULL when start or length is out of range.
void fnStuff(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL ||
        sqlite3_value_type(a[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    auto cps = codePoints(textOf(a[0]));
    const int64_t start = sqlite3_value_int64(a[1]), length = sqlite3_value_int64(a[2]);
    // A start below 1 or past the last character, or a negative length, gives NULL.
    if (start < 1 || length < 0 || static_cast<size_t>(start) > cps.size()) return sqlite3_result_null(ctx);
    const size_t from = static_cast<size_t>(start - 1);
    // The deleted length is clamped to the characters left, so STUFF('abc', 2, 10, 'X') gives
    // 'aX'.
    const size_t cut = std::min(cps.size() - from, static_cast<size_t>(length));
    // A NULL insert string deletes without inserting. Example: STUFF('abcdef', 2, 3, 'X') keeps
    // 'a', inserts 'X' and keeps 'ef', giving 'aXef'.
    std::string insert = sqlite3_value_type(a[3]) == SQLITE_NULL ? "" : textOf(a[3]);
    result(ctx, fromCodePoints(cps, 0, from) + insert + fromCodePoints(cps, from + cut));
}
// PATINDEX(pattern, text): the 1-based start of the first match of a LIKE pattern, 0 for none.
void fnPatIndex(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (anyNull(argc, a)) return sqlite3_result_null(ctx);
    std::string pattern = textOf(a[0]);
    auto text = codePoints(textOf(a[1]));
    // The pattern matches the whole text: try each start with a trailing % added.
    if (pattern.empty() || pattern.back() != '%') pattern += '%';
    // A pattern with no leading '%' can only match at the first character, so one try is made.
    // Otherwise the leading '%' is removed and each start position is tried in turn.
    const bool anchored = !pattern.empty() && pattern.front() != '%';
    std::string core = anchored ? pattern : pattern.substr(1);
    // Example: '%cd%' against 'abcde' uses core 'cd%' and first matches at index 2, returning 3.
    // The anchored 'b%' against 'abc' fails at index 0 and returns 0.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (likeMatch(core, fromCodePoints(text, i), -1)) return sqlite3_result_int64(ctx, static_cast<int64_t>(i + 1));
        if (anchored) break;
    }
    sqlite3_result_int64(ctx, 0);
}
// ASCII/UNICODE: the first character's code (ASCII in the 1252 code page: '?' outside it).
void fnUnicode(sqlite3_context* ctx, int, sqlite3_value** a) {
    // NULL or empty text gives NULL.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto cps = codePoints(textOf(a[0]));
    if (cps.empty()) return sqlite3_result_null(ctx);
    UChar32 c = cps[0];
    // A nonzero second argument selects ASCII: any code point above 255 becomes '?' (63).
    // Otherwise the full code point is returned.
    if (sqlite3_value_int(a[1]) != 0 && c > 255) c = '?';
    sqlite3_result_int64(ctx, c);
}
// CHAR(n) for 0..255 (NULL otherwise), NCHAR(n) for a code point.
void fnChar(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const int64_t n = sqlite3_value_int64(a[0]);
    // A nonzero second argument selects CHAR, limited to 0..255; otherwise the limit is the
    // largest Unicode code point. The number is encoded as that code point, so 233 yields U+00E9.
    const int64_t max = sqlite3_value_int(a[1]) != 0 ? 255 : 0x10FFFF;
    if (n < 0 || n > max) return sqlite3_result_null(ctx);
    result(ctx, fromCodePoints({static_cast<UChar32>(n)}));
}
// STR(number, length, decimals): right-aligned, rounded; '*' × length when it does not fit.
void fnStr(sqlite3_context* ctx, int, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        const int length = sqlite3_value_int(a[1]);
        // Decimals are clamped to 0..16; a length of 0 or below, or above 8000, gives NULL.
        const int decimals = std::min(16, std::max(0, sqlite3_value_int(a[2])));
        if (length <= 0 || length > 8000) return sqlite3_result_null(ctx);
        std::string s = decimalText(roundDecimal(std::get<double>(toFloat(arg(a[0]))), decimals), decimals);
        // When the rounded text is too long but its decimal point falls within the length, it is
        // rounded again to the decimals that fit. Example: STR(123.456, 5, 2) gives '123.46',
        // which is 6 > 5; point is 3, so fit = 1 and the result is '123.5'.
        if (s.size() > static_cast<size_t>(length)) {
            // Fewer decimals first, then stars.
            const size_t point = s.find('.');
            if (point != std::string::npos && point <= static_cast<size_t>(length)) {
                const int fit = std::max(0, length - static_cast<int>(point) - 1);
                s = decimalText(roundDecimal(std::get<double>(toFloat(arg(a[0]))), fit), fit);
            }
            // Text still too long is replaced by stars. Example: STR(12345.6, 3, 0) gives '12346',
            // which has no point and is too long, so '***'.
            if (s.size() > static_cast<size_t>(length)) s = std::string(static_cast<size_t>(length), '*');
        }
        // Left padding with blanks right-aligns the text to exactly the given length.
        result(ctx, std::string(static_cast<size_t>(length) - s.size(), ' ') + s);
    });
}
// QUOTENAME(text, quote): [a]]b], "a""b" or 'a''b'; NULL for input over 128 characters.
void fnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string s = textOf(a[0]);
    // The quote defaults to '['. A NULL quote argument also means '['. A quote longer than one
    // byte, or a name over 128 characters, gives NULL.
    std::string q = argc > 1 && sqlite3_value_type(a[1]) != SQLITE_NULL ? textOf(a[1]) : "[";
    if (utf8Length(s) > 128 || q.size() != 1) return sqlite3_result_null(ctx);
    char open = q[0], close = q[0];
    // Either half of a bracket pair selects the pair; quote characters open and close alike; any
    // other character gives NULL.
    if (open == '[' || open == ']') open = '[', close = ']';
    else if (open == '(' || open == ')') open = '(', close = ')';
    else if (open == '<' || open == '>') open = '<', close = '>';
    else if (open == '{' || open == '}') open = '{', close = '}';
    else if (open != '\'' && open != '"' && open != '`') return sqlite3_result_null(ctx);
    std::string out(1, open);
    // Only the closing character is doubled, so QUOTENAME('a]b') gives '[a]]b]'. Walking bytes
    // works on UTF-8 because these ASCII delimiters never occur inside a multi-byte sequence.
    for (char c : s) {
        out += c;
        if (c == close) out += c;
    }
    result(ctx, out + close);
}
// DATENAME(part, datetime): month and weekday names in us_english, other parts as numbers.
void fnDateName(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        static const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
        static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        // The part name is upper-cased here, so 'mm' and 'MM' both name the month.
        const std::string part = upperText(textArg(a[0]));
        const DateTime d = dtArg(ctx, a[1]);
        // Weekday numbering is fixed to dateFirst 7, so 1 always means the first name in days,
        // whatever the session setting. For example, a Monday gives ((1 - 7 + 7) % 7) + 1 = 2,
        // which is "Monday".
        const int64_t v = datePart(part, d, 7);
        if (part == "MONTH" || part == "MM" || part == "M") return result(ctx, std::string(months[v - 1]));
        if (part == "WEEKDAY" || part == "DW") return result(ctx, std::string(days[v - 1]));
        result(ctx, std::to_string(v));
    });
}
// DATETIMEFROMPARTS(y, m, d, h, mi, s, ms): error 289 for parts that make no datetime.
void fnDateTimeFromParts(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    // The seven parts are written as ISO text and checked by parseIso; an impossible value such as
    // month 2, day 30 fails and raises 289.
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        int p[7];
        for (int i = 0; i < 7; ++i) p[i] = sqlite3_value_int(a[i]);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        // Milliseconds are range-checked separately, since a negative value or one over 999 does
        // not fit the three-digit field.
        if (p[6] < 0 || p[6] > 999 || !parseIso(text))
            throw SqlError(289, 16, 1, "Cannot construct data type datetime, some of the arguments have values which are not valid.",
                           ErrorScope::Statement);
        result(ctx, std::string(text));
    });
}
// ISDATE(text) and ISNUMERIC(text): 1 or 0 as SQL Server reads the text.
void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** a) {
    // Only text is inspected: a number or NULL gives 0. The text is parsed with the session's date
    // format, so a value's result can depend on that setting.
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int(ctx, parseDateTimeText(textArg(a[0]), hostOf(ctx).dateFormat()) ? 1 : 0);
}
void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** a) {
    const int type = sqlite3_value_type(a[0]);
    if (type == SQLITE_NULL) return sqlite3_result_int(ctx, 0);
    // A non-NULL value that is not text, such as an integer or float, counts as numeric.
    if (type != SQLITE_TEXT) return sqlite3_result_int(ctx, 1);
    std::string t = textArg(a[0]);
    size_t b = 0, e = t.size();
    while (b < e && t[b] == ' ') ++b;
    while (e > b && t[e - 1] == ' ') --e;
    t = t.substr(b, e - b);
    // Surrounding blanks and then one leading '+', '-' or '$' are removed. Example: ' -12.5 '
    // becomes '12.5', which gives 1.
    if (!t.empty() && (t[0] == '+' || t[0] == '-' || t[0] == '$')) t.erase(0, 1);
    char* end = nullptr;
    // The rest must begin with a digit or '.', and strtod must consume all of it. So '1e5' gives
    // 1, while '.' and '$' alone give 0.
    bool ok = !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.');
    if (ok) {
        std::strtod(t.c_str(), &end);
        ok = end == t.c_str() + t.size();
    }
    sqlite3_result_int(ctx, ok ? 1 : 0);
}
// POWER(x, y) in the type of x: integers stay integers (truncated), as in T-SQL.
void fnPower(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        // A non-finite result (overflow or infinity) is error 232 before the integer check.
        const double r = std::pow(sqlite3_value_double(a[0]), sqlite3_value_double(a[1]));
        if (!std::isfinite(r))
            throw SqlError(232, 16, 3, "Arithmetic overflow error for type float, value = " + floatText(r) + ".",
                           ErrorScope::Statement);
        // The third argument says whether an integer base keeps an integer result; the result is
        // then truncated toward zero. Example: POWER(2, 0.5) gives 1. Magnitudes above about
        // 9.2e18 cannot fit an int64 and raise 8115.
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_int(a[2]) != 0) {
            if (std::fabs(r) > 9.2e18)
                throw SqlError(8115, 16, 2, "Arithmetic overflow error converting expression to data type int.",
                               ErrorScope::Statement);
            return sqlite3_result_int64(ctx, static_cast<int64_t>(r));
        }
        sqlite3_result_double(ctx, r);
    });
}
// SQRT, LOG, LOG10, EXP: an invalid argument is SQL Server's domain error 3623.
void fnMath(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    guarded(ctx, [&] {
        if (anyNull(argc, a)) return sqlite3_result_null(ctx);
        // The first argument names the operation; any name other than SQRT, LOG and LOG10 is
        // computed as EXP.
        const std::string op = textArg(a[0]);
        const double x = sqlite3_value_double(a[1]);
        double r = 0;
        if (op == "SQRT") r = x < 0 ? NAN : std::sqrt(x);
        else if (op == "LOG") r = x <= 0 ? NAN : std::log(x);
        else if (op == "LOG10") r = x <= 0 ? NAN : std::log10(x);
        else r = std::exp(x);
        // Out-of-domain arguments produce NaN above, which becomes error 3623; infinite results
        // are returned as they are.
        if (std::isnan(r))
            throw SqlError(3623, 16, 1, "An invalid floating point operation occurred.", ErrorScope::Statement);
        sqlite3_result_double(ctx, r);
    });
}

// Adapts TextCollator::compare to SQLite's collation callback; the lengths are byte counts of the
// UTF-8 strings.
int collate(void* p, int n1, const void* s1, int n2, const void* s2) {
    auto* c = static_cast<TextCollator*>(p);
    return c->compare(std::string_view(static_cast<const char*>(s1), static_cast<size_t>(n1)),
                      std::string_view(static_cast<const char*>(s2), static_cast<size_t>(n2)));
}

}  // namespace

// Splits both strings into code points so that '_' consumes one character, however many bytes it
// takes.
bool likeMatch(std::string_view pattern, std::string_view text, int escape) {
    return likeAt(codePoints(pattern), 0, codePoints(text), 0, escape);
}

std::string upperText(std::string_view s) { return caseMap(s, true); }
std::string lowerText(std::string_view s) { return caseMap(s, false); }

// Counts boundaries between the two datetimes for a part given in full or short form. Only the
// parts listed below are accepted; anything else, such as WEEKDAY, is error 155.
int64_t dateDiff(const std::string& partIn, const DateTime& a, const DateTime& b) {
    std::string part = canonicalPart(partIn);
    int y1, mo1, d1, h1, mi1, s1, ms1, y2, mo2, d2, h2, mi2, s2, ms2;
    dateTimeToParts(a, y1, mo1, d1, h1, mi1, s1, ms1);
    dateTimeToParts(b, y2, mo2, d2, h2, mi2, s2, ms2);
    // Whole-day difference from the day numbers, used for DAY and DAYOFYEAR.
    int64_t days = static_cast<int64_t>(b.days) - a.days;
    // Boundaries crossed, not elapsed time: 23:59 → 00:01 is one day.
    auto totalSeconds = [](const DateTime& dt, int h, int mi, int s) {
        return static_cast<int64_t>(dt.days) * 86400 + h * 3600 + mi * 60 + s;
    };
    if (part == "YEAR") return y2 - y1;
    // Quarters counted from year zero. Example: month 3 to month 4 of one year is quarter 0 to
    // quarter 1, so 1.
    if (part == "QUARTER") return (y2 * 4 + (mo2 - 1) / 3) - (y1 * 4 + (mo1 - 1) / 3);
    if (part == "MONTH") return (y2 * 12 + mo2) - (y1 * 12 + mo1);
    if (part == "DAY" || part == "DAYOFYEAR") return days;
    // Adding 1 before the floor division moves the week boundary one day. Example: day numbers 5
    // and 6 give floorDiv(6, 7) = 0 and floorDiv(7, 7) = 1, so one week apart.
    if (part == "WEEK") return floorDiv(b.days + 1, 7) - floorDiv(a.days + 1, 7);  // Sunday starts a week
    // Hours counted from day zero, so 23:59 to 00:01 of the next day gives (24 + 0) - 23 = 1.
    if (part == "HOUR") return (static_cast<int64_t>(b.days) * 24 + h2) - (static_cast<int64_t>(a.days) * 24 + h1);
    if (part == "MINUTE")
        return (static_cast<int64_t>(b.days) * 1440 + h2 * 60 + mi2) - (static_cast<int64_t>(a.days) * 1440 + h1 * 60 + mi1);
    if (part == "SECOND") return totalSeconds(b, h2, mi2, s2) - totalSeconds(a, h1, mi1, s1);
    if (part == "MILLISECOND")
        return (totalSeconds(b, h2, mi2, s2) * 1000 + ms2) - (totalSeconds(a, h1, mi1, s1) * 1000 + ms1);
    throw badPart(partIn);
}

// Adds n units of a part. Year, quarter and month change the calendar month; the other parts add a
// fraction of a day. Unknown parts are error 155.
DateTime dateAdd(const std::string& partIn, int64_t n, const DateTime& d) {
    std::string part = canonicalPart(partIn);
    int y, mo, dd, h, mi, s, ms;
    dateTimeToParts(d, y, mo, dd, h, mi, s, ms);
    // Year and month become one month index, with floorDiv keeping negative totals right. The day
    // is then clamped to the new month's length: day 31 plus one month lands on day 28, or 29 in a
    // leap year.
    auto addMonths = [&](int64_t months) {
        int64_t total = static_cast<int64_t>(y) * 12 + (mo - 1) + months;
        int ny = static_cast<int>(floorDiv(total, 12));
        int nm = static_cast<int>(total - static_cast<int64_t>(ny) * 12) + 1;
        static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool lp = (ny % 4 == 0 && ny % 100 != 0) || ny % 400 == 0;
        int maxd = nm == 2 && lp ? 29 : dm[nm - 1];
        return dateTimeFromParts(ny, nm, std::min(dd, maxd), h, mi, s, ms);
    };
    if (part == "YEAR") return addMonths(n * 12);
    if (part == "QUARTER") return addMonths(n * 3);
    if (part == "MONTH") return addMonths(n);
    // The day-based parts work on fractional days, so the time of day carries and an hour is 1/24
    // of a day.
    double days = dateTimeToDays(d);
    if (part == "DAY" || part == "DAYOFYEAR" || part == "WEEKDAY") return dateTimeFromDays(days + static_cast<double>(n));
    if (part == "WEEK") return dateTimeFromDays(days + 7.0 * static_cast<double>(n));
    if (part == "HOUR") return dateTimeFromDays(days + static_cast<double>(n) / 24.0);
    if (part == "MINUTE") return dateTimeFromDays(days + static_cast<double>(n) / 1440.0);
    if (part == "SECOND") return dateTimeFromDays(days + static_cast<double>(n) / 86400.0);
    if (part == "MILLISECOND") return dateTimeFromDays(days + static_cast<double>(n) / 86400000.0);
    throw SqlError(155, 15, 1, "'" + partIn + "' is not a recognized dateadd option.", ErrorScope::Compile);
}

// Extracts one part as a number. WEEKDAY depends on the dateFirst argument; unknown parts,
// including WEEK, are error 155.
int64_t datePart(const std::string& partIn, const DateTime& d, int dateFirst) {
    std::string part = canonicalPart(partIn);
    int y, mo, dd, h, mi, s, ms;
    dateTimeToParts(d, y, mo, dd, h, mi, s, ms);
    if (part == "YEAR") return y;
    if (part == "QUARTER") return (mo - 1) / 3 + 1;
    if (part == "MONTH") return mo;
    if (part == "DAY") return dd;
    // Days since the first day of the same year, plus one, so that first day is 1.
    if (part == "DAYOFYEAR") return d.days - dateTimeFromParts(y, 1, 1, 0, 0, 0, 0).days + 1;
    if (part == "WEEKDAY") {
        // The double modulo keeps day numbers before day zero within 0..6. With dateFirst 1 Monday
        // gives 1; with dateFirst 7 Sunday gives ((7 - 7 + 7) % 7) + 1 = 1.
        int iso = static_cast<int>(((d.days % 7) + 7) % 7) + 1;  // 1900-01-01 was a Monday: Monday = 1
        return ((iso - dateFirst + 7) % 7) + 1;
    }
    if (part == "HOUR") return h;
    if (part == "MINUTE") return mi;
    if (part == "SECOND") return s;
    if (part == "MILLISECOND") return ms;
    throw SqlError(155, 15, 1, "'" + partIn + "' is not a recognized datepart option.", ErrorScope::Compile);
}

void registerFunctions(sqlite3* db, FunctionHost& host, TextCollator& collator) {
    // The collation receives the collator's pointer and no destructor, so the caller keeps
    // ownership and must keep it alive as long as the connection.
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, &collator, collate, nullptr);
    struct Fn {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    // A name listed twice with different argument counts is two separate SQLite functions; both
    // entries share the callback, which checks argc. Every function that reads the host's clock,
    // login or date settings is registered without SQLITE_DETERMINISTIC, so SQLite does not treat
    // its results as fixed.
    static const Fn fns[] = {
        {"t_getdate", 0, fnGetDate, false}, {"t_suser", 0, fnSuser, false},
        {"t_dt", 1, fnDt, false},           {"t_dt", 2, fnDt, false},
        {"t_int", 3, fnInt, true},          {"t_dec", 4, fnDec, true},
        {"t_dectext", 3, fnDecText, true},  {"t_round", 2, fnRound, true},
        {"t_fmod", 2, fnFmod, true},
        {"t_replicate", 3, fnReplicate, true}, {"t_datalength", 2, fnDataLength, true},
        {"t_reverse", 1, fnReverse, true},   {"t_stuff", 4, fnStuff, true},
        {"t_patindex", 2, fnPatIndex, true}, {"t_unicode", 2, fnUnicode, true},
        {"t_char", 2, fnChar, true},         {"t_str", 3, fnStr, true},
        {"t_quotename", 1, fnQuoteName, true}, {"t_quotename", 2, fnQuoteName, true},
        {"t_datename", 2, fnDateName, false}, {"t_dtparts", 7, fnDateTimeFromParts, true},
        {"t_isdate", 1, fnIsDate, false},    {"t_isnumeric", 1, fnIsNumeric, true},
        {"t_power", 3, fnPower, true},       {"t_math", 2, fnMath, true},
        {"t_float", 1, fnFloat, true},      {"t_bit", 1, fnBit, true},
        {"t_text", 3, fnText, true},        {"t_fit", 2, fnFit, true},
        {"t_div", 2, fnDiv, true},          {"t_mod", 2, fnMod, true},
        {"t_datediff", 3, fnDateDiff, false}, {"t_dateadd", 3, fnDateAdd, false},
        {"t_datepart", 2, fnDatePart, false}, {"t_dtadd", 3, fnDtAdd, false},
        {"t_len", 1, fnLen, true},          {"t_fail512", 0, fnFail512, false},
        {"t_dtstyle", 3, fnDtStyle, false}, {"like", 2, fnLike, true},
        {"like", 3, fnLike, true},          {"upper", 1, fnUpper, true},
        {"lower", 1, fnLower, true},        {"t_right", 2, fnRight, true},
        {"t_charindex", 2, fnCharIndex, true}, {"t_charindex", 3, fnCharIndex, true},
    };
    for (const Fn& f : fns) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // Every function gets the host as user data, which hostOf reads back; no destructor is
        // given, so the host must outlive the connection.
        sqlite3_create_function_v2(db, f.name, f.argc, flags, &host, f.fn, nullptr, nullptr, nullptr);
    }
}

}  // namespace sim::tsql
