// Unit tests of the TDS encoding and decoding, without sockets.
#include <gtest/gtest.h>

#include <cstring>

#include "bytes.h"
#include "hex_bytes.h"
#include "login.h"
#include "packet.h"
#include "tokens.h"

using namespace sim::tds;

using simtest::hexBytes;

namespace {


// Builds a packet by hand, independent of splitMessage: type, status, big-endian length counting
// the 8-byte header, spid 0, packet id 1 and window 0. For example, a 3-byte body gives length 11.
Bytes packet(uint8_t type, uint8_t status, const Bytes& body) {
    Bytes p;
    ByteWriter w(p);
    w.u8(type);
    w.u8(status);
    w.u16be(static_cast<uint16_t>(body.size() + 8));
    w.u16be(0);
    w.u8(1);
    w.u8(0);
    w.bytes(body);
    return p;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// ---------- packets ----------

TEST(PacketAssembler, GathersOnePacketMessage) {
    PacketAssembler a;
    std::vector<RawMessage> out;
    // One packet with end-of-message yields a message at once and leaves the assembler between
    // messages.
    ASSERT_TRUE(a.feed(packet(kSqlBatch, kEndOfMessage, {1, 2, 3}), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, kSqlBatch);
    EXPECT_EQ(out[0].payload, (Bytes{1, 2, 3}));
    EXPECT_FALSE(a.midMessage());
}

TEST(PacketAssembler, GathersPacketsUntilEndOfMessageWhateverTheirIds) {
    PacketAssembler a;
    std::vector<RawMessage> out;
    const Bytes stream =
        concat({packet(kSqlBatch, 0, {1}), packet(kSqlBatch, 0, {2}), packet(kSqlBatch, 1, {3})});
    ASSERT_TRUE(a.feed(stream, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].payload, (Bytes{1, 2, 3}));
}

TEST(PacketAssembler, AcceptsTheStreamCutAnywhere) {
    const Bytes stream = concat({packet(kPrelogin, 1, {9, 9}), packet(kSqlBatch, 0, {1, 2}),
                                 packet(kSqlBatch, 1, {3}), packet(kAttention, 1, {})});
    // Every chunk size from 1 byte to the whole stream is tried, so headers and bodies are cut at
    // every possible offset, and the result must not depend on where the reads break.
    for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        PacketAssembler a;
        std::vector<RawMessage> out;
        for (size_t i = 0; i < stream.size(); i += chunk) {
            ASSERT_TRUE(a.feed(ByteSpan(stream).subspan(i, std::min(chunk, stream.size() - i)), out));
        }
        ASSERT_EQ(out.size(), 3u) << "chunk " << chunk;
        EXPECT_EQ(out[0].type, kPrelogin);
        EXPECT_EQ(out[1].payload, (Bytes{1, 2, 3}));
        EXPECT_EQ(out[2].type, kAttention);
        EXPECT_TRUE(out[2].payload.empty());
    }
}

TEST(PacketAssembler, RejectsALengthBelowTheHeader) {
    PacketAssembler a;
    std::vector<RawMessage> out;
    // Once failed, the assembler rejects even a well-formed packet and delivers nothing.
    EXPECT_FALSE(a.feed(hexBytes("01 01 00 04 00 00 01 00"), out));
    EXPECT_TRUE(a.failed());
    EXPECT_FALSE(a.feed(packet(kSqlBatch, 1, {1}), out));  // stays failed
    EXPECT_TRUE(out.empty());
}

TEST(PacketAssembler, RejectsAnotherTypeInsideAMessage) {
    PacketAssembler a;
    std::vector<RawMessage> out;
    // A packet of another type that arrives before the current message has ended fails the feed.
    EXPECT_FALSE(a.feed(concat({packet(kSqlBatch, 0, {1}), packet(kRpc, 1, {2})}), out));
    EXPECT_NE(a.error().find("inside a message"), std::string::npos);
}

TEST(PacketAssembler, CapsTheMessageSize) {
    // With a 100-byte cap, the first 60-byte body is accepted, but the second would bring the
    // total to 120, so the feed fails.
    PacketAssembler a(100);
    std::vector<RawMessage> out;
    Bytes body(60, 'x');
    EXPECT_TRUE(a.feed(packet(kSqlBatch, 0, body), out));
    EXPECT_FALSE(a.feed(packet(kSqlBatch, 1, body), out));
    EXPECT_NE(a.error().find("larger than"), std::string::npos);
}

TEST(PacketAssembler, DropsAMessageTheClientMarksIgnore) {
    PacketAssembler a;
    std::vector<RawMessage> out;
    // The ignore bit discards the whole message gathered so far, including the earlier {1}. The
    // next message then starts fresh with {7}.
    ASSERT_TRUE(a.feed(concat({packet(kSqlBatch, 0, {1}), packet(kSqlBatch, kEndOfMessage | kIgnore, {2}),
                               packet(kSqlBatch, 1, {7})}),
                       out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].payload, (Bytes{7}));
}

TEST(PacketAssembler, WaitsForTheRestOfALyingLength) {
    PacketAssembler a;
    std::vector<RawMessage> out;
    EXPECT_TRUE(a.feed(hexBytes("01 01 10 00 00 00 01 00 41 42"), out));  // says 4096 bytes, sends 10
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(a.midMessage());
}

TEST(SplitMessage, SplitsAtThePacketSize) {
    Bytes payload(10000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    // Each 4096-byte packet carries 4088 payload bytes after its 8-byte header, so 10,000 bytes
    // split as 4088, 4088 and 1824, and the last packet is 1832 bytes.
    const auto packets = splitMessage(kReply, payload, 4096, 51);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].size(), 4096u);
    EXPECT_EQ(packets[1].size(), 4096u);
    EXPECT_EQ(packets[2].size(), 10000u - 2 * 4088 + 8);
    EXPECT_EQ(packets[0][1], 0);  // not end of message
    EXPECT_EQ(packets[2][1], kEndOfMessage);
    // The spid sits big-endian at offset 4, and the packet id at offset 6 counts 1, 2, 3 across
    // the message.
    EXPECT_EQ(readU16be(packets[0], 4), 51);  // spid
    EXPECT_EQ(packets[0][6], 1);
    EXPECT_EQ(packets[2][6], 3);
    // Gathered again, they give the payload back.
    PacketAssembler a;
    std::vector<RawMessage> out;
    for (const auto& p : packets) ASSERT_TRUE(a.feed(p, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].payload, payload);
}

TEST(SplitMessage, ExactMultipleLeavesNoEmptyPacket) {
    // 1008 bytes fill exactly two 512-byte packets of 504 payload bytes each, so the second packet
    // has to carry end-of-message itself.
    const auto packets = splitMessage(kReply, Bytes(2 * 504), 512);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].size(), 512u);
    EXPECT_EQ(packets[1][1], kEndOfMessage);
}

