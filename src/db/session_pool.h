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

class TMultiThreadSQL {
public:
    // Sessions stay closed until first taken; at least one.
    explicit TMultiThreadSQL(int aMaxPocetSQL);
    ~TMultiThreadSQL();
    TMultiThreadSQL(const TMultiThreadSQL&) = delete;
    TMultiThreadSQL& operator=(const TMultiThreadSQL&) = delete;

    // Stores the parameters and opens the first session; reports like TSQL::OpenSQLServer.
    bool OpenSQLServer(const QString& ApplicationName, QString& ErrMsg, const QString& NazevSer,
                       const QString& NazevDB, const QString& UserName, const QString& Heslo, bool NTAutority);
    // Closes every session. Call only while none is lent.
    void CloseSQLServer();

    // Borrows a session for the calling thread (the same one again when it already holds one);
    // waits, polling every 100 ms, while all are lent to other threads. Give it back with ReturnSQL.
    TSQL* GetSQL(const QString& aPodpis);
    void ReturnSQL(TSQL* aSQL);

    // A query on a borrowed session; the session stays lent until DestroyQuery.
    std::unique_ptr<TSQLQuery> CreateQueryX(const QString& aPodpis);
    void DestroyQuery(std::unique_ptr<TSQLQuery>& aQ);

    void ExecSQL(const QString& S, const QString& aPodpis);
    int ExecProcSQL(const QString& procName, const ProcArgs& values, const QString& aPodpis);
    int ExecProcSQL2(const QString& procName, const QStringList& aPar, const ProcArgs& values, const QString& aPodpis);
    int SELECT(const QString& aSelect, std::initializer_list<SelectTarget> aValues, const QString& aPodpis);
    bool IsEmptyTab(const QString& tabName, const QString& where, const QString& aPodpis);
    bool ExistSQLObject(const QString& What, const QString& aPodpis);

    // For tests and diagnostics.
    int Count() const { return static_cast<int>(FList.size()); }
    TSQL& Session(int index) { return *FList.at(static_cast<size_t>(index)); }
    int InUse(const TSQL& session) const;
    quint32 ThreadInUse(const TSQL& session) const;

    static constexpr std::chrono::milliseconds kPollInterval{100};

private:
    class Borrow;
    bool takeSQL(TSQL& session, int position, quint32 threadId, const QString& aPodpis);

    std::vector<std::unique_ptr<TSQL>> FList;
    mutable std::mutex FLock;
    QString FApplicationName;
    QString FNazevSer;
    QString FNazevDB;
    QString FUserName;
    QString FHeslo;
    bool FNTAutority = false;
};

}  // namespace korvitan::db
