// Server: the TDS listener, its connections and the switches the control port turns.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../engine/engine.h"
#include "listener.h"
#include "packet.h"

namespace sim::server {

class Connection;

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;                            // 0: a free port
    size_t maxMessage = tds::kDefaultMaxMessage;  // larger client messages close the connection
    std::string serverName = "MSSQL-SIM";         // in ERROR/INFO tokens
};

struct SessionRow {
    int spid = 0;
    std::string login;
    std::string program;
    std::string database;
};

// A lost link for tests: the armed session's next batch runs, then the connection closes.
enum class DropFault { None, BeforeReply, AfterReply };

// An error for tests: the next batch whose text contains `match` is not run and gets this error.
struct InjectedError {
    std::string match;
    int number = 50000;
    int severity = 16;
    std::string message;
};

struct BatchRecord {
    int spid = 0;
    std::string login;
    std::string program;
    std::string text;
};

class Server {
public:
    explicit Server(Engine& engine, ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Starts listening; returns the port. Throws std::runtime_error when it cannot bind.
    uint16_t start();
    // Stops accepting, closes every connection and joins their threads. Idempotent.
    void stop();
    uint16_t port() const { return listener_.port(); }

    Engine& engine() { return engine_; }
    const ServerOptions& options() const { return options_; }

    // --- switches of the control port ---
    // While on, new connections are never answered, and the batches of logged-in sessions wait
    // unanswered (as behind a lock that is never released) until it is off again or the client
    // cancels them.
    void setHang(bool on) { hang_ = on; }
    bool hang() const { return hang_; }
    void setRefuseLogins(bool on) { refuseLogins_ = on; }
    bool refuseLogins() const { return refuseLogins_; }
    // Logged-in sessions, by spid.
    std::vector<SessionRow> sessions() const;
    // Closes a session's connection at once; false when no session has that spid.
    bool drop(int spid);
    // Closes every client connection (logged in or not) at once.
    void dropAll();
    // The session's nth batch from now runs, then the connection closes before or after its reply.
    bool armDrop(int spid, DropFault fault, int nth = 1);
    // The same for every session connected now; returns how many.
    int armDropAll(DropFault fault, int nth = 1);
    std::vector<BatchRecord> batches() const;
    void clearBatches();
    // Armed errors are taken in order, each by the first batch (of any session) that matches it.
    void injectError(InjectedError error);
    std::optional<InjectedError> takeInjectedError(const std::string& batchText);

    // --- used by connections ---
    int allocateSpid() { return nextSpid_++; }
    void recordBatch(BatchRecord record);

private:
    struct Entry {
        std::shared_ptr<Connection> connection;
        std::thread thread;
    };
    void accept(int fd);
    void reapFinished();  // joins connections that ended; caller holds mutex_

    Engine& engine_;
    ServerOptions options_;
    Listener listener_;
    std::atomic<bool> hang_{false};
    std::atomic<bool> refuseLogins_{false};
    std::atomic<int> nextSpid_{51};
    mutable std::mutex mutex_;
    std::list<Entry> connections_;
    bool stopping_ = false;
    mutable std::mutex logMutex_;
    std::vector<BatchRecord> batches_;
    std::mutex injectedMutex_;
    std::vector<InjectedError> injected_;
};

}  // namespace sim::server