TEST(SplitMessage, EmptyMessageIsOneHeader) {
    // Even an empty payload produces one packet, consisting of just the header.
    const auto packets = splitMessage(kReply, {}, 4096);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], hexBytes("04 01 00 08 00 00 01 00"));
}

TEST(PacketWriter, StreamsFullPacketsAndStopsAfterAFailedSend) {
    std::vector<Bytes> sent;
    bool fail = false;
    // The callback records each packet until fail is set, and from then on it refuses.
    PacketWriter w(
        [&](ByteSpan p) {
            if (fail)
                return false;
            sent.emplace_back(p.begin(), p.end());
            return true;
        },
        512);
    // With 512-byte packets, 600 bytes send one full packet holding 504 bytes, and the remaining
    // 96 are buffered until more data or endMessage arrives.
    w.append(Bytes(600, 1));
    EXPECT_EQ(sent.size(), 1u);  // one full packet out, the rest kept back
    EXPECT_EQ(w.buffered(), 600u - 504u);
    fail = true;
    // After a refused send, the writer reports not ok and endMessage fails as well.
    w.append(Bytes(600, 2));
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.endMessage());
}

// ---------- UTF-16 ----------

TEST(Utf16, RoundTripsCzechAndSupplementaryCharacters) {
    const std::string text = "Příliš žluťoučký kůň 😀 €";
    const Bytes utf16 = utf8ToUtf16le(text);
    // utf16Length counts UTF-16 code units, so a character outside the BMP counts as 2 and the
    // byte size is twice the count.
    EXPECT_EQ(utf16.size(), 2 * utf16Length(text));
    EXPECT_EQ(utf16Length("😀"), 2u);
    EXPECT_EQ(utf16leToUtf8(utf16), text);
}

