#include "user_settings.h"

#include <QStringList>

#include "db/sql_session.h"

namespace korvitan::windows {

namespace {

// True is stored as -1; the load reads any non-zero value as true.
QString Flag(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

}  // namespace

QString userSettingsSaveStatement(const UserSettings& s, qint32 employeeId) {
    const QStringList lines = {
        QStringLiteral("/*frMain001*/"),
        QStringLiteral("DECLARE @IDZam int"),
        QStringLiteral("SET @IDZam=%6 "),
        QStringLiteral("IF(NOT EXISTS(SELECT * FROM TabCisZam_Ext WHERE ID=@IDZam))"),
        QStringLiteral("\t  INSERT INTO TabCisZam_Ext (ID, _InfoPovolit, _InfoZobrAutomaticky, _InfoAlwaysOnTop, "
                       "_VarovaniProdleva, _VarovaniVyberZakazky) VALUES (@IDZam, %1, %2, %3, %4, %5) "),
        QStringLiteral(" ELSE "),
        QStringLiteral("   UPDATE TabCisZam_Ext SET _InfoPovolit=%1, _InfoZobrAutomaticky=%2, _InfoAlwaysOnTop=%3, "
                       "_VarovaniProdleva=%4, _VarovaniVyberZakazky=%5 WHERE ID=@IDZam "),
    };
    // %1 to %5 the settings, %6 the employee; filled in one pass, so no value is read as a placeholder.
    return lines.join(u'\r').arg(Flag(s.infoPovolit), Flag(s.infoZobrazAutomaticky),
                                 Flag(s.infoAlwaysOnTop), QString::number(s.varovaniProdleva),
                                 QString::number(s.varovaniVyberZakazky), QString::number(employeeId));
}

void saveUserSettings(db::SqlSession& sql, const UserSettings& s, qint32 employeeId) {
    sql.execScript(userSettingsSaveStatement(s, employeeId));
}

}  // namespace korvitan::windows
