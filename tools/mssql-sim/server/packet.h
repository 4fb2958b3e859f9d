// TDS packets: gathering a client's packets into messages and splitting replies at the packet size.
// Pure code over byte buffers; no sockets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bytes.h"

namespace sim::tds {

enum PacketType : uint8_t {
    kSqlBatch = 0x01,
    kRpc = 0x03,
    kReply = 0x04,
    kAttention = 0x06,
    kTransactionManager = 0x0E,
    kLogin7 = 0x10,
    kPrelogin = 0x12,
};

enum PacketStatus : uint8_t {
    kEndOfMessage = 0x01,
    kIgnore = 0x02,
    kResetConnection = 0x08,
    kResetConnectionSkipTran = 0x10,
};

constexpr size_t kHeaderSize = 8;
constexpr size_t kDefaultPacketSize = 4096;
constexpr size_t kMinPacketSize = 512;
constexpr size_t kMaxPacketSize = 32767;
constexpr size_t kDefaultMaxMessage = 64u * 1024 * 1024;

struct RawMessage {
    uint8_t type = 0;
    uint8_t status = 0;  // status bits of the message's first packet (reset flags live there)
    Bytes payload;
};

// Gathers packets until end-of-message. Packet ids are not checked (FreeTDS sends 1 for every
// packet). A packet of another type in the middle of a message, a length below the header size or a
// message over the size cap is a protocol error: the assembler stops and keeps the reason.
class PacketAssembler {
public:
    explicit PacketAssembler(size_t maxMessage = kDefaultMaxMessage) : maxMessage_(maxMessage) {}

    // Consumes `data`, appending every completed message to `out`. Returns false once a protocol
    // error happened (then and afterwards); messages completed before the error are still delivered.
    bool feed(ByteSpan data, std::vector<RawMessage>& out);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // True while part of a packet or of a message is waiting for more bytes.
    bool midMessage() const { return !header_.empty() || inMessage_; }

private:
    size_t maxMessage_;
    std::string error_;
    Bytes header_;         // bytes of the current packet header gathered so far
    size_t bodyLeft_ = 0;  // payload bytes of the current packet still to come
    bool inBody_ = false;
    uint8_t packetStatus_ = 0;
    bool inMessage_ = false;
    RawMessage current_;
};

// Splits one message into packets of at most `packetSize` bytes (header included).
std::vector<Bytes> splitMessage(uint8_t type, ByteSpan payload, size_t packetSize, uint16_t spid = 0);

// Streams a reply message: buffers appended bytes, sends every full packet at once and the rest with
// end-of-message. A failed send makes the writer drop everything that follows.
class PacketWriter {
public:
    using SendFn = std::function<bool(ByteSpan)>;
    PacketWriter(SendFn send, size_t packetSize = kDefaultPacketSize, uint16_t spid = 0)
        : send_(std::move(send)), packetSize_(packetSize), spid_(spid) {}

    void setPacketSize(size_t size) { packetSize_ = size; }
    size_t packetSize() const { return packetSize_; }
    void setSpid(uint16_t spid) { spid_ = spid; }

    void append(ByteSpan data);
    // Type of the packets of the messages written (replies by default).
    void setType(uint8_t type) { type_ = type; }
    // Sends what is buffered as the message's last packet (an empty message gets one empty packet).
    bool endMessage();
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    size_t buffered() const { return buffer_.size(); }
    // Forgets the buffered bytes of the current message without sending them.
    void discardBuffered() { buffer_.clear(); }

private:
    bool sendPacket(uint8_t status, const uint8_t* data, size_t len);

    SendFn send_;
    size_t packetSize_;
    uint16_t spid_;
    uint8_t type_ = kReply;
    Bytes buffer_;
    uint8_t packetId_ = 1;
    bool ok_ = true;
};

}  // namespace sim::tds
