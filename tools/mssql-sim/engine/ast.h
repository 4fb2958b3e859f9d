// The syntax tree of a T-SQL batch as the parser builds it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim::tsql {

// A T-SQL data type as declared (column, variable, CONVERT target) or inferred for an expression.
struct SqlType {
    // The text types come last (isText).
    enum Base : uint8_t { Null, Int, BigInt, SmallInt, TinyInt, Bit, Float, DateTime, Decimal, NVarChar, VarChar, NChar, Char, NText, Text };
    Base base = Null;
    int length = 0;  // characters for the string types; 0 = unspecified, -1 = (max)
    int precision = 0, scale = 0;  // decimal and numeric (one type in SQL Server)

    bool isText() const { return base >= NVarChar; }
    bool isInteger() const { return base == Int || base == BigInt || base == SmallInt || base == TinyInt || base == Bit; }
    bool isNumeric() const { return isInteger() || base == Float || base == Decimal; }
    bool isLob() const { return base == NText || base == Text; }
    bool isMax() const { return length < 0 && isText() && !isLob(); }
    // The length a value of this type is cut or checked to; 0 when it has none (max, ntext).
    int limit() const { return isLob() || length < 0 ? 0 : length; }
    bool operator==(const SqlType&) const = default;
};

std::string typeName(const SqlType& t);  // "int", "nvarchar(50)", ...

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum Kind : uint8_t {
        IntLit, FloatLit, StringLit, NullLit,
        Column,      // parts: [schema.]table.column or column
        Variable,    // @name
        SysVariable, // @@NAME
        Unary,       // op: "-", "+", "NOT", "~"
        Binary,      // op: + - * / % = <> < > <= >= AND OR
        Func,        // name (upper) with args; star for COUNT(*); distinct
        Cast,        // CAST(x AS t) and CONVERT(t, x[, style])
        Case,        // args: [operand] when/then pairs [else]; flag: has operand, hasElse
        Subquery,    // scalar (SELECT ...)
        Exists,      // EXISTS (SELECT ...)
        InList,      // args[0] IN (args[1..]); negated
        InSubquery,  // args[0] IN (select); negated
        Between,     // args[0] BETWEEN args[1] AND args[2]; negated
        Like,        // args[0] LIKE args[1] [ESCAPE args[2]]; negated
        IsNull,      // args[0] IS [NOT] NULL; negated
    };
    Kind kind = NullLit;
    std::string text;                 // literal text, variable or function name (upper), operator
    std::vector<std::string> parts;   // Column: name parts as written
    std::vector<ExprPtr> args;
    std::unique_ptr<Select> query;
    SqlType castType;
    bool national = false;  // N'..' literal
    bool negated = false;
    bool star = false;      // COUNT(*)
    bool distinct = false;
    bool hasOperand = false, hasElse = false;  // CASE
    int line = 1;
};

struct SelectItem {
    ExprPtr expr;           // null for a star item
    std::string alias;      // empty: derived from the expression
    bool star = false;
    std::string starQualifier;  // w.* → "w"
    std::string assignVar;  // SELECT @v = expr
};

struct TableName {
    std::vector<std::string> parts;  // as written: [db.[schema.]]name
    std::string name() const { return parts.empty() ? std::string() : parts.back(); }
    bool isTemp() const { return !name().empty() && name()[0] == '#'; }
};

struct TableRef {
    enum Kind : uint8_t { Table, Derived } kind = Table;
    TableName table;
    std::unique_ptr<Select> derived;
    std::string alias;
};

struct Join {
    enum Type : uint8_t { Inner, Left, Right, Full, Cross } type = Inner;
    TableRef ref;
    ExprPtr on;
};

struct FromTerm {
    TableRef first;
    std::vector<Join> joins;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    ExprPtr top;
    std::vector<SelectItem> items;
    std::vector<FromTerm> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    std::unique_ptr<Select> unionNext;  // UNION [ALL] chain
    std::optional<TableName> into;      // SELECT ... INTO table
    bool unionAll = false;
};

struct Statement;
using StmtPtr = std::unique_ptr<Statement>;

struct ColumnDef {
    std::string name;
    SqlType type;
    bool notNull = false;
    bool explicitNull = false;
    bool identity = false;
    int64_t identitySeed = 1, identityIncrement = 1;  // IDENTITY(seed, increment)
    ExprPtr defaultValue;
    bool primaryKey = false;
    bool unique = false;
};

struct ProcParam {
    std::string name;  // with @
    SqlType type;
    ExprPtr defaultValue;
    bool output = false;
};

struct ExecArg {
    std::string name;  // @param= or empty
    ExprPtr value;
    bool output = false;
};

struct Statement {
    enum Kind : uint8_t {
        SelectStmt, Insert, Update, Delete, Declare, SetVar, SetOption, If, While, Block, Return, Break, Continue,
        CreateTable, CreateIndex, DropTable, CreateProc, DropProc, Exec, CreateLogin, BeginTran, CommitTran,
        RollbackTran, Print, Use, Truncate, RaiseError, AlterTableAdd, AlterTableDropColumn,
    };
    Kind kind = Block;
    int line = 1;

    // SELECT / INSERT ... SELECT / IF / WHILE / RETURN / SET / PRINT
    std::unique_ptr<Select> select;
    ExprPtr expr;

    // INSERT / UPDATE / DELETE / CREATE / DROP / TRUNCATE
    TableName table;
    std::string targetAlias;          // UPDATE alias SET ... FROM t alias
    std::vector<std::string> columns; // INSERT column list, index columns
    std::vector<std::vector<ExprPtr>> rows;  // INSERT VALUES
    bool defaultValues = false;
    std::vector<std::pair<std::string, ExprPtr>> sets;  // UPDATE SET col = expr
    std::vector<FromTerm> from;       // UPDATE/DELETE ... FROM
    ExprPtr where;
    ExprPtr top;

    // DECLARE: variables with types and initial values; SET @v
    std::vector<std::pair<std::string, SqlType>> vars;
    std::vector<ExprPtr> varInits;
    std::string name;                 // SET @var / SET option / index / proc / login / database name
    std::string option, optionValue;  // SET option value

    // CREATE TABLE
    std::vector<ColumnDef> columnDefs;
    std::vector<std::string> primaryKey;
    std::vector<std::vector<std::string>> uniques;
    bool uniqueIndex = false;
    bool ifExists = false;
    std::vector<TableName> tables;    // DROP TABLE a, b

    // IF / WHILE / BEGIN..END
    StmtPtr thenStmt, elseStmt;
    std::vector<StmtPtr> body;

    // CREATE PROCEDURE / EXEC
    std::vector<ProcParam> params;
    std::string bodyText;             // procedure body as written
    int bodyLine = 1;
    std::string returnVar;            // EXEC @ret = proc
    std::vector<ExecArg> args;
    std::string password;             // CREATE LOGIN
};

struct Batch {
    std::vector<StmtPtr> statements;
};

}  // namespace sim::tsql
