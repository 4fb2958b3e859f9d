/*
 * Serves one client connection with two threads: a reader that gathers TDS packets from the socket
 * into messages, queues requests and counts attentions, and the thread calling run(), which takes
 * events off that queue and walks the client through prelogin, login, then SQL batches and RPC
 * calls. Requests run on the connection's engine session, and BatchSink turns the engine's result
 * callbacks into tokens written to the client as they come. queueMutex_ and queueCv_ coordinate
 * the two threads, attention_ and closing_ let a running batch notice a cancel or a lost client,
 * and fdMutex_ guards the socket descriptor. Faults armed through the control port are applied per
 * request in runRequest.
 */
#include "connection.h"

#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "rpc.h"
#include "tokens.h"

namespace sim::server {

namespace {

constexpr uint8_t kProductVersion[4] = {16, 0, 0x0F, 0xA0};  // 16.0.4000
constexpr const char* kProductName = "Microsoft SQL Server";
// The reader stops reading the socket while this many requests wait for the serving thread.
constexpr size_t kMaxQueuedMessages = 16;

void logLine(const std::string& text) {
    std::fprintf(stderr, "mssql-sim: %s\n", text.c_str());
    std::fflush(stderr);
}

// Maps the engine's kind of completion to DONEINPROC, DONEPROC or plain DONE; Statement and any
// other value give plain DONE.
uint8_t doneToken(DoneKind kind) {
    switch (kind) {
        case DoneKind::InProc:
            return tds::kTokenDoneInProc;
        case DoneKind::Proc:
            return tds::kTokenDoneProc;
        case DoneKind::Statement:
            break;
    }
    return tds::kTokenDone;
}

}  // namespace

// Turns the engine's ResultSink calls into tokens, streamed to the client through the connection's
// PacketWriter. The last DONE is held back until the next token shows whether it needs MORE.
class BatchSink final : public ResultSink {
public:
    // With discard set, every callback is ignored and finish writes nothing, so the batch runs but
    // no reply is sent.
    BatchSink(Connection& c, bool discard) : c_(c), discard_(discard) {}

    // Remembers the columns for the rows that follow; an empty list sends no metadata, so rows
    // until the next columns call are dropped by row().
    void columns(const std::vector<ColumnInfo>& cols) override {
        if (stopped())
            return;
        cols_ = cols;
        if (cols.empty())
            return;
        // A DONE held back from the previous result is written first, with MORE set because this
        // token follows it.
        flushPending();
        tds::TokenWriter(buf_).colMetadata(cols);
        hadColumns_ = true;
        push();
    }
    void row(const std::vector<Value>& values) override {
        if (stopped())
            return;
        if (cols_.empty()) {
            logLine("engine sent a row without columns (ignored)");
            return;
        }
        flushPending();
        std::string problem;
        tds::TokenWriter(buf_).row(cols_, values, problem);
        // Conversion problems are logged at most five times per batch, and what the writer
        // produced is still sent.
        if (!problem.empty() && problemsLogged_++ < 5)
            logLine("engine result: " + problem);
        push();
    }
    void done(DoneKind kind, bool error, std::optional<int64_t> rowCount) override {
        if (stopped())
            return;
        flushPending();
        uint16_t status = 0;
        if (error)
            status |= tds::kDoneError;
        if (rowCount)
            status |= tds::kDoneCount;
        // The DONE is kept in pending_ rather than written, because whether it carries MORE
        // depends on whether another token follows; curCmd marks a SELECT when column metadata was
        // sent since the previous DONE.
        pending_ =
            Pending{doneToken(kind), status, static_cast<uint16_t>(hadColumns_ ? tds::kCurCmdSelect : 0),
                    rowCount ? static_cast<uint64_t>(*rowCount) : 0};
        hadColumns_ = false;
        // Clearing the columns makes a row that arrives before new metadata be rejected.
        cols_.clear();
    }
    void message(const Message& msg) override {
        if (stopped())
            return;
        flushPending();
        tds::TokenWriter(buf_).message(msg, c_.server_.options().serverName);
        push();
    }
    void returnStatus(int32_t status) override {
        if (stopped())
            return;
        flushPending();
        tds::TokenWriter(buf_).returnStatus(status);
        push();
    }
    void returnValue(int ordinal, const std::string& name, const ColumnInfo& type, const Value& value) override {
        if (stopped())
            return;
        flushPending();
        std::string problem;
        tds::TokenWriter(buf_).returnValue(static_cast<uint16_t>(ordinal), name, type, value, problem);
        if (!problem.empty() && problemsLogged_++ < 5)
            logLine("engine output parameter: " + problem);
        push();
    }
    void databaseChanged(const std::string& newDb, const std::string& oldDb) override {
        // The connection's database is updated even when the reply is discarded or cancelled, so
        // sessionRow reports the session's actual database.
        c_.setDatabase(newDb);
        if (stopped())
            return;
        flushPending();
        tds::TokenWriter w(buf_);
        w.envChange(tds::kEnvDatabase, newDb, oldDb);
        w.message(Message{5701, 2, 0, 1, "Changed database context to '" + newDb + "'.", ""},
                  c_.server_.options().serverName);
        push();
    }
    // True once the client has sent an attention, the reader has lost the socket or a write has
    // failed; the engine can poll it to stop early. A discarding sink reports false so its batch
    // runs to the end.
    bool cancelled() const override {
        if (discard_)
            return false;
        return c_.attentionPending() || c_.closing_ || !c_.writer_.ok();
    }

