// A main form as the configuration sees it: real timers, the settings in fields, and a record of
// what was asked of it.
#pragma once

#include <QStringList>
#include <QTimer>

#include "db/sql_session.h"
#include "windows/configuration.h"

namespace korvitan::windows::test {

struct FakeKonfigHost : ConfigHost {
    UserSettings settings;
    qint32 idZamestnance = 0;
    db::SqlSession* sql = nullptr;  // not owned; null: a session that is not open
    db::SqlSession closed;
    QTimer timerVarovani, timerVarovaniZmena;
    bool infookno1Enabled = false;
    int infookno1Clicks = 0;
    QStringList messages;

    UserSettings currentSettings() const override { return settings; }
    void applySettings(const UserSettings& s) override { settings = s; }
    qint32 employeeID() const override { return idZamestnance; }
    db::SqlSession& session() override { return sql ? *sql : closed; }
    QTimer& reminderTimer() override { return timerVarovani; }
    QTimer& questionTimer() override { return timerVarovaniZmena; }
    void setInfoActionEnabled(bool enabled) override { infookno1Enabled = enabled; }
    void showInfoWindow() override { ++infookno1Clicks; }
    void showMessage(const QString& text) override { messages << text; }
};

}  // namespace korvitan::windows::test
