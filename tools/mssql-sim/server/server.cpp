/*
 * Runs the simulator's TDS server side. The listener hands each accepted socket to accept(), which
 * wraps it in a Connection running on its own thread and keeps the pair in connections_ under
 * mutex_. Ended connections are joined on the next accept, and stop() shuts every one down and
 * joins them. The control-port switches (sessions, drop, armDrop) walk the same list under mutex_.
 * The batch log and the injected-error queue each have their own mutex, and every logged batch
 * text is password-masked before it is stored.
 */
#include "server.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>

#include "connection.h"

namespace sim::server {

namespace {

// The string literal after each PASSWORD = (CREATE/ALTER LOGIN, OLD_PASSWORD, @password of a
// procedure call) becomes '******', so that the batch log never holds a password.
std::string withoutPasswords(std::string text) {
    static const std::string kKeyword = "password", kMask = "'******'";
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Tries every offset for a case-insensitive "password". A match needs optional blanks, '=',
    // optional blanks, an optional N prefix and then a quote; anything else leaves that offset
    // untouched. Example: PASSWORD = N'a''b' becomes PASSWORD = N'******'.
    for (size_t at = 0; at + kKeyword.size() <= text.size(); ++at) {
        if (!std::equal(kKeyword.begin(), kKeyword.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                        [&](char k, char c) { return k == lower(c); }))
            continue;
        size_t i = at + kKeyword.size();
        auto skipBlanks = [&] {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        };
        skipBlanks();
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        skipBlanks();
        if (i < text.size() && lower(text[i]) == 'n')
            ++i;
        if (i >= text.size() || text[i] != '\'')
            continue;
        size_t end = i + 1;  // to the closing quote; '' inside stands for one quote
        while (end < text.size()) {
            // A doubled quote is stepped over as a pair, so 'it''s' ends at its last quote. A
            // literal with no closing quote runs to the end of the text.
            if (text[end] == '\'' && !(end + 1 < text.size() && text[end + 1] == '\''))
                break;
            end += text[end] == '\'' ? 2 : 1;
        }
        // min() handles the unterminated case, where end equals text.size() and the mask replaces
        // the rest of the text.
        text.replace(i, std::min(end + 1, text.size()) - i, kMask);
        // Resumes right after the mask (the loop's ++at adds the last one), so the masked literal
        // is not scanned again.
        at = i + kMask.size() - 1;
    }
    return text;
}

}  // namespace

Server::Server(Engine& engine, ServerOptions options) : engine_(engine), options_(std::move(options)) {}

Server::~Server() {
    stop();
}

uint16_t Server::start() {
    listener_.start(options_.host, options_.port, [this](int fd) { accept(fd); });
    return listener_.port();
}

void Server::stop() {
    listener_.stop();
    // The list is swapped out under the lock and joined only after the lock is released. Setting
    // stopping_ under the same lock makes any later accept() close its socket instead of adding an
    // entry.
    std::list<Entry> all;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& e : connections_) e.connection->shutdown();
        all.swap(connections_);
    }
    for (auto& e : all) {
        if (e.thread.joinable())
            e.thread.join();
    }
}

void Server::accept(int fd) {
    std::lock_guard lock(mutex_);
    // Joins and removes ended connections first, so the list holds no more than the live
    // connections plus those that ended since the last accept.
    reapFinished();
    if (stopping_) {
        ::close(fd);
        return;
    }
    auto connection = std::make_shared<Connection>(*this, fd);
    Entry& e = connections_.emplace_back();
    e.connection = connection;
    // The thread's lambda holds its own shared_ptr, so the Connection lives while run() executes,
    // whatever happens to the entry.
    e.thread = std::thread([connection] { connection->run(); });
}

void Server::reapFinished() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->connection->finished()) {
            if (it->thread.joinable())
                it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<SessionRow> Server::sessions() const {
    std::vector<SessionRow> rows;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : connections_) {
            if (e.connection->finished())
                continue;
            SessionRow row = e.connection->sessionRow();
            // A spid of 0 is left out; allocated spids start at 51.
            if (row.spid != 0)
                rows.push_back(std::move(row));
        }
    }
    // Sorting happens after the lock is released, so connections are not held up by it.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.spid < b.spid; });
    return rows;
}

bool Server::drop(int spid) {
    std::lock_guard lock(mutex_);
    bool found = false;
    for (auto& e : connections_) {
        // Does not stop at the first match, so every live connection with that spid is shut down.
        if (e.connection->spid() == spid && !e.connection->finished()) {
            e.connection->shutdown();
            found = true;
        }
    }
    return found;
}

void Server::dropAll() {
    std::lock_guard lock(mutex_);
    for (auto& e : connections_) e.connection->shutdown();
}

bool Server::armDrop(int spid, DropFault fault, int nth) {
    std::lock_guard lock(mutex_);
    for (auto& e : connections_) {
        if (e.connection->spid() == spid && !e.connection->finished()) {
            e.connection->armDrop(fault, nth);
            return true;
        }
    }
    return false;
}

int Server::armDropAll(DropFault fault, int nth) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& e : connections_) {
        // Only connections that have a spid are armed and counted.
        if (e.connection->spid() != 0 && !e.connection->finished()) {
            e.connection->armDrop(fault, nth);
            ++n;
        }
    }
    return n;
}

std::vector<BatchRecord> Server::batches() const {
    std::lock_guard lock(logMutex_);
    return batches_;
}

void Server::clearBatches() {
    std::lock_guard lock(logMutex_);
    batches_.clear();
}

void Server::recordBatch(BatchRecord record) {
    // Masks before taking logMutex_, so the scan runs without holding the lock.
    record.text = withoutPasswords(std::move(record.text));
    std::lock_guard lock(logMutex_);
    batches_.push_back(std::move(record));
}

void Server::injectError(InjectedError error) {
    std::lock_guard lock(injectedMutex_);
    injected_.push_back(std::move(error));
}

std::optional<InjectedError> Server::takeInjectedError(const std::string& batchText) {
    std::lock_guard lock(injectedMutex_);
    // Scans in insertion order, so the earliest armed error whose match occurs in the text wins.
    // Removing it makes each injected error one-shot.
    for (auto it = injected_.begin(); it != injected_.end(); ++it) {
        if (batchText.find(it->match) == std::string::npos)
            continue;
        InjectedError error = std::move(*it);
        injected_.erase(it);
        return error;
    }
    return std::nullopt;
}

}  // namespace sim::server
