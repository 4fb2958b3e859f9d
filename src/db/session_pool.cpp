#include "session_pool.h"

#include <thread>

#include "db/thread_id.h"

namespace korvitan::db {

namespace {

DatabaseError connectionLostError() {
    return DatabaseError::simple(10005, 16, 255, 0, QStringLiteral("Connection to database lost (MultiThreadSQL)."),
                                 QStringLiteral("08S01"));
}

}  // namespace

// Gives a borrowed session back however the operation ends.
class SessionPool::Borrow {
public:
    Borrow(SessionPool& pool, const QString& signature) : pool_(pool), sql_(pool.getSQL(signature)) {}
    ~Borrow() { pool_.returnSQL(sql_); }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    SqlSession* operator->() const { return sql_; }

private:
    SessionPool& pool_;
    SqlSession* sql_;
};

SessionPool::SessionPool(int maxPocetSQL) {
    const int count = maxPocetSQL > 0 ? maxPocetSQL : 1;
    for (int i = 0; i < count; ++i) list_.push_back(std::make_unique<SqlSession>(this));
}

SessionPool::~SessionPool() = default;

bool SessionPool::open(const QString& ApplicationName, QString& ErrMsg, const QString& NazevSer,
                                    const QString& NazevDB, const QString& UserName, const QString& Heslo,
                                    bool NTAutority) {
    applicationName_ = ApplicationName;
    nazevSer_ = NazevSer;
    nazevDB_ = NazevDB;
    userName_ = UserName;
    heslo_ = Heslo;
    ntAutority_ = NTAutority;
    close();
    if (list_.empty()) return false;
    return list_.front()->open(applicationName_ + QStringLiteral("_1"), ErrMsg, nazevSer_, nazevDB_,
                                        userName_, heslo_, ntAutority_);
}

void SessionPool::close() {
    for (auto& session : list_) session->close();
}

bool SessionPool::takeSQL(SqlSession& session, int position, quint32 threadId, const QString& podpis) {
    if (!session.isOpen()) {
        QString error;
        if (!session.open(applicationName_ + u'_' + QString::number(position), error, nazevSer_, nazevDB_,
                                   userName_, heslo_, ntAutority_))
            return false;
    }
    ++session.inUse_;
    session.threadIDInUse_ = threadId;
    session.podpis_ = podpis;  // the latest borrow's signature counts
    return true;
}

SqlSession* SessionPool::getSQL(const QString& podpis) {
    const quint32 threadId = currentThreadId();
    for (;;) {
        {
            std::lock_guard lock(lock_);
            int chosen = -1;
            for (size_t i = 0; i < list_.size() && chosen < 0; ++i)
                if (list_[i]->threadIDInUse_ == threadId) chosen = static_cast<int>(i);
            for (size_t i = 0; i < list_.size() && chosen < 0; ++i)
                if (list_[i]->inUse_ == 0) chosen = static_cast<int>(i);
            if (chosen >= 0) {
                SqlSession& session = *list_[static_cast<size_t>(chosen)];
                if (!takeSQL(session, chosen + 1, threadId, podpis)) throw connectionLostError();
                return &session;
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void SessionPool::returnSQL(SqlSession* aSQL) {
    if (aSQL == nullptr) return;
    std::lock_guard lock(lock_);
    if (--aSQL->inUse_ <= 0) {
        aSQL->inUse_ = 0;
        aSQL->threadIDInUse_ = 0;
        aSQL->podpis_.clear();
    }
}

int SessionPool::inUse(const SqlSession& session) const {
    std::lock_guard lock(lock_);
    return session.inUse_;
}

quint32 SessionPool::threadInUse(const SqlSession& session) const {
    std::lock_guard lock(lock_);
    return session.threadIDInUse_;
}

std::unique_ptr<SqlQuery> SessionPool::createQueryX(const QString& podpis) {
    SqlSession* sql = getSQL(podpis);
    try {
        return sql->createQuery();
    } catch (...) {
        returnSQL(sql);
        throw;
    }
}

void SessionPool::destroyQuery(std::unique_ptr<SqlQuery>& q) {
    if (!q) return;
    SqlSession* sql = q->Session();
    q.reset();
    returnSQL(sql);
}

void SessionPool::execScript(const QString& S, const QString& podpis) { Borrow(*this, podpis)->execScript(S); }

int SessionPool::execProc(const QString& procName, const ProcArgs& values, const QString& podpis) {
    return Borrow(*this, podpis)->execProc(procName, values);
}

int SessionPool::execProcWithParams(const QString& procName, const QStringList& par, const ProcArgs& values,
                                  const QString& podpis) {
    return Borrow(*this, podpis)->execProcWithParams(procName, par, values);
}

int SessionPool::selectFirstRow(const QString& select, std::initializer_list<SelectTarget> aValues,
                            const QString& podpis) {
    return Borrow(*this, podpis)->selectFirstRow(select, aValues);
}

bool SessionPool::isTableEmpty(const QString& tabName, const QString& where, const QString& podpis) {
    return Borrow(*this, podpis)->isTableEmpty(tabName, where);
}

bool SessionPool::objectExists(const QString& What, const QString& podpis) {
    return Borrow(*this, podpis)->objectExists(What);
}

}  // namespace korvitan::db
