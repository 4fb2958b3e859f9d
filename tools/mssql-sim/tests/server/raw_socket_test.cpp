// The server against hand-made TDS over a raw socket: the exact login exchange, packet sizes,
// ATTENTION, and malformed input (garbage, lying lengths, unknown types, oversize messages), after
// which the server must still serve a new client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "hex_bytes.h"
#include "login.h"
#include "odbc_client.h"
#include "packet.h"
#include "sim_server.h"
#include "tokens.h"

using namespace sim::tds;
using korvitan::test::SimServer;

using simtest::hexBytes;

namespace {

// Options for every RawSocketTest server: the binary and the seed list come from build-time
// macros, and demoSeed is switched off.
korvitan::test::SimServerOptions fakeOptions() {
    korvitan::test::SimServerOptions o;
    o.binary = SIM_FAKE_BINARY;
    o.demoSeed = false;
    o.seeds = {SIM_TEST_SEED};
    return o;
}

// A raw TCP client with a reply reader.
class RawClient {
public:
    // A failed connect only records a non-fatal test failure. The object still exists, so later
    // sends and reads on it fail rather than the constructor throwing.
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ADD_FAILURE() << "connect";
    }
    // Closing the socket here is how the scoped blocks in the tests hang up on the server, for
    // example in the middle of a packet whose length field promised more bytes.
    ~RawClient() { ::close(fd_); }

