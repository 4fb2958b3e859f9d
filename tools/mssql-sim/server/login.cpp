#include "login.h"

namespace sim::tds {

namespace {
// LOGIN7's fixed part is 94 bytes: a string offset below it is rejected, and `buildLogin7` places
// its string data starting there.
constexpr size_t kLogin7FixedSize = 94;
enum PreloginToken : uint8_t {
    kVersion = 0x00,
    kEncryption = 0x01,
    kInstOpt = 0x02,
    kThreadId = 0x03,
    kMars = 0x04,
    kTerminator = 0xFF,
};
}  // namespace

// The option table is a run of 5-byte entries: a token, a u16be offset and a u16be length. Offsets
// count from the payload's start. The table ends at an FF token.
std::optional<Prelogin> parsePrelogin(ByteSpan payload, std::string& error) {
    Prelogin result;
    size_t pos = 0;
    while (true) {
        if (pos >= payload.size()) {
            error = "PRELOGIN option table has no terminator";
            return std::nullopt;
        }
        const uint8_t token = payload[pos];
        if (token == kTerminator)
            break;
        // At least a full 5-byte entry must remain before its offset and length are read.
        if (pos + 5 > payload.size()) {
            error = "PRELOGIN option table is cut short";
            return std::nullopt;
        }
        const size_t offset = readU16be(payload, pos + 1);
        const size_t length = readU16be(payload, pos + 3);
        pos += 5;
        // Offset and length are each at most 0xFFFF and are widened to size_t, so their sum cannot
        // wrap.
        if (offset + length > payload.size()) {
            error = "PRELOGIN option " + std::to_string(token) + " points outside the packet";
            return std::nullopt;
        }
        const ByteSpan value = payload.subspan(offset, length);
        switch (token) {
            case kVersion:
                // A value shorter than a field needs leaves that field unset: `versionMajorMinor`
                // stays 0 and the optionals stay empty.
                if (length >= 4)
                    result.versionMajorMinor = readU32le(value, 0);
                break;
            case kEncryption:
                if (length >= 1)
                    result.encryption = value[0];
                break;
            case kInstOpt:
                // A repeated option replaces the earlier one rather than adding to it.
                result.instance.clear();
                // The name stops at the first NUL, so "ABC\0junk" gives "ABC"; with no NUL, the
                // whole value is taken.
                for (uint8_t c : value) {
                    if (c == 0)
                        break;
                    result.instance.push_back(static_cast<char>(c));
                }
                break;
            case kMars:
                if (length >= 1)
                    result.mars = value[0];
                break;
            default:  // THREADID, TRACEID, FEDAUTHREQUIRED, NONCEOPT: not needed
                break;
        }
    }
    return result;
}

Bytes preloginReply() {
    // Option table: 5 entries of 5 bytes and the terminator (26 bytes), then the data.
    const uint8_t version[6] = {0x10, 0x00, 0x10, 0x00, 0x00, 0x00};
    Bytes out;
    ByteWriter w(out);
    // The data starts after 5 entries of 5 bytes and the terminator, at 26. Each entry advances
    // the offset by its length, so VERSION sits at 26, ENCRYPTION at 32, INSTOPT at 33, and
    // THREADID and MARS both at 34. The data bytes below must be written in this same entry order.
    uint16_t offset = 26;
    auto entry = [&](uint8_t token, uint16_t length) {
        w.u8(token);
        w.u16be(offset);
        w.u16be(length);
        offset = static_cast<uint16_t>(offset + length);
    };
    entry(kVersion, 6);
    entry(kEncryption, 1);
    entry(kInstOpt, 1);
    entry(kThreadId, 0);
    entry(kMars, 1);
    w.u8(kTerminator);
    w.bytes(version);
    w.u8(0x02);  // encryption not supported
    w.u8(0x00);  // instance: empty, NUL-terminated
    w.u8(0x00);  // MARS off
    return out;
}

std::string deobfuscatePassword(ByteSpan obfuscated) {
    Bytes plain(obfuscated.begin(), obfuscated.end());
    for (auto& b : plain) {
        b ^= 0xA5;
        b = static_cast<uint8_t>(((b << 4) | (b >> 4)) & 0xFF);
    }
    return utf16leToUtf8(plain);
}

Bytes obfuscatePassword(ByteSpan utf16le) {
    Bytes out(utf16le.begin(), utf16le.end());
    // This swaps nibbles first and XORs second, so 0x61 becomes 0x16 and then 0xB3.
    for (auto& b : out) b = static_cast<uint8_t>((((b << 4) | (b >> 4)) & 0xFF) ^ 0xA5);
    return out;
}

std::optional<Login7> parseLogin7(ByteSpan payload, std::string& error) {
    // The declared length is the payload's first u32. The body is cut to that length, so trailing
    // bytes are ignored and every field offset is checked against the declared body.
    if (payload.size() < kLogin7FixedSize) {
        error = "LOGIN7 shorter than its fixed part";
        return std::nullopt;
    }
    const uint32_t declared = readU32le(payload, 0);
    if (declared < kLogin7FixedSize || declared > payload.size()) {
        error = "LOGIN7 length field " + std::to_string(declared) + " does not match the packet";
        return std::nullopt;
    }
    const ByteSpan body = payload.first(declared);
    Login7 login;
    login.tdsVersion = readU32le(body, 4);
    login.packetSize = readU32le(body, 8);
    login.clientProgramVersion = readU32le(body, 12);
    login.clientPid = readU32le(body, 16);
    login.optionFlags1 = body[24];
    login.optionFlags2 = body[25];
    login.typeFlags = body[26];
    login.optionFlags3 = body[27];

    // Each string descriptor at `at` is a u16le offset and a u16le character count, and the string
    // takes 2 bytes per character. With offset 94 and 5 characters, the body must be at least 104
    // bytes. An empty string skips the offset check.
    auto field = [&](size_t at, const char* name, ByteSpan& out) {
        const size_t offset = readU16le(body, at);
        const size_t chars = readU16le(body, at + 2);
        if (chars == 0) {
            out = {};
            return true;
        }
        if (offset < kLogin7FixedSize || offset + 2 * chars > body.size()) {
            error = std::string("LOGIN7 ") + name + " points outside the packet";
            return false;
        }
        out = body.subspan(offset, 2 * chars);
        return true;
    };
    ByteSpan host, user, password, app, server, iface, language, database;
    // The descriptors at 56 and 72 onward are not read. The first field that fails leaves its own
    // message in `error`, and the fields after it are not checked.
    if (!field(36, "host name", host) || !field(40, "user name", user) || !field(44, "password", password) ||
        !field(48, "application name", app) || !field(52, "server name", server) ||
        !field(60, "client interface", iface) || !field(64, "language", language) ||
        !field(68, "database", database)) {
        return std::nullopt;
    }
    login.hostName = utf16leToUtf8(host);
    login.userName = utf16leToUtf8(user);
    login.password = deobfuscatePassword(password);
    login.appName = utf16leToUtf8(app);
    login.serverName = utf16leToUtf8(server);
    login.clientInterface = utf16leToUtf8(iface);
    login.language = utf16leToUtf8(language);
    login.database = utf16leToUtf8(database);
    return login;
}

// The ALL_HEADERS length counts its own 4 bytes, so anything below 4 is rejected. A length of 22
// makes the returned span start at byte 22, and a length equal to the payload size gives an empty
// span.
std::optional<ByteSpan> skipAllHeaders(ByteSpan payload, const std::string& what, std::string& error) {
    if (payload.size() < 4) {
        error = what + " shorter than its ALL_HEADERS length";
        return std::nullopt;
    }
    const uint32_t headers = readU32le(payload, 0);
    if (headers < 4 || headers > payload.size()) {
        error = "ALL_HEADERS length " + std::to_string(headers) + " does not fit the " + what;
        return std::nullopt;
    }
    return payload.subspan(headers);
}

std::optional<std::string> decodeSqlBatch(ByteSpan payload, std::string& error) {
    const auto text = skipAllHeaders(payload, "SQL batch", error);
    if (!text)
        return std::nullopt;
    return utf16leToUtf8(*text);
}

Bytes buildLogin7(const Login7& login) {
    // The fixed part goes into `fixed` and the strings into `data`, and the two are joined at the
    // end. Every string offset is computed as 94 plus the bytes of `data` so far, which holds only
    // because the fixed part written below comes to exactly 94 bytes.
    Bytes fixed;
    ByteWriter w(fixed);
    Bytes data;
    w.u32le(0);  // length, patched below
    // Zero in `tdsVersion` or `packetSize` is replaced by a default, so a default-constructed
    // Login7 still builds a usable payload.
    w.u32le(login.tdsVersion ? login.tdsVersion : 0x74000004);
    w.u32le(login.packetSize ? login.packetSize : 4096);
    w.u32le(login.clientProgramVersion);
    w.u32le(login.clientPid);
    w.u32le(0);  // connection id
    w.u8(login.optionFlags1);
    w.u8(login.optionFlags2);
    w.u8(login.typeFlags);
    w.u8(login.optionFlags3);
    w.u32le(0);  // time zone
    w.u32le(0);  // LCID
    auto add = [&](const Bytes& utf16) {
        w.u16le(static_cast<uint16_t>(kLogin7FixedSize + data.size()));
        // The count is in UTF-16 code units, half the byte size, which is what `parseLogin7`
        // doubles back into bytes.
        w.u16le(static_cast<uint16_t>(utf16.size() / 2));
        data.insert(data.end(), utf16.begin(), utf16.end());
    };
    add(utf8ToUtf16le(login.hostName));
    add(utf8ToUtf16le(login.userName));
    add(obfuscatePassword(utf8ToUtf16le(login.password)));
    add(utf8ToUtf16le(login.appName));
    add(utf8ToUtf16le(login.serverName));
    add({});  // extension
    add(utf8ToUtf16le(login.clientInterface));
    add(utf8ToUtf16le(login.language));
    add(utf8ToUtf16le(login.database));
    for (int i = 0; i < 6; ++i) w.u8(0);  // client id
    add({});                              // SSPI
    add({});                              // attach db file
    add({});                              // change password
    w.u32le(0);                           // long SSPI
    fixed.insert(fixed.end(), data.begin(), data.end());
    const auto total = static_cast<uint32_t>(fixed.size());
    // The total size is patched into the first four bytes, little-endian: a 120-byte payload
    // starts 78 00 00 00.
    for (int i = 0; i < 4; ++i) fixed[static_cast<size_t>(i)] = static_cast<uint8_t>(total >> (8 * i));
    return fixed;
}

}  // namespace sim::tds
