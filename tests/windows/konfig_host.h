// A main form as the configuration sees it: real timers, the settings in fields, and a record of
// what was asked of it.
#pragma once

#include <QStringList>
#include <QTimer>

#include "db/sql_session.h"
#include "windows/konfigurace.h"

namespace korvitan::windows::test {

struct FakeKonfigHost : KonfigHost {
    UserSettings settings;
    qint32 idZamestnance = 0;
    db::TSQL* sql = nullptr;  // not owned; null: a session that is not open
    db::TSQL closed;
    QTimer timerVarovani, timerVarovaniZmena;
    bool infookno1Enabled = false;
    int infookno1Clicks = 0;
    QStringList messages;

    UserSettings CurrentSettings() const override { return settings; }
    void ApplySettings(const UserSettings& s) override { settings = s; }
    qint32 EmployeeID() const override { return idZamestnance; }
    db::TSQL& Session() override { return sql ? *sql : closed; }
    QTimer& ReminderTimer() override { return timerVarovani; }
    QTimer& QuestionTimer() override { return timerVarovaniZmena; }
    void SetInfookno1Enabled(bool enabled) override { infookno1Enabled = enabled; }
    void ShowInfoWindow() override { ++infookno1Clicks; }
    void ShowMessage(const QString& text) override { messages << text; }
};

}  // namespace korvitan::windows::test
