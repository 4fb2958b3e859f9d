// Prints T-SQL statements in SQLite's dialect. Resolves names against the catalog (errors 207,
// 208, 209, 4104), infers each expression's T-SQL type and wraps the conversions SQL Server would
// make implicitly (text → datetime under DATEFORMAT, non-zero → bit 1, length checks, integer
// division). Variables become bound parameters.
#pragma once

#include "ast.h"
#include "catalog.h"
#include "values.h"

#include <optional>
#include <string>
#include <vector>

namespace sim::tsql {

struct Variable {
    SqlType type;
    SqlValue value;
};

struct OutColumn {
    std::string name;  // empty for an unnamed expression
    SqlType type;
};

struct RenderedQuery {
    std::string sql;
    std::vector<OutColumn> columns;
};

// What the renderer asks of the session.
class RenderEnv {
public:
    virtual ~RenderEnv() = default;
    // nullopt when the table does not exist; throws 208 for names outside this database.
    virtual std::optional<TableMeta> findTable(const TableName& name) = 0;
    virtual const Variable* variable(const std::string& name) const = 0;
    virtual SqlValue systemValue(const std::string& upperName, SqlType& type) = 0;  // @@SPID, SCOPE_IDENTITY ...
    virtual std::optional<int64_t> objectId(const std::string& name) = 0;
    virtual std::string databaseName() const = 0;
    virtual DateTime now() const = 0;
};

std::string displayName(const TableName& t);  // the name as written, for messages

class Renderer {
public:
    explicit Renderer(RenderEnv& env) : env_(env) {}

    const std::vector<SqlValue>& binds() const { return binds_; }
    // In a column DEFAULT, GETDATE() must stay a call; elsewhere it is one value per statement,
    // as SQL Server evaluates it once.
    void renderingDefault(bool on) { inDefault_ = on; }

    RenderedQuery select(const Select& s);
    // A standalone expression (SET @v = expr, IF cond, RETURN n): "SELECT <expr>".
    RenderedQuery scalar(const Expr& e);
    RenderedQuery condition(const Expr& e);  // SELECT CASE WHEN cond THEN 1 ELSE 0 END
    std::string insert(const Statement& s, const TableMeta& t, bool identityInsert);
    std::string update(const Statement& s, const TableMeta& t);
    std::string remove(const Statement& s, const TableMeta& t);
    // Converts an expression of type `from` for storing into type `to` (assignment rules).
    std::string assign(const std::string& sql, const SqlType& from, const SqlType& to);

private:
    struct Source {
        std::string alias;  // what columns are qualified with
        std::vector<ColumnMeta> columns;
        bool hasAlias = false;
        std::string tableName;
    };
    struct Scope {
        Scope* parent = nullptr;
        std::vector<Source> sources;
        bool aggregating = false;
        bool wrap = false;          // second pass: grouped query wrapped for outer aggregates
        bool needsWrap = false;
        bool renderingOuter = false;
        bool itemTouched = false;
        bool inWhere = false;       // an aggregate of this query here is error 147
        int hoistRaw = 0;
        std::vector<std::string> hoisted;
    };
    struct Resolved {
        Scope* owner = nullptr;
        const Source* source = nullptr;
        const ColumnMeta* column = nullptr;
    };

    RenderedQuery selectIn(const Select& s, Scope* parent);
    RenderedQuery selectCore(const Select& s, Scope* parent, bool withOrder);
    // selectCore by clause
    struct SelectColumn {
        std::string sql;
        OutColumn col;
    };
    std::string clauses(const Select& s, Scope& sc);
    std::vector<SelectColumn> selectList(const Select& s, Scope& sc, std::vector<bool>& outerItems);
    void expandStar(const SelectItem& it, Scope& sc, std::vector<SelectColumn>& items);
    void checkSelectList(const Select& s, Scope& sc, const std::vector<SelectColumn>& items);
    static std::string itemAlias(const std::vector<SelectColumn>& items, size_t i);
    std::string plainSelect(const Select& s, const std::vector<SelectColumn>& items, const std::string& tail);
    std::string wrappedSelect(const Select& s, const Scope& sc, const std::vector<SelectColumn>& items,
                              const std::vector<bool>& outerItems, const std::string& tail);
    std::string orderBy(const Select& s, Scope& sc, const std::vector<SelectColumn>& items);
    std::string from(const std::vector<FromTerm>& terms, Scope& sc);
    std::string tableRef(const TableRef& r, Scope& sc);
    std::string expr(const Expr& e, Scope& sc, SqlType& type);
    // expr by kind of expression
    std::string literal(const Expr& e, SqlType& type);
    std::string unary(const Expr& e, Scope& sc, SqlType& type);
    std::string binary(const Expr& e, Scope& sc, SqlType& type);
    std::string dateArithmetic(const std::string& op, const std::string& a, const SqlType& ta, const std::string& b,
                               const SqlType& tb, SqlType& type);
    std::string arithmetic(const std::string& op, std::string a, const SqlType& ta, std::string b, const SqlType& tb,
                           SqlType& type);
    std::string cast(const Expr& e, Scope& sc, SqlType& type);
    std::string caseExpr(const Expr& e, Scope& sc, SqlType& type);
    std::string subquery(const Expr& e, Scope& sc, SqlType& type);
    std::string inList(const Expr& e, Scope& sc, SqlType& type);
    std::string inSubquery(const Expr& e, Scope& sc, SqlType& type);
    std::string between(const Expr& e, Scope& sc, SqlType& type);
    std::string like(const Expr& e, Scope& sc, SqlType& type);
    struct Call;  // a built-in function call; renderer.cpp renders each function in a member of it
    std::string func(const Expr& e, Scope& sc, SqlType& type);
    std::string compare(const std::string& op, const Expr& a, const Expr& b, Scope& sc);
    std::string bind(const SqlValue& v);
    Resolved resolve(const Expr& col, Scope& sc);
    std::string columnRef(const Expr& e, Scope& sc, SqlType& type);
    bool outerAggregate(const Expr& e, Scope& sc, Scope*& target);
    void collectColumns(const Expr& e, std::vector<const Expr*>& out);
    bool sameExpr(const Expr& a, const Expr& b, Scope& sc);
    void checkGrouped(const Expr& e, const Select& s, Scope& sc);
    std::string explicitConvert(const std::string& sql, const SqlType& from, const SqlType& to);
    void coerce(std::string& a, const SqlType& ta, std::string& b, const SqlType& tb);
    std::string constantText(const Expr& e);
    std::string dmlFromWhere(const Statement& s, const TableMeta& t, Scope& sc, std::string& targetAlias);

    RenderEnv& env_;
    std::vector<SqlValue> binds_;
    bool inDefault_ = false;
    int nested_ = 0;  // inside a derived table or INSERT ... SELECT, where INTO is not allowed
    std::optional<std::string> now_;
};

SqlType higherType(const SqlType& a, const SqlType& b);

}  // namespace sim::tsql