    // ::send may write only part of the buffer, so this loops until every byte is out.
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return
    // instead of SIGPIPE, which would end the test process. MessageOverTheCapIsClosed depends on
    // that false result.
    bool send(const Bytes& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Each packet that splitMessage produces for packetSize is sent in order. Sending stops at the
    // first packet that fails.
    bool sendMessage(uint8_t type, const Bytes& payload, size_t packetSize = 4096) {
        for (const auto& p : splitMessage(type, payload, packetSize)) {
            if (!send(p))
                return false;
        }
        return true;
    }
    // Reads one reply message; the sizes of its packets go to `packetSizes`. nullopt on EOF/time-out.
    std::optional<Bytes> reply(std::vector<size_t>* packetSizes = nullptr, int timeoutMs = 5000) {
        Bytes payload;
        while (true) {
            // Every packet begins with an 8-byte header. Bytes 2-3 hold the packet length
            // big-endian, and that length includes the header, so a 512-byte packet carries 504
            // payload bytes.
            Bytes header = read(8, timeoutMs);
            if (header.size() < 8)
                return std::nullopt;
            const size_t length = readU16be(header, 2);
            if (packetSizes)
                packetSizes->push_back(length);
            Bytes body = read(length - 8, timeoutMs);
            if (body.size() < length - 8)
                return std::nullopt;
            // Packet bodies are joined until a header carries kEndOfMessage in its status byte.
            // The caller gets the whole message payload without any headers.
            payload.insert(payload.end(), body.begin(), body.end());
            if (header[1] & kEndOfMessage)
                return payload;
        }
    }
    // True when the server closes the connection within the time-out (reading and dropping data).
    bool closedByServer(int timeoutMs = 5000) {
        // Polling in 100 ms steps lets the deadline be checked between waits. Data that arrives is
        // read and dropped; a recv of 0 (orderly close) or an error counts as closed. The result
        // is false if the connection is still open at the deadline.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
        }
        return false;
    }
    // PRELOGIN, then LOGIN7. The PRELOGIN reply is only required to arrive, and the LOGIN7 reply
    // is kept in loginReply, which is empty if none came. An ASSERT here returns only from this
    // helper, so the calling test keeps running and has to check loginReply itself.
    void login(const std::string& user, const std::string& password, uint32_t packetSize = 4096) {
        ASSERT_TRUE(sendMessage(kPrelogin, hexBytes("00 00 06 00 00 ff")));
        ASSERT_TRUE(reply());
        Login7 l;
        l.userName = user;
        l.password = password;
        l.packetSize = packetSize;
        ASSERT_TRUE(sendMessage(kLogin7, buildLogin7(l)));
        loginReply = reply().value_or(Bytes{});
    }
    // The ALL_HEADERS total of 22 is its own 4 bytes plus one 18-byte header. That header is 4
    // bytes of length, 2 of type, 8 of descriptor and 4 of request count, all written below,
    // followed by the SQL as UTF-16LE.
    static Bytes batch(const std::string& sql) {
        Bytes p;
        ByteWriter w(p);
        w.u32le(22);  // ALL_HEADERS as FreeTDS sends it: one transaction descriptor header
        w.u32le(18);
        w.u16le(2);
        w.u64le(0);
        w.u32le(1);
        w.bytes(utf8ToUtf16le(sql));
        return p;
    }
    // Filled by login() with the server's answer to LOGIN7, or left empty when no complete reply
    // arrived.
    Bytes loginReply;

private:
    // Collects up to n bytes and returns fewer when a poll times out or the peer closes. The
    // time-out applies to each wait, not to the whole read. Capping recv at the bytes still
    // missing keeps the next packet's header in the socket for the following call.
    Bytes read(size_t n, int timeoutMs) {
        Bytes out;
        while (out.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            uint8_t buf[65536];
            const ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    int fd_ = -1;
};

// True when needle occurs anywhere in hay as a contiguous run; the tests use it to find tokens
// without depending on their position.
bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Each test gets its own server instance, so sessions and batches seen by one test never mix with
// another's.
class RawSocketTest : public ::testing::Test {
protected:
    SimServer sim{fakeOptions()};
    // A crash or a sanitizer's report in the server fails the test that caused it.
    void TearDown() override {
        // A non-zero exit status fails the test. The server's stderr is attached so a crash or
        // sanitizer report can be read in the failure.
        const int status = sim.stop();
        EXPECT_EQ(status, 0) << "mssql-sim exit status " << status << "; its stderr:\n" << sim.stderrText();
    }
    // A fresh ODBC client with demo/demo and a 5-second limit must connect and run a query. The
    // malformed-input tests call this last to show the earlier connection did not leave the server
    // stuck or dead.
    void expectStillServing() {
        korvitan::test::odbc::Connection c;
        ASSERT_TRUE(c.connect(sim.connectionString("demo", "demo"), 5))
            << c.diagnosticsText() << sim.stderrText();
        EXPECT_TRUE(c.exec("SELECT 42 AS x").ok);
    }
};

}  // namespace

TEST_F(RawSocketTest, PreloginReplyAndLoginSequence) {
    RawClient c(sim.port());
    ASSERT_TRUE(c.sendMessage(kPrelogin, hexBytes("00 00 06 00 00 ff")));
    EXPECT_EQ(c.reply(), preloginReply());
    Login7 l;
    l.userName = "demo";
    l.password = "demo";
    l.appName = "raw";
    ASSERT_TRUE(c.sendMessage(kLogin7, buildLogin7(l)));
    const auto reply = c.reply();
    ASSERT_TRUE(reply);
    // ENVCHANGE database first, LOGINACK with 74 00 00 04, DONE at the end.
    EXPECT_EQ((*reply)[0], kTokenEnvChange);
    // ENVCHANGE is written as a token byte, a 2-byte length, then the change type, so index 3 is
    // the type.
    EXPECT_EQ((*reply)[3], kEnvDatabase);
    EXPECT_TRUE(contains(*reply, hexBytes("e3 08 00 07 05 09 04 d0 00 34 00 ")));
    EXPECT_TRUE(contains(*reply, hexBytes("01 74 00 00 04 ")));
    EXPECT_EQ(Bytes(reply->end() - 13, reply->end()),
              hexBytes("fd 00 00 00 00 00 00 00 00 00 00 00 00 "));
    // Exactly one session must be recorded, so the raw login created a single session on the
    // server.
    EXPECT_EQ(sim.sessions().size(), 1u);
}

TEST_F(RawSocketTest, RepliesAreSplitAtTheNegotiatedPacketSize) {
    RawClient c(sim.port());
    c.login("demo", "demo", 512);
    Bytes expected;
    ByteWriter w(expected);
    w.u8(kTokenEnvChange);
    // The length covers the type byte, then each value as a count byte plus two bytes per
    // character. "512" takes 1+6 bytes and "4096" takes 1+8, for a total of 17.
    w.u16le(static_cast<uint16_t>(1 + 1 + 6 + 1 + 8));
    w.u8(kEnvPacketSize);
    // The new size comes first and the old one after it.
    w.bVarchar("512");
    w.bVarchar("4096");
    EXPECT_TRUE(contains(c.loginReply, expected));
    // The request itself is also split at 512, matching the size just negotiated.
    ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("RANGE 300"), 512));
    std::vector<size_t> sizes;
    const auto reply = c.reply(&sizes);
    ASSERT_TRUE(reply);
    // Three hundred rows make many packets. Every packet but the last must be exactly 512 bytes,
    // and the last may be shorter.
    ASSERT_GT(sizes.size(), 10u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 512u);
    EXPECT_LE(sizes.back(), 512u);
    // The last token: DONE with COUNT, 300 rows.
    EXPECT_EQ(Bytes(reply->end() - 13, reply->end()),
              hexBytes("fd 10 00 c1 00 2c 01 00 00 00 00 00 00 "));
}

