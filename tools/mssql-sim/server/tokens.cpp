/*
 * Encodes TDS reply tokens into the caller's byte buffer: login acknowledgement, environment
 * changes, messages, DONE variants, return status, column metadata, rows and RPC output values.
 * Tokens with a length prefix write a zero length first and patch it once the body is known.
 * colMetadata and returnValue describe each column through typeInfo. row and returnValue encode
 * each value through value(), which picks the wire form from the column's declared type, not from
 * the value. Values that do not fit are converted, cut or sent as NULL, and the reason goes into
 * `problem`; a later problem overwrites an earlier one.
 */
#include "tokens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim::tds {
namespace {

constexpr uint8_t kTypeIntN = 0x26;
constexpr uint8_t kTypeBitN = 0x68;
constexpr uint8_t kTypeFltN = 0x6D;
constexpr uint8_t kTypeDateTimeN = 0x6F;
constexpr uint8_t kTypeDecimalN = 0x6A;
constexpr uint8_t kTypeNVarChar = 0xE7;
constexpr uint16_t kMaxLengthPlp = 0xFFFF;  // NVARCHAR's length for (max): the value goes in PLP chunks
// The PLP total length that marks a NULL nvarchar(max) value.
constexpr uint64_t kPlpNull = ~uint64_t{0};
constexpr size_t kPlpChunk = 8000;  // bytes per PLP chunk, as SQL Server cuts them
constexpr uint8_t kTypeNText = 0x63;
// Message text is cut to this many UTF-16 code units.
constexpr size_t kMaxMessageChars = 4000;

// Renders a double for a text column with 17 significant digits, enough to read back the same
// double; 0.1 gives "0.10000000000000001". NaN and infinities become "0".
std::string numberText(double d) {
    if (std::isnan(d) || std::isinf(d))
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// DECIMALN's value size for a precision: sign byte plus 4, 8, 12 or 16 bytes of magnitude.
uint8_t decimalSize(int precision) {
    // Example: precision 10 needs 9 bytes, and precision 38 needs 17.
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

}  // namespace

int TokenWriter::nvarcharChars(const ColumnInfo& col) {
    // A declaration out of range, such as 0 or 5000, is sent as 4000.
    return col.maxChars >= 1 && col.maxChars <= 4000 ? col.maxChars : 4000;
}

void TokenWriter::envChange(uint8_t type, std::string_view newValue, std::string_view oldValue) {
    ByteWriter w(out_);
    w.u8(kTokenEnvChange);
    const size_t lengthAt = w.size();
    w.u16le(0);
    w.u8(type);
    w.bVarchar(newValue);
    w.bVarchar(oldValue);
    // The token length counts only the body: the bytes written since lengthAt, minus the 2 length
    // bytes themselves.
    w.patchU16le(lengthAt, static_cast<uint16_t>(w.size() - lengthAt - 2));
}

void TokenWriter::envChangeCollation() {
    ByteWriter w(out_);
    w.u8(kTokenEnvChange);
    // The fixed body is 8 bytes: the type, a length byte, the 5 collation bytes as the new value,
    // and an empty old value.
    w.u16le(8);
    w.u8(kEnvCollation);
    w.u8(sizeof kCollation);
    w.bytes(kCollation);
    w.u8(0);
}

void TokenWriter::loginAck(uint32_t tdsVersion, std::string_view programName, const uint8_t (&version)[4]) {
    ByteWriter w(out_);
    w.u8(kTokenLoginAck);
    const size_t lengthAt = w.size();
    w.u16le(0);
    w.u8(0x01);  // interface: SQL
    w.u32be(tdsVersion);
    w.bVarchar(programName);
    w.bytes(version);
    w.patchU16le(lengthAt, static_cast<uint16_t>(w.size() - lengthAt - 2));
}

void TokenWriter::message(const Message& msg, std::string_view serverName) {
    ByteWriter w(out_);
    w.u8(msg.severity >= 11 ? kTokenError : kTokenInfo);
    const size_t lengthAt = w.size();
    w.u16le(0);
    w.u32le(static_cast<uint32_t>(msg.number));
    w.u8(msg.state);
    w.u8(msg.severity);
    Bytes text = utf8ToUtf16le(msg.text);
    // The cut is in code units. The count written next is in characters (bytes / 2), not bytes.
    if (text.size() > 2 * kMaxMessageChars)
        text.resize(2 * kMaxMessageChars);
    w.u16le(static_cast<uint16_t>(text.size() / 2));
    w.bytes(text);
    w.bVarchar(serverName);
    w.bVarchar(msg.procedure);
    w.u32le(static_cast<uint32_t>(msg.line));
    w.patchU16le(lengthAt, static_cast<uint16_t>(w.size() - lengthAt - 2));
}

// DONE tokens have no length field; each is a fixed 13 bytes: token, status, command and a 64-bit
// row count.
void TokenWriter::done(uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rowCount) {
    ByteWriter w(out_);
    w.u8(token);
    w.u16le(status);
    w.u16le(curCmd);
    w.u64le(rowCount);
}

void TokenWriter::returnStatus(int32_t status) {
    ByteWriter w(out_);
    w.u8(kTokenReturnStatus);
    w.u32le(static_cast<uint32_t>(status));
}

void TokenWriter::colMetadata(const std::vector<ColumnInfo>& cols) {
    ByteWriter w(out_);
    w.u8(kTokenColMetadata);
    w.u16le(static_cast<uint16_t>(cols.size()));
    for (const ColumnInfo& col : cols) {
        w.u32le(0);                               // user type
        w.u16le(col.nullable ? 0x0001 : 0x0000);  // flags
        typeInfo(col);
        // Only ntext columns carry a table name in COLMETADATA, here the one-part name "t".
        if (col.type == Type::NText) {
            w.u8(1);  // table name: one part, "t"
            w.usVarchar("t");
        }
        w.bVarchar(col.name);
    }
}

void TokenWriter::returnValue(uint16_t ordinal, std::string_view name, const ColumnInfo& type, const Value& v,
                              std::string& problem) {
    // ntext has no table name here; an ntext OUTPUT parameter goes as nvarchar(max).
    ColumnInfo col = type;
    if (col.type == Type::NText) col.type = Type::NVarCharMax;
    col.name = name;
    ByteWriter w(out_);
    w.u8(kTokenReturnValue);
    w.u16le(ordinal);
    w.bVarchar(name);
    w.u8(0x01);    // status: an output parameter
    w.u32le(0);    // user type
    w.u16le(0x0001);  // flags: nullable
    typeInfo(col);
    value(col, v, problem);
}

void TokenWriter::typeInfo(const ColumnInfo& col) {
    ByteWriter w(out_);
    switch (col.type) {
        case Type::Int:
            w.u8(kTypeIntN), w.u8(4);
            break;
        case Type::BigInt:
            w.u8(kTypeIntN), w.u8(8);
            break;
        case Type::Bit:
            w.u8(kTypeBitN), w.u8(1);
            break;
        case Type::Float:
            w.u8(kTypeFltN), w.u8(8);
            break;
        case Type::DateTime:
            w.u8(kTypeDateTimeN), w.u8(8);
            break;
        case Type::Decimal: {
            // Precision is clamped to 1..38 and scale to at most the precision. Precision 50 with
            // scale 60 goes out as 38 and 38, with a 17-byte size.
            const int precision = std::clamp<int>(col.precision, 1, 38);
            w.u8(kTypeDecimalN), w.u8(decimalSize(precision)), w.u8(static_cast<uint8_t>(precision));
            w.u8(std::min(col.scale, static_cast<uint8_t>(precision)));
            break;
        }
        case Type::NVarChar:
            w.u8(kTypeNVarChar);
            // The declared length is in bytes, two per character, so nvarchar(50) sends 100.
            w.u16le(static_cast<uint16_t>(2 * nvarcharChars(col)));
            w.bytes(kCollation);
            break;
        case Type::NVarCharMax:
            w.u8(kTypeNVarChar);
            w.u16le(kMaxLengthPlp);
            w.bytes(kCollation);
            break;
        case Type::NText:
            w.u8(kTypeNText);
            w.u32le(0x7FFFFFFE);
            w.bytes(kCollation);
            break;
    }
}

void TokenWriter::row(const std::vector<ColumnInfo>& cols, const std::vector<Value>& values,
                      std::string& problem) {
    out_.push_back(kTokenRow);
    // A count mismatch is reported, but the row still gets one value per column: missing values go
    // as NULL and extra values are dropped, so the bytes keep matching the metadata.
    if (values.size() != cols.size()) {
        problem = "row has " + std::to_string(values.size()) + " values for " + std::to_string(cols.size()) +
                  " columns";
    }
    for (size_t i = 0; i < cols.size(); ++i) {
        static const Value kNull;
        value(cols[i], i < values.size() ? values[i] : kNull, problem);
    }
}

void TokenWriter::value(const ColumnInfo& col, const Value& v, std::string& problem) {
    ByteWriter w(out_);
    // The monostate alternative stands for NULL.
    const bool isNull = std::holds_alternative<std::monostate>(v);
    auto mismatch = [&] { problem = "value of the wrong kind for column '" + col.name + "' (sent as NULL)"; };
    // Accepts integers, and finite doubles whose magnitude is below about 9.2e18 (inside int64's
    // range), rounded half away from zero: 2.5 becomes 3.
    auto asInt = [&](int64_t& out) {
        if (const auto* i = std::get_if<int64_t>(&v)) {
            out = *i;
            return true;
        }
        if (const auto* d = std::get_if<double>(&v)) {
            if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) {
                out = static_cast<int64_t>(std::llround(*d));
                return true;
            }
        }
        return false;
    };
    switch (col.type) {
        case Type::Int:
        case Type::BigInt: {
            int64_t n = 0;
            // NULL and unconvertible values both go out as length 0, the INTN form of NULL. Only
            // an unconvertible value reports a mismatch.
            if (isNull || !asInt(n)) {
                if (!isNull)
                    mismatch();
                w.u8(0);
                break;
            }
            if (col.type == Type::Int) {
                // An out-of-range int is reported but still sent as its low 32 bits; 4294967297
                // goes out as 1.
                if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
                    problem = "value " + std::to_string(n) + " out of range of int column '" + col.name + "'";
                }
                w.u8(4);
                w.u32le(static_cast<uint32_t>(static_cast<int32_t>(n)));
            } else {
                w.u8(8);
                w.u64le(static_cast<uint64_t>(n));
            }
            break;
        }
        case Type::Bit: {
            int64_t n = 0;
            if (isNull || !asInt(n)) {
                if (!isNull)
                    mismatch();
                w.u8(0);
                break;
            }
            w.u8(1);
            // Any nonzero rounded value sends 1: 2.4 rounds to 2 and gives 1, while 0.4 rounds to
            // 0 and gives 0.
            w.u8(n != 0 ? 1 : 0);
            break;
        }
        case Type::Float: {
            double d = 0;
            if (const auto* p = std::get_if<double>(&v)) {
                d = *p;
            } else if (const auto* i = std::get_if<int64_t>(&v)) {
                d = static_cast<double>(*i);
            } else {
                if (!isNull)
                    mismatch();
                w.u8(0);
                break;
            }
            // The double's bit pattern is copied out unchanged and written little-endian.
            uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            w.u8(8);
            w.u64le(bits);
            break;
        }
        case Type::DateTime: {
            const auto* dt = std::get_if<DateTime>(&v);
            if (!dt) {
                if (!isNull)
                    mismatch();
                w.u8(0);
                break;
            }
            w.u8(8);
            w.u32le(static_cast<uint32_t>(dt->days));
            w.u32le(dt->ticks);
            break;
        }
        case Type::Decimal: {
            const auto* d = std::get_if<Decimal>(&v);
            const int precision = std::clamp<int>(col.precision, 1, 38);
            const uint8_t size = decimalSize(precision);
            // Sent as NULL unless the value's scale equals the column's and its magnitude fits the
            // size. A 5-byte value needs high 0 and low within 32 bits; a 9-byte value needs high
            // 0. With precision 9, a low of 5000000000 is sent as NULL. The value is never
            // rescaled.
            if (!d || d->scale != col.scale || (size <= 9 && d->high != 0) || (size == 5 && d->low > 0xFFFFFFFFu)) {
                if (!isNull)
                    problem = "value of the wrong kind or size for decimal column '" + col.name + "' (sent as NULL)";
                w.u8(0);
                break;
            }
            w.u8(size);
            // The sign byte is 1 for a positive value and 0 for a negative one.
            w.u8(d->negative ? 0 : 1);
            if (size == 5) {
                w.u32le(static_cast<uint32_t>(d->low));
                break;
            }
            // A 13-byte value sends low plus the low 32 bits of high; a 17-byte value sends both
            // 64-bit halves.
            w.u64le(d->low);
            if (size == 13)
                w.u32le(static_cast<uint32_t>(d->high));
            else if (size == 17)
                w.u64le(d->high);
            break;
        }
        case Type::NVarChar:
        case Type::NVarCharMax:
        case Type::NText: {
            std::string text;
            if (const auto* s = std::get_if<std::string>(&v)) {
                text = *s;
            } else if (const auto* i = std::get_if<int64_t>(&v)) {
                text = std::to_string(*i);
            } else if (const auto* d = std::get_if<double>(&v)) {
                text = numberText(*d);
            } else if (!isNull) {
                mismatch();
            }
            // A DateTime has no text form here: it reaches the mismatch above and is then sent as
            // NULL.
            const bool null = isNull || std::holds_alternative<DateTime>(v);
            Bytes data = null ? Bytes{} : utf8ToUtf16le(text);
            if (col.type == Type::NVarChar) {
                if (null) {
                    w.u16le(0xFFFF);
                    break;
                }
                const size_t maxBytes = 2 * static_cast<size_t>(nvarcharChars(col));
                // Example of the trim below: nvarchar(1) holding one character outside the BMP is
                // cut to 2 bytes, a lone high surrogate, and so sends 0 bytes.
                if (data.size() > maxBytes) {
                    problem = "value longer than nvarchar(" + std::to_string(nvarcharChars(col)) +
                              ") column '" + col.name + "' (cut)";
                    data.resize(maxBytes);
                    // Never leave half of a surrogate pair.
                    const uint16_t last = readU16le(data, data.size() - 2);
                    if (last >= 0xD800 && last <= 0xDBFF) data.resize(data.size() - 2);
                }
                // The length is in bytes; 0xFFFF is reserved for NULL.
                w.u16le(static_cast<uint16_t>(data.size()));
                w.bytes(data);
            } else if (col.type == Type::NVarCharMax) {
                // PLP: the total length, the data in chunks, a zero-length chunk to end.
                if (null) {
                    w.u64le(kPlpNull);
                    break;
                }
                w.u64le(data.size());
                // Example: 20000 bytes go as chunks of 8000, 8000 and 4000, then the zero
                // terminator. An empty string sends a total of 0 and only the terminator.
                for (size_t at = 0; at < data.size(); at += kPlpChunk) {
                    const size_t n = std::min(kPlpChunk, data.size() - at);
                    w.u32le(static_cast<uint32_t>(n));
                    w.bytes(ByteSpan(data.data() + at, n));
                }
                w.u32le(0);
            } else {
                if (null) {
                    w.u8(0);
                    break;
                }
                // A non-NULL ntext value starts with a text pointer of length 16. NULL is sent as
                // a zero text-pointer length, with nothing after it.
                w.u8(16);
                for (int k = 0; k < 16; ++k) w.u8(0xEE);  // text pointer
                for (int k = 0; k < 8; ++k) w.u8(0);      // timestamp
                // After the fixed pointer and timestamp come the byte length of the UTF-16 data
                // and then the data.
                w.u32le(static_cast<uint32_t>(data.size()));
                w.bytes(data);
            }
            break;
        }
    }
}

}  // namespace sim::tds
