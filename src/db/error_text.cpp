/*
 * Sorts a DatabaseError into an ErrorKind from its records' SQL states, native numbers and raw
 * driver prefixes, then turns that kind into the text the user reads. userErrorText returns the
 * layer's or the server's message unchanged. Otherwise it writes a Czech line naming the server
 * and database, followed by every distinct message. The exception_ptr overload rethrows the
 * exception to choose a branch, and always uses the Working phase with the session's parameters
 * and query timeout.
 */
#include "error_text.h"

#include <QStringList>

#include <new>

#include "db/sql_session.h"

namespace korvitan::db {

namespace {

const QString kCheckIni = QStringLiteral("Zkontrolujte síť a název serveru v Korvitan.ini.");

// Renders as "server (databáze database)" and appears inside each Czech first line.
QString place(const ConnectionParams& where) {
    return QStringLiteral("%1 (databáze %2)").arg(where.server, where.database);
}

// Every distinct message of the server's records, one per line.
QString serverMessages(const DatabaseError& e) {
    QStringList lines;
    for (const Diagnostic& d : e.records())
        if (isServerMessage(d) && !lines.contains(d.message)) lines << d.message;
    return lines.join(u'\n');
}

QString allMessages(const DatabaseError& e) {
    QStringList lines;
    for (const Diagnostic& d : e.records())
        if (!d.message.isEmpty() && !lines.contains(d.message)) lines << d.message;
    return lines.join(u'\n');
}

bool isTimeout(const DatabaseError& e) {
    for (const Diagnostic& d : e.records())
        if (d.sqlState == u"HYT00" || d.sqlState == u"HYT01") return true;
    return false;
}

bool isLoss(const Diagnostic& d) { return d.sqlState == u"08S01" || d.sqlState == u"08003" || d.sqlState == u"08007"; }

}  // namespace

bool isServerMessage(const Diagnostic& d) {
    // A record counts only with a non-zero native number and the "[SQL Server]" tag in its
    // unstripped text.
    if (d.nativeError == 0 || !d.rawMessage.contains(QStringLiteral("[SQL Server]"))) return false;
    // FreeTDS tags its own messages as the server's too; it numbers them from 20000.
    const bool freeTdsOwn = d.rawMessage.contains(QStringLiteral("[FreeTDS]")) && d.nativeError >= 20000 &&
                            d.nativeError < 21000;
    return !freeTdsOwn;
}

ErrorKind kindOf(const DatabaseError& e, ErrorPhase phase) {
    // A loss first, whatever the reconnect then met (its login may have timed out).
    if (phase == ErrorPhase::Working && isLoss(e.records().front())) return ErrorKind::LinkLost;
    if (isTimeout(e)) return ErrorKind::TimedOut;
    // Messages of drivers and driver managers start with their bracketed names; the layer's don't.
    if (!e.isConnectionLoss() && !e.records().front().rawMessage.startsWith(u'[')) return ErrorKind::Own;
    if (phase == ErrorPhase::Working && e.isConnectionLoss()) return ErrorKind::LinkLost;
    for (const Diagnostic& d : e.records())
        if (isServerMessage(d)) return ErrorKind::Server;
    // Reached only when no record came from the server; while connecting, this means the link
    // never came up.
    if (phase == ErrorPhase::Connecting) return ErrorKind::CannotConnect;
    return ErrorKind::Client;
}

QString userErrorText(const DatabaseError& e, ErrorPhase phase, const ConnectionParams& where,
                      int timeoutSeconds) {
    QString first;
    switch (kindOf(e, phase)) {
        case ErrorKind::Own: return e.message();
        case ErrorKind::Server:
            // A refused login may come with the reason why: every message of the server.
            return phase == ErrorPhase::Connecting ? serverMessages(e) : e.message();
        case ErrorKind::CannotConnect:
            first = QStringLiteral("Nelze se připojit k serveru %1. ").arg(place(where)) + kCheckIni;
            break;
        case ErrorKind::TimedOut:
            first = phase == ErrorPhase::Connecting
                        ? QStringLiteral("Server %1 neodpověděl na přihlášení do %2 s. ")
                                  .arg(place(where), QString::number(timeoutSeconds)) +
                              kCheckIni
                        : QStringLiteral("Server %1 neodpověděl do %2 s, akce nebyla dokončena. Zkuste ji později "
                                         "znovu; časový limit nastavuje klíč QueryTimeout v Korvitan.ini.")
                              .arg(place(where), QString::number(timeoutSeconds));
            break;
        case ErrorKind::LinkLost:
            first = QStringLiteral("Spojení se serverem %1 se přerušilo a nepodařilo se ho obnovit. Zkontrolujte "
                                   "síť; program se znovu připojí při další akci.")
                        .arg(place(where));
            break;
        case ErrorKind::Client:
            first = QStringLiteral("Chyba ovladače databáze při práci se serverem %1.").arg(place(where));
            break;
    }
    // The Czech line, a blank line, then each distinct non-empty message from every record.
    return first + QStringLiteral("\n\n") + allMessages(e);
}

QString userErrorText(const std::exception_ptr& error, const SqlSession& session) {
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError& e) {
        return userErrorText(e, ErrorPhase::Working, session.params(), session.queryTimeout());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Nedostatek paměti, akce nebyla dokončena.");
    } catch (const std::exception& e) {
        return QStringLiteral("Neočekávaná chyba, akce nebyla dokončena.\n\n") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Neočekávaná chyba, akce nebyla dokončena.");
    }
}

}  // namespace korvitan::db