// A request for 100 is answered with 512 as the new size, so a value below the limit is raised.
// Only the lower bound is exercised here.
TEST_F(RawSocketTest, PacketSizeOutsideTheLimitsIsClamped) {
    RawClient c(sim.port());
    c.login("demo", "demo", 100);
    Bytes expected;
    ByteWriter w(expected);
    w.bVarchar("512");
    w.bVarchar("4096");
    EXPECT_TRUE(contains(c.loginReply, expected));
}

// After a finished batch, the ATTENTION reply must be the acknowledgement alone. The following
// batch must start with column metadata, showing no stale data was left queued.
TEST_F(RawSocketTest, AttentionAfterTheBatchFinishedIsAcknowledged) {
    RawClient c(sim.port());
    c.login("demo", "demo");
    ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("SELECT 42 AS x")));
    ASSERT_TRUE(c.reply());
    ASSERT_TRUE(c.sendMessage(kAttention, {}));
    EXPECT_EQ(c.reply(), hexBytes("fd 20 00 00 00 00 00 00 00 00 00 00 00 "));
    ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("SELECT 42 AS x")));
    const auto again = c.reply();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->front(), kTokenColMetadata);
}

TEST_F(RawSocketTest, AttentionDuringABatchEndsItWithTheAcknowledgement) {
    RawClient c(sim.port());
    c.login("demo", "demo");
    // ATTENTION is sent at once, without waiting for a reply, so it reaches the server while the
    // batch is still running.
    ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("WAITFOR 20000")));
    ASSERT_TRUE(c.sendMessage(kAttention, {}));
    const auto start = std::chrono::steady_clock::now();
    const auto reply = c.reply();
    ASSERT_TRUE(reply);
    // The 3-second bound checks that the batch was cut short rather than run to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Bytes(reply->end() - 13, reply->end()),
              hexBytes("fd 20 00 00 00 00 00 00 00 00 00 00 00 "));
}

TEST_F(RawSocketTest, RpcAndTransactionManagerGetErrorsNotACrash) {
    RawClient c(sim.port());
    c.login("demo", "demo");
    // Both message types get the same payload and must each produce a reply starting with an error
    // token. Only the first three bytes of the trailing 13-byte token are compared.
    for (uint8_t type : {kRpc, kTransactionManager}) {
        ASSERT_TRUE(c.sendMessage(type, hexBytes("16 00 00 00 12 00 00 00 02 00 ")));
        const auto reply = c.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->front(), kTokenError);
        EXPECT_EQ(Bytes(reply->end() - 13, reply->end() - 10), hexBytes("fd 02 00 "));
    }
    // A batch afterwards must still be answered, showing the error left the session usable.
    ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("SELECT 42 AS x")));
    EXPECT_TRUE(c.reply());
}

