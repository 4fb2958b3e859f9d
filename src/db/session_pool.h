// A fixed number of sessions to one database, lent to threads. While lent, a session signs every
// statement with the borrower's signature so the server's activity can be traced to it.
#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "db/sql_session.h"

namespace korvitan::db {

class SessionPool {
public:
    // Sessions stay closed until first taken; at least one.
    explicit SessionPool(int maxPocetSQL);
    ~SessionPool();
    SessionPool(const SessionPool&) = delete;
    SessionPool& operator=(const SessionPool&) = delete;

    // Stores the parameters and opens the first session; reports like SqlSession::open.
    bool open(const QString& ApplicationName, QString& ErrMsg, const QString& NazevSer,
                       const QString& NazevDB, const QString& UserName, const QString& Heslo, bool NTAutority);
    // Closes every session. Call only while none is lent.
    void close();

    // Borrows a session for the calling thread (the same one again when it already holds one);
    // waits, polling every 100 ms, while all are lent to other threads. Give it back with returnSQL.
    SqlSession* getSQL(const QString& podpis);
    void returnSQL(SqlSession* sql);

    // A query on a borrowed session; the session stays lent until destroyQuery.
    std::unique_ptr<SqlQuery> createQueryX(const QString& podpis);
    void destroyQuery(std::unique_ptr<SqlQuery>& q);

    void execScript(const QString& S, const QString& podpis);
    int execProc(const QString& procName, const ProcArgs& values, const QString& podpis);
    int execProcWithParams(const QString& procName, const QStringList& par, const ProcArgs& values, const QString& podpis);
    int selectFirstRow(const QString& select, std::initializer_list<SelectTarget> aValues, const QString& podpis);
    bool isTableEmpty(const QString& tabName, const QString& where, const QString& podpis);
    bool objectExists(const QString& What, const QString& podpis);

    // For tests and diagnostics.
    int count() const { return static_cast<int>(list_.size()); }
    SqlSession& Session(int index) { return *list_.at(static_cast<size_t>(index)); }
    int inUse(const SqlSession& session) const;
    quint32 threadInUse(const SqlSession& session) const;

    static constexpr std::chrono::milliseconds kPollInterval{100};

private:
    class Borrow;
    bool takeSQL(SqlSession& session, int position, quint32 threadId, const QString& podpis);

    std::vector<std::unique_ptr<SqlSession>> list_;
    mutable std::mutex lock_;
    QString applicationName_;
    QString nazevSer_;
    QString nazevDB_;
    QString userName_;
    QString heslo_;
    bool ntAutority_ = false;
};

}  // namespace korvitan::db
