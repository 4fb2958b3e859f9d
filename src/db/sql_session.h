// One session over one SQL Server connection, with fixed session settings, one automatic
// reconnect per lost link, and the statement routines the program uses. One thread at a time.
#pragma once

#include <QString>

#include <algorithm>
#include <atomic>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <variant>

#include "common/variant.h"
#include "db/odbc.h"
#include "db/proc_call.h"
#include "db/sql_query.h"

namespace korvitan::db {

class SessionPool;

// A connect attempt gives up after this many seconds.
inline constexpr int kConnectTimeoutSeconds = 5;

// The ODBC driver used when the configuration names none.
QString defaultDriverName();

// The 15 session settings sent after every connect, lines separated by CR.
QString sessionSettingsBatch();

// Where selectFirstRow copies a column: a caller's variable of one of four kinds. No other kind converts,
// so a wrong target fails to compile.
class SelectTarget {
public:
    SelectTarget(double& v) : target_(&v) {}    // 0 for NULL
    SelectTarget(Currency& v) : target_(&v) {}  // 0 for NULL
    SelectTarget(Variant& v) : target_(&v) {}   // Null for NULL
    SelectTarget(qint64& v) : target_(&v) {}    // read as 32-bit integer; 0 for NULL
    template <class T>
    SelectTarget(T&) = delete;
    template <class T>
    SelectTarget(const T&) = delete;

    void assign(const Field& field) const;
    void reset() const;

private:
    std::variant<double*, Currency*, Variant*, qint64*> target_;
};

// A statement waits this long for the server's answer unless the configuration says otherwise.
inline constexpr int kDefaultQueryTimeoutSeconds = 30;

// Encryption of the link, in the words of the Microsoft drivers' documentation; empty leaves each
// to the driver's own default.
struct Encryption {
    QString encrypt;                 // yes, no or strict
    QString trustServerCertificate;  // yes or no
};

struct ConnectionParams {
    QString driver;  // empty: defaultDriverName()
    QString applicationName;
    QString server;  // host, host,port or host\instance
    QString database;
    QString user;
    QString password;
    bool windowsAuthentication = false;
    Encryption encryption;
};

// Throws DatabaseError for a value the driver cannot carry (FreeTDS: one holding "};") and for an
// encryption setting that is none of the documented values.
QString buildConnectionString(const ConnectionParams& p);

class SqlSession {
public:
    explicit SqlSession(SessionPool* pool = nullptr);
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // The ODBC driver for later opens; empty selects the default.
    void setDriverName(const QString& driver) { driver_ = driver; }
    void setEncryption(const Encryption& encryption) { encryption_ = encryption; }
    // How long a statement waits for the server's answer; 0 waits as long as it takes.
    void setQueryTimeout(int seconds) { queryTimeout_ = std::max(seconds, 0); }
    int queryTimeout() const { return queryTimeout_; }
    // What the last open connected to (or tried to).
    const ConnectionParams& params() const { return params_; }

    // Closes, then connects anew. Never throws: on failure returns false with the reason in
    // error, and the session stays closed.
    bool open(const QString& applicationName, QString& error, const QString& server, const QString& database,
              const QString& user, const QString& password, bool windowsAuthentication);
    void close();
    // Open from a successful open until close; a lost link whose reconnect has
    // not yet succeeded still counts as open, since the next operation connects again.
    bool isOpen() const { return state_ != State::Closed; }
    // A connection is held now (it may still turn out dead at the next statement).
    bool isConnected() const { return static_cast<bool>(connection_); }

    // Runs a script batch by batch, cut at lines that read GO. On the caller's query when given
    // (left open to its owner), else on one of its own.
    void execScript(const QString& script, SqlQuery* query = nullptr);
    // Runs text as one batch exactly as given: no cutting at GO lines, line breaks as they stand.
    void execBatch(const QString& text);
    std::unique_ptr<SqlQuery> createQuery();

    // Runs work, whose batches begin and commit a transaction of their own. Should work fail with
    // a DatabaseError, whatever transaction it left open would swallow every later write of this
    // session, so it is rolled back before the error goes on; an error in that rollback is dropped,
    // the first one is what the caller must hear. A lost link took the transaction with it, and
    // connecting again only to roll back would just delay the error.
    template <std::invocable Work>
    void withRollbackOnError(Work&& work) {
        try {
            std::forward<Work>(work)();
        } catch (const DatabaseError& error) {
            rollBackAfter(error);
            throw;
        }
    }

    // Opens select and copies its first row into the targets; returns the number of rows.
    int selectFirstRow(const QString& select, std::initializer_list<SelectTarget> targets);

    bool isTableEmpty(const QString& table, const QString& where = {});
    bool objectExists(const QString& name);
    void dropTempTable(const QString& table);

    // A procedure's return status; -1000 when run on the caller's query (the status is not read).
    int execProc(const QString& procName, const ProcArgs& values, SqlQuery* query = nullptr);
    // The same with the arguments named, in order, as far as argNames goes.
    int execProc(const QString& procName, const QStringList& argNames, const ProcArgs& values,
                 SqlQuery* query = nullptr);

    // While not empty, every statement of this session starts with the line "/* signature */".
    QString signature() const { return signature_; }
    void setSignature(const QString& signature) { signature_ = signature; }

private:
    friend class SqlQuery;
    friend class SessionPool;

    // Runs one batch, reconnecting once if the link was lost. Fills rows when given.
    void run(const QString& text, RowBuffer* rows);
    void runOnce(const QString& text, RowBuffer* rows);
    // Connects with params_ and sends the settings; on failure the session is back in the state
    // it was in before.
    void connect();
    void reconnect();
    void dropConnection();  // the handle only; the state is the caller's to set
    bool linkIsDead(const DatabaseError& error) const;
    void rollBackAfter(const DatabaseError& error);

    odbc::Connection connection_;
    ConnectionParams params_;
    QString driver_;
    Encryption encryption_;
    int queryTimeout_ = kDefaultQueryTimeoutSeconds;
    enum class State {
        Closed,      // never opened, or closed on purpose: nothing to reconnect to
        Connecting,  // the new connection's settings go out; a loss fails the connect, no reconnect
        Open,
        LinkLost,  // the link was lost and a reconnect has not yet succeeded
    };
    State state_ = State::Closed;
    // Pool marks, written under the pool's lock.
    int inUse_ = 0;
    quint32 threadInUse_ = 0;
    SessionPool* pool_ = nullptr;
    QString signature_;
};

}  // namespace korvitan::db
