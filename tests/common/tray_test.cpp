#include <gtest/gtest.h>

#include "common/tray.h"

using namespace korvitan;

namespace {

// A notification area that appears after a given number of failed attempts (never when < 0).
class FakeTray : public TrayIcon {
public:
    explicit FakeTray(int failures) : failures_(failures) {}
    void Show() override {
        ++attempts;
        if (failures_ < 0 || attempts <= failures_) throw TrayUnavailableError("no tray");
        visible = true;
    }
    void Hide() override {
        ++hides;
        throw std::runtime_error("hiding fails too");  // must be ignored
    }
    void SetHint(const QString&) override {}
    void SetMenu(QMenu*) override {}
    void OnDoubleClick(std::function<void()>) override {}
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
    const Case cases[] = {
        {0, 30, true, 1}, {-1, 0, false, 1}, {-1, 30, false, 31}, {30, 30, true, 31}, {5, 30, true, 6}, {-1, -3, false, 1},
    };
    for (const Case& c : cases) {
        FakeTray tray(c.failures);
        std::vector<int> sleeps;
        EXPECT_EQ(ShowTrayIcon(tray, c.retries, [&](int ms) { sleeps.push_back(ms); }), c.shown);
        EXPECT_EQ(tray.attempts, c.attempts);
        EXPECT_EQ(tray.visible, c.shown);
        EXPECT_EQ(tray.hides, c.attempts - (c.shown ? 1 : 0));
        EXPECT_EQ(sleeps, std::vector<int>(static_cast<size_t>(c.attempts - 1), 1000));
    }
}
