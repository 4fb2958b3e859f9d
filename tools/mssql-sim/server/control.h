// The control port: a line protocol on a second loopback port through which tests fix the clock,
// drop connections, read the batch log and so on. Each command is one line; the reply is zero or
// more data lines and then `ok` or `error <text>`.
#pragma once

#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../engine/engine.h"
#include "listener.h"
#include "server.h"

namespace sim::server {

// Escapes backslash, CR, LF and TAB as \\ \r \n \t; unescape reverses it (unknown escapes are kept).
std::string escapeText(const std::string& text);
std::string unescapeText(const std::string& text);

// "YYYY-MM-DD HH:MM:SS[.mmm]" <-> DateTime (milliseconds rounded to 1/300 s).
std::optional<DateTime> parseDateTime(const std::string& text);
std::string formatDateTime(DateTime value);

// Executes control commands against a server; no sockets (see ControlServer).
class ControlHandler {
public:
    explicit ControlHandler(Server& server) : server_(server) {}
    // Returns the reply lines, the last one `ok` or `error <text>`.
    std::vector<std::string> execute(const std::string& line);

private:
    Server& server_;
};

class ControlServer {
public:
    explicit ControlServer(Server& server) : handler_(server) {}
    ~ControlServer();
    uint16_t start(const std::string& host, uint16_t port);
    void stop();
    uint16_t port() const { return listener_.port(); }

private:
    struct Client {
        int fd;
        std::thread thread;
        bool done = false;
    };
    void serve(Client* client);

    ControlHandler handler_;
    Listener listener_;
    std::mutex mutex_;
    std::list<Client> clients_;
    bool stopping_ = false;
};

}  // namespace sim::server