    // An exception from the engine: reported as an error of the batch (or RPC call).
    void internalError(const std::string& what, DoneKind kind) {
        // Error 50000 at severity 16, then a DONE with the error bit, which is the reply's last
        // DONE unless more tokens follow.
        message(Message{50000, 1, 16, 1, "mssql-sim internal error: " + what, ""});
        done(kind, true, std::nullopt);
    }

    // Ends the reply: the held-back DONE without MORE, or the attention acknowledgement.
    void finish() {
        if (discard_)
            return;
        tds::TokenWriter w(buf_);
        // A pending attention wins: the held-back DONE is dropped and the reply ends with a DONE
        // carrying the attention bit; exchange(0) clears the count in the same step.
        if (c_.attention_.exchange(0) > 0) {
            pending_.reset();
            w.done(tds::kTokenDone, tds::kDoneAttention, 0, 0);
        } else if (pending_) {
            // The last DONE of a reply must not carry MORE.
            pending_->status &= static_cast<uint16_t>(~tds::kDoneMore);
            w.done(pending_->token, pending_->status, pending_->curCmd, pending_->count);
            pending_.reset();
        } else {
            // A reply in which the engine reported no DONE still ends with one final DONE.
            w.done(tds::kTokenDone, tds::kDoneFinal, 0, 0);
        }
        push();
        c_.writer_.endMessage();
    }

private:
    struct Pending {
        uint8_t token;
        uint16_t status;
        uint16_t curCmd;
        uint64_t count;
    };
    bool stopped() const { return discard_ || cancelled(); }
    void flushPending() {
        if (!pending_)
            return;
        tds::TokenWriter(buf_).done(pending_->token, pending_->status | tds::kDoneMore, pending_->curCmd,
                                    pending_->count);
        pending_.reset();
    }
    // Hands each token to the writer as soon as it is built instead of holding the whole reply in
    // buf_.
    void push() {
        c_.writer_.append(buf_);
        buf_.clear();
    }

