/*
 * Accepts TCP connections on a background thread and passes each accepted socket to a
 * caller-supplied callback. `start` binds and listens on an IPv4 address, records the port
 * actually bound, creates a wake-up pipe and then launches the thread that runs `loop`. `loop`
 * polls the listening socket and the pipe's read end together, so `stop` can end it by writing one
 * byte to the pipe, joining the thread and closing all three descriptors. `sendAll` is a
 * standalone helper for writing a whole buffer to a connected socket.
 */
#include "listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim::server {

// `send` may write fewer bytes than asked, so this loops until every byte is out. EINTR retries
// the call and any other error returns false. MSG_NOSIGNAL turns a closed peer into an error
// return rather than a SIGPIPE. An empty span returns true without calling `send`.
bool sendAll(int fd, tds::ByteSpan data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

Listener::~Listener() {
    stop();
}

void Listener::start(const std::string& host, uint16_t port, AcceptFn onAccept) {
    onAccept_ = std::move(onAccept);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("not an IPv4 address: " + host);
    }
    // The error text is copied before `close`, because `close` could overwrite errno.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) {
        const std::string err = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + err);
    }
    // When `port` is 0 the kernel picks the port, so the real one is read back here for `port()`.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // This is the self-pipe that `stop` writes to; `poll` in `loop` watches its read end next to
    // the listening socket.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    // The thread is started only after every descriptor is set, because `loop` reads them without
    // locking. `onAccept_` then runs on this thread.
    thread_ = std::thread([this] { loop(); });
}

void Listener::stop() {
    // If `start` never ran, `wakeWrite_` is -1 and the thread is not joinable, so the call only
    // resets the fields. That is what lets the destructor call `stop` again after an explicit
    // `stop`.
    if (wakeWrite_ >= 0) {
        const char c = 'x';
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Descriptors are closed only after the join, so `loop` never polls a closed descriptor.
    for (int* fd : {&fd_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void Listener::loop() {
    while (true) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked before the listening socket, so a connection that is waiting
        // does not delay shutdown.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                // When the descriptor limit is hit, the pending connection stays queued and `poll`
                // reports it again at once. Sleeping 50 ms keeps that from becoming a busy spin.
                // Other accept errors simply go around the loop again.
                if (errno == EMFILE || errno == ENFILE)
                    ::usleep(50000);
                continue;
            }
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // From here on the callback owns `client`; the listener never closes it.
            onAccept_(client);
        }
    }
}

}  // namespace sim::server
