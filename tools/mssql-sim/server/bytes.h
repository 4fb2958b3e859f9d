// Little helpers to read and write the integers and strings of TDS over byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim::tds {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// UTF-8 <-> UTF-16LE. Invalid sequences become U+FFFD; never throws.
std::string utf16leToUtf8(ByteSpan data);
Bytes utf8ToUtf16le(std::string_view text);
// Number of UTF-16 code units the UTF-8 text needs.
size_t utf16Length(std::string_view text);

// Appends integers to a byte vector.
class ByteWriter {
public:
    explicit ByteWriter(Bytes& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16le(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u16be(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v >> 8));
        out_.push_back(static_cast<uint8_t>(v));
    }
    void u32le(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32be(uint32_t v) {
        for (int i = 3; i >= 0; --i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64le(uint64_t v) {
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void bytes(ByteSpan b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // B_VARCHAR: a one-byte character count, then UTF-16LE (cut at 255 characters).
    void bVarchar(std::string_view utf8);
    // US_VARCHAR: a two-byte character count, then UTF-16LE (cut at 65535 characters).
    void usVarchar(std::string_view utf8);
    size_t size() const { return out_.size(); }
    // Overwrites a little-endian u16 written earlier at `pos`.
    void patchU16le(size_t pos, uint16_t v) {
        out_[pos] = static_cast<uint8_t>(v);
        out_[pos + 1] = static_cast<uint8_t>(v >> 8);
    }

private:
    Bytes& out_;
};

inline uint16_t readU16be(ByteSpan b, size_t pos) {
    return static_cast<uint16_t>((b[pos] << 8) | b[pos + 1]);
}
inline uint16_t readU16le(ByteSpan b, size_t pos) {
    return static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
}
inline uint32_t readU32le(ByteSpan b, size_t pos) {
    return static_cast<uint32_t>(b[pos]) | (static_cast<uint32_t>(b[pos + 1]) << 8) |
           (static_cast<uint32_t>(b[pos + 2]) << 16) | (static_cast<uint32_t>(b[pos + 3]) << 24);
}

}  // namespace sim::tds
