// libFuzzer target over the pure protocol code of mssql-sim: packet gathering, PRELOGIN, LOGIN7,
// SQL batch and RPC decoding, UTF-16 conversion and packet splitting. No sockets, no engine.
//
// Input: byte 0 chooses the chunk size (1..256) in which the rest is fed to the PacketAssembler,
// as the network might cut it; every gathered message is then decoded as all four request kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bytes.h"
#include "login.h"
#include "packet.h"
#include "rpc.h"

using namespace sim::tds;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void decodeEverything(ByteSpan payload) {
    std::string error;
    if (auto p = parsePrelogin(payload, error))
        check(p->instance.size() <= payload.size());
    error.clear();
    if (auto l = parseLogin7(payload, error)) {
        // Whatever decodes must encode and decode to the same strings.
        const Bytes again = buildLogin7(*l);
        std::string error2;
        const auto l2 = parseLogin7(again, error2);
        check(l2.has_value());
        check(l2->userName == l->userName && l2->password == l->password && l2->database == l->database &&
              l2->appName == l->appName);
    }
    error.clear();
    if (auto text = decodeSqlBatch(payload, error)) {
        // Valid UTF-8 out: converting back and forth is stable.
        check(utf16leToUtf8(utf8ToUtf16le(*text)) == *text);
    }
    error.clear();
    if (auto calls = decodeRpc(payload, error)) {
        check(!calls->empty());
        for (const auto& call : *calls) {
            check(!call.procedure.empty());
            // Every decoded value can be logged; text stays valid UTF-8.
            const std::string log = rpcLogText(call);
            check(utf16leToUtf8(utf8ToUtf16le(log)) == log);
        }
    } else {
        check(!error.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0];
    const ByteSpan stream(data + 1, size - 1);

    PacketAssembler assembler(1 << 20);
    std::vector<RawMessage> messages;
    for (size_t i = 0; i < stream.size() && !assembler.failed(); i += chunk) {
        assembler.feed(stream.subspan(i, std::min(chunk, stream.size() - i)), messages);
    }
    // The same stream in one piece gives the same messages.
    PacketAssembler whole(1 << 20);
    std::vector<RawMessage> wholeMessages;
    whole.feed(stream, wholeMessages);
    check(whole.failed() == assembler.failed());
    check(wholeMessages.size() == messages.size());

    for (const auto& m : messages) {
        decodeEverything(m.payload);
        // Splitting a message and gathering it again is lossless at any packet size.
        const size_t packetSize = 512 + (m.payload.size() % 3) * 1000;
        PacketAssembler re;
        std::vector<RawMessage> out;
        for (const auto& p : splitMessage(m.type, m.payload, packetSize)) {
            check(p.size() <= packetSize);
            re.feed(p, out);
        }
        check(out.size() == 1 && out[0].payload == m.payload && out[0].type == m.type);
    }
    // The raw input as a payload too (what a gathered message could hold).
    decodeEverything(stream);
    return 0;
}