// Two RPC calls in one request: each ends with RETURNSTATUS, RETURNVALUE for its OUTPUT parameter
// and DONEPROC; only the last DONEPROC goes without MORE.
TEST_F(RawSocketTest, RpcCallsEndWithReturnValuesAndDoneProc) {
    RawClient c(sim.port());
    c.login("demo", "demo");
    const std::string call = "04 00 45 00 43 00 48 00 4f 00 00 00 02 40 00 78 00 01 26 04 04 2a 00 00 00 ";
    // The request is one ALL_HEADERS, then the same call twice, joined by the ff batch separator.
    ASSERT_TRUE(c.sendMessage(kRpc, hexBytes("04 00 00 00 " + call + "ff " + call)));
    const auto reply = c.reply();
    ASSERT_TRUE(reply);
    const std::string answer =
        "81 01 00 00 00 00 00 01 00 26 04 02 40 00 78 00 "  // COLMETADATA: @x int
        "d1 04 2a 00 00 00 "                                 // ROW: 42
        "ff 11 00 c1 00 01 00 00 00 00 00 00 00 "            // DONEINPROC: count 1, MORE
        "79 07 00 00 00 "                                    // RETURNSTATUS 7
        "ac 00 00 02 40 00 78 00 01 00 00 00 00 01 00 26 04 04 2a 00 00 00 ";  // RETURNVALUE @x = 42
    // The whole reply is compared byte for byte, so an extra, missing or reordered token fails the
    // test.
    EXPECT_EQ(*reply, hexBytes(answer + "fe 01 00 00 00 00 00 00 00 00 00 00 00 " + answer +
                                     "fe 00 00 00 00 00 00 00 00 00 00 00 00 "));
    ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("SELECT 42 AS x")));
    EXPECT_TRUE(c.reply());
}

// The log holds an RPC call readably: the statement as written, values as literals, passwords masked.
TEST_F(RawSocketTest, RpcCallsAreLoggedReadablyWithoutPasswords) {
    // Builds an RPC request: empty ALL_HEADERS, the procedure by name, zero option flags, then
    // each parameter as name, zero status, NVARCHAR with an 8000-byte maximum, collation, byte
    // count and UTF-16LE text.
    auto rpc = [](const std::string& procedure, const std::vector<std::pair<std::string, std::string>>& params) {
        Bytes p;
        ByteWriter w(p);
        w.u32le(4);  // ALL_HEADERS, empty
        w.usVarchar(procedure);
        w.u16le(0);
        for (const auto& [name, value] : params) {
            w.bVarchar(name);
            w.u8(0);
            w.u8(0xE7);  // NVARCHAR(4000)
            w.u16le(8000);
            w.bytes(kCollation);
            const Bytes text = utf8ToUtf16le(value);
            w.u16le(static_cast<uint16_t>(text.size()));
            w.bytes(text);
        }
        return p;
    };
    RawClient c(sim.port());
    c.login("demo", "demo");
    ASSERT_TRUE(c.sendMessage(kRpc, rpc("sp_executesql", {{"", "CREATE LOGIN x WITH PASSWORD = N'Secret1'"}})));
    ASSERT_TRUE(c.reply());
    ASSERT_TRUE(c.sendMessage(kRpc, rpc("ECHO", {{"@password", "Secret2"}, {"@who", "it's"}})));
    ASSERT_TRUE(c.reply());
    std::vector<std::string> texts;
    // sim.batches() lists requests in arrival order, so the two texts line up with the two calls.
    // The apostrophe in it's comes back doubled as an SQL literal.
    for (const auto& b : sim.batches()) texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"RPC sp_executesql: CREATE LOGIN x WITH PASSWORD = N'******'",
                                               "RPC ECHO: @password = N'******', @who = N'it''s'"}));
}

TEST_F(RawSocketTest, BatchWithoutRoomForAllHeadersGetsAnError) {
    RawClient c(sim.port());
    c.login("demo", "demo");
    // The first four bytes, read as the ALL_HEADERS total length, exceed the six-byte payload. The
    // server must answer with an error token rather than a crash or silent close.
    ASSERT_TRUE(c.sendMessage(kSqlBatch, hexBytes("ff ff 00 00 41 00 ")));
    const auto reply = c.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->front(), kTokenError);
}

// Login for tester succeeds only if the non-ASCII characters of the password reach the server
// intact, and one session is then recorded.
TEST_F(RawSocketTest, NonAsciiPasswordIsDecoded) {
    RawClient c(sim.port());
    c.login("tester", "Heslo-ěšč");
    ASSERT_FALSE(c.loginReply.empty());
    EXPECT_TRUE(contains(c.loginReply, hexBytes("ad ")));
    EXPECT_EQ(sim.sessions().size(), 1u);
}