    Connection& c_;
    bool discard_;
    tds::Bytes buf_;
    std::vector<ColumnInfo> cols_;
    std::optional<Pending> pending_;
    bool hadColumns_ = false;
    int problemsLogged_ = 0;
};

Connection::Connection(Server& server, int fd)
    : server_(server), fd_(fd), writer_([this](tds::ByteSpan b) { return sendAll(fd_, b); }) {}

// Closes the socket only if run() has not; the flag under fdMutex_ keeps the descriptor from being
// closed twice.
Connection::~Connection() {
    std::lock_guard lock(fdMutex_);
    if (!fdClosed_)
        ::close(fd_);
    fdClosed_ = true;
}

// Sets closing_ first so a running batch sees cancellation, then shuts down both directions, which
// makes a blocked recv in the reader return; the descriptor stays open, so fd_ remains valid for
// that recv.
void Connection::shutdown() {
    closing_ = true;
    std::lock_guard lock(fdMutex_);
    if (!fdClosed_)
        ::shutdown(fd_, SHUT_RDWR);
}

// runRequest decrements the countdown once per request that reaches the fault check, and the fault
// fires when it hits exactly zero; a countdown of 1 fires on the next request.
void Connection::armDrop(DropFault fault, int nth) {
    std::lock_guard lock(dropMutex_);
    dropFault_ = fault;
    dropCountdown_ = nth;
}

SessionRow Connection::sessionRow() const {
    // Copied under infoMutex_ because the login data and database are written by this connection's
    // thread.
    std::lock_guard lock(infoMutex_);
    return SessionRow{spid_, info_.login, info_.program, database_};
}

void Connection::setDatabase(const std::string& db) {
    std::lock_guard lock(infoMutex_);
    database_ = db;
}

// Starts the reader, then serves on the calling thread until the client leaves, a write fails, an
// exception escapes or a fault drops the connection.
void Connection::run() {
    reader_ = std::thread([this] { readLoop(); });
    try {
        serve();
    } catch (const std::exception& e) {
        logLine(std::string("connection ended by an exception: ") + e.what());
    }
    // Cleanup order: shut the socket so recv returns, set stopReading_ so a reader waiting for
    // room in the queue wakes, join the reader, and only then end the session and close the
    // descriptor no thread still uses.
    shutdown();
    {
        std::lock_guard lock(queueMutex_);
        stopReading_ = true;
        queueCv_.notify_all();
    }
    reader_.join();
    try {
        session_.reset();  // rolls back what the client left open
    } catch (...) {
        logLine("closing a session threw");
    }
    {
        std::lock_guard lock(fdMutex_);
        ::close(fd_);
        fdClosed_ = true;
    }
    finished_ = true;
}

void Connection::readLoop() {
    tds::PacketAssembler assembler(server_.options().maxMessage);
    std::vector<tds::RawMessage> messages;
    std::vector<uint8_t> buf(64 * 1024);
    while (true) {
        const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        // EINTR retries; 0 means the client closed its end and a negative value another error,
        // both ending the loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        messages.clear();
        // Messages completed before a framing error are still queued below; the loop ends after
        // that.
        const bool ok = assembler.feed(tds::ByteSpan(buf.data(), static_cast<size_t>(n)), messages);
        {
            std::unique_lock lock(queueMutex_);
            for (auto& m : messages) {
                // Attentions bypass the queue and only raise the counter, so a cancel reaches a
                // batch still running while later requests wait.
                if (m.type == tds::kAttention) {
                    ++attention_;
                } else {
                    queue_.push_back(std::move(m));
                }
            }
            queueCv_.notify_all();
            // A client that sends request after request without reading replies waits here.
            queueCv_.wait(lock, [&] { return queue_.size() < kMaxQueuedMessages || stopReading_; });
        }
        if (!ok) {
            logLine("closing a connection: " + assembler.error());
            break;
        }
    }
    closing_ = true;  // a batch still running has nobody to answer
    std::lock_guard lock(queueMutex_);
    // Wakes nextEvent, which reports the end once the queue is empty, and closeGracefully.
    readerDone_ = true;
    queueCv_.notify_all();
}

Connection::Event Connection::nextEvent() {
    std::unique_lock lock(queueMutex_);
    // Attention is checked before the queue, so a cancel is handled ahead of requests already
    // waiting.
    queueCv_.wait(lock, [&] { return attention_.load() > 0 || !queue_.empty() || readerDone_; });
    if (attention_.load() > 0)
        return Event{Event::Attention, {}};
    if (!queue_.empty()) {
        Event e{Event::Request, std::move(queue_.front())};
        queue_.pop_front();
        // Wakes the reader if it was waiting for room in the queue.
        queueCv_.notify_all();
        return e;
    }
    return Event{};
}

void Connection::serve() {
    if (server_.hang()) {
        // Accepted and never answered: read and forget until the client gives up.
        while (true) {
            Event e = nextEvent();
            if (e.kind == Event::Closed)
                return;
            attention_ = 0;
        }
    }
    // PRELOGIN is optional: a LOGIN7 arriving first falls through to the Login case, and any other
    // message before login closes the connection.
    enum { Prelogin, Login, LoggedIn } state = Prelogin;
    while (true) {
        Event e = nextEvent();
        if (e.kind == Event::Closed)
            return;
        if (e.kind == Event::Attention) {
            // Before login there is nothing to cancel, so the attention is dropped without a
            // reply.
            if (state == LoggedIn) {
                acknowledgeAttention();
            } else {
                attention_ = 0;
            }
            continue;
        }
        const tds::RawMessage& m = e.message;
        switch (state) {
            case Prelogin:
                if (m.type == tds::kPrelogin) {
                    if (!handlePrelogin(m))
                        return;
                    state = Login;
                    break;
                }
                [[fallthrough]];
            case Login:
                if (m.type != tds::kLogin7) {
                    logLine("closing a connection: packet type " + std::to_string(m.type) + " before login");
                    return;
                }
                if (!handleLogin(m))
                    return;
                state = LoggedIn;
                break;
            case LoggedIn:
                switch (m.type) {
                    case tds::kSqlBatch:
                        if (!handleBatch(m))
                            return;
                        break;
                    case tds::kRpc:
                        if (!handleRpc(m))
                            return;
                        break;
                    case tds::kTransactionManager:
                        // Transaction manager requests get an error reply but keep the connection
                        // open.
                        replyError(
                            "mssql-sim does not support transaction manager requests (autocommit off); use "
                            "BEGIN TRANSACTION, COMMIT and ROLLBACK in SQL batches.");
                        break;
                    default:
                        logLine("closing a connection: unexpected packet type " + std::to_string(m.type));
                        return;
                }
                break;
        }
        // Serving stops once a write to the client has failed.
        if (!writer_.ok())
            return;
    }
}

bool Connection::handlePrelogin(const tds::RawMessage& m) {
    std::string error;
    if (!tds::parsePrelogin(m.payload, error)) {
        logLine("closing a connection: " + error);
        return false;
    }
    // The reply does not depend on the client's PRELOGIN options.
    writer_.append(tds::preloginReply());
    return writer_.endMessage();
}

bool Connection::handleLogin(const tds::RawMessage& m) {
    std::string error;
    const auto login = tds::parseLogin7(m.payload, error);
    if (!login) {
        logLine("closing a connection: " + error);
        return false;
    }
    // Refuse-logins mode, integrated security and a rejected user name or password all fail the
    // same way: error 18456 and a closed connection.
    if (server_.refuseLogins() || login->integratedSecurity() ||
        !server_.engine().checkLogin(login->userName, login->password)) {
        logLine("login failed for user '" + login->userName + "'" +
                (server_.refuseLogins() ? " (refuse-logins is on)" : ""));
        failLogin(std::nullopt, login->userName);
        return false;
    }
    SessionInfo info;
    info.spid = server_.allocateSpid();
    info.login = login->userName;
    info.program = login->appName;
    info.host = login->hostName;
    info.database = login->database;
    auto opened = server_.engine().openSession(info);
    // When the engine refuses the session, its message goes out before the login failure.
    if (auto* msg = std::get_if<Message>(&opened)) {
        failLogin(*msg, login->userName);
        return false;
    }
    session_ = std::move(std::get<std::unique_ptr<Session>>(opened));
    writer_.setSpid(static_cast<uint16_t>(info.spid));
    {
        std::lock_guard lock(infoMutex_);
        info_ = info;
        database_ = session_->database();
    }
    spid_ = info.spid;

    // A packet size of 0 means the default, and any request is clamped into the allowed range.
    size_t packetSize = login->packetSize == 0 ? tds::kDefaultPacketSize : login->packetSize;
    packetSize = std::clamp(packetSize, tds::kMinPacketSize, tds::kMaxPacketSize);
    // Client versions from 0x72000000 up to kTdsVersion74 are echoed in LOGINACK; any other gets
    // kTdsVersion74.
    const uint32_t version = login->tdsVersion >= 0x72000000 && login->tdsVersion <= tds::kTdsVersion74
                                 ? login->tdsVersion
                                 : tds::kTdsVersion74;
    const std::string& serverName = server_.options().serverName;
    tds::Bytes buf;
    tds::TokenWriter w(buf);
    const std::string db = session_->database();
    // The login reply is one buffer: database change, collation, language, LOGINACK, packet size
    // and a final DONE.
    w.envChange(tds::kEnvDatabase, db, "master");
    w.message(Message{5701, 2, 0, 1, "Changed database context to '" + db + "'.", ""}, serverName);
    w.envChangeCollation();
    w.envChange(tds::kEnvLanguage, "us_english", "");
    w.message(Message{5703, 1, 0, 1, "Changed language setting to us_english.", ""}, serverName);
    w.loginAck(version, kProductName, kProductVersion);
    w.envChange(tds::kEnvPacketSize, std::to_string(packetSize), std::to_string(tds::kDefaultPacketSize));
    w.done(tds::kTokenDone, tds::kDoneFinal, 0, 0);
    writer_.append(buf);
    const bool ok = writer_.endMessage();
    // The new packet size applies after the login reply, which still goes out at the size in use
    // before.
    writer_.setPacketSize(packetSize);
    return ok;
}

// Sends the optional first message and the login failure as one reply, then half-closes so the
// client can read it; callers return false so serving ends.
void Connection::failLogin(const std::optional<Message>& first, const std::string& user) {
    tds::Bytes buf;
    tds::TokenWriter w(buf);
    if (first)
        w.message(*first, server_.options().serverName);
    w.message(Message{18456, 1, 14, 1, "Login failed for user '" + user + "'.", ""},
              server_.options().serverName);
    w.done(tds::kTokenDone, tds::kDoneError, 0, 0);
    writer_.append(buf);
    writer_.endMessage();
    closeGracefully();
}

void Connection::closeGracefully() {
    // FIN after the reply, then give the client a moment to read it and close its end.
    {
        std::lock_guard lock(fdMutex_);
        if (!fdClosed_)
            ::shutdown(fd_, SHUT_WR);
    }
    std::unique_lock lock(queueMutex_);
    // Waits at most two seconds for the reader to see the client close; run() closes the socket
    // afterwards either way.
    queueCv_.wait_for(lock, std::chrono::seconds(2), [&] { return readerDone_; });
}

bool Connection::handleBatch(const tds::RawMessage& m) {
    std::string error;
    const auto decoded = tds::decodeSqlBatch(m.payload, error);
    if (!decoded) {
        // An undecodable batch gets an error reply and the connection stays open.
        replyError("mssql-sim: malformed SQL batch: " + error + ".");
        return writer_.ok();
    }
    const std::string& text = *decoded;
    // An exception from the engine becomes an error in the reply instead of ending the connection.
    return runRequest(m, text, [&](BatchSink& sink) {
        try {
            session_->executeBatch(text, sink);
        } catch (const std::exception& e) {
            logLine(std::string("engine threw: ") + e.what());
            sink.internalError(e.what(), DoneKind::Statement);
        }
    });
}

bool Connection::handleRpc(const tds::RawMessage& m) {
    std::string error;
    const auto calls = tds::decodeRpc(m.payload, error);
    if (!calls) {
        logLine("malformed RPC request: " + error);
        replyError("mssql-sim: malformed RPC request: " + error + ".");
        return writer_.ok();
    }
    std::string text;
    // The calls' log text, joined by newlines, is what gets recorded and what takeInjectedError
    // receives.
    for (const RpcCall& call : *calls) text += (text.empty() ? "" : "\n") + tds::rpcLogText(call);
    return runRequest(m, text, [&](BatchSink& sink) {
        for (const RpcCall& call : *calls) {
            // Calls after a cancel are skipped; an exception ends only its own call, and later
            // calls still run.
            if (sink.cancelled())
                break;
            try {
                session_->executeRpc(call, sink);
            } catch (const std::exception& e) {
                logLine(std::string("engine threw: ") + e.what());
                sink.internalError(e.what(), DoneKind::Proc);
            }
        }
    });
}

// What a batch and an RPC request share: the connection reset, the log, the hang and the faults
// armed through the control port.
bool Connection::runRequest(const tds::RawMessage& m, const std::string& text,
                            const std::function<void(BatchSink&)>& execute) {
    // A reset flag replaces the session with a fresh one from the same login data before the
    // request runs; if the engine refuses, the connection closes.
    if (m.status & (tds::kResetConnection | tds::kResetConnectionSkipTran)) {
        // The client asks for a fresh session state (connection pooling).
        session_.reset();
        auto reopened = server_.engine().openSession(info_);
        if (auto* s = std::get_if<std::unique_ptr<Session>>(&reopened)) {
            session_ = std::move(*s);
            setDatabase(session_->database());
        } else {
            logLine("closing a connection: resetting the session failed: " +
                    std::get<Message>(reopened).text);
            return false;
        }
    }
    // Every request is recorded before hang, attention and fault handling, so the record also
    // holds requests that never ran.
    server_.recordBatch(BatchRecord{info_.spid, info_.login, info_.program, text});
    if (!waitWhileHung())
        return false;
    if (attention_.load() > 0) {  // cancelled while it waited
        acknowledgeAttention();
        return writer_.ok();
    }
    // An injected error is answered instead of running the request.
    if (auto injected = server_.takeInjectedError(text)) {
        replyError(injected->message, injected->number, injected->severity);
        return writer_.ok();
    }

    DropFault fault = DropFault::None;
    {
        std::lock_guard lock(dropMutex_);
        // The swap moves the armed fault into fault and disarms it, so it fires once.
        if (dropFault_ != DropFault::None && --dropCountdown_ == 0) std::swap(fault, dropFault_);
    }
    // For BeforeReply the request still runs and its effects stay, but its output is discarded and
    // the socket shut without a reply.
    const bool dropAfter = fault == DropFault::BeforeReply;
    BatchSink sink(*this, dropAfter);
    execute(sink);
    if (dropAfter) {
        shutdown();
        return false;
    }
    sink.finish();
    if (fault == DropFault::AfterReply) {
        // The reply is in the socket already; the client sees the loss at its next request.
        shutdown();
        return false;
    }
    return writer_.ok();
}

// Polls every 10 ms while hang mode is on, leaving early on an attention or when the connection
// closes; false means the client is gone.
bool Connection::waitWhileHung() {
    while (server_.hang() && attention_.load() == 0 && !closing_)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !closing_;
}

void Connection::replyError(const std::string& text, int number, int severity) {
    tds::Bytes buf;
    tds::TokenWriter w(buf);
    w.message(Message{number, 1, static_cast<uint8_t>(severity), 1, text, ""}, server_.options().serverName);
    // An attention that arrived meanwhile turns the error DONE into an attention acknowledgement.
    if (attention_.exchange(0) > 0) {
        w.done(tds::kTokenDone, tds::kDoneAttention, 0, 0);
    } else {
        w.done(tds::kTokenDone, tds::kDoneError, 0, 0);
    }
    writer_.append(buf);
    writer_.endMessage();
}

void Connection::acknowledgeAttention() {
    // Clears every pending attention, so several attentions get a single acknowledgement.
    attention_ = 0;
    tds::Bytes buf;
    tds::TokenWriter(buf).done(tds::kTokenDone, tds::kDoneAttention, 0, 0);
    writer_.append(buf);
    writer_.endMessage();
}

}  // namespace sim::server