TEST(Utf16, ReplacesInvalidInput) {
    // Bad input in either direction is replaced rather than rejected, so conversion never fails.
    EXPECT_EQ(utf16leToUtf8(hexBytes("00 d8 41 00")),
              "\xEF\xBF\xBD"
              "A");                                              // lone high surrogate
    EXPECT_EQ(utf16leToUtf8(hexBytes("41 00 42")), "A\xEF\xBF\xBD");  // odd byte count
    EXPECT_EQ(utf8ToUtf16le("\xC3"), hexBytes("fd ff"));              // cut UTF-8
    EXPECT_EQ(utf8ToUtf16le("\xC0\x80"), hexBytes("fd ff"));          // overlong
}

// ---------- PRELOGIN ----------

TEST(Prelogin, ReplyIsTheOneThatWorksWithFreeTds) {
    EXPECT_EQ(preloginReply(),
              hexBytes("00 00 1a 00 06 01 00 20 00 01 02 00 21 00 01 03 00 22 00 00 04 00 22 00 01 ff "
                  "10 00 10 00 00 00 02 00 00"));
}

TEST(Prelogin, DecodesAFreeTdsRequest) {
    // VERSION, ENCRYPTION 00, INSTOPT "MSSQLServer", THREADID, MARS 00 as FreeTDS 1.3 sends them.
    const Bytes req =
        hexBytes("00 00 1a 00 06 01 00 20 00 01 02 00 21 00 0c 03 00 2d 00 04 04 00 31 00 01 ff "
            "01 03 00 11 00 00 00 4d 53 53 51 4c 53 65 72 76 65 72 00 00 00 12 34 00");
    std::string error;
    // Failure is reported as an empty optional, with the reason in error.
    const auto p = parsePrelogin(req, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->encryption, 0);
    EXPECT_EQ(p->instance, "MSSQLServer");
    EXPECT_EQ(p->mars, 0);
}

TEST(Prelogin, RejectsOptionsOutsideThePacketAndMissingTerminator) {
    std::string error;
    // An empty buffer fails, while the single-byte request is accepted.
    EXPECT_FALSE(parsePrelogin(hexBytes("00 00 06 00 06 ff"), error));
    EXPECT_FALSE(parsePrelogin(hexBytes("00 00 06 00 00"), error));
    EXPECT_FALSE(parsePrelogin({}, error));
    EXPECT_TRUE(parsePrelogin(hexBytes("ff"), error));
}

TEST(Prelogin, ARepeatedInstanceNameReplacesTheEarlierOne) {
    // INSTOPT twice, "A" then "B": names run together would grow past the packet.
    std::string error;
    const auto twice = parsePrelogin(hexBytes("02 00 0b 00 01 02 00 0c 00 01 ff 41 42"), error);
    ASSERT_TRUE(twice) << error;
    EXPECT_EQ(twice->instance, "B");
}

// ---------- LOGIN7 ----------

TEST(Login7, PasswordObfuscationMatchesTheProtocol) {
    // MS-TDS example: "a" (61 00) is sent as b3 a5.
    EXPECT_EQ(obfuscatePassword(hexBytes("61 00")), hexBytes("b3 a5"));
    EXPECT_EQ(deobfuscatePassword(hexBytes("b3 a5")), "a");
    const std::string pw = "Heslo-ěšč 😀";
    // Czech letters and a supplementary character survive the round trip, so the two functions are
    // inverses beyond ASCII.
    EXPECT_EQ(deobfuscatePassword(obfuscatePassword(utf8ToUtf16le(pw))), pw);
}

TEST(Login7, DecodesWhatItEncodes) {
    Login7 in;
    in.hostName = "pc-17";
    in.userName = "novak";
    in.password = "Heslo-ěšč";
    in.appName = "Korvitan";
    in.serverName = "127.0.0.1";
    in.clientInterface = "ODBC";
    in.language = "us_english";
    in.database = "KorvitanDemo";
    in.packetSize = 8192;
    in.optionFlags2 = 0x03;
    // The login is encoded by buildLogin7 and parsed back, so every field set above must survive
    // unchanged.
    const Bytes payload = buildLogin7(in);
    std::string error;
    const auto out = parseLogin7(payload, error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->tdsVersion, 0x74000004u);
    EXPECT_EQ(out->packetSize, 8192u);
    EXPECT_EQ(out->hostName, "pc-17");
    EXPECT_EQ(out->userName, "novak");
    EXPECT_EQ(out->password, "Heslo-ěšč");
    EXPECT_EQ(out->appName, "Korvitan");
    EXPECT_EQ(out->serverName, "127.0.0.1");
    EXPECT_EQ(out->language, "us_english");
    EXPECT_EQ(out->database, "KorvitanDemo");
    EXPECT_FALSE(out->integratedSecurity());
}

