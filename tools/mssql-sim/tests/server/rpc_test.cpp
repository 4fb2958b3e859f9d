// The RPC decoder (server/rpc.h) over byte inputs: parameter types and values as clients send
// them, several calls in one request, and malformed payloads that must give an error, not a crash.
#include <gtest/gtest.h>

#include <string>

#include "hex_bytes.h"
#include "rpc.h"

using namespace sim;
using namespace sim::tds;

using simtest::hexBytes;

namespace {


// An empty ALL_HEADERS, sp_executesql by number, no option flags.
const std::string kExecuteSql = "04 00 00 00  ff ff 0a 00  00 00 ";
// Collation bytes as hex text, spliced into the string-parameter cases after the type and maximum
// length. The spaces around it keep hex tokens apart when strings are joined.
const std::string kCollation = " 09 04 d0 00 34 ";

// Indexes kTypes by the Type enum value, so the array must follow the enum's order. The value text
// is rpcLogText of a one-parameter call with the name cleared and output off, minus the "RPC x: "
// prefix. A 42 in an Int parameter thus becomes "int 42".
std::string describe(const RpcParam& p) {
    static const char* const kTypes[] = {"int", "bigint", "bit", "float", "datetime", "decimal", "nvarchar", "nvarchar(max)", "ntext"};
    std::string out = kTypes[static_cast<int>(p.type.type)];
    if (p.type.type == Type::NVarChar) out += "(" + std::to_string(p.type.maxChars) + ")";
    if (p.type.type == Type::Decimal)
        out += "(" + std::to_string(p.type.precision) + "," + std::to_string(p.type.scale) + ")";
    RpcCall one{"x", {p}};
    one.params[0].name.clear();
    one.params[0].output = false;
    return out + " " + rpcLogText(one).substr(std::string("RPC x: ").size());
}

// One row of the parameter table. The bytes are appended to kExecuteSql so each row forms a full
// one-call request.
struct ParamCase {
    std::string bytes;     // one parameter: name, status, TYPE_INFO, value
    const char* expected;  // its type and value as describe() writes them
};

class RpcParameters : public ::testing::TestWithParam<ParamCase> {};

TEST_P(RpcParameters, DecodeToTypeAndValue) {
    std::string error;
    // The error text is printed only when decoding fails, so a failing row shows the decoder's own
    // reason.
    const auto calls = decodeRpc(hexBytes(kExecuteSql + GetParam().bytes), error);
    ASSERT_TRUE(calls) << error;
    ASSERT_EQ(calls->size(), 1u);
    EXPECT_EQ((*calls)[0].procedure, "sp_executesql");
    ASSERT_EQ((*calls)[0].params.size(), 1u);
    EXPECT_EQ(describe((*calls)[0].params[0]), GetParam().expected);
}

// Several wire types are expected to collapse into one described type; both "int 255" rows, for
// example, end up as int.
INSTANTIATE_TEST_SUITE_P(
    Types, RpcParameters,
    ::testing::Values(
        ParamCase{"00 00 26 04 04 2a 00 00 00", "int 42"},
        ParamCase{"00 00 26 04 00", "int NULL"},
        ParamCase{"00 00 26 01 01 ff", "int 255"},  // tinyint is unsigned
        ParamCase{"00 00 26 02 02 fe ff", "int -2"},
        ParamCase{"00 00 26 08 08 00 f2 05 2a 01 00 00 00", "bigint 5000000000"},
        ParamCase{"00 00 30 ff", "int 255"},
        ParamCase{"00 00 34 fe ff", "int -2"},
        ParamCase{"00 00 38 d6 ff ff ff", "int -42"},
        ParamCase{"00 00 7f 00 f2 05 2a 01 00 00 00", "bigint 5000000000"},
        ParamCase{"00 00 68 01 01 01", "bit 1"},
        ParamCase{"00 00 32 00", "bit 0"},
        ParamCase{"00 00 6d 08 08 00 00 00 00 00 00 f8 3f", "float 1.5E0"},
        ParamCase{"00 00 3b 00 00 00 3f", "float 0.5E0"},
        ParamCase{"00 00 6f 08 08 ee b0 00 00 ee 0d a9 00", "datetime '2024-01-05T10:15:30.500'"},
        ParamCase{"00 00 6f 04 04 ee b0 67 02", "datetime '2024-01-05T10:15:00.000'"},  // smalldatetime
        ParamCase{"00 00 3d ee b0 00 00 00 00 00 00", "datetime '2024-01-05T00:00:00.000'"},
        ParamCase{"00 00 6a 05 0a 02 05 00 e2 04 00 00", "decimal(10,2) -12.50"},
        ParamCase{"00 00 6c 11 26 03 11 01 cb 44 42 71 76 4e b6 42 9d 02 00 00 00 00 00 00",
                  "decimal(38,3) 12345678901234567890.123"},
        ParamCase{"00 00 6a 05 05 05 05 01 07 00 00 00", "decimal(5,5) 0.00007"},
        ParamCase{"00 00 6c 09 12 00 00", "decimal(18,0) NULL"},
        ParamCase{"00 00 e7 28 00" + std::string(kCollation) + "08 00 7e 01 6c 00 75 00 65 01", "nvarchar(20) N'žluť'"},
        ParamCase{"00 00 e7 28 00" + std::string(kCollation) + "ff ff", "nvarchar(20) NULL"},
        ParamCase{"00 00 ef 04 00" + std::string(kCollation) + "02 00 27 00", "nvarchar(2) N''''"},
        ParamCase{"00 00 e7 ff ff" + std::string(kCollation) +
                      "fe ff ff ff ff ff ff ff  02 00 00 00 61 00  02 00 00 00 62 00  00 00 00 00",
                  "nvarchar(max) N'ab'"},  // unknown total length, two chunks
        ParamCase{"00 00 e7 ff ff" + std::string(kCollation) + "ff ff ff ff ff ff ff ff", "nvarchar(max) NULL"},
        ParamCase{"00 00 a7 0a 00" + std::string(kCollation) + "05 00 63 61 66 e9 80", "nvarchar(10) N'café€'"},
        ParamCase{"00 00 a7 40 1f" + std::string(kCollation) + "01 00 78", "nvarchar(max) N'x'"},  // varchar(8000)
        ParamCase{"00 00 63 ff ff ff 7f" + std::string(kCollation) + "04 00 00 00 61 00 62 00", "ntext N'ab'"},
        ParamCase{"00 00 63 ff ff ff 7f" + std::string(kCollation) + "ff ff ff ff", "ntext NULL"}));

// Two calls in one payload: the first checks the OUTPUT status bit, the second the default-value
// bit.
TEST(Rpc, NamesStatusAndSeveralCalls) {
    // sp_executesql with @x OUTPUT, then the batch flag, then dbo.p by name with a default value.
    const std::string bytes = kExecuteSql + "02 40 00 78 00  01  26 04 00  ff " +
                              "05 00 64 00 62 00 6f 00 2e 00 70 00  02 00  02 40 00 79 00  02  26 04 00  ff";
    std::string error;
    const auto calls = decodeRpc(hexBytes(bytes), error);
    ASSERT_TRUE(calls) << error;
    ASSERT_EQ(calls->size(), 2u);
    // For sp_executesql the first parameter is logged as the statement. Its NULL value therefore
    // appears alone, without the name or OUTPUT.
    EXPECT_EQ(rpcLogText((*calls)[0]), "RPC sp_executesql: NULL");
    const RpcParam& x = (*calls)[0].params[0];
    EXPECT_EQ(x.name, "@x");
    EXPECT_TRUE(x.output);
    // A parameter flagged useDefault is logged as DEFAULT instead of a value.
    EXPECT_EQ(rpcLogText((*calls)[1]), "RPC dbo.p: @y = DEFAULT");
    EXPECT_TRUE((*calls)[1].params[0].useDefault);
}

TEST(Rpc, LogTextShowsStatementsAsWrittenAndValuesAsLiterals) {
    RpcCall call{"sp_executesql",
                 {RpcParam{"", ColumnInfo{"", Type::NVarCharMax}, Value{std::string("SELECT @a, @b")}, false},
                  RpcParam{"", ColumnInfo{"", Type::NVarCharMax}, Value{std::string("@a nvarchar(9), @b int OUTPUT")}, false},
                  RpcParam{"@a", ColumnInfo{"", Type::NVarChar, 9}, Value{std::string("it's")}, false},
                  RpcParam{"@b", ColumnInfo{"", Type::Int}, Value{}, true}}};
    // The statement, then "params:" with the declaration, then the remaining parameters as name =
    // literal. An OUTPUT one gains the OUTPUT suffix.
    EXPECT_EQ(rpcLogText(call),
              "RPC sp_executesql: SELECT @a, @b; params: @a nvarchar(9), @b int OUTPUT; @a = N'it''s', @b = NULL OUTPUT");
    // Reorders the same parameters into sp_prepexec's layout. After the swap they are
    // [declaration, statement, @a, @b]. Inserting the handle and popping @b leaves [handle,
    // declaration, statement, @a].
    call.procedure = "sp_prepexec";  // @handle OUTPUT, @params, @stmt, values
    std::swap(call.params[0], call.params[1]);
    call.params.insert(call.params.begin(), RpcParam{"", ColumnInfo{"", Type::Int}, Value{}, true});
    call.params[1].value = Value{std::string("@a nvarchar(9)")};
    call.params[2].value = Value{std::string("SELECT @a")};
    call.params.pop_back();
    // The statement and declaration are still logged first; the unnamed handle follows as NULL
    // OUTPUT before @a.
    EXPECT_EQ(rpcLogText(call), "RPC sp_prepexec: SELECT @a; params: @a nvarchar(9); NULL OUTPUT, @a = N'it''s'");
}

// One malformed payload and a fragment its error must contain, so wording around the fragment may
// change freely.
struct MalformedCase {
    const char* bytes;
    const char* error;  // a part of the error text
};

class RpcMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RpcMalformed, GivesAnErrorNotACall) {
    std::string error;
    // Decoding must return no calls and fill error. A partial result on bad input fails the test.
    EXPECT_FALSE(decodeRpc(hexBytes(GetParam().bytes), error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, RpcMalformed,
    ::testing::Values(
        MalformedCase{"04 00", "shorter than its ALL_HEADERS"},
        MalformedCase{"40 00 00 00 ff ff 0a 00 00 00", "does not fit"},
        MalformedCase{"04 00 00 00", "ends in the middle"},
        MalformedCase{"04 00 00 00 ff ff 63 00 00 00", "unknown procedure number 99"},
        MalformedCase{"04 00 00 00 00 00 00 00", "without a procedure name"},
        MalformedCase{"04 00 00 00 05 00 64 00", "ends in the middle"},  // name cut short
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 26 04 04 2a 00", "ends in the middle"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 26 03 03 01 02 03", "type of length 3"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 26 04 08 01 02 03 04 05 06 07 08", "8 bytes"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 6a 05 27 02 05 01 01 00 00 00", "precision 39"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 6a 05 05 06 00", "scale 6"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 e7 04 00 09 04 d0 00 34 03 00 61 00 62", "odd number"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 e7 02 00 09 04 d0 00 34 04 00 61 00 62 00",
                      "longer than its declared length"},
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 e7 ff ff 09 04 d0 00 34 fe ff ff ff ff ff ff ff "
                      "ff ff ff 7f 61 00",
                      "ends in the middle"},  // a PLP chunk longer than the payload
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 24 10 00", "type 0x24"},  // uniqueidentifier
        MalformedCase{"04 00 00 00 ff ff 0a 00 00 00  00 00 a5 10 00 00", "type 0xA5"}));  // varbinary

}  // namespace
