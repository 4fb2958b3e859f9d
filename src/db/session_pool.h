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
    explicit SessionPool(int size);
    ~SessionPool();
    SessionPool(const SessionPool&) = delete;
    SessionPool& operator=(const SessionPool&) = delete;

    // Stores the parameters and opens the first session; reports like SqlSession::open.
    bool open(const QString& applicationName, QString& error, const QString& server, const QString& database,
              const QString& user, const QString& password, bool windowsAuthentication);
    // Closes every session. Call only while none is lent.
    void close();

    // Borrows a session for the calling thread (the same one again when it already holds one);
    // waits, polling every 100 ms, while all are lent to other threads. Give it back with giveBack.
    SqlSession* borrow(const QString& signature);
    void giveBack(SqlSession* session);

    // A query on a borrowed session; the session stays lent until releaseQuery.
    std::unique_ptr<SqlQuery> createQuery(const QString& signature);
    void releaseQuery(std::unique_ptr<SqlQuery>& q);

    void execScript(const QString& script, const QString& signature);
    int execProc(const QString& procName, const ProcArgs& values, const QString& signature);
    int execProc(const QString& procName, const QStringList& argNames, const ProcArgs& values,
                 const QString& signature);
    int selectFirstRow(const QString& select, std::initializer_list<SelectTarget> targets,
                       const QString& signature);
    bool isTableEmpty(const QString& table, const QString& where, const QString& signature);
    bool objectExists(const QString& name, const QString& signature);

    // For tests and diagnostics.
    int count() const { return static_cast<int>(sessions_.size()); }
    SqlSession& session(int index) { return *sessions_.at(static_cast<size_t>(index)); }
    int inUse(const SqlSession& session) const;
    quint32 threadInUse(const SqlSession& session) const;

    static constexpr std::chrono::milliseconds kPollInterval{100};

private:
    class Loan;
    bool lend(SqlSession& session, int position, quint32 threadId, const QString& signature);

    std::vector<std::unique_ptr<SqlSession>> sessions_;
    mutable std::mutex lock_;
    QString applicationName_;
    QString server_;
    QString database_;
    QString user_;
    QString password_;
    bool windowsAuthentication_ = false;
};

}  // namespace korvitan::db