TEST(Login7, RejectsShortPacketsLyingLengthsAndStringsOutside) {
    Login7 in;
    in.userName = "demo";
    in.password = "demo";
    const Bytes good = buildLogin7(in);
    std::string error;
    // A 60-byte prefix of a valid login must be rejected.
    EXPECT_FALSE(parseLogin7(ByteSpan(good).first(60), error));
    Bytes lying = good;
    lying[0] = 0xFF, lying[1] = 0xFF;  // length field larger than the packet
    EXPECT_FALSE(parseLogin7(lying, error));
    Bytes outside = good;
    outside[42] = 0xFF;  // user name: 255+ characters
    EXPECT_FALSE(parseLogin7(outside, error));
    EXPECT_NE(error.find("user name"), std::string::npos);
    Bytes offsetOutside = good;
    // Bytes 40 and 41 become 0xF0 0xFF, which points far beyond the packet.
    offsetOutside[40] = 0xF0, offsetOutside[41] = 0xFF;
    EXPECT_FALSE(parseLogin7(offsetOutside, error));
}

// ---------- tokens ----------

TEST(Tokens, SelectFortyTwoIsByteForByteWhatSqlServerSends) {
    Bytes out;
    TokenWriter w(out);
    std::string problem;
    const std::vector<sim::ColumnInfo> cols{{"x", sim::Type::Int, 0, true}};
    w.colMetadata(cols);
    // problem stays empty when every value fits its column.
    w.row(cols, {sim::Value{int64_t{42}}}, problem);
    w.done(kTokenDone, kDoneCount, kCurCmdSelect, 1);
    EXPECT_EQ(out, hexBytes("81 0100 00000000 0100 26 04 01 7800 d1 04 2a000000 fd 1000 c100 0100000000000000"));
    EXPECT_TRUE(problem.empty());
}

TEST(Tokens, CollationEnvChange) {
    Bytes out;
    TokenWriter(out).envChangeCollation();
    EXPECT_EQ(out, hexBytes("e3 08 00 07 05 09 04 d0 00 34 00"));
}

TEST(Tokens, LoginAckWritesTheVersionBigEndian) {
    Bytes out;
    const uint8_t version[4] = {16, 0, 0x0F, 0xA0};
    TokenWriter(out).loginAck(kTdsVersion74, "X", version);
    EXPECT_EQ(out, hexBytes("ad 0c 00 01 74 00 00 04 01 58 00 10 00 0f a0"));
}

TEST(Tokens, ErrorAndInfo) {
    Bytes out;
    // A message with class 14 and server name "S" is written as an error token, while the class-0
    // message below becomes an info token.
    TokenWriter(out).message(sim::Message{18456, 1, 14, 1, "Hi", ""}, "S");
    EXPECT_EQ(out, hexBytes("aa 14 00 18 48 00 00 01 0e 0200 4800 6900 01 5300 00 01000000"));
    out.clear();
    TokenWriter(out).message(sim::Message{5701, 2, 0, 1, "", "p"}, "");
    EXPECT_EQ(out[0], kTokenInfo);
}

TEST(Tokens, EnvChangeDatabase) {
    Bytes out;
    TokenWriter(out).envChange(kEnvDatabase, "ab", "c");
    EXPECT_EQ(out, hexBytes("e3 09 00 01 02 6100 6200 01 6300"));
}

TEST(Tokens, EveryTypeAndNulls) {
    using sim::ColumnInfo, sim::Type, sim::Value;
    // There is one column per supported type, and s is declared as nvarchar(2).
    const std::vector<ColumnInfo> cols{{"i", Type::Int},   {"b", Type::BigInt},   {"f", Type::Bit},
                                       {"d", Type::Float}, {"t", Type::DateTime}, {"s", Type::NVarChar, 2},
                                       {"n", Type::NText}};
    Bytes meta;
    TokenWriter(meta).colMetadata(cols);
    EXPECT_EQ(meta, hexBytes("81 0700"
                        "00000000 0100 26 04 01 6900"
                        "00000000 0100 26 08 01 6200"
                        "00000000 0100 68 01 01 6600"
                        "00000000 0100 6d 08 01 6400"
                        "00000000 0100 6f 08 01 7400"
                        "00000000 0100 e7 0400 09 04 d0 00 34 01 7300"
                        "00000000 0100 63 feffff7f 09 04 d0 00 34 01 0100 7400 01 6e00"));
    Bytes row;
    std::string problem;
    TokenWriter(row).row(cols,
                         {Value{int64_t{-1}}, Value{int64_t{1} << 33}, Value{int64_t{5}}, Value{1.0},
                          Value{sim::DateTime{1, 300}}, Value{std::string("ab")}, Value{std::string("z")}},
                         problem);
    EXPECT_EQ(row, hexBytes("d1 04 ffffffff 08 0000000002000000 01 01 08 000000000000f03f 08 01000000 2c010000"
                       "0400 6100 6200"
                       "10 eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee 0000000000000000 02000000 7a00"));
    EXPECT_TRUE(problem.empty()) << problem;
    Bytes nulls;
    // A row of seven default-constructed values is written as seven NULLs.
    TokenWriter(nulls).row(cols, std::vector<Value>(7), problem);
    EXPECT_EQ(nulls, hexBytes("d1 00 00 00 00 00 ffff 00"));
}

