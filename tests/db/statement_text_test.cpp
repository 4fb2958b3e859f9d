// The texts the layer builds before anything reaches the server.
#include <gtest/gtest.h>

#include "db/proc_call.h"
#include "db/script.h"
#include "db/sql_session.h"

using namespace korvitan;
using namespace korvitan::db;

TEST(Script, SplitsAtSeparatorLines) {
    struct Case {
        QString script;
        QStringList batches;
    };
    // Lines ending in CR, LF or CR LF all end in CR LF. A separator is a line holding only GO in
    // any letter case, with blanks around it; GO 2, GO; and GO inside a comment stay text. A
    // leading separator, or two in a row, yields an empty batch, and execScript then sends nothing
    // for it. A final separator adds none. The control characters around GO in the last case count
    // as blanks.
    const Case cases[] = {
        {"", {}},
        {"SELECT 1", {"SELECT 1\r\n"}},
        {"a\rb\nc\r\nd", {"a\r\nb\r\nc\r\nd\r\n"}},
        {"a\r\nGO\r\nb", {"a\r\n", "b\r\n"}},
        {"a\ngo\nb\n  Go\t\nc", {"a\r\n", "b\r\n", "c\r\n"}},
        {"a\nGO", {"a\r\n"}},                           // a final separator adds nothing
        {"a\nGO\n", {"a\r\n"}},
        {"GO\na", {"", "a\r\n"}},                       // an empty batch first
        {"a\nGO\nGO\nb", {"a\r\n", "", "b\r\n"}},
        {"a\nGO 2\nGO;\n--GO\n/*GO*/", {"a\r\nGO 2\r\nGO;\r\n--GO\r\n/*GO*/\r\n"}},
        {"N'x\ngo\ny'", {"N'x\r\n", "y'\r\n"}},         // cut even inside a literal
        {"a\r\n\r\nb", {"a\r\n\r\nb\r\n"}},
        {QString("\x01GO\x1f"), {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitScript(c.script), c.batches) << c.script.toStdString();
}

TEST(Script, SessionSettingsArriveAsFifteenLines) {
    // The settings come as one batch of 15 SET lines.
    const QStringList batches = splitScript(sessionSettingsBatch());
    ASSERT_EQ(batches.size(), 1);
    const QStringList lines = batches[0].split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 16);  // 15 lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "SET NOCOUNT ON");
    EXPECT_EQ(lines[9], "SET DATEFORMAT dmy");
    EXPECT_EQ(lines[14], "SET LOCK_TIMEOUT -1");
    EXPECT_EQ(lines[15], "");
}

TEST(ProcCall, floatToSqlText) {
    // Up to 15 significant digits are kept: 1/3 gives fifteen 3s, and 999999999999999.9 rounds to
    // 1E15. Plain notation runs from 0.0001 up to just below 1E15. Outside it, exponent notation
    // has no plus sign and no leading zeros. Negative zero prints as 0.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},
        {100, "100"},
        {-0.25, "-0.25"},
        {1.0 / 3, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1e-10, "-1E-10"},
        {999999999999999.9, "1E15"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(floatToSqlText(value), text) << value;
}

TEST(ProcCall, RendersEveryArgumentKind) {
    const QDateTime when(QDate(2024, 1, 31), QTime(8, 5, 9, 123));
    struct Case {
        ProcArg arg;
        QString text;
    };
    // Strings, empty or null QStrings included, become N'' literals with apostrophes doubled.
    // Booleans give 1 and 0. A Variant renders by the kind it holds: empty or Null as NULL,
    // Currency 25000 ten-thousandths as 2.5, and a date as a quoted literal such as '20240131
    // 08:05:09.123'.
    const Case cases[] = {
        {qint32{-5}, "-5"},
        {qint64{1} << 40, "1099511627776"},
        {true, "1"},
        {false, "0"},
        {2.5, "2.5"},
        {QStringLiteral("it's"), "N'it''s'"},
        {QString(), "N''"},
        {QStringLiteral("Příliš žluťoučký"), "N'Příliš žluťoučký'"},
        {Variant(), "NULL"},
        {Variant::Null(), "NULL"},
        {Variant(qint64{42}), "42"},
        {Variant(2.5), "2.5"},
        {Variant(Currency{25000}), "2.5"},
        {Variant(false), "0"},
        {Variant(fromQDateTime(when)), "'20240131 08:05:09.123'"},
        {Variant(QStringLiteral("O'Neil")), "N'O''Neil'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.arg.render(), c.text) << c.text.toStdString();
}

TEST(ProcCall, NamesAndSeparators) {
    struct Case {
        QStringList names;
        ProcArgs args;
        bool withReturn;
        QString statement;
    };
    // With a return value the statement starts EXEC @ret=; with no arguments only a trailing blank
    // follows the name. Names are trimmed and used as given, with or without @. An empty name
    // leaves its argument positional, and names past the last argument are dropped.
    const Case cases[] = {
        {{}, {}, true, "EXEC @ret=P "},
        {{}, {}, false, "EXEC P "},
        {{"@ID", "@Text"}, {5, QStringLiteral("it's")}, true, "EXEC @ret=P @ID=5, @Text=N'it''s'"},
        {{" @ID\t", "", "x"}, {1, 2, 3}, false, "EXEC P @ID=1, 2, x=3"},
        {{"@a", "@b", "@c"}, {1}, false, "EXEC P @a=1"},  // names beyond the arguments are ignored
        {{"@x"}, {Variant::Null()}, false, "EXEC P @x=NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildProcCall("P", c.names, c.args, c.withReturn), c.statement)
            << c.statement.toStdString();
}

TEST(ConnectionString, CarriesTheSettings) {
    ConnectionParams p;
    p.driver = "FreeTDS";
    p.applicationName = "Korvitan - morvadel v1.7";
    p.server = "127.0.0.1,1433";
    p.database = "Výroba";
    p.user = "novák";
    // The password holds ; and }, so it must go in braces.
    p.password = "a;b}c";
    // FreeTDS reads a braced value up to the first "};" and takes a doubled '}' literally.
    EXPECT_EQ(buildConnectionString(p),
              "DRIVER={FreeTDS};SERVER=127.0.0.1,1433;DATABASE=Výroba;UID=novák;PWD={a;b}c};"
              "APP=Korvitan - morvadel v1.7;TDS_Version=7.4;ClientCharset=UTF-8");
    // With FreeTDS, a value holding }; is refused instead of being sent.
    p.password = "a};b";
    EXPECT_THROW(buildConnectionString(p), DatabaseError);
    // Other drivers double each } inside the braces, so a};b becomes {a}};b}, and the FreeTDS-only
    // keywords drop out.
    p.driver = "ODBC Driver 18 for SQL Server";
    // Windows authentication adds Trusted_Connection=yes before APP, while UID and PWD stay.
    p.windowsAuthentication = true;
    EXPECT_EQ(
        buildConnectionString(p),
        "DRIVER={ODBC Driver 18 for SQL Server};SERVER=127.0.0.1,1433;DATABASE=Výroba;UID=novák;PWD={a}};b};"
        "Trusted_Connection=yes;APP=Korvitan - morvadel v1.7");
}

// Encrypt and TrustServerCertificate as administrators know them, in each driver's own keywords;
// unset, each driver keeps its own default.
TEST(ConnectionString, EncryptionInEachDriversWords) {
    struct Case {
        QString driver;
        Encryption encryption;
        QString tail;  // what follows APP=...
    };
    const QString freeTdsEnd = QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    // Values are trimmed and lowercased; unset keys add nothing. The ODBC Driver 17 and 18 names
    // get Encrypt and TrustServerCertificate as given. FreeTDS maps no, yes and strict to
    // Encryption=off, require and strict before its fixed tail, and writes nothing for
    // TrustServerCertificate.
    const Case cases[] = {
        {"ODBC Driver 18 for SQL Server", {}, ""},
        {"ODBC Driver 18 for SQL Server", {"no", ""}, ";Encrypt=no"},
        {"ODBC Driver 18 for SQL Server", {"Yes", "YES"}, ";Encrypt=yes;TrustServerCertificate=yes"},
        {"ODBC Driver 17 for SQL Server", {" strict ", "no"}, ";Encrypt=strict;TrustServerCertificate=no"},
        {"ODBC Driver 18 for SQL Server", {"", "yes"}, ";TrustServerCertificate=yes"},
        {"FreeTDS", {}, freeTdsEnd},
        {"FreeTDS", {"no", "yes"}, ";Encryption=off" + freeTdsEnd},
        {"FreeTDS", {"yes", "no"}, ";Encryption=require" + freeTdsEnd},
        {"FreeTDS", {"strict", ""}, ";Encryption=strict" + freeTdsEnd},
    };
    for (const Case& c : cases) {
        ConnectionParams p;
        p.driver = c.driver;
        p.applicationName = "A";
        p.server = "srv";
        p.user = "u";
        p.password = "p";
        p.encryption = c.encryption;
        // No database is set here, so DATABASE= is left out.
        EXPECT_EQ(buildConnectionString(p), "DRIVER={" + c.driver + "};SERVER=srv;UID=u;PWD=p;APP=A" + c.tail)
            << c.driver.toStdString() << " " << c.encryption.encrypt.toStdString();
    }
    // A value no driver knows is refused with a word on what is allowed, before connecting.
    for (const Encryption& bad : {Encryption{"maybe", ""}, Encryption{"", "always"}}) {
        ConnectionParams p;
        // Only the encryption is set: the check happens even with no driver or server given.
        p.encryption = bad;
        try {
            buildConnectionString(p);
            ADD_FAILURE() << "accepted " << bad.encrypt.toStdString() << bad.trustServerCertificate.toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith("Neplatná hodnota ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Korvitan.ini")) << e.message().toStdString();
        }
    }
}

