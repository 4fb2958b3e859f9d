/*
 * Turns T-SQL text into a syntax tree for the simulator with a recursive-descent parser. The
 * parser walks the token vector from tokenize using a single cursor, pos_, through rules for
 * statements, selects, FROM lists, types and expressions. Each rule consumes the tokens it
 * recognises and returns a node (Statement, Select, Expr or SqlType); make and node stamp each new
 * node with the line of the current token. Syntax errors throw SqlError in the style of SQL
 * Server's "Incorrect syntax near" messages. Constructs the simulator does not model throw
 * err::unsupported instead. typeName goes the other way, printing a SqlType back in T-SQL
 * spelling.
 */
#include "parser.h"

#include "error.h"
#include "lexer.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace sim::tsql {

// Prints a type the way T-SQL writes it. Length types show their length, and a negative length
// prints as max, so NVarChar with length -1 gives nvarchar(max) and length 50 gives nvarchar(50).
// Decimal shows precision and scale, for example decimal(18,2).
std::string typeName(const SqlType& t) {
    auto withLen = [&](const char* n) {
        return std::string(n) + "(" + (t.length < 0 ? std::string("max") : std::to_string(t.length)) + ")";
    };
    switch (t.base) {
    case SqlType::Null: return "null";
    case SqlType::Int: return "int";
    case SqlType::BigInt: return "bigint";
    case SqlType::SmallInt: return "smallint";
    case SqlType::TinyInt: return "tinyint";
    case SqlType::Bit: return "bit";
    case SqlType::Float: return "float";
    case SqlType::DateTime: return "datetime";
    case SqlType::Decimal: return "decimal(" + std::to_string(t.precision) + "," + std::to_string(t.scale) + ")";
    case SqlType::NVarChar: return withLen("nvarchar");
    case SqlType::VarChar: return withLen("varchar");
    case SqlType::NChar: return withLen("nchar");
    case SqlType::Char: return withLen("char");
    case SqlType::NText: return "ntext";
    case SqlType::Text: return "text";
    }
    // Reached only for a base value that none of the cases above lists.
    return "?";
}

namespace {

// Keywords that can begin a statement. Besides the dispatch in statement(), this set marks
// statement boundaries: atStatementEnd stops at any identifier in it, an identifier in it is never
// taken as an implicit alias, and batch uses it to tell a bare procedure call from a real
// statement.
const std::set<std::string>& statementStarts() {
    static const std::set<std::string> s = {"SELECT", "INSERT", "UPDATE", "DELETE", "DECLARE", "SET", "IF",
                                            "WHILE", "BEGIN", "RETURN", "CREATE", "DROP", "EXEC", "EXECUTE",
                                            "COMMIT", "ROLLBACK", "PRINT", "USE", "TRUNCATE", "BREAK",
                                            "CONTINUE", "RAISERROR", "END", "ELSE", "ALTER", "GOTO", "WITH"};
    return s;
}

// Holds the source text by reference, its tokens and a cursor. Every rule reads cur() and advances
// with next(), so rules run strictly in grammar order and leave pos_ just past what they consumed.
// Errors are thrown at once; there is no recovery or backtracking except the single saved position
// in predicate().
class Parser {
public:
    Parser(const std::string& text) : src_(text), toks_(tokenize(text)) {}

    // Parses statements until the End token, skipping stray semicolons between them. Only the
    // first statement may be an identifier that is neither reserved nor a statement keyword. Such
    // an identifier is read as a procedure call without EXEC, so 'myproc 1, 2' works as a whole
    // batch, but the same text later in the batch goes to statement() and fails there.
    Batch batch() {
        Batch b;
        skipSemicolons();
        bool first = true;
        while (cur().kind != Tok::End) {
            if (first && cur().kind == Tok::Ident && !isReservedKeyword(cur().upper) &&
                !statementStarts().count(cur().upper)) {
                b.statements.push_back(execStatement(true));  // a batch may start with a bare procedure name
            } else {
                b.statements.push_back(statement());
            }
            first = false;
            skipSemicolons();
        }
        return b;
    }

    // Parses one data type and rejects any trailing token, so 'nvarchar(50)' passes but 'int x'
    // fails at x.
    SqlType typeOnly() {
        SqlType t = dataType();
        if (cur().kind != Tok::End) fail();
        return t;
    }

