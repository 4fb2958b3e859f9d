// The T-SQL the engine understands: batches, comments, names, literals, control flow and the
// query shapes the product and its seed scripts use.
#include "recording_sink.h"

namespace simtest {
namespace {

// Seeds two tables for every Language test. IDENTITY(1,1) numbers the three orders 1 to 3 in
// insert order: A1 is 1, B2 is 2 with Qty NULL, and C3 is 3. Kind and Created take their defaults.
// Item holds two rows for order 1, none for order 2 and one for order 3.
class Language : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto r = run(
            "CREATE TABLE dbo.[Order] (ID int IDENTITY(1,1) NOT NULL, Num nvarchar(10) NOT NULL, Qty int NULL,\n"
            "  Kind char(1) NULL DEFAULT 'A', Created datetime NOT NULL DEFAULT GETDATE(), CONSTRAINT PK_Order PRIMARY KEY CLUSTERED (ID))\n"
            "CREATE TABLE Item (OrderID int NOT NULL, Name nvarchar(20) NULL)\n"
            "INSERT INTO [Order] (Num, Qty) VALUES (N'A1', 5), (N'B2', NULL), (N'C3', 7)\n"
            "INSERT INTO Item VALUES (1, N'x'), (1, N'y'), (3, N'z')");
        // The message, and with it errors()[0], is evaluated only when errors() is non-empty.
        EXPECT_TRUE(r.errors().empty()) << r.errors()[0].text;
    }
};

// firstColumn lists the first column of the batch's last result set as text, with NULL shown as
// "NULL". For example, "semicolons" runs SELECT 1 and SELECT 2 and expects only "2".
struct QueryCase {
    const char* name;
    const char* batch;
    std::vector<std::string> firstColumn;
};

class Queries : public Language, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, FirstColumn) { EXPECT_EQ(column(GetParam().batch), GetParam().firstColumn) << GetParam().batch; }

// In "order_by_position" Qty sorts 7, 5, NULL when descending, so NULL comes last. In
// "not_in_list" N'a1' and N'c3' exclude A1 and C3, so comparisons ignore case. In
// "insert_select_identity" the two rows added for order 1 take IDs 4 and 5, so the last identity
// is 5. In "delete_where" N'X' removes x, then y goes, leaving one row. "derived_star" counts
// items per order as A1 2, C3 1, B2 0.
INSTANTIATE_TEST_SUITE_P(
    All, Queries,
    ::testing::Values(
        QueryCase{"comments", "/* outer /* nested */ still comment */ SELECT 1 -- trailing\n-- SELECT 2", {"1"}},
        QueryCase{"batch_without_semicolons", "DECLARE @a int, @b nvarchar(5) SET @a = 2 SET @b = N'x' SELECT @a SELECT @a + 1", {"3"}},
        QueryCase{"semicolons", "SELECT 1;;SELECT 2;", {"2"}},
        QueryCase{"quotes", "SELECT N'it''s' + 'a'", {"it'sa"}},
        QueryCase{"brackets_and_schema", "SELECT [o].[Num] FROM dbo.[Order] AS [o] WHERE o.ID = 1", {"A1"}},
        QueryCase{"three_part_name", "SELECT COUNT(*) FROM KorvitanDemo.dbo.[Order]", {"3"}},
        QueryCase{"alias_forms", "SELECT x = Num, Num y, Num AS z FROM [Order] WHERE ID = 2", {"B2"}},
        QueryCase{"top_order_desc", "SELECT TOP 2 Num FROM [Order] ORDER BY ID DESC", {"C3", "B2"}},
        QueryCase{"top_paren", "SELECT TOP (1) Num FROM [Order] ORDER BY Num", {"A1"}},
        QueryCase{"order_by_position", "SELECT Num, Qty FROM [Order] ORDER BY 2 DESC, 1", {"C3", "A1", "B2"}},
        QueryCase{"order_by_alias", "SELECT Num AS N2 FROM [Order] ORDER BY N2 DESC", {"C3", "B2", "A1"}},
        QueryCase{"inner_join_group", "SELECT o.Num FROM [Order] o INNER JOIN Item i ON i.OrderID = o.ID GROUP BY o.Num HAVING COUNT(*) > 1", {"A1"}},
        QueryCase{"left_join_null", "SELECT o.Num FROM [Order] o LEFT OUTER JOIN Item i ON (i.OrderID = o.ID) WHERE i.Name IS NULL", {"B2"}},
        QueryCase{"derived_star", "SELECT w.* FROM (SELECT Num, c = (SELECT COUNT(*) FROM Item WHERE OrderID = [Order].ID) FROM [Order]) w ORDER BY w.c DESC, w.Num", {"A1", "C3", "B2"}},
        QueryCase{"in_subquery", "SELECT Num FROM [Order] WHERE ID IN (SELECT OrderID FROM Item) ORDER BY Num", {"A1", "C3"}},
        QueryCase{"not_in_list", "SELECT Num FROM [Order] WHERE Num NOT IN (N'a1', N'c3')", {"B2"}},
        QueryCase{"like_underscore", "SELECT Num FROM [Order] WHERE Num LIKE N'_2'", {"B2"}},
        QueryCase{"isnull_coalesce", "SELECT ISNULL(Qty, -1) FROM [Order] ORDER BY ID", {"5", "-1", "7"}},
        QueryCase{"case_between", "SELECT CASE WHEN Qty BETWEEN 1 AND 5 THEN N'low' WHEN Qty IS NULL THEN N'none' ELSE N'high' END FROM [Order] ORDER BY ID", {"low", "none", "high"}},
        QueryCase{"defaults", "SELECT Kind + CONVERT(nvarchar(4), DATEDIFF(day, Created, GETDATE())) FROM [Order] WHERE ID = 1", {"A0"}},
        QueryCase{"if_else_blocks", "IF (NOT EXISTS(SELECT * FROM [Order] WHERE Num = N'zz')) BEGIN SELECT 1 END ELSE BEGIN SELECT 2 END", {"1"}},
        QueryCase{"select_assign", "DECLARE @n nvarchar(10) SELECT @n = Num FROM [Order] WHERE ID = 3 SELECT @n", {"C3"}},
        QueryCase{"while_loop", "DECLARE @i int SET @i = 0 WHILE @i < 5 BEGIN DECLARE @j int SET @i = @i + 1 IF @i = 3 BREAK END SELECT @i", {"3"}},
        QueryCase{"return_ends_batch", "SELECT 1 RETURN SELECT 2", {"1"}},
        QueryCase{"union", "SELECT Num FROM [Order] WHERE ID = 1 UNION ALL SELECT Name FROM Item WHERE Name = N'z' ORDER BY 1", {"A1", "z"}},
        QueryCase{"insert_select_identity",
                  "INSERT INTO [Order] (Num, Qty) SELECT Name, 1 FROM Item WHERE OrderID = 1\nSELECT SCOPE_IDENTITY() SELECT @@IDENTITY",
                  {"5"}},
        QueryCase{"insert_select_same_names",
                  "INSERT INTO Item (OrderID, Name) SELECT o.ID, i.OrderID AS ID FROM [Order] o INNER JOIN Item i ON i.OrderID = o.ID WHERE i.Name = N'z'\n"
                  "SELECT Name FROM Item WHERE OrderID = 3 ORDER BY Name",
                  {"3", "z"}},
        QueryCase{"select_into_temp", "SELECT Num, Qty * 2 AS Q2 INTO #x FROM [Order] WHERE Qty IS NOT NULL SELECT Q2 FROM #x ORDER BY Q2", {"10", "14"}},
        QueryCase{"update_from_join",
                  "UPDATE o SET Qty = i.OrderID * 100 FROM [Order] o INNER JOIN Item i ON i.OrderID = o.ID WHERE i.Name = N'z'\n"
                  "SELECT Qty FROM [Order] ORDER BY ID",
                  {"5", "NULL", "300"}},
        QueryCase{"delete_where", "DELETE FROM Item WHERE Name = N'X'\nDELETE Item WHERE Name = N'y' SELECT COUNT(*) FROM Item", {"1"}},
        QueryCase{"correlated_scalar", "SELECT (SELECT MAX(Name) FROM Item WHERE OrderID = o.ID) FROM [Order] o ORDER BY o.ID", {"y", "NULL", "z"}}),
    [](const ::testing::TestParamInfo<QueryCase>& i) { return std::string(i.param.name); });

