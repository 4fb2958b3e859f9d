/*
 * Tests the retry loop of showTrayIcon through a fake tray. Also tests which activation reports
 * make TrayActivation open the window, and how QtTrayIcon's activated signal reaches the
 * onActivate callback.
 */
#include <gtest/gtest.h>

#include <QIcon>

#include "common/tray.h"

using namespace korvitan;

namespace {

// A notification area that appears after a given number of failed attempts (never when < 0).
class FakeTray : public TrayIcon {
public:
    explicit FakeTray(int failures) : failures_(failures) {}
    void show() override {
        ++attempts;
        // With failures_ of 3, attempts 1 to 3 throw and attempt 4 succeeds.
        if (failures_ < 0 || attempts <= failures_) throw TrayUnavailableError("no tray");
        visible = true;
    }
    void hide() override {
        ++hides;
        // Counting before throwing lets the test check that showTrayIcon hides after each failed
        // show and carries on despite this error.
        throw std::runtime_error("hiding fails too");  // must be ignored
    }
    void setHint(const QString&) override {}
    void setMenu(QMenu*) override {}
    void onActivate(std::function<void()>) override {}
    int attempts = 0;
    int hides = 0;
    bool visible = false;

private:
    int failures_;
};

}  // namespace

TEST(ShowTrayIcon, RetriesOncePerSecond) {
    struct Case {
        int failures;
        int retries;
        bool shown;
        int attempts;
    };
    // retries counts extra attempts. With 30 failures and 30 retries, attempt 31 succeeds after 30
    // one-second sleeps; a negative retry count still makes one attempt.
    const Case cases[] = {
        {0, 30, true, 1}, {-1, 0, false, 1}, {-1, 30, false, 31}, {30, 30, true, 31}, {5, 30, true, 6}, {-1, -3, false, 1},
    };
    for (const Case& c : cases) {
        FakeTray tray(c.failures);
        std::vector<int> sleeps;
        EXPECT_EQ(showTrayIcon(tray, c.retries, [&](int ms) { sleeps.push_back(ms); }), c.shown);
        EXPECT_EQ(tray.attempts, c.attempts);
        EXPECT_EQ(tray.visible, c.shown);
        // Each failed attempt is followed by one hide, and the successful attempt by none.
        EXPECT_EQ(tray.hides, c.attempts - (c.shown ? 1 : 0));
        EXPECT_EQ(sleeps, std::vector<int>(static_cast<size_t>(c.attempts - 1), 1000));
    }
}

TEST(TrayActivation, OpensOnTheDoubleClickOrOnceOnTheActivation) {
    using R = QSystemTrayIcon::ActivationReason;
    struct Report {
        R reason;
        qint64 msecs;
    };
    struct Case {
        const char* name;
        TrayKind kind;
        std::vector<Report> reports;
        std::vector<bool> opens;
    };
    const auto both = TrayKind::ClickAndDoubleClick;
    const auto sni = TrayKind::ActivationOnly;
    // With a 400 ms interval, ClickAndDoubleClick opens only on DoubleClick. ActivationOnly opens
    // on Trigger unless under 400 ms have passed since the last opening, so 399 is swallowed and
    // 400 opens. At 450 the gap counts from 0, not from the swallowed 300.
    const Case cases[] = {
        {"XEmbed double click: its first click opens nothing", both,
         {{R::Trigger, 0}, {R::DoubleClick, 200}}, {false, true}},
        {"XEmbed click", both, {{R::Trigger, 0}, {R::Trigger, 1000}}, {false, false}},
        {"XEmbed menu and middle button", both, {{R::Context, 0}, {R::MiddleClick, 10}}, {false, false}},
        {"SNI click", sni, {{R::Trigger, 0}}, {true}},
        {"SNI clicks further apart than a double click", sni, {{R::Trigger, 0}, {R::Trigger, 400}}, {true, true}},
        {"SNI double click sent as two activations", sni, {{R::Trigger, 0}, {R::Trigger, 399}}, {true, false}},
        {"SNI activation and a double click", sni, {{R::Trigger, 0}, {R::DoubleClick, 150}}, {true, false}},
        {"SNI counts from the last opening", sni, {{R::Trigger, 0}, {R::Trigger, 300}, {R::Trigger, 450}},
         {true, false, true}},
        {"SNI menu and middle button", sni, {{R::Context, 0}, {R::MiddleClick, 1000}, {R::Trigger, 1100}},
         {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayActivation activation(c.kind, 400);
        std::vector<bool> opens;
        for (const Report& r : c.reports) opens.push_back(activation.opens(r.reason, r.msecs));
        EXPECT_EQ(opens, c.opens);
    }
}

TEST(QtTrayIcon, OpensOnTheActivationTheTrayReports) {
    struct Case {
        TrayKind kind;
        int afterClick;        // a click reaches Qt as Trigger
        int afterDoubleClick;  // then, at once, a double click
    };
    for (const Case& c : {Case{TrayKind::ClickAndDoubleClick, 0, 1}, Case{TrayKind::ActivationOnly, 1, 1}}) {
        QtTrayIcon tray(QIcon(), c.kind);
        int opened = 0;
        tray.onActivate([&] { ++opened; });
        // Emitting the signal of the wrapped QSystemTrayIcon drives the same path that a click
        // reported by Qt takes.
        emit tray.icon().activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(opened, c.afterClick);
        emit tray.icon().activated(QSystemTrayIcon::DoubleClick);
        EXPECT_EQ(opened, c.afterDoubleClick);
    }
}
