// RPC calls on the engine: sp_executesql with typed parameters, the prepared-statement procedures,
// procedures by name; the order of their tokens and the errors of a call that does not fit.
#include "recording_sink.h"

#include <ostream>

namespace simtest {
namespace {

using sim::RpcCall;
using sim::RpcParam;
using sim::Type;

// The empty default name makes the parameter positional. The value is sent as NVarCharMax and is
// never an OUTPUT.
RpcParam nvarchar(const std::string& value, const std::string& name = "") {
    return RpcParam{name, sim::ColumnInfo{"", Type::NVarCharMax}, sim::Value{value}, false};
}
// Passing `{}` as the value sends a NULL, which suits OUTPUT parameters whose input does not
// matter.
RpcParam integer(const std::string& name, sim::Value value, bool output = false) {
    return RpcParam{name, sim::ColumnInfo{"", Type::Int}, std::move(value), output};
}

class Rpc : public EngineFixture {
protected:
    // Works like EngineFixture::run but sends an RPC instead of a batch, with a fresh sink for
    // each call.
    RecordingSink call(RpcCall c, sim::Session* on = nullptr) {
        RecordingSink sink;
        (on ? on : session.get())->executeRpc(c, sink);
        return sink;
    }
    // Joins the events with ", " into one string, which equality checks compare against and
    // failure messages print.
    static std::string events(const RecordingSink& s) {
        std::string out;
        for (const auto& e : s.events) out += (out.empty() ? "" : ", ") + e;
        return out;
    }
};

// sp_executesql takes the statement first, the declaration list second, and then the values by
// name. The @s value holds quote and comment characters and must come back unchanged, which shows
// that values are bound as data rather than pasted into the statement.
TEST_F(Rpc, ExecuteSqlBindsValuesAndReturnsOutputs) {
    auto r = call(RpcCall{"sp_executesql",
                          {nvarchar("SELECT @a AS a, @s AS s; SET @o = @a + 1"), nvarchar("@a int, @s nvarchar(30), @o int OUTPUT"),
                           integer("@a", int64_t{41}), nvarchar("'; DROP TABLE x --", "@s"), integer("@o", {}, true)}});
    EXPECT_TRUE(r.errors().empty());
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(text(r.results[0].rows[0][0]), "41");
    EXPECT_EQ(text(r.results[0].rows[0][1]), "'; DROP TABLE x --");
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(r.outputs[0].first, "@o");
    // @o is set to @a + 1, that is 41 + 1.
    EXPECT_EQ(text(r.outputs[0].second), "42");
    // Statements inside report DONEINPROC; the call ends with its status, outputs and DONEPROC.
    EXPECT_EQ(events(r), "columns, row, doneinproc, status 0, output @o, doneproc");
    // The parameters were variables of that call only.
    EXPECT_EQ(run("SELECT @a").errors().at(0).number, 137);
}

// `name` labels the case in test names and output, and `number` is the single error the call must
// raise.
struct CallError {
    const char* name;
    RpcCall call;
    int number;
};

// Lets gtest print the case name instead of the struct's raw bytes.
void PrintTo(const CallError& c, std::ostream* os) { *os << c.name; }

class RpcErrors : public Rpc, public ::testing::WithParamInterface<CallError> {};

// Every case runs with dbo.p present, where @a is required and @b defaults to 2. Each case must
// raise exactly one error, end with "doneproc error", and leave the session able to run another
// batch.
TEST_P(RpcErrors, EndTheCallWithAnErrorAndDoneProc) {
    run("CREATE PROCEDURE dbo.p @a int, @b int = 2 AS SELECT @a + @b");
    const auto r = call(GetParam().call);
    ASSERT_EQ(r.errors().size(), 1u) << events(r);
    EXPECT_EQ(r.errors()[0].number, GetParam().number) << r.errors()[0].text;
    EXPECT_EQ(r.events.back(), "doneproc error");
    EXPECT_EQ(value("SELECT 1"), "1");  // the session goes on
}

// The name generator returns `name`, so each name must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, RpcErrors,
    ::testing::Values(
        CallError{"MissingParameter", {"sp_executesql", {nvarchar("SELECT @a"), nvarchar("@a int")}}, 8178},
        CallError{"StatementNotText", {"sp_executesql", {integer("", int64_t{1})}}, 214},
        CallError{"UnknownParameterName", {"sp_executesql", {nvarchar("SELECT @a"), nvarchar("@a int"), integer("@b", int64_t{1})}}, 8145},
        CallError{"TooManyArguments", {"sp_executesql", {nvarchar("SELECT 1"), nvarchar(""), integer("", int64_t{1})}}, 8144},
        CallError{"ValueNotConvertible", {"sp_executesql", {nvarchar("SELECT @a"), nvarchar("@a int"), nvarchar("abc", "@a")}}, 245},
        CallError{"UndeclaredVariable", {"sp_executesql", {nvarchar("SELECT @b"), nvarchar("@a int"), integer("@a", int64_t{1})}}, 137},
        CallError{"SyntaxErrorInStatement", {"sp_executesql", {nvarchar("SELECT 1 +")}}, 102},
        CallError{"SyntaxErrorInDeclarations", {"sp_executesql", {nvarchar("SELECT 1"), nvarchar("@a int,")}}, 102},
        CallError{"UnknownProcedure", {"no_such_proc", {}}, 2812},
        CallError{"ProcedureOfAnotherDatabase", {"Other.dbo.p", {integer("@a", int64_t{1})}}, 2812},
        CallError{"ProcedureParameterMissing", {"dbo.p", {integer("@b", int64_t{1})}}, 201},
        CallError{"PositionalAfterNamed", {"p", {integer("@b", int64_t{1}), integer("", int64_t{1})}}, 119},
        CallError{"UnknownPreparedHandle", {"sp_execute", {integer("", int64_t{99})}}, 8179}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rpc, ProceduresByNameWithOutputsStatusAndErrors) {
    run("CREATE PROCEDURE dbo.calc @a int, @b int = 10, @sum int OUTPUT AS\n"
        "BEGIN\n"
        "  SET @sum = @a + @b;\n"
        "  RAISERROR(N'low', 16, 1);\n"
        "  RETURN @sum * 2\n"
        "END");
    // All four name forms must resolve to the same procedure, and SCOPED_TRACE tags any failure
    // with the form that was used.
    for (const char* name : {"calc", "dbo.calc", "[dbo].[calc]", "KorvitanDemo.dbo.calc"}) {
        SCOPED_TRACE(name);
        // Positional @a, @b left to its default, @sum by name as OUTPUT.
        auto r = call(RpcCall{name, {integer("", int64_t{5}), integer("@sum", {}, true)}});
        ASSERT_EQ(r.errors().size(), 1u);
        EXPECT_EQ(r.errors()[0].procedure, "calc");
        EXPECT_EQ(r.errors()[0].line, 4);
        ASSERT_EQ(r.outputs.size(), 1u);
        EXPECT_EQ(text(r.outputs[0].second), "15");
        EXPECT_EQ(r.statuses, std::vector<int32_t>{30});
        EXPECT_EQ(r.events.back(), "doneproc");
    }
}

// sp_prepexec takes the handle OUTPUT first, then the declarations, the statement and the values.
// It runs at once (4 * 2 = 8), and the handle comes back named "@handle" even though the parameter
// was sent without a name.
TEST_F(Rpc, PreparedStatementsRunAgainWithNewValues) {
    auto prepared = call(RpcCall{"sp_prepexec", {integer("", {}, true), nvarchar("@a int"), nvarchar("SELECT @a * 2 AS x"),
                                                 integer("", int64_t{4})}});
    EXPECT_TRUE(prepared.errors().empty()) << events(prepared);
    ASSERT_EQ(prepared.outputs.size(), 1u);
    const sim::Value handle = prepared.outputs[0].second;
    EXPECT_EQ(text(prepared.scalar()), "8");
    EXPECT_EQ(events(prepared), "columns, row, doneinproc, status 0, output @handle, doneproc");

    // The handle value from the earlier output is passed back; 21 * 2 gives 42.
    auto again = call(RpcCall{"sp_execute", {integer("", handle), integer("", int64_t{21})}});
    EXPECT_EQ(text(again.scalar()), "42");
    // Another session does not see the handle; after sp_unprepare nobody does.
    auto other = open("other");
    // Handles belong to the session that prepared them, so another session gets error 8179.
    EXPECT_EQ(call(RpcCall{"sp_execute", {integer("", handle), integer("", int64_t{1})}}, other.get()).errors().at(0).number,
              8179);
    EXPECT_TRUE(call(RpcCall{"sp_unprepare", {integer("", handle)}}).errors().empty());
    // After sp_unprepare, even the owning session gets 8179 for the same handle.
    EXPECT_EQ(call(RpcCall{"sp_execute", {integer("", handle), integer("", int64_t{1})}}).errors().at(0).number, 8179);
}

}  // namespace
}  // namespace simtest
