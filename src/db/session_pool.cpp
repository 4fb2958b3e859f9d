/*
 * Lends a fixed set of sessions to threads under one mutex, tracking each session's borrow count,
 * borrowing thread and signature. borrow takes the session the thread already holds, else a free
 * one, and opens it on first use with the stored parameters; otherwise it polls until a session
 * frees. The exec helpers wrap a single session call in a Loan, while createQuery keeps the
 * session lent until releaseQuery.
 */
#include "session_pool.h"

#include <thread>

#include "db/thread_id.h"

namespace korvitan::db {

namespace {

DatabaseError connectionLostError() {
    // Its 08S01 state makes kindOf report LinkLost for this error while working.
    return DatabaseError::simple(10005, 16, 255, 0,
                                 QStringLiteral("Connection to database lost (MultiThreadSQL)."),
                                 QStringLiteral("08S01"));
}

}  // namespace

// Gives a borrowed session back however the operation ends.
class SessionPool::Loan {
public:
    Loan(SessionPool& pool, const QString& signature) : pool_(pool), sql_(pool.borrow(signature)) {}
    // Runs on return and on exception alike, so a failed statement never leaves the session lent.
    ~Loan() { pool_.giveBack(sql_); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    SqlSession* operator->() const { return sql_; }

private:
    SessionPool& pool_;
    SqlSession* sql_;
};

SessionPool::SessionPool(int size) {
    const int count = size > 0 ? size : 1;
    for (int i = 0; i < count; ++i) sessions_.push_back(std::make_unique<SqlSession>(this));
}

SessionPool::~SessionPool() = default;

bool SessionPool::open(const QString& applicationName, QString& error, const QString& server,
                       const QString& database, const QString& user, const QString& password,
                       bool windowsAuthentication) {
    applicationName_ = applicationName;
    server_ = server;
    database_ = database;
    user_ = user;
    password_ = password;
    windowsAuthentication_ = windowsAuthentication;
    // The parameters are stored before closing, so later lazy opens in lend use the new ones; only
    // the first session opens here.
    close();
    if (sessions_.empty()) return false;
    return sessions_.front()->open(applicationName_ + QStringLiteral("_1"), error, server_, database_, user_,
                                   password_, windowsAuthentication_);
}

void SessionPool::close() {
    for (auto& session : sessions_) session->close();
}

bool SessionPool::lend(SqlSession& session, int position, quint32 threadId, const QString& signature) {
    if (!session.isOpen()) {
        QString error;
        // The position is the index plus one, so session names end in _1, _2 and so on, matching
        // the "_1" that open uses.
        if (!session.open(applicationName_ + u'_' + QString::number(position), error, server_, database_,
                          user_, password_, windowsAuthentication_))
            return false;
    }
    // A count, not a flag: the same thread may borrow again, and each borrow needs its own
    // giveBack.
    ++session.inUse_;
    session.threadInUse_ = threadId;
    session.signature_ = signature;  // the latest borrow's signature counts
    return true;
}

SqlSession* SessionPool::borrow(const QString& signature) {
    const quint32 threadId = currentThreadId();
    for (;;) {
        {
            std::lock_guard lock(lock_);
            int chosen = -1;
            for (size_t i = 0; i < sessions_.size() && chosen < 0; ++i)
                if (sessions_[i]->threadInUse_ == threadId) chosen = static_cast<int>(i);
            for (size_t i = 0; i < sessions_.size() && chosen < 0; ++i)
                if (sessions_[i]->inUse_ == 0) chosen = static_cast<int>(i);
            if (chosen >= 0) {
                SqlSession& session = *sessions_[static_cast<size_t>(chosen)];
                if (!lend(session, chosen + 1, threadId, signature)) throw connectionLostError();
                return &session;
            }
        }
        // The lock is released at the end of the block above, before sleeping, so other threads
        // can give sessions back in the meantime.
        std::this_thread::sleep_for(kPollInterval);
    }
}

void SessionPool::giveBack(SqlSession* session) {
    if (session == nullptr) return;
    std::lock_guard lock(lock_);
    // The thread and signature are cleared only when the last nested borrow returns, and the count
    // is clamped at zero.
    if (--session->inUse_ <= 0) {
        session->inUse_ = 0;
        session->threadInUse_ = 0;
        session->signature_.clear();
    }
}

int SessionPool::inUse(const SqlSession& session) const {
    std::lock_guard lock(lock_);
    return session.inUse_;
}

quint32 SessionPool::threadInUse(const SqlSession& session) const {
    std::lock_guard lock(lock_);
    return session.threadInUse_;
}

std::unique_ptr<SqlQuery> SessionPool::createQuery(const QString& signature) {
    SqlSession* sql = borrow(signature);
    try {
        return sql->createQuery();
    } catch (...) {
        // Without this, the session would stay lent with no query left to release it.
        giveBack(sql);
        throw;
    }
}

void SessionPool::releaseQuery(std::unique_ptr<SqlQuery>& q) {
    if (!q) return;
    // The session is read before the query is destroyed, and the query is destroyed before the
    // session can go to another thread.
    SqlSession* sql = q->session();
    q.reset();
    giveBack(sql);
}

void SessionPool::execScript(const QString& script, const QString& signature) {
    // The temporary Loan lives until the end of this statement, so the session is returned after
    // execScript finishes.
    Loan(*this, signature)->execScript(script);
}

int SessionPool::execProc(const QString& procName, const ProcArgs& values, const QString& signature) {
    return Loan(*this, signature)->execProc(procName, values);
}

int SessionPool::execProc(const QString& procName, const QStringList& argNames, const ProcArgs& values,
                          const QString& signature) {
    return Loan(*this, signature)->execProc(procName, argNames, values);
}

int SessionPool::selectFirstRow(const QString& select, std::initializer_list<SelectTarget> targets,
                                const QString& signature) {
    return Loan(*this, signature)->selectFirstRow(select, targets);
}

bool SessionPool::isTableEmpty(const QString& table, const QString& where, const QString& signature) {
    return Loan(*this, signature)->isTableEmpty(table, where);
}

bool SessionPool::objectExists(const QString& name, const QString& signature) {
    return Loan(*this, signature)->objectExists(name);
}

}  // namespace korvitan::db
