/*
 * Decodes an RPC request payload into a list of calls and renders a call as one log line. The
 * `Reader` checks bounds on every read and throws `Malformed`. `decodeRpc` catches that and turns
 * it into the `error` string, so no partial call list escapes. For each call, `readCall` reads the
 * procedure name or number, the option flags and then the parameters. `readTypedValue` maps each
 * parameter's TYPE_INFO to a `ColumnInfo` type and a `Value` alternative, with small helpers for
 * the byte formats. `rpcLogText` picks out the statement and declaration parameters of the known
 * procedures and formats the rest with `appendLiteral` as SQL literals.
 */
#include "rpc.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "login.h"

namespace sim::tds {

namespace {

// TYPE_INFO type bytes a client sends for parameters.
enum : uint8_t {
    kNull = 0x1F,
    kInt1 = 0x30,
    kBit = 0x32,
    kInt2 = 0x34,
    kInt4 = 0x38,
    kDateTime4 = 0x3A,
    kFlt4 = 0x3B,
    kDateTime = 0x3D,
    kFlt8 = 0x3E,
    kInt8 = 0x7F,
    kIntN = 0x26,
    kBitN = 0x68,
    kFltN = 0x6D,
    kDateTimeN = 0x6F,
    kDecimalN = 0x6A,
    kNumericN = 0x6C,
    kBigVarChar = 0xA7,
    kBigChar = 0xAF,
    kNVarChar = 0xE7,
    kNChar = 0xEF,
    kText = 0x23,
    kNText = 0x63,
};

// This byte separates one call from the next inside a request, and the parameter loop in
// `readCall` stops at it.
constexpr uint8_t kBatchFlag = 0xFF;  // between calls (TDS 7.2 and later)
// A declared maximum length of 0xFFFF marks a (max) string type whose value is sent as PLP chunks.
constexpr uint16_t kPlpMax = 0xFFFF;
// A PLP total length with every bit set means the value is NULL.
constexpr uint64_t kPlpNull = ~uint64_t{0};

struct Malformed {
    std::string what;
};

// Reads the payload front to back; every read checks the bounds and throws Malformed.
class Reader {
public:
    // The span is held as a view, so the payload must outlive the Reader.
    explicit Reader(ByteSpan b) : b_(b) {}
    bool atEnd() const { return pos_ >= b_.size(); }
    uint8_t peek() const {
        need(1);
        return b_[pos_];
    }
    uint8_t u8() {
        need(1);
        return b_[pos_++];
    }
    uint16_t u16() {
        need(2);
        const uint16_t v = readU16le(b_, pos_);
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        need(4);
        const uint32_t v = readU32le(b_, pos_);
        pos_ += 4;
        return v;
    }
    uint64_t u64() {
        const uint64_t low = u32();
        // The low word comes first, matching the little-endian order of the other reads.
        return low | (static_cast<uint64_t>(u32()) << 32);
    }
    ByteSpan take(size_t n) {
        need(n);
        const ByteSpan s = b_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    void skip(size_t n) { take(n); }
    // UCS-2 text of `chars` characters.
    std::string ucs2(size_t chars) { return utf16leToUtf8(take(2 * chars)); }

private:
    // The check is written as `n > size - pos` rather than `pos + n > size`, so a huge `n` taken
    // from a length field cannot wrap. `pos_` never passes the size, so the subtraction cannot
    // underflow.
    void need(size_t n) const {
        if (n > b_.size() - pos_) throw Malformed{"RPC request ends in the middle of a call"};
    }
    ByteSpan b_;
    size_t pos_ = 0;
};

// varchar parameters come in the collation's code page, Windows-1252 for LCID 0x0409.
std::string cp1252ToUtf8(ByteSpan data) {
    // Bytes below 0x80 and from 0xA0 up map to the same code point; only 0x80 to 0x9F are looked
    // up in this table.
    static const char16_t k80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                     0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    Bytes utf16;
    ByteWriter w(utf16);
    for (uint8_t c : data) w.u16le(c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c);
    return utf16leToUtf8(utf16);
}

// UTF-16 needs whole 2-byte units, so an odd byte count is rejected before decoding.
std::string unicodeText(ByteSpan data) {
    if (data.size() % 2 != 0) throw Malformed{"Unicode parameter value of an odd number of bytes"};
    return utf16leToUtf8(data);
}

// A PLP value: the total length (or NULL), then chunks until one of length 0.
std::optional<Bytes> readPlp(Reader& r) {
    // The declared total is used only to detect NULL. The data is the chunks that actually arrive,
    // each checked by `take`, so a chunk running past the payload throws.
    const uint64_t total = r.u64();
    if (total == kPlpNull) return std::nullopt;
    Bytes data;
    while (true) {
        const uint32_t n = r.u32();
        if (n == 0) break;
        const ByteSpan chunk = r.take(n);
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    return data;
}

// Callers pass 1 to 8 bytes. The bytes are read as a little-endian integer and sign-extended from
// the top byte: FE FF becomes 0xFFFE, then its high bit fills the upper bits, giving -2.
int64_t signedLe(ByteSpan b) {
    uint64_t v = 0;
    for (size_t i = 0; i < b.size(); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    if (b.size() < 8 && (b.back() & 0x80)) v |= ~uint64_t{0} << (8 * b.size());  // sign extension
    return static_cast<int64_t>(v);
}

// Any size other than 4 is read as 8 bytes; callers pass only 4 or 8.
double floatLe(ByteSpan b) {
    if (b.size() == 4) {
        const uint32_t bits = readU32le(b, 0);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const uint64_t bits = readU32le(b, 0) | (static_cast<uint64_t>(readU32le(b, 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

DateTime dateTimeLe(ByteSpan b) {
    if (b.size() == 4) {  // smalldatetime: days, minutes
        // smalldatetime counts minutes, converted here to datetime's 1/300-second ticks: 90
        // minutes gives 90 × 60 × 300 = 1,620,000 ticks.
        return DateTime{readU16le(b, 0), static_cast<uint32_t>(readU16le(b, 2)) * 60u * 300u};
    }
    return DateTime{static_cast<int32_t>(readU32le(b, 0)), readU32le(b, 4)};
}

// A value with a one-byte length before it (the N-types): 0 is NULL, else one of `sizes`.
std::optional<ByteSpan> lengthPrefixed(Reader& r, std::initializer_list<uint8_t> sizes, uint8_t maxLen) {
    // The length must be at most the TYPE_INFO size and also one of the listed sizes. For example,
    // FLTN declared as 8 accepts a 4-byte value, while a 3-byte value throws.
    const uint8_t n = r.u8();
    if (n == 0) return std::nullopt;
    bool ok = n <= maxLen;
    bool listed = false;
    for (uint8_t s : sizes) listed = listed || s == n;
    if (!ok || !listed) throw Malformed{"parameter value of " + std::to_string(n) + " bytes for its type"};
    return r.take(n);
}

// This validates the size byte in TYPE_INFO itself, before the value's own length prefix is read.
void checkSize(uint8_t size, std::initializer_list<uint8_t> sizes) {
    for (uint8_t s : sizes)
        if (s == size) return;
    throw Malformed{"parameter type of length " + std::to_string(size)};
}

// TYPE_INFO and the value of one parameter.
void readTypedValue(Reader& r, RpcParam& p) {
    // `c.type` is set before the value is read, so a NULL value still carries its column type. A
    // NULL leaves `p.value` as it was constructed.
    const uint8_t type = r.u8();
    ColumnInfo& c = p.type;
    auto fixed = [&](Type t, size_t n) {
        c.type = t;
        return r.take(n);
    };
    switch (type) {
        case kNull:
            c.type = Type::Int;
            p.value = std::monostate{};
            return;
        case kInt1:
            // The byte is read unsigned, so FF gives 255 rather than -1.
            p.value = int64_t{fixed(Type::Int, 1)[0]};  // tinyint is unsigned
            return;
        case kInt2:
            p.value = signedLe(fixed(Type::Int, 2));
            return;
        case kInt4:
            p.value = signedLe(fixed(Type::Int, 4));
            return;
        case kInt8:
            p.value = signedLe(fixed(Type::BigInt, 8));
            return;
        case kBit:
            p.value = int64_t{fixed(Type::Bit, 1)[0] != 0 ? 1 : 0};
            return;
        case kFlt4:
            p.value = floatLe(fixed(Type::Float, 4));
            return;
        case kFlt8:
            p.value = floatLe(fixed(Type::Float, 8));
            return;
        case kDateTime4:
            p.value = dateTimeLe(fixed(Type::DateTime, 4));
            return;
        case kDateTime:
            p.value = dateTimeLe(fixed(Type::DateTime, 8));
            return;
        case kIntN: {
            const uint8_t size = r.u8();
            checkSize(size, {1, 2, 4, 8});
            // Only the 8-byte declaration maps to BigInt; 1, 2 and 4 all become Int.
            c.type = size == 8 ? Type::BigInt : Type::Int;
            const auto v = lengthPrefixed(r, {1, 2, 4, 8}, size);
            if (!v) return;
            // A 1-byte value is tinyint and is not sign-extended; the wider ones are.
            p.value = v->size() == 1 ? int64_t{(*v)[0]} : signedLe(*v);
            return;
        }
        case kBitN: {
            checkSize(r.u8(), {1});
            c.type = Type::Bit;
            if (const auto v = lengthPrefixed(r, {1}, 1)) p.value = int64_t{(*v)[0] != 0 ? 1 : 0};
            return;
        }
        case kFltN: {
            const uint8_t size = r.u8();
            checkSize(size, {4, 8});
            c.type = Type::Float;
            if (const auto v = lengthPrefixed(r, {4, 8}, size)) p.value = floatLe(*v);
            return;
        }
        case kDateTimeN: {
            const uint8_t size = r.u8();
            checkSize(size, {4, 8});
            c.type = Type::DateTime;
            if (const auto v = lengthPrefixed(r, {4, 8}, size)) p.value = dateTimeLe(*v);
            return;
        }
        case kDecimalN:
        case kNumericN: {
            const uint8_t size = r.u8();
            checkSize(size, {5, 9, 13, 17});
            c.type = Type::Decimal;
            c.precision = r.u8();
            c.scale = r.u8();
            // Precision must be 1 to 38 and scale cannot exceed precision; decimal(10,2) passes,
            // decimal(5,6) throws.
            if (c.precision < 1 || c.precision > 38 || c.scale > c.precision)
                throw Malformed{"decimal parameter of precision " + std::to_string(c.precision) + " and scale " +
                                std::to_string(c.scale)};
            const auto v = lengthPrefixed(r, {5, 9, 13, 17}, size);
            if (!v) return;
            Decimal d;
            // A sign byte of 0 marks a negative value.
            d.negative = (*v)[0] == 0;
            d.scale = c.scale;
            // The magnitude is little-endian: its first 8 bytes fill `low` and any further bytes
            // fill `high`. A 17-byte value has 16 magnitude bytes, filling both halves.
            const ByteSpan magnitude = v->subspan(1);
            for (size_t i = 0; i < magnitude.size(); ++i) {
                if (i < 8) {
                    d.low |= static_cast<uint64_t>(magnitude[i]) << (8 * i);
                } else {
                    d.high |= static_cast<uint64_t>(magnitude[i]) << (8 * (i - 8));
                }
            }
            p.value = d;
            return;
        }
        case kNVarChar:
        case kNChar:
        case kBigVarChar:
        case kBigChar: {
            const bool unicode = type == kNVarChar || type == kNChar;
            const uint16_t maxLen = r.u16();
            r.skip(5);  // collation
            if (maxLen == kPlpMax) {
                c.type = Type::NVarCharMax;
                if (type == kNChar || type == kBigChar) throw Malformed{"char parameter of length max"};
                if (auto data = readPlp(r)) p.value = unicode ? unicodeText(*data) : cp1252ToUtf8(*data);
                return;
            }
            // For the Unicode types `maxLen` counts bytes, so nvarchar(50) arrives as 100 and
            // gives 50 characters. For varchar a byte is a character.
            const int chars = unicode ? maxLen / 2 : maxLen;
            // varchar(8000) holds more than nvarchar(4000): it goes in as nvarchar(max).
            c.type = chars > 4000 ? Type::NVarCharMax : Type::NVarChar;
            // A declared length of 0 is raised to 1 character; the max type records 0 here.
            c.maxChars = chars > 4000 ? 0 : std::max(chars, 1);
            const uint16_t n = r.u16();
            // A value length of 0xFFFF means NULL.
            if (n == 0xFFFF) return;
            // The value may not exceed the declared byte length, so an nvarchar(10) value over 20
            // bytes is rejected.
            if (n > maxLen) throw Malformed{"parameter value longer than its declared length"};
            const ByteSpan data = r.take(n);
            p.value = unicode ? unicodeText(data) : cp1252ToUtf8(data);
            return;
        }
        case kNText:
        case kText: {
            r.u32();   // maximum length
            r.skip(5);  // collation
            c.type = Type::NText;
            const uint32_t n = r.u32();
            // A value length of 0xFFFFFFFF means NULL.
            if (n == 0xFFFFFFFF) return;
            const ByteSpan data = r.take(n);
            p.value = type == kNText ? unicodeText(data) : cp1252ToUtf8(data);
            return;
        }
        default: {
            char hex[8];
            // `hex` holds four characters such as "0x7A" plus the terminator.
            std::snprintf(hex, sizeof hex, "0x%02X", type);
            throw Malformed{std::string("parameter of type ") + hex +
                            " (mssql-sim takes int, bigint, bit, float, datetime, decimal and text types)"};
        }
    }
}

RpcCall readCall(Reader& r) {
    RpcCall call;
    // A name length of 0xFFFF means a procedure number follows instead of a name.
    const uint16_t nameLen = r.u16();
    if (nameLen == 0xFFFF) {
        const uint16_t id = r.u16();
        call.procedure = wellKnownProcedure(id);
        // Unknown numbers, and the unused slot 0, map to an empty name and are rejected.
        if (call.procedure.empty()) throw Malformed{"unknown procedure number " + std::to_string(id)};
    } else {
        if (nameLen == 0) throw Malformed{"RPC call without a procedure name"};
        call.procedure = r.ucs2(nameLen);
    }
    r.u16();  // option flags (recompile, no metadata): nothing to do for them
    while (!r.atEnd() && r.peek() != kBatchFlag) {
        RpcParam p;
        // The name length is in UTF-16 characters. A zero length gives an unnamed, positional
        // parameter.
        p.name = r.ucs2(r.u8());
        const uint8_t status = r.u8();
        // Status bit 0x01 marks an OUTPUT parameter and bit 0x02 asks for the default value.
        p.output = (status & 0x01) != 0;
        p.useDefault = (status & 0x02) != 0;
        readTypedValue(r, p);
        call.params.push_back(std::move(p));
    }
    return call;
}

void appendLiteral(std::string& out, const Value& v) {
    char buf[64];
    if (std::holds_alternative<std::monostate>(v)) {
        out += "NULL";
    } else if (const auto* i = std::get_if<int64_t>(&v)) {
        out += std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&v)) {
        // 17 significant digits keep the double's exact value, and the E0 makes 0.5 render as
        // 0.5E0.
        std::snprintf(buf, sizeof buf, "%.17gE0", *d);
        out += buf;
    } else if (const auto* dt = std::get_if<DateTime>(&v)) {
        // The calendar date from days since 1900-01-01 (civil-from-days over the 1970 epoch).
        int64_t z = static_cast<int64_t>(dt->days) - 25567 + 719468;
        // For `days` = 0 this comes out as 1900-01-01. `ms` maps 1/300-second ticks to
        // milliseconds, so 300 ticks gives 1000 ms.
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t day = doy - (153 * mp + 2) / 5 + 1;
        const int64_t month = mp < 10 ? mp + 3 : mp - 9;
        const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        const uint64_t ms = (static_cast<uint64_t>(dt->ticks) * 10 + 1) / 3;
        std::snprintf(buf, sizeof buf, "'%04lld-%02lld-%02lldT%02llu:%02llu:%02llu.%03llu'",
                      static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                      static_cast<unsigned long long>(ms / 3600000), static_cast<unsigned long long>(ms / 60000 % 60),
                      static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
        out += buf;
    } else if (const auto* dec = std::get_if<Decimal>(&v)) {
        // Unscaled magnitude to digits by long division of the two 64-bit halves.
        uint64_t hi = dec->high, lo = dec->low;
        // Each pass divides the 128-bit value by 10 and prepends the remainder as the next digit.
        // The do-while emits "0" for a zero value.
        std::string digits;
        do {
            const uint64_t rHi = hi % 10;
            hi /= 10;
            // (rHi * 2^64 + lo) / 10, in 32-bit steps
            const uint64_t upper = (rHi << 32) | (lo >> 32);
            // `upper` is below 10 × 2^32, so `qUpper` fits in 32 bits, and `lower / 10` fits as
            // well. The two halves therefore recombine into the new `lo` without overlap.
            const uint64_t qUpper = upper / 10;
            const uint64_t lower = ((upper % 10) << 32) | (lo & 0xFFFFFFFFu);
            lo = (qUpper << 32) | (lower / 10);
            digits.insert(digits.begin(), static_cast<char>('0' + lower % 10));
        } while (hi != 0 || lo != 0);
        // Leading zeros are added so a digit sits before the point. For digits "123" and scale 5,
        // this gives "000123" and then "0.00123"; with scale 2, "123" becomes "1.23".
        if (digits.size() <= dec->scale) digits.insert(0, dec->scale + 1 - digits.size(), '0');
        if (dec->scale > 0) digits.insert(digits.size() - dec->scale, ".");
        out += (dec->negative ? "-" : "") + digits;
    } else {
        out += "N'";
        // Each single quote is doubled, so O'Brien is written as N'O''Brien'.
        for (char ch : std::get<std::string>(v)) {
            out += ch;
            if (ch == '\'') out += '\'';
        }
        out += "'";
    }
}

}  // namespace

std::string wellKnownProcedure(uint16_t id) {
    // The index is the procedure number; slot 0 is empty, so number 0 and any number from 16 up
    // give "".
    static const char* const kNames[] = {"",           "sp_cursor",        "sp_cursoropen", "sp_cursorprepare",
                                         "sp_cursorexecute", "sp_cursorprepexec", "sp_cursorunprepare",
                                         "sp_cursorfetch",   "sp_cursoroption",   "sp_cursorclose",
                                         "sp_executesql",    "sp_prepare",        "sp_execute",
                                         "sp_prepexec",      "sp_prepexecrpc",    "sp_unprepare"};
    return id < std::size(kNames) ? kNames[id] : "";
}

std::optional<std::vector<RpcCall>> decodeRpc(ByteSpan payload, std::string& error) {
    const auto request = skipAllHeaders(payload, "RPC request", error);
    if (!request)
        return std::nullopt;
    Reader r(*request);
    std::vector<RpcCall> calls;
    try {
        do {
            calls.push_back(readCall(r));
        } while (!r.atEnd() && r.u8() == kBatchFlag && !r.atEnd());
    } catch (const Malformed& m) {
        error = m.what;
        return std::nullopt;
    }
    return calls;
}

// Example: for sp_executesql with parameters "SELECT @a", "@a int" and @a = 5, this produces "RPC
// sp_executesql: SELECT @a; params: @a int; @a = 5". For procedures without a statement, both
// indexes equal the parameter count and match nothing, so every parameter is listed after ": ".
std::string rpcLogText(const RpcCall& call) {
    // Where the statement and its parameter declarations sit in the procedures that carry one.
    size_t statementAt = call.params.size(), declarationAt = call.params.size();
    if (call.procedure == "sp_executesql") {
        statementAt = 0, declarationAt = 1;
    } else if (call.procedure == "sp_prepexec" || call.procedure == "sp_prepare") {
        // For sp_prepexec and sp_prepare, parameter 0 is neither statement nor declaration, so it
        // is listed among the plain parameters.
        statementAt = 2, declarationAt = 1;
    }
    std::string out = "RPC " + call.procedure;
    auto raw = [&](size_t i, const char* lead) {
        // A missing parameter prints nothing, and a non-string value prints NULL.
        if (i >= call.params.size()) return;
        const auto* text = std::get_if<std::string>(&call.params[i].value);
        out += lead;
        out += text ? *text : "NULL";
    };
    raw(statementAt, ": ");
    raw(declarationAt, "; params: ");
    bool first = true;
    for (size_t i = 0; i < call.params.size(); ++i) {
        if (i == statementAt || i == declarationAt) continue;
        const RpcParam& p = call.params[i];
        // The first plain parameter follows "; " when a statement was printed, or ": " otherwise;
        // later ones are joined with ", ".
        out += first ? (statementAt < call.params.size() ? "; " : ": ") : ", ";
        first = false;
        if (!p.name.empty()) out += p.name + " = ";
        if (p.useDefault) {
            out += "DEFAULT";
        } else {
            appendLiteral(out, p.value);
        }
        if (p.output) out += " OUTPUT";
    }
    return out;
}

}  // namespace sim::tds
