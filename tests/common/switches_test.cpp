/*
 * Checks getSwitchValue, which finds a switch led by "/" or "-" in an argument list and reports
 * its value through an in-out string.
 */
#include <gtest/gtest.h>

#include "common/switches.h"

using namespace korvitan;

TEST(Switches, getSwitchValue) {
    struct Case {
        const char* name;
        QStringList args;
        bool found;
        QString value;  // "<keep>" when the variable must stay as it was
    };
    // The value is the text glued after the switch letter, otherwise the next argument (trimmed),
    // even when that argument looks like a switch; so "/Login" gives "ogin".
    const Case cases[] = {
        {"L", {"/L", "user1"}, true, "user1"},
        {"L", {"-luser1"}, true, "user1"},
        {"L", {"/L"}, true, ""},
        {"L", {"/Login"}, true, "ogin"},
        {"L", {"/L", "/N"}, true, "/N"},
        {"L", {"/L", "  user1 "}, true, "user1"},
        {"L", {"/L  user1 "}, true, "user1"},
        {"L", {"/P", "x"}, false, "<keep>"},
        {"L", {}, false, "<keep>"},
        {"L", {"L", "user1"}, false, "<keep>"},
        {"L", {"\\L", "user1"}, false, "<keep>"},
        {"L", {"/N", "/L", "a", "/L", "b"}, true, "a"},  // the first match counts
        {"P", {"/L", "u", "/P", "tajné heslo"}, true, "tajné heslo"},
        {"N", {"/n"}, true, ""},
        {"Č", {"/č"}, false, "<keep>"},  // only A-Z fold
        {"Č", {"/Čx"}, true, "x"},
    };
    for (const Case& c : cases) {
        // The preset sentinel shows whether a miss leaves the variable untouched.
        QString value = "<keep>";
        EXPECT_EQ(getSwitchValue(QString::fromUtf8(c.name), value, c.args), c.found)
            << c.args.join(' ').toStdString();
        EXPECT_EQ(value, c.value) << c.args.join(' ').toStdString();
    }
}
