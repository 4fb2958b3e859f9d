// TokenWriter: encodes the reply tokens of TDS 7.4 (see /work/shared/notes/tds.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../engine/engine.h"
#include "bytes.h"

namespace sim::tds {

enum TokenType : uint8_t {
    kTokenColMetadata = 0x81,
    kTokenRow = 0xD1,
    kTokenNbcRow = 0xD2,
    kTokenDone = 0xFD,
    kTokenDoneProc = 0xFE,
    kTokenDoneInProc = 0xFF,
    kTokenReturnStatus = 0x79,
    kTokenReturnValue = 0xAC,
    kTokenError = 0xAA,
    kTokenInfo = 0xAB,
    kTokenLoginAck = 0xAD,
    kTokenEnvChange = 0xE3,
};

enum DoneStatus : uint16_t {
    kDoneFinal = 0x0000,
    kDoneMore = 0x0001,
    kDoneError = 0x0002,
    kDoneCount = 0x0010,
    kDoneAttention = 0x0020,
};

enum EnvChangeType : uint8_t {
    kEnvDatabase = 1,
    kEnvLanguage = 2,
    kEnvPacketSize = 4,
    kEnvCollation = 7,
};

// The collation sent in ENVCHANGE and with every N-type column: LCID 0x0409, sort id 0x34
// (SQL_Latin1_General_CP1_CI_AS). The client needs the bytes but not their value for N-types.
inline constexpr uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};
inline constexpr uint16_t kCurCmdSelect = 0xC1;
inline constexpr uint32_t kTdsVersion74 = 0x74000004;

// Appends tokens to a byte buffer. The column list passed to row() must be the one last passed to
// colMetadata(). Values of the wrong kind for their column are converted where it makes sense and
// reported through `problem` (text for the server log); they never make invalid bytes.
class TokenWriter {
public:
    explicit TokenWriter(Bytes& out) : out_(out) {}

    void envChange(uint8_t type, std::string_view newValue, std::string_view oldValue);
    void envChangeCollation();
    void loginAck(uint32_t tdsVersion, std::string_view programName, const uint8_t (&version)[4]);
    // ERROR when severity >= 11, otherwise INFO.
    void message(const Message& msg, std::string_view serverName);
    void done(uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rowCount);
    void returnStatus(int32_t status);
    void colMetadata(const std::vector<ColumnInfo>& cols);
    void row(const std::vector<ColumnInfo>& cols, const std::vector<Value>& values, std::string& problem);
    // An OUTPUT parameter of an RPC call (RETURNVALUE); `ordinal` is its position in the call.
    void returnValue(uint16_t ordinal, std::string_view name, const ColumnInfo& type, const Value& v,
                     std::string& problem);

    // NVARCHAR's declared length in characters as sent (1..4000).
    static int nvarcharChars(const ColumnInfo& col);

private:
    void typeInfo(const ColumnInfo& col);  // TYPE_INFO as in COLMETADATA (without ntext's table name)
    void value(const ColumnInfo& col, const Value& v, std::string& problem);
    Bytes& out_;
};

}  // namespace sim::tds
