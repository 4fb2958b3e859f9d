#include "session_pool.h"

#include <thread>

#include "db/thread_id.h"

namespace korvitan::db {

namespace {

DatabaseError connectionLostError() {
    return DatabaseError::Simple(10005, 16, 255, 0, QStringLiteral("Connection to database lost (MultiThreadSQL)."),
                                 QStringLiteral("08S01"));
}

}  // namespace

// Gives a borrowed session back however the operation ends.
class TMultiThreadSQL::Borrow {
public:
    Borrow(TMultiThreadSQL& pool, const QString& signature) : pool_(pool), sql_(pool.GetSQL(signature)) {}
    ~Borrow() { pool_.ReturnSQL(sql_); }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    TSQL* operator->() const { return sql_; }

private:
    TMultiThreadSQL& pool_;
    TSQL* sql_;
};

TMultiThreadSQL::TMultiThreadSQL(int aMaxPocetSQL) {
    const int count = aMaxPocetSQL > 0 ? aMaxPocetSQL : 1;
    for (int i = 0; i < count; ++i) FList.push_back(std::make_unique<TSQL>(this));
}

TMultiThreadSQL::~TMultiThreadSQL() = default;

bool TMultiThreadSQL::OpenSQLServer(const QString& ApplicationName, QString& ErrMsg, const QString& NazevSer,
                                    const QString& NazevDB, const QString& UserName, const QString& Heslo,
                                    bool NTAutority) {
    FApplicationName = ApplicationName;
    FNazevSer = NazevSer;
    FNazevDB = NazevDB;
    FUserName = UserName;
    FHeslo = Heslo;
    FNTAutority = NTAutority;
    CloseSQLServer();
    if (FList.empty()) return false;
    return FList.front()->OpenSQLServer(FApplicationName + QStringLiteral("_1"), ErrMsg, FNazevSer, FNazevDB,
                                        FUserName, FHeslo, FNTAutority);
}

void TMultiThreadSQL::CloseSQLServer() {
    for (auto& session : FList) session->CloseSQLServer();
}

bool TMultiThreadSQL::takeSQL(TSQL& session, int position, quint32 threadId, const QString& aPodpis) {
    if (!session.IsSQLOpen()) {
        QString error;
        if (!session.OpenSQLServer(FApplicationName + u'_' + QString::number(position), error, FNazevSer, FNazevDB,
                                   FUserName, FHeslo, FNTAutority))
            return false;
    }
    ++session.FInUse;
    session.FThreadIDInUse = threadId;
    session.FPodpis = aPodpis;  // the latest borrow's signature counts
    return true;
}

TSQL* TMultiThreadSQL::GetSQL(const QString& aPodpis) {
    const quint32 threadId = CurrentThreadId();
    for (;;) {
        {
            std::lock_guard lock(FLock);
            int chosen = -1;
            for (size_t i = 0; i < FList.size() && chosen < 0; ++i)
                if (FList[i]->FThreadIDInUse == threadId) chosen = static_cast<int>(i);
            for (size_t i = 0; i < FList.size() && chosen < 0; ++i)
                if (FList[i]->FInUse == 0) chosen = static_cast<int>(i);
            if (chosen >= 0) {
                TSQL& session = *FList[static_cast<size_t>(chosen)];
                if (!takeSQL(session, chosen + 1, threadId, aPodpis)) throw connectionLostError();
                return &session;
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void TMultiThreadSQL::ReturnSQL(TSQL* aSQL) {
    if (aSQL == nullptr) return;
    std::lock_guard lock(FLock);
    if (--aSQL->FInUse <= 0) {
        aSQL->FInUse = 0;
        aSQL->FThreadIDInUse = 0;
        aSQL->FPodpis.clear();
    }
}

int TMultiThreadSQL::InUse(const TSQL& session) const {
    std::lock_guard lock(FLock);
    return session.FInUse;
}

quint32 TMultiThreadSQL::ThreadInUse(const TSQL& session) const {
    std::lock_guard lock(FLock);
    return session.FThreadIDInUse;
}

std::unique_ptr<TSQLQuery> TMultiThreadSQL::CreateQueryX(const QString& aPodpis) {
    TSQL* sql = GetSQL(aPodpis);
    try {
        return sql->CreateQuery();
    } catch (...) {
        ReturnSQL(sql);
        throw;
    }
}

void TMultiThreadSQL::DestroyQuery(std::unique_ptr<TSQLQuery>& aQ) {
    if (!aQ) return;
    TSQL* sql = aQ->Session();
    aQ.reset();
    ReturnSQL(sql);
}

void TMultiThreadSQL::ExecSQL(const QString& S, const QString& aPodpis) { Borrow(*this, aPodpis)->ExecSQL(S); }

int TMultiThreadSQL::ExecProcSQL(const QString& procName, const ProcArgs& values, const QString& aPodpis) {
    return Borrow(*this, aPodpis)->ExecProcSQL(procName, values);
}

int TMultiThreadSQL::ExecProcSQL2(const QString& procName, const QStringList& aPar, const ProcArgs& values,
                                  const QString& aPodpis) {
    return Borrow(*this, aPodpis)->ExecProcSQL2(procName, aPar, values);
}

int TMultiThreadSQL::SELECT(const QString& aSelect, std::initializer_list<SelectTarget> aValues,
                            const QString& aPodpis) {
    return Borrow(*this, aPodpis)->SELECT(aSelect, aValues);
}

bool TMultiThreadSQL::IsEmptyTab(const QString& tabName, const QString& where, const QString& aPodpis) {
    return Borrow(*this, aPodpis)->IsEmptyTab(tabName, where);
}

bool TMultiThreadSQL::ExistSQLObject(const QString& What, const QString& aPodpis) {
    return Borrow(*this, aPodpis)->ExistSQLObject(What);
}

}  // namespace korvitan::db
