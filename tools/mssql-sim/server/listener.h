// Listener: accepts TCP connections on a loopback port and hands each socket to a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "bytes.h"

namespace sim::server {

// Sends all of `data` (MSG_NOSIGNAL); false when the peer is gone.
bool sendAll(int fd, tds::ByteSpan data);

class Listener {
public:
    using AcceptFn = std::function<void(int fd)>;  // takes ownership of the socket

    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds host:port (port 0 = a free port) and starts the accept thread. Throws
    // std::runtime_error when the address cannot be bound.
    void start(const std::string& host, uint16_t port, AcceptFn onAccept);
    // Stops accepting and closes the listening socket; joins the accept thread. Idempotent.
    void stop();
    uint16_t port() const { return port_; }

private:
    void loop();

    int fd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    uint16_t port_ = 0;
    AcceptFn onAccept_;
    std::thread thread_;
};

}  // namespace sim::server
