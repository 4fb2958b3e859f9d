// The text of a recent-tasks entry.
#include <gtest/gtest.h>

#include "task/recent_tasks.h"

using namespace korvitan::task;

TEST(RecentTask, TextShowsTheObjectsThatAreSet) {
    struct Case {
        RecentTask z;
        QString text;
    };
    const Case cases[] = {
        {{.zakazka = {"12", "Stavba"}, .organizace = "ABC", .typCinnosti = 1, .typCinnostiName = "Montáž"},
         QStringLiteral("ZAK: 12 Stavba ORG: ABC - Montáž  ")},
        {{.dilec = {"D-10", "Čep"},
          .idDilec = 7,
          .cisloOrg = 1001,
          .organizace = "Strojírny",
          .stredisko = {"400", "Sklad"},
          .projekt = {"P-1", "Lisovna"},
          .typCinnosti = 2,
          .typCinnostiName = "Vývoj",
          .poznamka = "řádek 1\nřádek 2"},
         QStringLiteral(
             "DÍLEC: D-10 Čep ORG: Strojírny SKLAD: Sklad PROJEKT: Lisovna - Vývoj  POZN: řádek 1\nřádek 2")},
        // Shown by name only: a centre or project without a name is left out.
        {{.stredisko = {"400", ""}, .projekt = {"P-1", ""}, .typCinnosti = 9}, QStringLiteral("-   ")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.z.text(), c.text);
}

// The "code=name" entries: a name by its code, a code by its name.
TEST(ActivityTypes, NamesAndCodes) {
    const ActivityTypes typy({"3=Analýza", "1=Montáž", "13=Revize", "x=Bez kódu", "14= Revize "});
    EXPECT_EQ(typy.names(), (QStringList{"Analýza", "Montáž", "Revize", "Bez kódu", " Revize "}));
    EXPECT_EQ(typy.name(1), QStringLiteral("Montáž"));
    EXPECT_EQ(typy.name(13), QStringLiteral("Revize"));
    EXPECT_EQ(typy.name(0), QString());
    EXPECT_EQ(typy.code("Montáž"), 1);
    EXPECT_EQ(typy.code("Revize"), 13);    // the first entry of the name
    EXPECT_EQ(typy.code("Bez kódu"), -1);  // offered, but its code is no number
    EXPECT_EQ(typy.code("Oprava"), -1);
}
