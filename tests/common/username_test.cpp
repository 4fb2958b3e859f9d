/*
 * Checks that getWinUserName returns a non-empty name, and "root" when the process runs with
 * effective user id 0.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/username.h"

TEST(GetWinUserName, NamesTheProcessOwner) {
    const QString name = korvitan::getWinUserName();
    EXPECT_FALSE(name.isEmpty());
    if (geteuid() == 0) {
        EXPECT_EQ(name, "root");
    }
}
