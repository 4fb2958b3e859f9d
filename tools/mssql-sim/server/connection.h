// Connection: one client socket from PRELOGIN to close. Two threads: run() (the caller's thread)
// handles requests one at a time; a reader thread gathers packets meanwhile, so an ATTENTION that
// arrives while a batch runs is seen at once (it sets the sink's cancelled flag).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "../engine/engine.h"
#include "login.h"
#include "packet.h"
#include "server.h"

namespace sim::server {

class BatchSink;

class Connection {
public:
    Connection(Server& server, int fd);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Serves the client until it leaves, misbehaves or is dropped; then closes the socket.
    void run();
    // From any thread: closes the link at once (both directions); run() then ends.
    void shutdown();
    bool finished() const { return finished_; }
    int spid() const { return spid_; }
    SessionRow sessionRow() const;
    // The nth batch from now runs; the link then closes before or after its reply goes out.
    void armDrop(DropFault fault, int nth);

private:
    friend class BatchSink;
    struct Event {
        enum Kind { Closed, Attention, Request } kind = Closed;
        tds::RawMessage message;
    };

    void readLoop();
    Event nextEvent();
    void serve();
    bool handlePrelogin(const tds::RawMessage& m);
    bool handleLogin(const tds::RawMessage& m);
    void failLogin(const std::optional<Message>& first, const std::string& user);
    bool handleBatch(const tds::RawMessage& m);
    bool handleRpc(const tds::RawMessage& m);
    bool runRequest(const tds::RawMessage& m, const std::string& text, const std::function<void(BatchSink&)>& execute);
    void replyError(const std::string& text, int number = 50000, int severity = 16);
    // Holds a batch back while the server hangs; false when the link closed meanwhile.
    bool waitWhileHung();
    void acknowledgeAttention();
    bool attentionPending() const { return attention_.load() > 0; }
    void closeGracefully();
    void setDatabase(const std::string& db);

    Server& server_;
    int fd_;
    std::mutex fdMutex_;
    bool fdClosed_ = false;
    std::atomic<bool> finished_{false};
    std::mutex dropMutex_;
    DropFault dropFault_ = DropFault::None;
    int dropCountdown_ = 0;  // batches until the armed one, itself included
    std::atomic<int> spid_{0};
    std::atomic<int> attention_{0};
    std::atomic<bool> closing_{false};  // dropped, stopped or the client went away

    std::thread reader_;
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<tds::RawMessage> queue_;
    bool readerDone_ = false;
    bool stopReading_ = false;

    tds::PacketWriter writer_;
    std::unique_ptr<Session> session_;
    SessionInfo info_;
    mutable std::mutex infoMutex_;
    std::string database_;  // cached for the control port (the session is busy in run())
};

}  // namespace sim::server
