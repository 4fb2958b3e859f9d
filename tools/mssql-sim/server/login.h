// PRELOGIN, LOGIN7 and SQL_BATCH: decoding the client's requests and encoding the PRELOGIN reply.
// Pure functions over byte spans (fuzzed by tools/mssql-sim/fuzz).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bytes.h"

namespace sim::tds {

struct Prelogin {
    std::optional<uint8_t> encryption;  // 00 off, 01 on, 02 not supported, 03 required
    std::optional<uint8_t> mars;
    std::string instance;            // INSTOPT without its terminating NUL
    uint32_t versionMajorMinor = 0;  // first four bytes of VERSION, as sent
};

// Decodes a PRELOGIN payload. Returns nullopt and sets `error` when the option table is malformed
// (no FF terminator, an option pointing outside the payload).
std::optional<Prelogin> parsePrelogin(ByteSpan payload, std::string& error);

// The server's PRELOGIN reply payload: VERSION, ENCRYPTION 02 (not supported; 00 would make
// FreeTDS wrap the login in TLS), INSTOPT 00, THREADID (empty), MARS 00.
Bytes preloginReply();

struct Login7 {
    uint32_t tdsVersion = 0;
    uint32_t packetSize = 0;
    uint32_t clientProgramVersion = 0;
    uint32_t clientPid = 0;
    uint8_t optionFlags1 = 0;
    uint8_t optionFlags2 = 0;
    uint8_t typeFlags = 0;
    uint8_t optionFlags3 = 0;
    std::string hostName;
    std::string userName;
    std::string password;  // de-obfuscated
    std::string appName;
    std::string serverName;
    std::string clientInterface;
    std::string language;
    std::string database;
    bool integratedSecurity() const { return (optionFlags2 & 0x80) != 0; }
};

// Decodes a LOGIN7 payload. Returns nullopt and sets `error` when the fixed part is short or a
// string points outside the payload.
std::optional<Login7> parseLogin7(ByteSpan payload, std::string& error);

// LOGIN7's password obfuscation, both ways: each byte has its nibbles swapped and is XORed with A5.
std::string deobfuscatePassword(ByteSpan obfuscated);
Bytes obfuscatePassword(ByteSpan utf16le);

// What follows ALL_HEADERS (u32 total length first) in a SQL_BATCH or RPC payload; nullopt with
// `error` set when ALL_HEADERS does not fit. `what` names the request in the error.
std::optional<ByteSpan> skipAllHeaders(ByteSpan payload, const std::string& what, std::string& error);

// The text of a SQL_BATCH payload: ALL_HEADERS (u32 total length first) skipped, UTF-16LE decoded.
// Returns nullopt and sets `error` when ALL_HEADERS does not fit the payload.
std::optional<std::string> decodeSqlBatch(ByteSpan payload, std::string& error);

// Builds a LOGIN7 payload as FreeTDS would (for tests and the fuzzer's seed corpus).
Bytes buildLogin7(const Login7& login);

}  // namespace sim::tds