TEST(Tokens, ValuesThatDoNotFitAreReportedNotSentBroken) {
    using sim::ColumnInfo, sim::Type, sim::Value;
    const std::vector<ColumnInfo> cols{{"s", Type::NVarChar, 2}};
    Bytes row;
    std::string problem;
    // A value longer than nvarchar(2) is cut to the declared length and reported in problem, not
    // sent whole.
    TokenWriter(row).row(cols, {Value{std::string("abc")}}, problem);
    EXPECT_EQ(row, hexBytes("d1 0400 6100 6200"));
    EXPECT_NE(problem.find("longer"), std::string::npos);
    problem.clear();
    row.clear();
    // A string given for a datetime column is a type mismatch, so it is reported as well.
    TokenWriter(row).row({ColumnInfo{"t", Type::DateTime}}, {Value{std::string("x")}}, problem);
    EXPECT_EQ(row, hexBytes("d1 00"));
    EXPECT_FALSE(problem.empty());
    problem.clear();
    row.clear();
    TokenWriter(row).row(cols, {}, problem);  // too few values: NULLs
    EXPECT_EQ(row, hexBytes("d1 ffff"));
    EXPECT_FALSE(problem.empty());
}

TEST(Tokens, CuttingNeverSplitsASurrogatePair) {
    // nvarchar(n) counts UTF-16 code units: "a😀b" needs 4, so nvarchar(2) keeps only "a".
    const std::vector<sim::ColumnInfo> cols{{"s", sim::Type::NVarChar, 2}};
    Bytes row;
    std::string problem;
    TokenWriter(row).row(cols, {sim::Value{std::string("a😀b")}}, problem);
    EXPECT_EQ(row, hexBytes("d1 0200 6100"));
    EXPECT_FALSE(problem.empty());
}

TEST(Tokens, NVarCharLengthOutsideTheRangeIsSentAs4000) {
    // A declared length of 0 or above 4000 is sent as 4000, and 50 is kept.
    EXPECT_EQ(TokenWriter::nvarcharChars({"", sim::Type::NVarChar, 0}), 4000);
    EXPECT_EQ(TokenWriter::nvarcharChars({"", sim::Type::NVarChar, 4001}), 4000);
    EXPECT_EQ(TokenWriter::nvarcharChars({"", sim::Type::NVarChar, 50}), 50);
}

TEST(SqlBatch, SkipsAllHeadersAndDecodesTheText) {
    Bytes p;
    ByteWriter w(p);
    // The total ALL_HEADERS length is 22, which is its own 4 bytes plus one 18-byte header; that
    // header is 4 (length) + 2 (type) + 8 + 4.
    w.u32le(22);
    w.u32le(18);
    w.u16le(2);
    w.u64le(0);
    w.u32le(1);
    w.bytes(utf8ToUtf16le("SELECT N'ž'"));
    std::string error;
    EXPECT_EQ(decodeSqlBatch(p, error), std::optional<std::string>("SELECT N'ž'"));
    // The short inputs cover a headers-only batch, which gives empty text, and three malformed
    // prefixes, which fail.
    EXPECT_EQ(decodeSqlBatch(hexBytes("04 00 00 00"), error), std::optional<std::string>(""));
    EXPECT_FALSE(decodeSqlBatch(hexBytes("05 00 00 00"), error));
    EXPECT_FALSE(decodeSqlBatch(hexBytes("03 00 00 00"), error));
    EXPECT_FALSE(decodeSqlBatch(hexBytes("04 00"), error));
}
