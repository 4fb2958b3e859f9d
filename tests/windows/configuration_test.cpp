// The save of the settings against the simulator's demo data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <optional>

#include "db/database_error.h"
#include "config_host.h"
#include "sim_server.h"
#include "windows/config_dialog.h"
#include "windows/configuration.h"

using namespace korvitan;
using namespace korvitan::windows;
using korvitan::windows::test::FakeKonfigHost;

namespace {

// Converts the simulator's std::string server names and batch texts to QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The employee's row of TabCisZam_Ext as the start-up load reads it; nullopt when there is none.
std::optional<UserSettings> StoredSettings(db::SqlSession& sql, qint32 id) {
    // These outputs are filled by selectFirstRow in the order of the selected columns.
    Variant povolit, zobraz, nahore, prodleva, vyber;
    const int rows = sql.selectFirstRow(
        QStringLiteral("SELECT _InfoPovolit, _InfoZobrAutomaticky, _InfoAlwaysOnTop, "
                       "_VarovaniProdleva, _VarovaniVyberZakazky FROM TabCisZam_Ext WHERE ID=%1")
            .arg(id),
        {povolit, zobraz, nahore, prodleva, vyber});
    // No row means the employee has never saved, which the first test relies on.
    if (rows == 0) return std::nullopt;
    // Flags are read with toBool, so the -1 written by the save reads back as true.
    return UserSettings{povolit.toBool(), zobraz.toBool(), nahore.toBool(), prodleva.toInt(), vyber.toInt()};
}

class KonfigSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // When a real server is configured there is no simulator batch log to inspect, so the
        // fixture skips.
        if (korvitan::test::realServerConnectionString()) GTEST_SKIP() << "needs the simulator's batch log";
        sim = std::make_unique<korvitan::test::SimServer>();
        QString error;
        // The error text is printed when the open fails.
        ASSERT_TRUE(
            sql.open("test", error, Q(sim->serverName()), "KorvitanDemo", "svoboda", "svoboda", false))
            << error.toStdString();
        host.sql = &sql;
        host.idZamestnance = 3;  // svoboda: an employee without a settings row
        // Clears the batches sent during the open, so that SaveBatches sees only the saves.
        sim->clearBatches();
    }

    // Runs the dialog and saves what set puts into it.
    KonfigResult SaveWith(const UserSettings& s) {
        // The lambda captures s by value and runs inside the modal loop that openConfiguration
        // starts below.
        QTimer::singleShot(0, [s] {
            auto* d = qobject_cast<ConfigDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->findChild<QCheckBox*>("ChB_InfoPovolit")->setChecked(s.infoPovolit);
            d->findChild<QCheckBox*>("ChB_InfoZobrAutomaticky")->setChecked(s.infoZobrazAutomaticky);
            d->findChild<QCheckBox*>("ChB_InfoAlwaysOnTop")->setChecked(s.infoAlwaysOnTop);
            d->findChild<QSpinBox*>("E_VarovaniProdleva")->setValue(s.varovaniProdleva);
            d->findChild<QSpinBox*>("E_VarovaniVyberZakazky")->setValue(s.varovaniVyberZakazky);
            QTest::mouseClick(d->findChild<QPushButton*>("B_Ulozit"), Qt::LeftButton);
        });
        return openConfiguration(host, dialog);
    }

    QStringList SaveBatches() {
        QStringList texts;
        for (const auto& b : sim->batches())
            if (Q(b.text).startsWith("/*frMain001*/")) texts << Q(b.text);
        return texts;
    }

    std::unique_ptr<korvitan::test::SimServer> sim;
    db::SqlSession sql;
    FakeKonfigHost host;
    QPointer<ConfigDialog> dialog;
};

}  // namespace

TEST_F(KonfigSimTest, TheFirstSaveInsertsTheRowAndLaterSavesUpdateIt) {
    // Precondition: employee 3 has no row yet, so the first save takes the INSERT branch.
    ASSERT_EQ(StoredSettings(sql, 3), std::nullopt);
    const UserSettings first{true, false, true, 25, 0};
    EXPECT_EQ(SaveWith(first), KonfigResult::Saved);
    EXPECT_EQ(StoredSettings(sql, 3), first);

    // The second save flips every tick and uses the 0 and 9999 limits, and it goes through the
    // UPDATE branch.
    const UserSettings second{false, true, false, 0, 9999};
    EXPECT_EQ(SaveWith(second), KonfigResult::Saved);
    EXPECT_EQ(StoredSettings(sql, 3), second);
    EXPECT_EQ(host.settings, second);

    // The statement goes through the script runner, which sends its lines CR LF separated.
    const QStringList sent = SaveBatches();
    ASSERT_EQ(sent.size(), 2);
    // Every CR becomes CR LF and one more CR LF is added at the end, so each line of the statement
    // arrives CR LF terminated.
    EXPECT_EQ(sent[1], userSettingsSaveStatement(second, 3).replace('\r', "\r\n") + "\r\n");
    // The other employees' rows are untouched.
    EXPECT_EQ(StoredSettings(sql, 1), (UserSettings{true, true, false, 30, 15}));
}

TEST_F(KonfigSimTest, AFailedSaveReachesTheCallerAfterTheSettingsTookEffect) {
    // Without the table the statement fails on the server.
    sim->runSql("DROP TABLE TabCisZam_Ext");
    host.timerVarovani.start(60000);
    // The DatabaseError comes out of openConfiguration to the caller. It is not turned into a
    // message.
    EXPECT_THROW(SaveWith({true, true, false, 0, 7}), db::DatabaseError);
    EXPECT_EQ(host.settings, (UserSettings{true, true, false, 0, 7}));
    EXPECT_FALSE(host.timerVarovani.isActive());
    EXPECT_EQ(host.timerVarovaniZmena.interval(), 7 * 60000);
    // One show: both first ticks are set, and the window was shown before the failing save.
    EXPECT_EQ(host.infookno1Clicks, 1);
}