    // Requires the whole text to be consumed. An empty text gives an empty list, because paramList
    // returns at once when the first token is not a variable.
    std::vector<ProcParam> paramsOnly() {
        auto params = paramList();
        if (cur().kind != Tok::End) fail();
        return params;
    }

private:
    // ---- token helpers ----
    const Token& cur() const { return toks_[pos_]; }
    // Looks k tokens ahead, clamped to the final token, so lookahead near the end never indexes
    // past the vector.
    const Token& peek(size_t k = 1) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
    // Returns the current token and advances, but never moves past the final token. Repeated calls
    // at the end keep returning that token, which lets loops that test for Tok::End terminate.
    const Token& next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
    bool accept(const char* kw) {
        if (cur().is(kw)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptSym(const char* s) {
        if (cur().sym(s)) {
            next();
            return true;
        }
        return false;
    }
    // Throws the syntax error for the current token.
    [[noreturn]] void fail() const { fail(cur()); }
    // At the End token the message names the previous token instead, so 'SELECT * FROM' reports
    // near FROM. A reserved keyword uses the keyword form of the message, and any other token is
    // named by its text. The error's line always comes from the token that is named.
    [[noreturn]] void fail(const Token& t) const {
        SqlError e = err::syntaxNear("");
        if (t.kind == Tok::End) {
            // At the end SQL Server names the last token it read.
            const Token& last = pos_ > 0 ? toks_[pos_ - 1] : t;
            e = err::syntaxNear(displayText(last));
            e.line = last.line;
        } else if (t.kind == Tok::Ident && isReservedKeyword(t.upper)) {
            e = err::syntaxNearKeyword(t.upper);
            e.line = t.line;
        } else {
            e = err::syntaxNear(displayText(t));
            e.line = t.line;
        }
        throw e;
    }
    static std::string displayText(const Token& t) {
        switch (t.kind) {
        case Tok::String: return t.text;
        case Tok::Quoted: return t.text;
        default: return t.text;
        }
    }
    void expect(const char* kw) {
        if (!accept(kw)) fail();
    }
    void expectSym(const char* s) {
        if (!acceptSym(s)) fail();
    }
    void skipSemicolons() {
        while (acceptSym(";")) {}
    }
    // Reads an identifier or a quoted name and returns its text as written. Reserved keywords are
    // refused only when they arrive as plain Ident tokens.
    std::string name() {
        if (!cur().isName()) fail();
        if (cur().kind == Tok::Ident && isReservedKeyword(cur().upper)) fail();
        return next().text;
    }
    // [db.][schema.]name, also tempdb..#x
    TableName tableName() {
        // An empty part stands for an omitted middle name. For 'tempdb..#x' the loop reads tempdb,
        // sees the second dot and pushes an empty part, then reads #x, giving three parts.
        TableName tn;
        tn.parts.push_back(name());
        while (cur().sym(".")) {
            next();
            if (cur().sym(".")) {
                tn.parts.push_back("");
                continue;
            }
            tn.parts.push_back(name());
        }
        return tn;
    }
    // True at End, at a semicolon, or at an identifier that can open a statement. Callers use it
    // where a trailing expression or name is optional, since T-SQL statements need no terminator.
    bool atStatementEnd() const {
        const Token& t = cur();
        if (t.kind == Tok::End || t.sym(";")) return true;
        return t.kind == Tok::Ident && statementStarts().count(t.upper) != 0;
    }

    // ---- statements ----
    StmtPtr statement() {
        const Token& t = cur();
        if (t.kind != Tok::Ident) {
            if (t.sym("(")) return selectStatement();
            fail();
        }
        const std::string& k = t.upper;
        if (k == "SELECT" || k == "WITH") return selectStatement();
        if (k == "INSERT") return insertStatement();
        if (k == "UPDATE") return updateStatement();
        if (k == "DELETE") return deleteStatement();
        if (k == "DECLARE") return declareStatement();
        if (k == "SET") return setStatement();
        if (k == "IF") return ifStatement();
        if (k == "WHILE") return whileStatement();
        if (k == "BEGIN") return beginStatement();
        if (k == "RETURN") return returnStatement();
        if (k == "BREAK" || k == "CONTINUE") {
            // make runs before next() so that the node gets the keyword's line.
            auto s = make(k == "BREAK" ? Statement::Break : Statement::Continue);
            next();
            return s;
        }
        if (k == "CREATE") return createStatement();
        if (k == "DROP") return dropStatement();
        if (k == "EXEC" || k == "EXECUTE") return execStatement(false);
        if (k == "COMMIT" || k == "ROLLBACK") return endTranStatement();
        if (k == "PRINT") {
            auto s = make(Statement::Print);
            next();
            s->expr = expr();
            return s;
        }
        if (k == "USE") {
            auto s = make(Statement::Use);
            next();
            s->name = name();
            return s;
        }
        if (k == "TRUNCATE") {
            auto s = make(Statement::Truncate);
            next();
            expect("TABLE");
            s->table = tableName();
            return s;
        }
        if (k == "RAISERROR") return raiseErrorStatement();
        if (k == "ALTER") return alterStatement();
        fail();
    }

    // Stamps the node with the current token's line, so callers call it before consuming the
    // keyword.
    StmtPtr make(Statement::Kind k) {
        auto s = std::make_unique<Statement>();
        s->kind = k;
        s->line = cur().line;
        return s;
    }

    StmtPtr selectStatement() {
        auto s = make(Statement::SelectStmt);
        // statement() routes WITH here only so that common table expressions are reported as
        // unsupported.
        if (cur().is("WITH")) throw err::unsupported("common table expressions (WITH)");
        s->select = selectWithUnion(true);
        return s;
    }

    // Builds a SELECT chain joined by UNION [ALL] as a linked list through unionNext, where each
    // operand may be parenthesised. A parenthesised operand is parsed with allowOrder true, so its
    // own ORDER BY attaches to that operand. A trailing ORDER BY at this level applies to the
    // whole chain and is stored on the first select. Callers inside subqueries and derived tables
    // pass false, so an ORDER BY there stays unread and their closing ')' check rejects it.
    std::unique_ptr<Select> selectWithUnion(bool allowOrder) {
        std::unique_ptr<Select> first;
        if (cur().sym("(")) {
            next();
            first = selectWithUnion(true);
            expectSym(")");
        } else {
            first = selectCore();
        }
        // last tracks the tail of the chain. unionAll is set on the left-hand select of each pair:
        // for A UNION B UNION ALL C, A.unionAll is false and B.unionAll is true.
        Select* last = first.get();
        while (cur().is("UNION")) {
            next();
            bool all = accept("ALL");
            last->unionAll = all;
            if (cur().sym("(")) {
                next();
                last->unionNext = selectWithUnion(true);
                expectSym(")");
            } else {
                last->unionNext = selectCore();
            }
            last = last->unionNext.get();
        }
        if (allowOrder && cur().is("ORDER")) {
            next();
            expect("BY");
            do {
                OrderItem o;
                o.expr = expr();
                if (accept("DESC")) o.desc = true;
                else accept("ASC");
                first->orderBy.push_back(std::move(o));
            } while (acceptSym(","));
        }
        return first;
    }

    // Parses one query block with its clauses in fixed order: DISTINCT/ALL, TOP, select list,
    // INTO, FROM, WHERE, GROUP BY, HAVING. Each clause is checked once in that order, and the
    // function returns at the first token it does not recognise, leaving that token for the
    // caller.
    std::unique_ptr<Select> selectCore() {
        expect("SELECT");
        auto sel = std::make_unique<Select>();
        if (accept("DISTINCT")) sel->distinct = true;
        else accept("ALL");
        // TOP takes either a parenthesised expression or a bare integer or variable. The bare form
        // is read by primary as a single token, so in 'TOP 10 name' the select list starts at
        // name.
        if (accept("TOP")) {
            if (acceptSym("(")) {
                sel->top = expr();
                expectSym(")");
            } else if (cur().kind == Tok::Integer || cur().kind == Tok::Variable) {
                sel->top = primary();
            } else {
                fail();
            }
            // PERCENT and WITH TIES are checked only after the row count has been read.
            if (cur().is("PERCENT") || cur().is("WITH")) throw err::unsupported("TOP ... PERCENT/WITH TIES");
        }
        do {
            sel->items.push_back(selectItem());
        } while (acceptSym(","));
        if (accept("INTO")) sel->into = tableName();
        if (accept("FROM")) sel->from = fromList();
        if (accept("WHERE")) sel->where = expr();
        if (cur().is("GROUP")) {
            next();
            expect("BY");
            do {
                sel->groupBy.push_back(expr());
            } while (acceptSym(","));
        }
        if (accept("HAVING")) sel->having = expr();
        return sel;
    }

    // Tries the select-item forms in order: *, qualifier.*, '@var = expr', 'name = expr' or
    // 'string = expr' alias forms, then an expression with an optional alias. The '=' forms are
    // found by looking one token ahead, so 'total = a + b' names the column total rather than
    // comparing.
    SelectItem selectItem() {
        SelectItem it;
        if (cur().sym("*")) {
            next();
            it.star = true;
            return it;
        }
        // Only one qualifier fits this pattern. 'dbo.t.*' does not match; it reaches expr, and
        // columnOrFunction rejects the '*' there.
        if (cur().isName() && peek().sym(".") && peek(2).sym("*")) {
            it.star = true;
            it.starQualifier = next().text;
            next();
            next();
            return it;
        }
        if (cur().kind == Tok::Variable && peek().sym("=")) {
            it.assignVar = next().text;
            next();
            it.expr = expr();
            return it;
        }
        if ((cur().isName() && !(cur().kind == Tok::Ident && isReservedKeyword(cur().upper))) && peek().sym("=")) {
            it.alias = next().text;
            next();
            it.expr = expr();
            return it;
        }
        if (cur().kind == Tok::String && peek().sym("=")) {
            it.alias = next().text;
            next();
            it.expr = expr();
            return it;
        }
        it.expr = expr();
        // After AS the alias may be a string or any name. Without AS, only a quoted name, a
        // string, or an identifier that is neither reserved nor a statement keyword is taken, so
        // in 'SELECT 1 PRINT 2' the PRINT is left for the next statement.
        if (accept("AS")) {
            if (cur().kind == Tok::String || cur().isName()) it.alias = next().text;
            else fail();
        } else if (cur().kind == Tok::Quoted || cur().kind == Tok::String ||
                   (cur().kind == Tok::Ident && !isReservedKeyword(cur().upper) && !statementStarts().count(cur().upper))) {
            it.alias = next().text;
        }
        return it;
    }

    // Parses comma-separated FROM terms, each a table reference followed by any number of joins.
    // INNER JOIN and a bare JOIN both give Inner. LEFT, RIGHT and FULL accept an optional OUTER.
    // CROSS JOIN is the only join read without an ON condition.
    std::vector<FromTerm> fromList() {
        std::vector<FromTerm> list;
        do {
            FromTerm ft;
            ft.first = tableRef();
            for (;;) {
                Join j;
                // INNER is matched only when JOIN follows it, and both tokens are consumed
                // together.
                if (cur().is("INNER") && peek().is("JOIN")) {
                    next();
                    next();
                    j.type = Join::Inner;
                } else if (cur().is("JOIN")) {
                    next();
                    j.type = Join::Inner;
                } else if (cur().is("LEFT") || cur().is("RIGHT") || cur().is("FULL")) {
                    j.type = cur().is("LEFT") ? Join::Left : cur().is("RIGHT") ? Join::Right : Join::Full;
                    next();
                    accept("OUTER");
                    expect("JOIN");
                } else if (cur().is("CROSS")) {
                    next();
                    expect("JOIN");
                    j.type = Join::Cross;
                } else {
                    break;
                }
                j.ref = tableRef();
                if (j.type != Join::Cross) {
                    expect("ON");
                    j.on = expr();
                }
                ft.joins.push_back(std::move(j));
            }
            list.push_back(std::move(ft));
        } while (acceptSym(","));
        return list;
    }

    // Reads a table name or a parenthesised derived table, then an optional alias and a hint list.
    // Only a SELECT may follow '(' here. A derived table must end up with an alias; otherwise the
    // syntax error is reported at the token after it.
    TableRef tableRef() {
        TableRef r;
        if (cur().sym("(")) {
            next();
            if (!cur().is("SELECT")) throw err::unsupported("parenthesised joins");
            r.kind = TableRef::Derived;
            r.derived = selectWithUnion(false);
            expectSym(")");
        } else {
            r.table = tableName();
        }
        if (accept("AS")) {
            r.alias = name();
        } else if (cur().kind == Tok::Quoted ||
                   (cur().kind == Tok::Ident && !isReservedKeyword(cur().upper) && !statementStarts().count(cur().upper))) {
            r.alias = next().text;
        }
        // Skips WITH, the opening parenthesis and every token up to the first ')', then that ')'.
        // Reaching End first is a syntax error.
        if (cur().is("WITH") && peek().sym("(")) {
            // Table hints such as WITH (NOLOCK) change locking only; SQLite's isolation stands in.
            next();
            next();
            while (!cur().sym(")")) {
                if (cur().kind == Tok::End) fail();
                next();
            }
            next();
        }
        if (r.kind == TableRef::Derived && r.alias.empty()) fail();
        return r;
    }

    // Parses INSERT [INTO] table [(columns)] followed by exactly one source. The source is one or
    // more VALUES rows, each stored as its own vector, or a SELECT, or DEFAULT VALUES. DEFAULT
    // inside a row and INSERT ... EXEC are reported as unsupported.
    StmtPtr insertStatement() {
        auto s = make(Statement::Insert);
        next();
        accept("INTO");
        s->table = tableName();
        if (cur().sym("(") ) {
            next();
            do {
                s->columns.push_back(name());
            } while (acceptSym(","));
            expectSym(")");
        }
        if (accept("VALUES")) {
            do {
                expectSym("(");
                std::vector<ExprPtr> row;
                do {
                    if (cur().is("DEFAULT")) throw err::unsupported("DEFAULT in VALUES");
                    row.push_back(expr());
                } while (acceptSym(","));
                expectSym(")");
                s->rows.push_back(std::move(row));
            } while (acceptSym(","));
        } else if (cur().is("SELECT") || cur().sym("(")) {
            s->select = selectWithUnion(true);
        } else if (cur().is("DEFAULT")) {
            next();
            expect("VALUES");
            s->defaultValues = true;
        } else if (cur().is("EXEC") || cur().is("EXECUTE")) {
            throw err::unsupported("INSERT ... EXEC");
        } else {
            fail();
        }
        return s;
    }

    // Parses UPDATE [TOP (n)] table [hints] SET assignments [FROM joins] [WHERE]. A target may be
    // qualified, but only its last part is stored as the column name, so 'SET t.a = 1' assigns a.
    // Compound += and -= are expanded: 'SET qty += 2' stores a Binary '+' node over Column qty and
    // IntLit 2.
    StmtPtr updateStatement() {
        auto s = make(Statement::Update);
        next();
        if (accept("TOP")) {
            expectSym("(");
            s->top = expr();
            expectSym(")");
        }
        s->table = tableName();
        if (cur().is("WITH") && peek().sym("(")) tableRefHintsSkip();
        expect("SET");
        do {
            std::vector<std::string> parts{name()};
            while (acceptSym(".")) parts.push_back(name());
            if (cur().kind == Tok::Symbol && (cur().text == "+=" || cur().text == "-=")) {
                std::string op = next().text.substr(0, 1);
                auto col = std::make_unique<Expr>();
                col->kind = Expr::Column;
                col->parts = parts;
                auto b = std::make_unique<Expr>();
                b->kind = Expr::Binary;
                b->text = op;
                b->args.push_back(std::move(col));
                b->args.push_back(expr());
                s->sets.emplace_back(parts.back(), std::move(b));
            } else {
                expectSym("=");
                s->sets.emplace_back(parts.back(), expr());
            }
        } while (acceptSym(","));
        if (accept("FROM")) s->from = fromList();
        if (accept("WHERE")) s->where = expr();
        return s;
    }

    // Consumes WITH and '(' without checking them, so callers must first see WITH followed by '('.
    // Everything up to and including the first ')' is then skipped, and End before it is a syntax
    // error.
    void tableRefHintsSkip() {
        next();
        next();
        while (!cur().sym(")")) {
            if (cur().kind == Tok::End) fail();
            next();
        }
        next();
    }

    // Accepts both 'DELETE FROM t' and 'DELETE t'. A second FROM introduces the join source, as in
    // 'DELETE t FROM t JOIN u ON ...'.
    StmtPtr deleteStatement() {
        auto s = make(Statement::Delete);
        next();
        if (accept("TOP")) {
            expectSym("(");
            s->top = expr();
            expectSym(")");
        }
        accept("FROM");
        s->table = tableName();
        if (accept("FROM")) s->from = fromList();
        if (accept("WHERE")) s->where = expr();
        return s;
    }

    // Each variable adds one entry to vars and one to varInits at the same index. A variable
    // without '= expr' gets a null init, so the two vectors stay the same length.
    StmtPtr declareStatement() {
        auto s = make(Statement::Declare);
        next();
        do {
            if (cur().kind != Tok::Variable) fail();
            std::string v = next().text;
            accept("AS");
            if (cur().is("TABLE") || cur().is("CURSOR")) throw err::unsupported("table and cursor variables");
            SqlType t = dataType();
            ExprPtr init;
            if (acceptSym("=")) init = expr();
            s->vars.emplace_back(v, t);
            s->varInits.push_back(std::move(init));
        } while (acceptSym(","));
        return s;
    }

    // A variable after SET makes a SetVar. The operators +=, -=, *= and /= are rewritten as '@v op
    // expr', so 'SET @n *= 3' stores Binary '*' over Variable @n and IntLit 3. Anything else
    // becomes a SetOption holding the upper-cased option name and value.
    StmtPtr setStatement() {
        auto s = make(Statement::SetVar);
        next();
        if (cur().kind == Tok::Variable) {
            s->name = next().text;
            if (cur().kind == Tok::Symbol && (cur().text == "+=" || cur().text == "-=" || cur().text == "*=" ||
                                              cur().text == "/=")) {
                std::string op = next().text.substr(0, 1);
                auto v = std::make_unique<Expr>();
                v->kind = Expr::Variable;
                v->text = s->name;
                auto b = std::make_unique<Expr>();
                b->kind = Expr::Binary;
                b->text = op;
                b->args.push_back(std::move(v));
                b->args.push_back(expr());
                s->expr = std::move(b);
            } else {
                expectSym("=");
                s->expr = expr();
            }
            return s;
        }
        s->kind = Statement::SetOption;
        if (cur().kind != Tok::Ident) fail();
        s->option = next().upper;
        // The isolation level is several words, so each identifier up to a statement boundary is
        // appended with a trailing space; READ COMMITTED becomes 'READ COMMITTED ' with that
        // trailing space.
        if (s->option == "TRANSACTION") {
            expect("ISOLATION");
            expect("LEVEL");
            while (cur().kind == Tok::Ident && !atStatementEnd()) s->optionValue += next().upper + " ";
            return s;
        }
        if (s->option == "IDENTITY_INSERT") {
            // IDENTITY_INSERT takes a table name and then its ON or OFF as an identifier.
            s->table = tableName();
            // fail never returns; the comma expression only gives that branch of the conditional a
            // string type.
            s->optionValue = cur().kind == Tok::Ident ? next().upper : (fail(), "");
            return s;
        }
        // Several ANSI options may share one value: SET ANSI_NULLS, QUOTED_IDENTIFIER ON.
        while (acceptSym(",")) {
            if (cur().kind != Tok::Ident) fail();
            // The names are joined with commas, so the two-option form gives option
            // 'ANSI_NULLS,QUOTED_IDENTIFIER'.
            s->option += "," + next().upper;
        }
        // The value may be an identifier such as ON, an integer, a '-' followed by an integer, or
        // a string. For 'SET LOCK_TIMEOUT -1' the value is the text '-1'.
        const Token& v = cur();
        if (v.kind == Tok::Ident) {
            s->optionValue = next().upper;
        } else if (v.kind == Tok::Integer) {
            s->optionValue = next().text;
        } else if (v.sym("-") && peek().kind == Tok::Integer) {
            next();
            s->optionValue = "-" + next().text;
        } else if (v.kind == Tok::String) {
            s->optionValue = next().text;
        } else {
            fail();
        }
        return s;
    }

    // Semicolons between the THEN body and ELSE are skipped, so "IF @x = 1 PRINT 'a'; ELSE PRINT
    // 'b'" parses. With nested IFs, the inner ifStatement takes any ELSE first, so an ELSE binds
    // to the innermost IF.
    StmtPtr ifStatement() {
        auto s = make(Statement::If);
        next();
        s->expr = expr();
        s->thenStmt = bodyStatement();
        skipSemicolons();
        if (accept("ELSE")) s->elseStmt = bodyStatement();
        return s;
    }

    // The body is one statement; a BEGIN ... END block counts as one.
    StmtPtr whileStatement() {
        auto s = make(Statement::While);
        next();
        s->expr = expr();
        s->thenStmt = bodyStatement();
        return s;
    }

    // Rejects End, so an IF or WHILE with no body reports near the last token read.
    StmtPtr bodyStatement() {
        skipSemicolons();
        if (cur().kind == Tok::End) fail();
        return statement();
    }

    // BEGIN TRAN or BEGIN TRANSACTION takes an optional transaction name, which is consumed and
    // discarded. BEGIN TRY and BEGIN DISTRIBUTED are unsupported. Any other BEGIN opens a block
    // that collects statements up to END. Nested blocks pair correctly, because each inner
    // beginStatement consumes its own END.
    StmtPtr beginStatement() {
        if (peek().is("TRAN") || peek().is("TRANSACTION")) {
            auto s = make(Statement::BeginTran);
            next();
            next();
            if (cur().kind == Tok::Quoted || (cur().kind == Tok::Ident && !isReservedKeyword(cur().upper) &&
                                              !statementStarts().count(cur().upper)))
                next();
            return s;
        }
        if (peek().is("TRY") || peek().is("DISTRIBUTED")) throw err::unsupported("BEGIN " + peek().upper);
        auto s = make(Statement::Block);
        next();
        skipSemicolons();
        while (!cur().is("END")) {
            if (cur().kind == Tok::End) fail();
            s->body.push_back(statement());
            skipSemicolons();
        }
        next();
        return s;
    }

    // The value is read only when no statement boundary follows. 'RETURN' followed by 'SELECT 1'
    // therefore returns no value and leaves the SELECT as the next statement.
    StmtPtr returnStatement() {
        auto s = make(Statement::Return);
        next();
        if (!atStatementEnd()) s->expr = expr();
        return s;
    }

    // COMMIT or ROLLBACK may be followed by TRAN, TRANSACTION or WORK and then a name. The name is
    // skipped, so only the statement kind is recorded.
    StmtPtr endTranStatement() {
        auto s = make(cur().is("COMMIT") ? Statement::CommitTran : Statement::RollbackTran);
        next();
        if (accept("TRAN") || accept("TRANSACTION") || accept("WORK")) {
            if (cur().kind == Tok::Quoted || (cur().kind == Tok::Ident && !isReservedKeyword(cur().upper) &&
                                              !statementStarts().count(cur().upper)))
                next();
        }
        return s;
    }

    // Models only ALTER TABLE ... ADD columns and ALTER TABLE ... DROP COLUMN names. The node
    // starts as AlterTableAdd, and its kind is switched for DROP COLUMN. ADD of any constraint
    // form is reported as unsupported before any column is read.
    StmtPtr alterStatement() {
        auto s = make(Statement::AlterTableAdd);
        next();
        if (!accept("TABLE")) throw err::unsupported("ALTER " + cur().upper);
        s->table = tableName();
        if (accept("ADD")) {
            if (cur().is("CONSTRAINT") || cur().is("PRIMARY") || cur().is("UNIQUE") || cur().is("FOREIGN") ||
                cur().is("CHECK"))
                throw err::unsupported("ALTER TABLE ... ADD CONSTRAINT");
            do {
                // The statement is passed in so that an inline PRIMARY KEY can set the table's
                // key.
                s->columnDefs.push_back(columnDef(*s));
            } while (acceptSym(","));
            return s;
        }
        if (cur().is("DROP") && peek().is("COLUMN")) {
            next();
            next();
            s->kind = Statement::AlterTableDropColumn;
            do {
                s->columns.push_back(name());
            } while (acceptSym(","));
            return s;
        }
        throw err::unsupported("this ALTER TABLE form");
    }

    // Stores RAISERROR's arguments (message, severity, state, then any values) as unnamed ExecArgs
    // in order; at least one is required. Options after WITH are read as names and dropped.
    StmtPtr raiseErrorStatement() {
        auto s = make(Statement::RaiseError);
        next();
        expectSym("(");
        s->args.push_back(ExecArg{"", expr(), false});
        while (acceptSym(",")) s->args.push_back(ExecArg{"", expr(), false});
        expectSym(")");
        if (accept("WITH")) {
            do {
                name();
            } while (acceptSym(","));
        }
        return s;
    }

    StmtPtr createStatement() {
        // The CREATE token is kept so the node carries its line and createProc can compare its
        // source offset with the batch start.
        const Token& start = cur();
        next();
        if (accept("TABLE")) return createTable(start);
        if (cur().is("PROC") || cur().is("PROCEDURE")) return createProc(start);
        if (cur().is("LOGIN")) return createLogin(start);
        // Anything other than TABLE, PROC or LOGIN must be CREATE [UNIQUE]
        // [CLUSTERED|NONCLUSTERED] INDEX name ON table (columns). The clustering keyword and the
        // per-column ASC or DESC are read but not stored.
        auto s = make(Statement::CreateIndex);
        s->line = start.line;
        if (accept("UNIQUE")) s->uniqueIndex = true;
        if (!accept("CLUSTERED")) accept("NONCLUSTERED");
        if (!accept("INDEX")) {
            if (cur().is("VIEW") || cur().is("FUNCTION") || cur().is("TRIGGER") || cur().is("DATABASE") ||
                cur().is("USER") || cur().is("SCHEMA"))
                throw err::unsupported("CREATE " + cur().upper);
            fail();
        }
        s->name = name();
        expect("ON");
        s->table = tableName();
        expectSym("(");
        do {
            s->columns.push_back(name());
            if (!accept("ASC")) accept("DESC");
        } while (acceptSym(","));
        expectSym(")");
        skipStorageClauses();
        return s;
    }

    // WITH (...) and ON [filegroup] after a table or index: storage placement only.
    void skipStorageClauses() {
        // Loops so these clauses may appear in any order and repeat. ON and TEXTIMAGE_ON each
        // consume exactly one following name.
        for (;;) {
            if (cur().is("WITH") && peek().sym("(")) {
                tableRefHintsSkip();
            } else if (cur().is("ON") && peek().isName()) {
                next();
                next();
            } else if (cur().is("TEXTIMAGE_ON") && peek().isName()) {
                next();
                next();
            } else {
                return;
            }
        }
    }

    // Each comma-separated entry is a table constraint, recognised by its leading keyword, or a
    // column definition. Both kinds may update the statement's key lists.
    StmtPtr createTable(const Token& start) {
        auto s = make(Statement::CreateTable);
        s->line = start.line;
        s->table = tableName();
        expectSym("(");
        do {
            if (cur().is("CONSTRAINT") || cur().is("PRIMARY") || cur().is("UNIQUE") || cur().is("FOREIGN") ||
                cur().is("CHECK")) {
                tableConstraint(*s);
            } else {
                s->columnDefs.push_back(columnDef(*s));
            }
        } while (acceptSym(","));
        expectSym(")");
        skipStorageClauses();
        return s;
    }

    // An optional CONSTRAINT name is read and discarded. PRIMARY KEY assigns s.primaryKey, and
    // columnDef also assigns it for an inline key, so whichever key is parsed last is kept. Each
    // UNIQUE list is appended to s.uniques.
    void tableConstraint(Statement& s) {
        if (accept("CONSTRAINT")) name();
        if (accept("PRIMARY")) {
            expect("KEY");
            if (!accept("CLUSTERED")) accept("NONCLUSTERED");
            s.primaryKey = columnList();
        } else if (accept("UNIQUE")) {
            if (!accept("CLUSTERED")) accept("NONCLUSTERED");
            s.uniques.push_back(columnList());
        } else if (cur().is("FOREIGN") || cur().is("CHECK")) {
            throw err::unsupported(cur().upper + " constraints");
        } else {
            fail();
        }
        skipStorageClauses();
    }

    // Reads '(' name [ASC|DESC], ... ')' and returns only the names.
    std::vector<std::string> columnList() {
        std::vector<std::string> cols;
        expectSym("(");
        do {
            cols.push_back(name());
            if (!accept("ASC")) accept("DESC");
        } while (acceptSym(","));
        expectSym(")");
        return cols;
    }

    // An integer literal with an optional sign, as IDENTITY(seed, increment) takes it.
    int64_t signedInteger() {
        const bool negative = acceptSym("-");
        if (!negative) acceptSym("+");
        if (cur().kind != Tok::Integer) fail();
        // errno is cleared first because strtoll sets it only on failure. A literal beyond the
        // 64-bit range sets ERANGE and is reported as a syntax error.
        errno = 0;
        const long long v = std::strtoll(next().text.c_str(), nullptr, 10);
        if (errno == ERANGE) fail();
        // The sign is applied after conversion, so '-5' converts 5 and returns -5.
        return negative ? -v : v;
    }

    // Reads a name and a type, then column options in any order until an unrecognised token. NOT
    // NULL sets notNull and a bare NULL sets explicitNull, so both differ from leaving nullability
    // unspecified. An inline PRIMARY KEY also sets the table's key to just this column. IDENTITY
    // without arguments leaves the seed and increment as ColumnDef initialises them.
    ColumnDef columnDef(Statement& s) {
        ColumnDef c;
        c.name = name();
        c.type = dataType();
        for (;;) {
            if (accept("IDENTITY")) {
                c.identity = true;
                if (acceptSym("(")) {
                    c.identitySeed = signedInteger();
                    expectSym(",");
                    c.identityIncrement = signedInteger();
                    expectSym(")");
                    // The zero check comes after both numbers are read, so a well-formed
                    // IDENTITY(1, 0) reaches it and gets the unsupported error.
                    if (c.identityIncrement == 0) throw err::unsupported("IDENTITY with an increment of 0");
                }
            } else if (cur().is("NOT") && peek().is("NULL")) {
                next();
                next();
                c.notNull = true;
            } else if (accept("NULL")) {
                c.explicitNull = true;
            } else if (accept("CONSTRAINT")) {
                name();
            } else if (accept("DEFAULT")) {
                c.defaultValue = expr();
            } else if (accept("PRIMARY")) {
                expect("KEY");
                if (!accept("CLUSTERED")) accept("NONCLUSTERED");
                c.primaryKey = true;
                s.primaryKey = {c.name};
            } else if (accept("UNIQUE")) {
                if (!accept("CLUSTERED")) accept("NONCLUSTERED");
                c.unique = true;
            } else if (accept("COLLATE")) {
                name();
            } else if (cur().is("REFERENCES") || cur().is("CHECK") || cur().is("FOREIGN")) {
                throw err::unsupported(cur().upper + " constraints");
            } else {
                break;
            }
        }
        return c;
    }

    StmtPtr createProc(const Token& start) {
        // SQL Server requires CREATE PROCEDURE to open its batch. The check compares the CREATE
        // token's source offset with the first non-semicolon token's offset, so leading semicolons
        // pass but any earlier statement raises error 111.
        if (start.begin != firstStatementBegin())
            throw SqlError(111, 15, 1, "'CREATE/ALTER PROCEDURE' must be the first statement in a query batch.",
                           ErrorScope::Compile, start.line);
        auto s = make(Statement::CreateProc);
        s->line = start.line;
        next();
        s->table = tableName();
        s->name = s->table.name();
        // A ';n' after the name is a procedure number; it must be an integer and is dropped.
        if (acceptSym(";")) {
            if (cur().kind != Tok::Integer) fail();
            next();
        }
        // Parentheses around the parameters are optional. paramList returns nothing when no
        // variable follows, so 'CREATE PROC p AS' and 'CREATE PROC p () AS' both give no
        // parameters.
        bool paren = acceptSym("(");
        s->params = paramList();
        if (paren) expectSym(")");
        if (accept("WITH")) {
            do {
                name();
            } while (acceptSym(","));
        }
        expect("AS");
        s->bodyLine = cur().line;
        // begin is the source offset of the first token after AS, so bodyText is the source sliced
        // from there to the end of the batch.
        s->bodyText = src_.substr(cur().begin);
        // The body is checked now, as SQL Server does, and parsed again when it runs.
        std::vector<StmtPtr> body;
        // The body runs to the end of the batch, so every statement after AS belongs to the
        // procedure.
        while (cur().kind != Tok::End) {
            skipSemicolons();
            if (cur().kind == Tok::End) break;
            body.push_back(statement());
        }
        s->body = std::move(body);
        return s;
    }

    // Returns the source offset of the first token that is not a semicolon.
    size_t firstStatementBegin() const {
        size_t i = 0;
        while (i < toks_.size() && toks_[i].sym(";")) ++i;
        return toks_[i].begin;
    }

    // Requires WITH PASSWORD = 'string' first and keeps the password text. Any further 'name =
    // value' options after commas consume one value token each and are discarded.
    StmtPtr createLogin(const Token& start) {
        auto s = make(Statement::CreateLogin);
        s->line = start.line;
        next();
        s->name = name();
        expect("WITH");
        expect("PASSWORD");
        expectSym("=");
        if (cur().kind != Tok::String) fail();
        s->password = next().text;
        while (acceptSym(",")) {
            name();
            expectSym("=");
            next();
        }
        return s;
    }

    // DROP TABLE may list several tables; DROP PROC names one procedure. Both accept IF EXISTS
    // before the names. Other object kinds given as an identifier are unsupported, and any other
    // token is a syntax error.
    StmtPtr dropStatement() {
        auto s = make(Statement::DropTable);
        next();
        if (accept("TABLE")) {
            if (cur().is("IF") && peek().is("EXISTS")) {
                next();
                next();
                s->ifExists = true;
            }
            do {
                s->tables.push_back(tableName());
            } while (acceptSym(","));
            return s;
        }
        if (accept("PROC") || accept("PROCEDURE")) {
            s->kind = Statement::DropProc;
            if (cur().is("IF") && peek().is("EXISTS")) {
                next();
                next();
                s->ifExists = true;
            }
            s->table = tableName();
            s->name = s->table.name();
            return s;
        }
        if (cur().kind == Tok::Ident) throw err::unsupported("DROP " + cur().upper);
        fail();
    }

    // "@a int, @b nvarchar(50) = N'x' OUTPUT": the parameters of CREATE PROCEDURE and sp_executesql.
    std::vector<ProcParam> paramList() {
        std::vector<ProcParam> params;
        // With no leading variable there are no parameters, so a procedure without parameters can
        // go straight to AS.
        if (cur().kind != Tok::Variable) return params;
        do {
            ProcParam p;
            if (cur().kind != Tok::Variable) fail();
            p.name = next().text;
            // Each parameter takes an optional AS, a type, an optional '= default', OUTPUT or OUT,
            // and READONLY, which is accepted and dropped.
            accept("AS");
            p.type = dataType();
            if (acceptSym("=")) p.defaultValue = expr();
            if (accept("OUTPUT") || accept("OUT")) p.output = true;
            accept("READONLY");
            params.push_back(std::move(p));
        } while (acceptSym(","));
        return params;
    }

    // Parses [EXEC] [@ret =] procname [args]. bare is true for the batch-leading call that has no
    // EXEC keyword to skip. Arguments may be positional or '@name = value', and may be marked
    // OUTPUT. DEFAULT leaves the argument's value unset. Arguments are read only when no statement
    // boundary follows the name, so 'EXEC p SELECT 1' calls p with none.
    StmtPtr execStatement(bool bare) {
        auto s = make(Statement::Exec);
        if (!bare) next();
        // 'EXEC (' would run SQL held in a string, which is unsupported.
        if (cur().sym("(")) throw err::unsupported("EXEC of a string");
        if (cur().kind == Tok::Variable && peek().sym("=")) {
            s->returnVar = next().text;
            next();
        }
        s->table = tableName();
        s->name = s->table.name();
        if (atStatementEnd()) return s;
        do {
            ExecArg a;
            if (cur().kind == Tok::Variable && peek().sym("=")) {
                a.name = next().text;
                next();
            }
            if (cur().is("DEFAULT")) {
                next();
            } else {
                a.value = expr();
            }
            if (accept("OUTPUT") || accept("OUT")) a.output = true;
            s->args.push_back(std::move(a));
        } while (acceptSym(","));
        return s;
    }

    // ---- types ----
    SqlType dataType() {
        if (!cur().isName()) fail();
        const Token& t = next();
        std::string n = t.kind == Tok::Quoted ? t.upper : t.upper;
        SqlType ty;
        bool takesLength = false;
        if (n == "INT" || n == "INTEGER") ty.base = SqlType::Int;
        else if (n == "BIGINT") ty.base = SqlType::BigInt;
        else if (n == "SMALLINT") ty.base = SqlType::SmallInt;
        else if (n == "TINYINT") ty.base = SqlType::TinyInt;
        else if (n == "BIT") ty.base = SqlType::Bit;
        else if (n == "FLOAT" || n == "REAL") ty.base = SqlType::Float;
        else if (n == "DATETIME" || n == "SMALLDATETIME") ty.base = SqlType::DateTime;
        else if (n == "NVARCHAR") { ty.base = SqlType::NVarChar; takesLength = true; }
        else if (n == "VARCHAR") { ty.base = SqlType::VarChar; takesLength = true; }
        else if (n == "NCHAR") { ty.base = SqlType::NChar; takesLength = true; }
        else if (n == "CHAR") { ty.base = SqlType::Char; takesLength = true; }
        else if (n == "NTEXT") ty.base = SqlType::NText;
        else if (n == "TEXT") ty.base = SqlType::Text;
        else if (n == "SYSNAME") { ty.base = SqlType::NVarChar; ty.length = 128; }
        else if (n == "DECIMAL" || n == "NUMERIC" || n == "DEC") { ty.base = SqlType::Decimal; ty.precision = 18; }
        else
            throw SqlError(2715, 16, 6, "Column, parameter, or variable #1: Cannot find data type " + t.text + ".",
                           ErrorScope::Compile, t.line);
        if (ty.base == SqlType::Decimal && acceptSym("(")) {
            // decimal[(p[, s])]: precision 1..38 (2750), scale 0..p (2751); decimal(p) has scale 0.
            auto small = [&] {
                // More than three digits becomes 999 without calling stoi, which keeps stoi in
                // range while staying above 38. So decimal(123456) reports precision 999.
                if (cur().kind != Tok::Integer) fail();
                const std::string& digits = next().text;
                return digits.size() > 3 ? 999 : std::stoi(digits);
            };
            ty.precision = small();
            if (acceptSym(",")) ty.scale = small();
            expectSym(")");
            if (ty.precision < 1 || ty.precision > 38)
                throw SqlError(2750, 16, 1, "Column or parameter #1: Specified column precision " +
                                                std::to_string(ty.precision) +
                                                " is greater than the maximum precision of 38.",
                               ErrorScope::Compile, t.line);
            if (ty.scale > ty.precision)
                throw SqlError(2751, 16, 1, "Column or parameter #1: Specified column scale " +
                                                std::to_string(ty.scale) + " is greater than the specified precision of " +
                                                std::to_string(ty.precision) + ".",
                               ErrorScope::Compile, t.line);
        }
        // float(n) takes a size that is read and ignored; every float maps to the same base type.
        if (ty.base == SqlType::Float && acceptSym("(")) {
            if (cur().kind != Tok::Integer) fail();
            next();
            expectSym(")");
        }
        if (takesLength) {
            ty.length = 1;  // nvarchar without a length is nvarchar(1) in a declaration
            // MAX is stored as length -1, which typeName prints back as max. A numeric length must
            // be 1..4000 for nvarchar and nchar, and 1..8000 otherwise, so varchar(9000) raises
            // 2717 with limit 8000.
            if (acceptSym("(")) {
                if (accept("MAX")) {
                    ty.length = -1;
                } else if (cur().kind == Tok::Integer) {
                    ty.length = std::stoi(next().text);
                    int limit = (ty.base == SqlType::NVarChar || ty.base == SqlType::NChar) ? 4000 : 8000;
                    if (ty.length < 1 || ty.length > limit)
                        throw SqlError(2717, 16, 2, "The size (" + std::to_string(ty.length) + ") given to the type '" +
                                       t.text + "' exceeds the maximum allowed (" + std::to_string(limit) + ").",
                                       ErrorScope::Compile, t.line);
                } else {
                    fail();
                }
                expectSym(")");
            }
        }
        return ty;
    }

    // ---- expressions ----
    ExprPtr node(Expr::Kind k, int line) {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->line = line;
        return e;
    }

public:
    // Entry to the expression grammar. Precedence rises down the chain orExpr, andExpr, notExpr,
    // predicate, additive, multiplicative, unary, primary. Each binary level loops, which makes
    // its operators left-associative.
    ExprPtr expr() { return orExpr(); }

private:
    // A binary operator node over two operands; the right one is parsed only after the left is in.
    template <class Right>
    ExprPtr binary(std::string op, int line, ExprPtr left, Right right) {
        auto b = node(Expr::Binary, line);
        b->text = std::move(op);
        b->args.push_back(std::move(left));
        // The right operand is a callable, so it runs here, after every argument, including the
        // caller's next(), has been evaluated. Passing andExpr() directly as an argument would
        // leave its order relative to next() unspecified in C++.
        b->args.push_back(right());
        return b;
    }
    // For 'a OR b OR c' the loop builds ((a OR b) OR c).
    ExprPtr orExpr() {
        ExprPtr l = andExpr();
        while (cur().is("OR")) l = binary("OR", next().line, std::move(l), [this] { return andExpr(); });
        return l;
    }
    ExprPtr andExpr() {
        ExprPtr l = notExpr();
        while (cur().is("AND")) l = binary("AND", next().line, std::move(l), [this] { return notExpr(); });
        return l;
    }
    // NOT binds looser than comparisons and tighter than AND, so 'NOT a = 1 AND b = 2' is (NOT (a
    // = 1)) AND (b = 2). A repeated NOT nests.
    ExprPtr notExpr() {
        if (cur().is("NOT")) {
            int line = next().line;
            auto u = node(Expr::Unary, line);
            u->text = "NOT";
            u->args.push_back(notExpr());
            return u;
        }
        return predicate();
    }
    // Parses an additive operand, then any chain of comparisons and IS [NOT] NULL, [NOT] LIKE,
    // [NOT] BETWEEN and [NOT] IN tests, each wrapping the result so far. The operators !=, !< and
    // !> are normalised to <>, >= and <=.
    ExprPtr predicate() {
        if (cur().is("EXISTS")) {
            auto e = node(Expr::Exists, next().line);
            expectSym("(");
            e->query = selectWithUnion(false);
            expectSym(")");
            return e;
        }
        ExprPtr l = additive();
        for (;;) {
            const Token& t = cur();
            if (t.kind == Tok::Symbol && (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" ||
                                          t.text == ">" || t.text == "<=" || t.text == ">=" || t.text == "!<" ||
                                          t.text == "!>")) {
                const int line = t.line;
                std::string op = next().text;
                if (op == "!=") op = "<>";
                if (op == "!<") op = ">=";
                if (op == "!>") op = "<=";
                l = binary(std::move(op), line, std::move(l), [this] {
                    if (cur().is("ALL") || cur().is("ANY") || cur().is("SOME")) throw err::unsupported("ALL/ANY/SOME");
                    return additive();
                });
                continue;
            }
            bool neg = false;
            // A NOT is consumed on trial. If none of LIKE, BETWEEN or IN follows, pos_ is restored
            // so the caller sees the NOT again.
            size_t save = pos_;
            if (t.is("NOT")) {
                next();
                neg = true;
            }
            // IS is taken only when no NOT came before it; the negated form is IS NOT NULL, read
            // after IS.
            if (cur().is("IS") && !neg) {
                auto e = node(Expr::IsNull, next().line);
                e->negated = accept("NOT");
                expect("NULL");
                e->args.push_back(std::move(l));
                l = std::move(e);
                continue;
            }
            if (cur().is("LIKE")) {
                auto e = node(Expr::Like, next().line);
                e->negated = neg;
                e->args.push_back(std::move(l));
                e->args.push_back(additive());
                // An ESCAPE character becomes a third argument.
                if (accept("ESCAPE")) e->args.push_back(additive());
                l = std::move(e);
                continue;
            }
            // The bounds are additive expressions, so the AND here is the BETWEEN separator. 'x
            // BETWEEN 1 AND 5 AND y = 2' gives Between(x, 1, 5), and andExpr then joins it with y
            // = 2.
            if (cur().is("BETWEEN")) {
                auto e = node(Expr::Between, next().line);
                e->negated = neg;
                e->args.push_back(std::move(l));
                e->args.push_back(additive());
                expect("AND");
                e->args.push_back(additive());
                l = std::move(e);
                continue;
            }
            // A SELECT right after '(' makes an InSubquery. Otherwise an InList is built whose
            // first argument is the tested value and whose remaining arguments are the list items.
            if (cur().is("IN")) {
                int line = next().line;
                expectSym("(");
                if (cur().is("SELECT")) {
                    auto e = node(Expr::InSubquery, line);
                    e->negated = neg;
                    e->args.push_back(std::move(l));
                    e->query = selectWithUnion(false);
                    expectSym(")");
                    l = std::move(e);
                } else {
                    auto e = node(Expr::InList, line);
                    e->negated = neg;
                    e->args.push_back(std::move(l));
                    do {
                        e->args.push_back(expr());
                    } while (acceptSym(","));
                    expectSym(")");
                    l = std::move(e);
                }
                continue;
            }
            pos_ = save;
            return l;
        }
    }
    // '+', '-' and the bitwise '&', '|' and '^' share one level and associate left, so 'a - b + c'
    // is ((a - b) + c).
    ExprPtr additive() {
        ExprPtr l = multiplicative();
        for (;;) {
            const Token& t = cur();
            if (t.kind == Tok::Symbol && (t.text == "+" || t.text == "-" || t.text == "&" || t.text == "|" ||
                                          t.text == "^")) {
                const int line = t.line;
                l = binary(next().text, line, std::move(l), [this] { return multiplicative(); });
            } else {
                return l;
            }
        }
    }
    // '*', '/' and '%' bind tighter than the additive operators and associate left.
    ExprPtr multiplicative() {
        ExprPtr l = unary();
        for (;;) {
            const Token& t = cur();
            if (t.kind == Tok::Symbol && (t.text == "*" || t.text == "/" || t.text == "%")) {
                const int line = t.line;
                l = binary(next().text, line, std::move(l), [this] { return unary(); });
            } else {
                return l;
            }
        }
    }
    // A minus before an unsigned numeric literal is folded into the literal's text, so '-5'
    // becomes IntLit '-5' rather than a Unary node. For '- -5' the inner call yields '-5', whose
    // text already starts with '-', so the outer minus becomes a Unary node. Unary plus is
    // dropped.
    ExprPtr unary() {
        const Token& t = cur();
        if (t.kind == Tok::Symbol && (t.text == "-" || t.text == "+" || t.text == "~")) {
            int line = t.line;
            std::string op = next().text;
            ExprPtr operand = unary();
            if (op == "-" && (operand->kind == Expr::IntLit || operand->kind == Expr::FloatLit) &&
                operand->text[0] != '-') {
                operand->text = "-" + operand->text;
                return operand;
            }
            if (op == "+") return operand;
            auto u = node(Expr::Unary, line);
            u->text = op;
            u->args.push_back(std::move(operand));
            return u;
        }
        return primary();
    }

    // Reads a literal, a variable, a parenthesised expression or subquery, or a keyword-led form:
    // NULL, CASE, CAST, CONVERT, CURRENT_TIMESTAMP, or LEFT/RIGHT as functions. Otherwise it reads
    // a column or function name. Any other reserved word is a syntax error.
    ExprPtr primary() {
        const Token& t = cur();
        int line = t.line;
        // A literal or variable: one token, its text kept.
        const auto leaf = [&](Expr::Kind kind, bool upper = false) {
            auto e = node(kind, line);
            e->national = t.national;
            const Token& token = next();
            e->text = upper ? token.upper : token.text;
            return e;
        };
        switch (t.kind) {
        case Tok::Integer: return leaf(Expr::IntLit);
        case Tok::Float: return leaf(Expr::FloatLit);
        case Tok::String: return leaf(Expr::StringLit);
        case Tok::Variable: return leaf(Expr::Variable);
        // System variables are stored with their upper-cased text.
        case Tok::SysVariable: return leaf(Expr::SysVariable, true);
        case Tok::Symbol:
            // Inside parentheses a SELECT makes a scalar subquery. Any other content is an
            // ordinary expression, and the parentheses leave no node behind.
            if (t.sym("(")) {
                next();
                if (cur().is("SELECT")) {
                    auto e = node(Expr::Subquery, line);
                    e->query = selectWithUnion(false);
                    expectSym(")");
                    return e;
                }
                ExprPtr inner = expr();
                expectSym(")");
                return inner;
            }
            fail();
        case Tok::Quoted:
            return columnOrFunction();
        case Tok::Ident:
            if (t.upper == "NULL") {
                next();
                return node(Expr::NullLit, line);
            }
            if (t.upper == "CASE") return caseExpr();
            if (t.upper == "CAST") return castExpr();
            if (t.upper == "CONVERT") return convertExpr();
            // CURRENT_TIMESTAMP is stored as a GETDATE call with no arguments.
            if (t.upper == "CURRENT_TIMESTAMP") {
                next();
                auto e = node(Expr::Func, line);
                e->text = "GETDATE";
                return e;
            }
            // LEFT and RIGHT also start joins, so they are taken as functions only when '('
            // follows. This check must precede the reserved-word rejection below.
            if ((t.upper == "LEFT" || t.upper == "RIGHT") && peek().sym("(")) {
                auto e = node(Expr::Func, line);
                e->text = next().upper;
                functionArgs(*e);
                return e;
            }
            if (isReservedKeyword(t.upper)) fail();
            return columnOrFunction();
        case Tok::End:
            fail();
        }
        fail();
    }

    // An identifier followed directly by '(' is a built-in function call with an upper-cased name.
    // Otherwise the dotted parts form a column reference, where '..' yields an empty part as in
    // tableName. A qualified name followed by '(' is unsupported.
    ExprPtr columnOrFunction() {
        int line = cur().line;
        if (cur().kind == Tok::Ident && peek().sym("(")) {
            auto e = node(Expr::Func, line);
            e->text = next().upper;
            functionArgs(*e);
            return e;
        }
        auto e = node(Expr::Column, line);
        e->parts.push_back(name());
        while (cur().sym(".")) {
            next();
            if (cur().sym(".")) {
                e->parts.push_back("");
                continue;
            }
            // 't.*' belongs only in a select list, and selectItem recognises it before an
            // expression is parsed.
            if (cur().sym("*")) fail();
            // dbo.fn(...) would be a user function
            if (cur().kind == Tok::Ident && peek().sym("(")) throw err::unsupported("user-defined functions");
            e->parts.push_back(name());
        }
        return e;
    }

    // Handles three forms: empty '()', a lone '*' as in COUNT(*), or an optional DISTINCT or ALL
    // followed by expressions. For the four date functions the first argument is stored
    // upper-cased as a string literal, so DATEADD(day, 1, @d) has args 'DAY', 1, @d.
    void functionArgs(Expr& e) {
        expectSym("(");
        if (acceptSym(")")) return;
        if (cur().sym("*")) {
            next();
            e.star = true;
            expectSym(")");
            return;
        }
        if (accept("DISTINCT")) e.distinct = true;
        else accept("ALL");
        if (e.text == "DATEDIFF" || e.text == "DATEADD" || e.text == "DATEPART" || e.text == "DATENAME") {
            // The first argument is a date part keyword, kept as text.
            if (!cur().isName()) fail();
            auto part = node(Expr::StringLit, cur().line);
            part->text = next().upper;
            e.args.push_back(std::move(part));
            expectSym(",");
        }
        do {
            e.args.push_back(expr());
        } while (acceptSym(","));
        expectSym(")");
    }

    // Everything goes in args in this order: the operand when hasOperand is set, then each WHEN
    // and THEN value in turn, then the ELSE value when hasElse is set. "CASE x WHEN 1 THEN 'a'
    // ELSE 'b' END" gives x, 1, 'a', 'b'. At least one WHEN is required.
    ExprPtr caseExpr() {
        auto e = node(Expr::Case, next().line);
        if (!cur().is("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!cur().is("WHEN")) fail();
        while (accept("WHEN")) {
            e->args.push_back(expr());
            expect("THEN");
            e->args.push_back(expr());
        }
        if (accept("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expect("END");
        return e;
    }

    // CAST and CONVERT both build a Cast node with the target in castType and the value in
    // args[0].
    ExprPtr castExpr() {
        auto e = node(Expr::Cast, next().line);
        expectSym("(");
        e->args.push_back(expr());
        expect("AS");
        e->castType = castTarget();
        expectSym(")");
        return e;
    }

    // CONVERT lists the type first. The optional third argument, the style, is kept as args[1].
    ExprPtr convertExpr() {
        auto e = node(Expr::Cast, next().line);
        expectSym("(");
        e->castType = castTarget();
        expectSym(",");
        e->args.push_back(expr());
        if (acceptSym(",")) e->args.push_back(expr());  // style
        expectSym(")");
        return e;
    }

    SqlType castTarget() {
        // The '(' is checked before dataType consumes the name, since dataType's default length of
        // 1 looks the same as an explicit (1). So CAST(x AS varchar(1)) keeps length 1.
        bool hasLength = peek().sym("(");
        SqlType t = dataType();
        // CAST(x AS nvarchar) without a length means 30 characters.
        if (t.isText() && !t.isLob() && !hasLength && t.length == 1) t.length = 30;
        return t;
    }

    // Refers to the caller's text, which must outlive the parser. Only createProc reads it, to
    // slice out a procedure body.
    const std::string& src_;
    // Never modified after construction, so Token references taken from cur() stay valid across
    // calls to next().
    std::vector<Token> toks_;
    // Stays below toks_.size() whenever the token vector is non-empty, because next() stops at the
    // final token.
    size_t pos_ = 0;
};

}  // namespace

// Each call builds a fresh Parser, so no state carries between calls.
Batch parseBatch(const std::string& text) { return Parser(text).batch(); }

// Parses a type name on its own and rejects any trailing text.
SqlType parseTypeName(const std::string& text) { return Parser(text).typeOnly(); }

// Parses a standalone parameter list and rejects trailing text after the last parameter.
std::vector<ProcParam> parseParameterList(const std::string& text) { return Parser(text).paramsOnly(); }

}  // namespace sim::tsql
