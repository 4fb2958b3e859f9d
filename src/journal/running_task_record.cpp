#include "running_task_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace korvitan::journal {

namespace {

constexpr int kVersion = 1;
// Far larger than any record; a file beyond it is not ours.
constexpr qint64 kMaxFileSize = 64 * 1024;

// Logins, server and database names are compared as the server compares them: without case.
QString ownerPart(const QString& s) { return s.trimmed().toLower(); }

// Workstation time without a zone, to the millisecond, as it is easy to read and to edit.
QString timeText(DateTime at) { return toQDateTime(at).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

std::optional<DateTime> timeOf(const QJsonValue& value) {
    const QStringList parts = value.toString().split(u'T');
    if (parts.size() != 2) return std::nullopt;
    const QDate date = QDate::fromString(parts[0], Qt::ISODate);
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // In UTC, so no daylight-saving gap can move the time read.
    return fromQDateTime(QDateTime(date, time, Qt::UTC));
}

}  // namespace

RecordVerdict judgeRecord(const RunningTaskRecord& record, const OpenTask& loaded, DateTime now) {
    if (!loaded.isOpen() || loaded.id != record.openRowId) return RecordVerdict::Drop;
    if (record.end) return RecordVerdict::CloseAtEnd;
    if (now - record.lastAlive > kRecordStaleAfter) return RecordVerdict::Ask;
    return RecordVerdict::TakeUp;
}

RunningTaskRecordFile::RunningTaskRecordFile(QString login, QString server, QString database)
    : login_(std::move(login)), server_(std::move(server)), database_(std::move(database)) {
    const QString owner = ownerPart(login_) + u'\n' + ownerPart(server_) + u'\n' + ownerPart(database_);
    const QByteArray hash = QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex();
    path_ = QDir(folder()).filePath(QStringLiteral("running-task-") + QString::fromLatin1(hash.left(16)) +
                                    QStringLiteral(".json"));
}

QString RunningTaskRecordFile::folder() {
#ifdef Q_OS_WIN
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty()) base = QDir::home().filePath(QStringLiteral("AppData/Local"));
#else
    // A relative XDG_STATE_HOME is invalid by the XDG rules and ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
#endif
    return QDir(base).filePath(QStringLiteral("korvitan"));
}

bool RunningTaskRecordFile::exists() const { return QFile::exists(path_); }

std::optional<RunningTaskRecord> RunningTaskRecordFile::read() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(u"version").toInt() != kVersion) return std::nullopt;
    RunningTaskRecord r;
    r.login = o.value(u"login").toString();
    r.server = o.value(u"server").toString();
    r.database = o.value(u"database").toString();
    // Another owner's file under this name (a hash that met another's) is not this user's record.
    if (ownerPart(r.login) != ownerPart(login_) || ownerPart(r.server) != ownerPart(server_) ||
        ownerPart(r.database) != ownerPart(database_))
        return std::nullopt;
    r.openRowId = o.value(u"openRowId").toInt();
    const std::optional<DateTime> lastAlive = timeOf(o.value(u"lastAlive"));
    if (r.openRowId <= 0 || !lastAlive) return std::nullopt;
    r.lastAlive = *lastAlive;
    if (o.contains(u"end")) {
        r.end = timeOf(o.value(u"end"));
        if (!r.end) return std::nullopt;
    }
    if (o.contains(u"pauseStart")) {
        const std::optional<DateTime> pauseStart = timeOf(o.value(u"pauseStart"));
        if (!pauseStart) return std::nullopt;
        r.pause.casPreruseni = *pauseStart;
    }
    r.pause.dobaPreruseni = o.value(u"pausedDays").toDouble();
    if (!std::isfinite(r.pause.dobaPreruseni) || r.pause.dobaPreruseni < 0) return std::nullopt;
    return r;
}

bool RunningTaskRecordFile::write(const RunningTaskRecord& record) const {
    QJsonObject o;
    o.insert(u"version", kVersion);
    o.insert(u"login", login_);
    o.insert(u"server", server_);
    o.insert(u"database", database_);
    o.insert(u"openRowId", record.openRowId);
    o.insert(u"lastAlive", timeText(record.lastAlive));
    if (record.end) o.insert(u"end", timeText(*record.end));
    if (record.pause.casPreruseni.value != 0) o.insert(u"pauseStart", timeText(record.pause.casPreruseni));
    // Days as the program counts them: a double read back bit for bit.
    o.insert(u"pausedDays", record.pause.dobaPreruseni);
    if (!QDir().mkpath(folder())) return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(o).toJson());
    return file.commit();
}

void RunningTaskRecordFile::remove() const { QFile::remove(path_); }

}  // namespace korvitan::journal