// Without IDENTITY_INSERT the explicit ID raises 544. With it on, ID 10 is stored, and the next
// generated value continues after it: 11, not 4.
TEST_F(Language, IdentityKeepsCountingAndRefusesExplicitValues) {
    auto r = run("INSERT INTO [Order] (ID, Num) VALUES (10, N'x')");
    ASSERT_EQ(r.errors().size(), 1u);
    EXPECT_EQ(r.errors()[0].number, 544);
    EXPECT_EQ(value("SET IDENTITY_INSERT [Order] ON INSERT INTO [Order] (ID, Num) VALUES (10, N'x') "
                    "SET IDENTITY_INSERT [Order] OFF INSERT INTO [Order] (Num) VALUES (N'y') SELECT SCOPE_IDENTITY()"),
              "11");
}

// Adding a NOT NULL column with a DEFAULT fills all three existing rows with 1. Adding one without
// a default to a non-empty table fails with 4901. at(0) throws std::out_of_range if no error was
// reported, which gtest counts as a failure. Dropping a missing table reports 3701.
TEST_F(Language, SchemaChanges) {
    EXPECT_TRUE(run("ALTER TABLE Item ADD Note nvarchar(10) NULL, Flag bit NOT NULL DEFAULT 1").errors().empty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM Item WHERE Flag = 1 AND Note IS NULL"), "3");
    EXPECT_EQ(run("ALTER TABLE Item ADD Must int NOT NULL").errors().at(0).number, 4901);
    EXPECT_TRUE(run("ALTER TABLE Item DROP COLUMN Note").errors().empty());
    EXPECT_TRUE(run("DROP TABLE Item CREATE TABLE Item (X int) CREATE INDEX IX_Item ON Item (X)").errors().empty());
    auto again = run("DROP TABLE Nothing");
    ASSERT_EQ(again.errors().size(), 1u);
    EXPECT_EQ(again.errors()[0].number, 3701);
}

}  // namespace
}  // namespace simtest