// A failed login must first deliver an error reply and then close the connection.
TEST_F(RawSocketTest, WrongPasswordGetsErrorThenClose) {
    RawClient c(sim.port());
    c.login("demo", "nope");
    ASSERT_FALSE(c.loginReply.empty());
    EXPECT_EQ(c.loginReply.front(), kTokenError);
    EXPECT_TRUE(contains(c.loginReply, hexBytes("18 48 00 00 01 0e ")));
    EXPECT_EQ(Bytes(c.loginReply.end() - 13, c.loginReply.end() - 10), hexBytes("fd 02 00 "));
    EXPECT_TRUE(c.closedByServer());
}

TEST_F(RawSocketTest, GarbageIsClosed) {
    // The fixed seed makes every run send the same junk. The end-of-message bit is forced into the
    // status byte so the server sees the data as a complete message.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        RawClient c(sim.port());
        Bytes junk(1 + rng() % 3000);
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        junk[1] |= kEndOfMessage;
        c.send(junk);
        // Either closed at once, or waiting for the rest of a lying length: then we hang up.
        c.closedByServer(100);
    }
    // Whether each connection closes is not checked; the test passes only if the server survives
    // all twenty rounds.
    expectStillServing();
}

TEST_F(RawSocketTest, LengthBelowTheHeaderIsClosed) {
    RawClient c(sim.port());
    // The length field says 3, which is less than the 8-byte header itself.
    c.send(hexBytes("12 01 00 03 00 00 01 00 "));
    EXPECT_TRUE(c.closedByServer());
    expectStillServing();
}

TEST_F(RawSocketTest, LyingLengthThenHangUp) {
    {
        RawClient c(sim.port());
        c.send(hexBytes("12 01 ff ff 00 00 01 00 00 01 02 "));  // says 65535 bytes, sends 3
    }
    expectStillServing();
}

// An unknown type before login, the same after login, and a valid batch sent before any login must
// each end with the server closing the connection.
TEST_F(RawSocketTest, UnknownPacketTypesAreClosed) {
    {
        RawClient c(sim.port());
        ASSERT_TRUE(c.sendMessage(0x55, hexBytes("01 02 03 ")));
        EXPECT_TRUE(c.closedByServer());
    }
    {
        RawClient c(sim.port());
        c.login("demo", "demo");
        ASSERT_TRUE(c.sendMessage(0x55, hexBytes("01 02 03 ")));
        EXPECT_TRUE(c.closedByServer());
    }
    {
        RawClient c(sim.port());  // a SQL batch before login
        ASSERT_TRUE(c.sendMessage(kSqlBatch, RawClient::batch("SELECT 1")));
        EXPECT_TRUE(c.closedByServer());
    }
    expectStillServing();
}

TEST_F(RawSocketTest, MalformedLoginIsClosed) {
    RawClient c(sim.port());
    ASSERT_TRUE(c.sendMessage(kPrelogin, hexBytes("00 00 06 00 00 ff ")));
    ASSERT_TRUE(c.reply());
    Login7 l;
    l.userName = "demo";
    Bytes bad = buildLogin7(l);
    // Two bytes of an otherwise valid LOGIN7 are overwritten, and the server is expected to drop
    // the connection.
    bad[40] = 0xF0, bad[41] = 0xFF;
    ASSERT_TRUE(c.sendMessage(kLogin7, bad));
    EXPECT_TRUE(c.closedByServer());
    expectStillServing();
}

TEST_F(RawSocketTest, MessageOverTheCapIsClosed) {
    RawClient c(sim.port());
    c.login("demo", "demo");
    // Each packet is 32000 bytes with that length in bytes 2-3 and a zero status byte.
    // End-of-message is never set, so the message only grows until the server stops it.
    Bytes packet(32000, 0);
    packet[0] = kSqlBatch;
    packet[2] = 32000 >> 8;
    packet[3] = 32000 & 0xFF;
    bool sending = true;
    size_t sent = 0;
    // Sending stops once a write fails, which happens after the server closes. The 80 MiB bound
    // ends the loop if it never does.
    while (sending && sent < 80u * 1024 * 1024) {
        sending = c.send(packet);
        sent += packet.size();
    }
    EXPECT_FALSE(sending) << "the server took " << sent << " bytes";
    EXPECT_TRUE(c.closedByServer());
    expectStillServing();
}
