/*
 * Converts between TDS packets and whole messages in both directions. `PacketAssembler` is an
 * incremental state machine: it gathers an 8-byte header, then that packet's body, and appends
 * bodies to the current message until a packet with end-of-message. It keeps state between `feed`
 * calls, so packets may arrive split across reads. `PacketWriter` goes the other way: it buffers
 * appended bytes, sends full packets with status 0 through its send function, and sends the
 * remainder with end-of-message. `splitMessage` wraps a writer that collects packets into a
 * vector.
 */
#include "packet.h"

#include <algorithm>

namespace sim::tds {

// The loop stops when `data` runs out or an error is set. Any partial header or body is kept in
// the members for the next call.
bool PacketAssembler::feed(ByteSpan data, std::vector<RawMessage>& out) {
    size_t i = 0;
    while (i < data.size() && error_.empty()) {
        if (!inBody_) {
            // Only the bytes the header still lacks are taken; with 3 header bytes already held,
            // at most 5 more are taken.
            const size_t take = std::min(kHeaderSize - header_.size(), data.size() - i);
            header_.insert(header_.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                           data.begin() + static_cast<std::ptrdiff_t>(i + take));
            i += take;
            if (header_.size() < kHeaderSize)
                break;
            const uint8_t type = header_[0];
            packetStatus_ = header_[1];
            const size_t length = readU16be(header_, 2);
            header_.clear();
            // The length field includes the 8-byte header, so 8 means an empty body and anything
            // below 8 is an error.
            if (length < kHeaderSize) {
                error_ = "packet length " + std::to_string(length) + " is below the header size";
                break;
            }
            if (inMessage_ && type != current_.type) {
                error_ = "packet of type " + std::to_string(type) + " inside a message of type " +
                         std::to_string(current_.type);
                break;
            }
            if (!inMessage_) {
                inMessage_ = true;
                // The message keeps the status of its first packet, because the reset flags are
                // read from there.
                current_ = RawMessage{type, packetStatus_, {}};
            }
            bodyLeft_ = length - kHeaderSize;
            // The cap is checked at each header, before any of that packet's body is copied, so an
            // oversized message is refused without buffering it.
            if (current_.payload.size() + bodyLeft_ > maxMessage_) {
                error_ = "message larger than " + std::to_string(maxMessage_) + " bytes";
                break;
            }
            inBody_ = true;
        }
        const size_t take = std::min(bodyLeft_, data.size() - i);
        current_.payload.insert(current_.payload.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                                data.begin() + static_cast<std::ptrdiff_t>(i + take));
        i += take;
        bodyLeft_ -= take;
        if (bodyLeft_ == 0) {
            inBody_ = false;
            if (packetStatus_ & kEndOfMessage) {
                inMessage_ = false;
                // An ignored message is dropped, but the state is still reset so the next packet
                // starts a new message.
                if (!(packetStatus_ & kIgnore))
                    out.push_back(std::move(current_));
                current_ = RawMessage{};
            }
        }
    }
    return error_.empty();
}

// The collecting send always returns true, so the writer never fails here.
std::vector<Bytes> splitMessage(uint8_t type, ByteSpan payload, size_t packetSize, uint16_t spid) {
    std::vector<Bytes> packets;
    PacketWriter w(
        [&](ByteSpan p) {
            packets.emplace_back(p.begin(), p.end());
            return true;
        },
        packetSize, spid);
    w.setType(type);
    w.append(payload);
    w.endMessage();
    return packets;
}

void PacketWriter::append(ByteSpan data) {
    if (!ok_)
        return;
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    // The body per packet is the packet size minus the header: 4096 gives 4088.
    const size_t body = packetSize_ - kHeaderSize;
    // Keep at least one byte back so the message's last packet is never empty.
    if (buffer_.size() <= body)
        return;
    size_t sent = 0;
    while (buffer_.size() - sent > body) {
        // On a failed send, `sendPacket` has already cleared `ok_`, so later `append` calls return
        // at once and `endMessage` reports failure.
        if (!sendPacket(0, buffer_.data() + sent, body)) {
            buffer_.clear();
            return;
        }
        sent += body;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(sent));
}

bool PacketWriter::endMessage() {
    if (!ok_) {
        buffer_.clear();
        return false;
    }
    const size_t body = packetSize_ - kHeaderSize;
    size_t sent = 0;
    // This loop covers a buffer that is still larger than one body when the message ends.
    while (buffer_.size() - sent > body) {
        if (!sendPacket(0, buffer_.data() + sent, body))
            break;
        sent += body;
    }
    if (ok_)
        sendPacket(kEndOfMessage, buffer_.data() + sent, buffer_.size() - sent);
    buffer_.clear();
    // Packet ids restart at 1 for the next message.
    packetId_ = 1;
    return ok_;
}

bool PacketWriter::sendPacket(uint8_t status, const uint8_t* data, size_t len) {
    Bytes packet;
    packet.reserve(kHeaderSize + len);
    ByteWriter w(packet);
    w.u8(type_);
    w.u8(status);
    w.u16be(static_cast<uint16_t>(kHeaderSize + len));
    w.u16be(spid_);
    // `packetId_` is a uint8_t, so after 255 it wraps to 0.
    w.u8(packetId_++);
    w.u8(0);
    packet.insert(packet.end(), data, data + len);
    if (!send_(packet))
        ok_ = false;
    return ok_;
}

}  // namespace sim::tds
