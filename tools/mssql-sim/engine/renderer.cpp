/*
 * Turns the parsed T-SQL tree into SQLite SQL text, tracks T-SQL types along the way and raises
 * SqlError with SQL Server's error numbers. Each expression method returns SQL and reports its
 * T-SQL type through an out-parameter, and the conversion helpers (explicitConvert, assign,
 * coerce) wrap values in calls such as t_dec, t_int and t_text. Column names resolve through a
 * chain of Scope objects: each holds the Sources its FROM clause added and links to its parent for
 * correlated subqueries. Variable and system values are appended to binds_ and referenced by
 * numbered placeholders. selectCore may render a query twice and wrap it as "__g" when a subquery
 * aggregates only that query's columns. Built-in functions dispatch by name to Call members, and
 * insert, update and remove render DML on the same machinery.
 */
#include "renderer.h"

#include "error.h"
#include "functions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unordered_map>

namespace sim::tsql {

// Joins the parts of a multi-part name with dots, so parts {dbo, Orders} give dbo.Orders; used for
// the invalid-object message.
std::string displayName(const TableName& t) {
    std::string out;
    for (size_t i = 0; i < t.parts.size(); ++i) {
        if (i) out += '.';
        out += t.parts[i];
    }
    return out;
}

namespace {

// Ranks base types for implicit conversion: the higher number wins in higherType and coerce, and
// explicitConvert treats an integer conversion as widening when the source rank is no higher than
// the target's. NULL ranks below everything, so any typed operand beats it.
int precedence(SqlType::Base b) {
    switch (b) {
    case SqlType::DateTime: return 11;
    case SqlType::Float: return 10;
    case SqlType::Decimal: return 9;
    case SqlType::BigInt: return 8;
    case SqlType::Int: return 7;
    case SqlType::SmallInt: return 6;
    case SqlType::TinyInt: return 5;
    case SqlType::Bit: return 4;
    case SqlType::NText: return 3;
    case SqlType::Text: return 2;
    case SqlType::NVarChar: case SqlType::NChar: return 1;
    case SqlType::VarChar: case SqlType::Char: return 0;
    case SqlType::Null: return -1;
    }
    // Reached only for a base value outside the enumerators the switch lists.
    return -1;
}

const char* textTypeName(const SqlType& t) {
    // The storage name passed to t_int and t_dt to describe a text source: the single-byte types
    // give varchar, and every other type, non-text ones included, gives nvarchar.
    return (t.base == SqlType::VarChar || t.base == SqlType::Char || t.base == SqlType::Text) ? "varchar" : "nvarchar";
}

const char* integerTypeName(const SqlType& t) {
    // Maps an integer base to the name t_int expects; Int and any other base fall to int.
    switch (t.base) {
    case SqlType::BigInt: return "bigint";
    case SqlType::SmallInt: return "smallint";
    case SqlType::TinyInt: return "tinyint";
    case SqlType::Bit: return "bit";
    default: return "int";
    }
}

bool isAggregate(const std::string& n) {
    // Compares against upper-case names only, the same form that func looks up in its handler
    // table.
    return n == "MAX" || n == "MIN" || n == "SUM" || n == "AVG" || n == "COUNT" || n == "COUNT_BIG";
}

SqlError notRecognized(const std::string& name) {
    // Error 195 for a function name missing from the handler table in Renderer::func.
    return SqlError(195, 15, 10, "'" + name + "' is not a recognized built-in function name.", ErrorScope::Compile);
}

SqlType textType(size_t chars, bool national) {
    // Zero characters still give length 1, so '' is varchar(1); 4001 characters give length -1,
    // the max marker.
    SqlType t;
    t.base = national ? SqlType::NVarChar : SqlType::VarChar;
    // A literal longer than nvarchar's 4000 characters is nvarchar(max).
    t.length = chars > 4000 ? -1 : static_cast<int>(std::max<size_t>(1, chars));
    return t;
}

// The result type of every predicate, comparison and count-like value here.
SqlType intType() { return SqlType{SqlType::Int, 0}; }

SqlError notGrouped(const std::string& column) {
    // Error 8120, raised by checkGrouped and checkSelectList with the alias-qualified column name.
    return SqlError(8120, 16, 1, "Column '" + column +
                                     "' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause.",
                    ErrorScope::Batch);
}

SqlError notComparable() {
    // Error 306, raised when a LOB-typed value is grouped, ordered or used in a union ORDER BY.
    return SqlError(306, 16, 2, "The text, ntext, and image data types cannot be compared or sorted, except when using IS NULL or LIKE operator.",
                    ErrorScope::Batch);
}

// decimal(p, s) as the result of an expression: SQL Server caps the precision at 38 and gives up
// scale (down to 6 when the integral part needs more than 32 digits) to keep the integral part.
SqlType decimalType(int p, int s) {
    // Example: decimal(41,10) has 31 integral digits, under 32, so scale becomes min(10, 38-31) =
    // 7, giving decimal(38,7); decimal(45,10) has 35 integral digits, so scale drops to min(10, 6)
    // = 6.
    if (p > 38) {
        const int integral = p - s;
        s = integral < 32 ? std::min(s, 38 - integral) : std::min(s, 6);
        p = 38;
    }
    SqlType t;
    t.base = SqlType::Decimal;
    // The clamps keep precision at least 1 and scale between 0 and the precision, whatever the
    // formulas produced.
    t.precision = std::max(1, p);
    t.scale = std::max(0, std::min(s, t.precision));
    return t;
}

// An integer operand of decimal arithmetic counts as the decimal that holds all its values.
SqlType asDecimal(const SqlType& t) {
    // The sizes are the digit counts of each integer range (bigint 19, smallint 5, tinyint 3, bit
    // 1); int and any other base get 10.
    switch (t.base) {
    case SqlType::Decimal: return t;
    case SqlType::BigInt: return decimalType(19, 0);
    case SqlType::SmallInt: return decimalType(5, 0);
    case SqlType::TinyInt: return decimalType(3, 0);
    case SqlType::Bit: return decimalType(1, 0);
    default: return decimalType(10, 0);
    }
}

// The result type of decimal arithmetic, from SQL Server's documented rules.
SqlType decimalResult(const std::string& op, const SqlType& a, const SqlType& b) {
    // Example for decimal(5,2) and decimal(4,1): * gives decimal(10,3); / takes scale max(6,
    // 2+4+1) = 7 and precision 3+1+7 = 11; + gives scale 2 and precision 2+3+1 = 6; % gives
    // decimal(5,2).
    const SqlType x = asDecimal(a), y = asDecimal(b);
    const int p1 = x.precision, s1 = x.scale, p2 = y.precision, s2 = y.scale;
    if (op == "*") return decimalType(p1 + p2 + 1, s1 + s2);
    if (op == "/") {
        const int s = std::max(6, s1 + p2 + 1);
        return decimalType(p1 - s1 + s2 + s, s);
    }
    if (op == "%") return decimalType(std::min(p1 - s1, p2 - s2) + std::max(s1, s2), std::max(s1, s2));
    // Addition, subtraction and any other operator string fall through to this rule.
    return decimalType(std::max(s1, s2) + std::max(p1 - s1, p2 - s2) + 1, std::max(s1, s2));
}

// The decimal(p, s) of a literal such as 12.345 (decimal(5,3)) or .5 (decimal(1,1)).
SqlType literalDecimal(const std::string& text) {
    // Leading zeros before the point are skipped, but zeros after the first nonzero digit count:
    // '0012.50' gives before 2 and after 2, so decimal(4,2). Integer text from literal's
    // out-of-range path has no point and gets scale 0; '0' still gets precision 1.
    int before = 0, after = 0;
    bool point = false, leading = true;
    for (char c : text) {
        if (c == '.') {
            point = true;
        } else if (point) {
            ++after;
        } else if (!(leading && c == '0')) {
            leading = false;
            ++before;
        }
    }
    return decimalType(std::max(1, before + after), after);
}

// Wraps sql in a t_dec call with the target precision and scale and the source type's name;
// callers without a better source name get 'numeric'.
std::string decimalSql(const std::string& sql, const SqlType& t, const char* from = "numeric") {
    return "t_dec(" + sql + ", " + std::to_string(t.precision) + ", " + std::to_string(t.scale) + ", '" + from + "')";
}

}  // namespace

SqlType higherType(const SqlType& a, const SqlType& b) {
    // A NULL literal has no type of its own, so the other operand's type wins; two NULLs give
    // NULL.
    if (a.base == SqlType::Null) return b;
    if (b.base == SqlType::Null) return a;
    // Example: varchar(10) and nvarchar(5) give nvarchar(10), the higher-ranked base with the
    // longer length; if either side is max, the result is max.
    if (a.isText() && b.isText() && !a.isLob() && !b.isLob()) {
        SqlType t = precedence(a.base) >= precedence(b.base) ? a : b;
        t.length = a.isMax() || b.isMax() ? -1 : std::max(a.length, b.length);
        return t;
    }
    // Two exact numbers, one a decimal: the decimal that holds both.
    if ((a.base == SqlType::Decimal || b.base == SqlType::Decimal) && (a.isInteger() || a.base == SqlType::Decimal) &&
        (b.isInteger() || b.base == SqlType::Decimal)) {
        // Example: decimal(5,2) and int (counted as decimal(10,0)) give scale 2 and integral
        // max(3, 10) = 10, so decimal(12,2).
        const SqlType x = asDecimal(a), y = asDecimal(b);
        const int s = std::max(x.scale, y.scale);
        return decimalType(std::max(x.precision - x.scale, y.precision - y.scale) + s, s);
    }
    // Any other pair takes the higher-ranked type whole, with a winning ties; int and varchar give
    // int.
    return precedence(a.base) >= precedence(b.base) ? a : b;
}

std::string Renderer::bind(const SqlValue& v) {
    // Placeholders are 1-based positions in binds_, so the third bound value is ?3. selectCore
    // truncates binds_ back to a mark, and any placeholder numbered past the mark loses its value.
    binds_.push_back(v);
    return "?" + std::to_string(binds_.size());
}

// ---- conversions ----

std::string Renderer::explicitConvert(const std::string& sql, const SqlType& from, const SqlType& to) {
    // A NULL literal converts to anything unchanged.
    if (from.base == SqlType::Null) return sql;
    if (to.base == SqlType::Decimal) {
        if (from.base == SqlType::DateTime)
            throw SqlError(529, 16, 2, "Explicit conversion from data type datetime to " + typeName(to) +
                                           " is not allowed.", ErrorScope::Statement);
        // A decimal that fits in both scale and integral digits passes untouched: decimal(5,2) to
        // decimal(7,3) has 2 <= 3 and 3 <= 4.
        if (from.base == SqlType::Decimal && from.scale <= to.scale && from.precision - from.scale <= to.precision - to.scale)
            return sql;
        return decimalSql(sql, to, numberSourceName(from));
    }
    // Decimal to text passes the source scale and the target limit to t_dectext.
    if (from.base == SqlType::Decimal && to.isText())
        return "t_dectext(" + sql + ", " + std::to_string(from.scale) + ", " + std::to_string(to.limit()) + ")";
    // Bit is left to its own branch below, so t_int never targets bit.
    if (to.isInteger() && to.base != SqlType::Bit) {
        // Widening integer conversions, such as tinyint to int or int to bigint, need no code.
        if (from.isInteger() && precedence(from.base) <= precedence(to.base)) return sql;
        if (from.isInteger() || from.base == SqlType::Float || from.base == SqlType::Decimal)
            return std::string("t_int(") + sql + ", '" + integerTypeName(to) + "', '" + numberSourceName(from) + "')";
        if (from.isText())
            return std::string("t_int(") + sql + ", '" + integerTypeName(to) + "', '" + textTypeName(from) + "')";
        throw SqlError(529, 16, 2, "Explicit conversion from data type " + typeName(from) + " to " + typeName(to) +
                                       " is not allowed.", ErrorScope::Statement);
    }
    // Any source other than bit goes through t_bit.
    if (to.base == SqlType::Bit) return from.base == SqlType::Bit ? sql : "t_bit(" + sql + ")";
    if (to.base == SqlType::Float) {
        // Numeric sources only need SQLite's REAL cast; text and other sources are handed to
        // t_float.
        if (from.isNumeric()) return "CAST(" + sql + " AS REAL)";
        return "t_float(" + sql + ")";
    }
    if (to.base == SqlType::DateTime) {
        if (from.base == SqlType::DateTime) return sql;
        // A text source tells t_dt how it was stored; other sources are passed alone.
        if (from.isText()) return "t_dt(" + sql + ", '" + textTypeName(from) + "')";
        return "t_dt(" + sql + ")";
    }
    // to text
    int n = to.limit();
    // From here the target is text. Text within the target's limit, or any text when the limit is
    // 0, is returned as it is; otherwise t_text gets a flag (1 for a datetime source) and the
    // limit.
    if (from.isText() && (n == 0 || (from.limit() > 0 && from.limit() <= n))) return sql;
    return "t_text(" + sql + ", " + (from.base == SqlType::DateTime ? "1" : "0") + ", " + std::to_string(n) + ")";
}

std::string Renderer::assign(const std::string& sql, const SqlType& from, const SqlType& to) {
    // The implicit conversion used when a value is stored into a typed column (INSERT values,
    // UPDATE SET, INSERT ... SELECT). NULL passes unchanged.
    if (from.base == SqlType::Null) return sql;
    if (to.isText()) {
        int n = to.limit();
        std::string s = sql;
        // A non-text value is first made text with limit 0 and then cut to the column size by
        // t_fit; text that already fits returns at once.
        if (!from.isText()) s = "t_text(" + sql + ", " + (from.base == SqlType::DateTime ? "1" : "0") + ", 0)";
        else if (n == 0 || (from.limit() > 0 && from.limit() <= n)) return sql;
        // With a target limit of 0 the text form is kept without t_fit.
        return n == 0 ? s : "t_fit(" + s + ", " + std::to_string(n) + ")";
    }
    // Implicitly storing a datetime in a numeric column raises 257 here, before explicitConvert
    // can take over.
    if (to.isNumeric() && from.base == SqlType::DateTime)
        throw SqlError(257, 16, 3, "Implicit conversion from data type datetime to " + typeName(to) +
                                       " is not allowed. Use the CONVERT function to run this query.",
                       ErrorScope::Statement);
    // Every other case converts as CAST would.
    return explicitConvert(sql, from, to);
}

void Renderer::coerce(std::string& a, const SqlType& ta, std::string& b, const SqlType& tb) {
    // With either side NULL there is nothing to convert.
    if (ta.base == SqlType::Null || tb.base == SqlType::Null) return;
    // The same kind on both sides (both text, both datetime or both non-text non-datetime) needs
    // no conversion. Example of a mix: int = varchar converts the varchar side, because int ranks
    // 7 and varchar 0.
    if (ta.isText() == tb.isText() && (ta.base == SqlType::DateTime) == (tb.base == SqlType::DateTime)) return;
    // The operand of lower precedence converts to the other's type.
    if (precedence(ta.base) >= precedence(tb.base)) b = explicitConvert(b, tb, ta);
    else a = explicitConvert(a, ta, tb);
}

// ---- names ----

Renderer::Resolved Renderer::resolve(const Expr& col, Scope& start) {
    // The last part is the column; for a qualified name the part before it names the table or
    // alias, and any parts further left play no part in the match.
    const std::string& name = col.parts.back();
    if (col.parts.size() == 1) {
        // Unqualified names are searched from the innermost scope outward, and the first scope
        // that holds the column decides.
        for (Scope* sc = &start; sc; sc = sc->parent) {
            Resolved found;
            int hits = 0;
            for (const Source& src : sc->sources) {
                for (const ColumnMeta& c : src.columns) {
                    if (equalsNoCase(c.name, name)) {
                        // Only the first matching column of each source counts, so hits counts
                        // sources; two sources of one scope holding the name make it ambiguous.
                        if (hits == 0) found = Resolved{sc, &src, &c};
                        ++hits;
                        break;
                    }
                }
            }
            if (hits > 1) throw err::ambiguousColumn(name);
            if (hits == 1) return found;
        }
        throw err::invalidColumn(name);
    }
    // The first source in the nearest scope whose alias (or table name when it has no alias)
    // matches decides; if that source lacks the column, the search stops with invalidColumn
    // instead of trying outer scopes. A table given an alias can only be named by that alias.
    const std::string& qual = col.parts[col.parts.size() - 2];
    for (Scope* sc = &start; sc; sc = sc->parent) {
        for (const Source& src : sc->sources) {
            bool match = src.hasAlias ? equalsNoCase(src.alias, qual) : equalsNoCase(src.tableName, qual);
            if (!match) continue;
            for (const ColumnMeta& c : src.columns)
                if (equalsNoCase(c.name, name)) return Resolved{sc, &src, &c};
            throw err::invalidColumn(name);
        }
    }
    // No source matched the qualifier, so the error names the whole dotted reference.
    std::string full;
    for (size_t i = 0; i < col.parts.size(); ++i) full += (i ? "." : "") + col.parts[i];
    throw err::notBound(full);
}

std::string Renderer::columnRef(const Expr& e, Scope& sc, SqlType& type) {
    // The column's type is reported through the out-parameter; the SQL is alias.column, both
    // quoted.
    Resolved r = resolve(e, sc);
    type = r.column->type;
    std::string text = quoteIdent(r.source->alias) + "." + quoteIdent(r.column->name);
    // A reference is hoisted only when its owner is the wrapped query, that query is rendering an
    // outer item, and no aggregate argument is being hoisted (hoistRaw 0). Each such reference
    // appends a new entry, so __h numbers follow appearance order, even for a repeated column.
    if (r.owner != &sc && r.owner->wrap && r.owner->renderingOuter && r.owner->hoistRaw == 0) {
        // An outer reference from inside a subquery of a wrapped grouped query reads the
        // grouped row through the wrapper.
        r.owner->hoisted.push_back(text);
        return "\"__g\".\"__h" + std::to_string(r.owner->hoisted.size()) + "\"";
    }
    return text;
}

void Renderer::collectColumns(const Expr& e, std::vector<const Expr*>& out) {
    // Walks args only, not e.query, so columns inside a nested subquery are not collected.
    if (e.kind == Expr::Column) out.push_back(&e);
    for (const auto& a : e.args)
        if (a) collectColumns(*a, out);
}

// The same expression as written in GROUP BY: columns compare by what they resolve to.
bool Renderer::sameExpr(const Expr& a, const Expr& b, Scope& sc) {
    // Kinds must match before anything else is compared.
    if (a.kind != b.kind) return false;
    if (a.kind == Expr::Column) {
        // Both sides resolve in the same scope, so id and o.id match when id resolves to the
        // source o.
        const Resolved ra = resolve(a, sc), rb = resolve(b, sc);
        return ra.column == rb.column && ra.source == rb.source;
    }
    // Expressions holding subqueries never match each other.
    if (a.query || b.query) return false;
    // Function names, operators and literal text compare through equalsNoCase, together with the
    // flags and the cast type.
    if (!equalsNoCase(a.text, b.text) || a.args.size() != b.args.size() || a.negated != b.negated || a.star != b.star ||
        a.distinct != b.distinct || !(a.castType == b.castType))
        return false;
    for (size_t i = 0; i < a.args.size(); ++i) {
        // A missing argument matches only another missing argument.
        if (!a.args[i] || !b.args[i]) {
            if (a.args[i] != b.args[i]) return false;
            continue;
        }
        if (!sameExpr(*a.args[i], *b.args[i], sc)) return false;
    }
    return true;
}

// Error 8120 for a column of this query outside the aggregates and the GROUP BY expressions.
void Renderer::checkGrouped(const Expr& e, const Select& s, Scope& sc) {
    // Aggregate calls are skipped whole, because their arguments may use any column.
    if (e.kind == Expr::Func && isAggregate(e.text)) return;
    if (e.query) return;  // subqueries are queries of their own
    // A subtree equal to a GROUP BY expression is allowed whole, so GROUP BY a + b admits a + b
    // but not a alone.
    for (const auto& g : s.groupBy)
        if (sameExpr(e, *g, sc)) return;
    if (e.kind == Expr::Column) {
        const Resolved r = resolve(e, sc);
        // Columns of enclosing queries act as constants here; only this query's own columns need
        // grouping.
        if (r.owner == &sc) throw notGrouped(r.source->alias + "." + r.column->name);
        return;
    }
    // Other nodes check each argument in turn; literals and variables have none and pass.
    for (const auto& a : e.args)
        if (a) checkGrouped(*a, s, sc);
}

// An aggregate whose columns all belong to an enclosing query is that query's aggregate
// (SQL Server allows it in a correlated subquery; SQLite does not).
bool Renderer::outerAggregate(const Expr& e, Scope& sc, Scope*& target) {
    // Example: in SELECT (SELECT MAX(o.x) FROM T) FROM O o, MAX's only column belongs to the outer
    // scope, which becomes the target. COUNT(1) has no columns and stays local.
    std::vector<const Expr*> cols;
    for (const auto& a : e.args) collectColumns(*a, cols);
    if (cols.empty()) return false;
    target = nullptr;
    for (const Expr* c : cols) {
        Resolved r = resolve(*c, sc);
        // Any column of the current query keeps the aggregate here.
        if (r.owner == &sc) return false;
        // Columns from two different outer queries also keep it here.
        if (target && target != r.owner) return false;
        target = r.owner;
    }
    return target != nullptr;
}

// ---- FROM ----

std::string Renderer::tableRef(const TableRef& r, Scope& sc) {
    // Renders one FROM item and registers it as a Source of sc, the scope that later column
    // references search.
    Source src;
    std::string sql;
    if (r.kind == TableRef::Derived) {
        Scope* outer = sc.parent;  // derived tables see no columns of their siblings
        // nested_ tells selectCore to reject a SELECT INTO inside the derived table.
        ++nested_;
        RenderedQuery q = selectIn(*r.derived, outer);
        --nested_;
        std::set<std::string> seen;
        // Every derived column needs a name (8155), and the names compared through upperAscii must
        // differ (8156); SELECT 1 in a derived table fails with 8155 for column 1.
        for (size_t i = 0; i < q.columns.size(); ++i) {
            const OutColumn& c = q.columns[i];
            if (c.name.empty())
                throw SqlError(8155, 16, 2, "No column name was specified for column " + std::to_string(i + 1) +
                                                " of '" + r.alias + "'.", ErrorScope::Compile);
            if (!seen.insert(upperAscii(c.name)).second)
                throw SqlError(8156, 16, 1, "The column '" + c.name + "' was specified multiple times for '" +
                                                r.alias + "'.", ErrorScope::Compile);
            // Derived columns carry only a name and a type; the three flags are false.
            src.columns.push_back(ColumnMeta{c.name, c.type, false, false, false});
        }
        src.alias = r.alias;
        src.hasAlias = true;
        sql = "(" + q.sql + ") AS " + quoteIdent(r.alias);
    } else {
        std::optional<TableMeta> t = env_.findTable(r.table);
        // An unknown table becomes err::invalidObject with the dotted name.
        if (!t) throw err::invalidObject(displayName(r.table));
        src.columns = t->columns;
        src.tableName = r.table.name();
        // Without an alias, the table name is the exposed name, but hasAlias stays false so that a
        // qualifier can still match tableName in resolve.
        src.hasAlias = !r.alias.empty();
        src.alias = src.hasAlias ? r.alias : r.table.name();
        sql = t->sqlRef() + " AS " + quoteIdent(src.alias);
    }
    // Exposed names must be unique within the scope: FROM T JOIN T fails with 1013, while T JOIN T
    // AS t2 does not.
    for (const Source& other : sc.sources) {
        if (equalsNoCase(other.alias, src.alias))
            throw SqlError(1013, 16, 1, "The objects \"" + other.alias + "\" and \"" + src.alias +
                                            "\" in the FROM clause have the same exposed names. Use correlation names to distinguish them.",
                           ErrorScope::Compile);
    }
    // Pushed after the derived query is rendered, so a derived table cannot see its siblings, and
    // ON clauses rendered later can see this source.
    sc.sources.push_back(std::move(src));
    return sql;
}

std::string Renderer::from(const std::vector<FromTerm>& terms, Scope& sc) {
    std::string sql;
    // Comma-separated terms render as a comma list, and each term's joins follow it in order.
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i) sql += ", ";
        sql += tableRef(terms[i].first, sc);
        for (const Join& j : terms[i].joins) {
            // j.type indexes this array, so the join enum's values must match these positions.
            static const char* names[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " CROSS JOIN "};
            sql += names[j.type];
            sql += tableRef(j.ref, sc);
            // ON is rendered after its joined source is added, so it may name that source and
            // every source added before it, but not those of later terms.
            if (j.on) {
                SqlType t;
                sql += " ON (" + expr(*j.on, sc, t) + ")";
            }
        }
    }
    return sql;
}

// ---- SELECT ----

RenderedQuery Renderer::select(const Select& s) { return selectIn(s, nullptr); }

// Renders a SELECT or a chain of UNION branches, with parent as the scope that outer references
// resolve in; subqueries, EXISTS, derived tables and INSERT ... SELECT all come through here.
RenderedQuery Renderer::selectIn(const Select& s, Scope* parent) {
    if (!s.unionNext) {
        RenderedQuery q = selectCore(s, parent, true);
        return q;
    }
    // A UNION cannot have INTO.
    if (s.into) throw err::syntaxNearKeyword("INTO");
    // Branches render without their ORDER BY; the chain's ORDER BY is taken from the first Select
    // and applied after the last branch.
    RenderedQuery first = selectCore(s, parent, false);
    std::string sql = first.sql;
    const Select* cur = &s;
    while (cur->unionNext) {
        RenderedQuery next = selectCore(*cur->unionNext, parent, false);
        if (next.columns.size() != first.columns.size())
            throw SqlError(205, 16, 1, "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of expressions in their target lists.",
                           ErrorScope::Compile);
        // Each column's type widens over all branches: int in one branch and decimal(5,2) in the
        // next give decimal(12,2).
        for (size_t i = 0; i < first.columns.size(); ++i)
            first.columns[i].type = higherType(first.columns[i].type, next.columns[i].type);
        // The operator that joins a branch to the next is read from the earlier branch's unionAll.
        sql += cur->unionAll ? " UNION ALL " : " UNION ";
        sql += next.sql;
        cur = cur->unionNext.get();
    }
    if (!s.orderBy.empty()) {
        sql += " ORDER BY ";
        for (size_t i = 0; i < s.orderBy.size(); ++i) {
            const Expr& e = *s.orderBy[i].expr;
            if (i) sql += ", ";
            // Positions pass through as written; a column name must match one of the first
            // branch's column names by its last part; anything else is 104.
            if (e.kind == Expr::IntLit) {
                sql += e.text;
            } else if (e.kind == Expr::Column) {
                bool found = false;
                for (const auto& c : first.columns)
                    if (equalsNoCase(c.name, e.parts.back())) {
                        sql += quoteIdent(c.name);
                        found = true;
                        break;
                    }
                if (!found)
                    throw SqlError(104, 16, 1, "ORDER BY items must appear in the select list if the statement contains a UNION, INTERSECT or EXCEPT operator.",
                                   ErrorScope::Compile);
            } else {
                throw SqlError(104, 16, 1, "ORDER BY items must appear in the select list if the statement contains a UNION, INTERSECT or EXCEPT operator.",
                               ErrorScope::Compile);
            }
            if (s.orderBy[i].desc) sql += " DESC";
        }
    }
    // TOP wraps the whole union in an outer query, with the count rendered in a fresh scope under
    // parent.
    if (s.top) {
        SqlType t;
        Scope sc;
        sc.parent = parent;
        sql = "SELECT * FROM (" + sql + ") LIMIT " + expr(*s.top, sc, t);
    }
    first.sql = sql;
    return first;
}

// An aggregate in a subquery over this query's columns alone is this query's aggregate. The first
// pass finds out whether there is one; if so, the second wraps the query ("__g"): the aggregate is
// computed inside the wrap and the items that hold it are rendered around it.
RenderedQuery Renderer::selectCore(const Select& s, Scope* parent, bool withOrder) {
    // INTO is allowed only on a top-level query that is not a union and is not inside a derived
    // table or an INSERT source.
    if (s.into && (parent || s.unionNext || nested_)) throw err::syntaxNearKeyword("INTO");
    // bindMark records how many values were bound before this query, so a discarded first pass can
    // drop its own binds.
    size_t bindMark = binds_.size();
    std::vector<bool> outerItems;
    // Pass 0 renders plainly and finds out whether an aggregate in a subquery belongs to this
    // query (sc.needsWrap). Only then pass 1 renders again with sc.wrap on, reusing the outerItems
    // recorded in pass 0; each pass starts from a fresh Scope.
    for (int pass = 0; pass < 2; ++pass) {
        Scope sc;
        sc.parent = parent;
        sc.wrap = pass == 1;
        // Clauses render before the select list so that the sources are in sc when items resolve
        // their columns, and so that HAVING's aggregates have set sc.aggregating before
        // checkSelectList.
        const std::string tail = clauses(s, sc);
        std::vector<SelectColumn> items = selectList(s, sc, outerItems);
        if (pass == 0 && sc.needsWrap) {
            binds_.resize(bindMark);
            // now_ holds a placeholder such as ?4. If its number is above bindMark its value was
            // just dropped, so the next GETDATE binds anew: with bindMark 3, ?4 is reset and ?3
            // kept.
            if (now_ && std::stoul(now_->substr(1)) > bindMark) now_.reset();
            continue;
        }
        // Checked only on the pass that is kept.
        checkSelectList(s, sc, items);

        RenderedQuery q;
        q.sql = sc.wrap ? wrappedSelect(s, sc, items, outerItems, tail) : plainSelect(s, items, tail);
        for (const auto& it : items) q.columns.push_back(it.col);
        // Inside a union the ORDER BY is left to selectIn.
        if (withOrder && !s.orderBy.empty()) q.sql += orderBy(s, sc, items);
        // TOP becomes LIMIT, with the count rendered in a scope that sees only the outer queries.
        if (s.top) {
            Scope topScope;
            topScope.parent = parent;
            SqlType tt;
            q.sql += " LIMIT " + expr(*s.top, topScope, tt);
        }
        return q;
    }
    // Pass 1 always returns, so the loop never falls through to this line.
    throw SqlError(50000, 16, 1, "internal: select rendering did not settle", ErrorScope::Statement);
}

// FROM, WHERE, GROUP BY and HAVING, as the text that follows the select list.
std::string Renderer::clauses(const Select& s, Scope& sc) {
    // A SELECT without FROM adds no sources.
    std::string fromSql = s.from.empty() ? "" : from(s.from, sc);
    std::string whereSql, groupSql, havingSql;
    SqlType t;
    if (s.where) {
        // inWhere makes an aggregate of this query inside WHERE raise 147 (see placeAggregate).
        sc.inWhere = true;
        whereSql = expr(*s.where, sc, t);
        sc.inWhere = false;
    }
    for (size_t i = 0; i < s.groupBy.size(); ++i) {
        if (i) groupSql += ", ";
        groupSql += expr(*s.groupBy[i], sc, t);
        // Grouping by a LOB-typed expression is 306.
        if (t.isLob()) throw notComparable();
    }
    if (s.having) havingSql = expr(*s.having, sc, t);
    // Each clause is added only when non-empty; the result starts with a space so that it can
    // follow the select list directly.
    std::string tail;
    if (!fromSql.empty()) tail += " FROM " + fromSql;
    if (!whereSql.empty()) tail += " WHERE " + whereSql;
    if (!groupSql.empty()) tail += " GROUP BY " + groupSql;
    if (!havingSql.empty()) tail += " HAVING " + havingSql;
    return tail;
}

// The select list with stars expanded. The first pass (sc.wrap off) records in `outerItems` which
// expression items touch an outer aggregate; the second pass renders those for the outer query.
std::vector<Renderer::SelectColumn> Renderer::selectList(const Select& s, Scope& sc, std::vector<bool>& outerItems) {
    std::vector<SelectColumn> items;
    // exprIndex counts expression items only, not stars, so outerItems lines up with the
    // expression items across both passes.
    size_t exprIndex = 0;
    for (const SelectItem& it : s.items) {
        if (it.star) {
            expandStar(it, sc, items);
            continue;
        }
        // In pass 1, items flagged in pass 0 render with renderingOuter set, so their outer
        // aggregates and outer columns are hoisted into __g.
        bool outer = sc.wrap && exprIndex < outerItems.size() && outerItems[exprIndex];
        sc.renderingOuter = outer;
        sc.itemTouched = false;
        SqlType ty;
        std::string sql = expr(*it.expr, sc, ty);
        sc.renderingOuter = false;
        // Pass 0 records whether rendering the item touched an outer aggregate of this query
        // (placeAggregate sets itemTouched).
        if (!sc.wrap) outerItems.push_back(sc.itemTouched);
        ++exprIndex;
        std::string name = it.alias;
        // Unaliased column references take the column's declared name; other unaliased expressions
        // get an empty name, which itemAlias replaces with __c<n>.
        if (name.empty() && it.expr->kind == Expr::Column) {
            Resolved r = resolve(*it.expr, sc);
            name = r.column->name;
        }
        items.push_back(SelectColumn{sql, OutColumn{name, ty}});
    }
    return items;
}

void Renderer::expandStar(const SelectItem& it, Scope& sc, std::vector<SelectColumn>& items) {
    bool any = false;
    // A qualified star matches a source by its alias, or by its table name when it has no alias; a
    // bare star takes every source in FROM order.
    for (const Source& src : sc.sources) {
        if (!it.starQualifier.empty() && !equalsNoCase(src.alias, it.starQualifier) &&
            !(src.hasAlias == false && equalsNoCase(src.tableName, it.starQualifier)))
            continue;
        any = true;
        for (const ColumnMeta& c : src.columns)
            items.push_back(SelectColumn{quoteIdent(src.alias) + "." + quoteIdent(c.name), OutColumn{c.name, c.type}});
    }
    // When no source matched, a bare * without FROM is 263 and an unknown qualifier is not bound.
    if (!any) {
        if (it.starQualifier.empty())
            throw SqlError(263, 16, 1, "Must specify table to select from.", ErrorScope::Compile);
        throw err::notBound(it.starQualifier);
    }
}

void Renderer::checkSelectList(const Select& s, Scope& sc, const std::vector<SelectColumn>& items) {
    // DISTINCT over a LOB column is 421.
    if (s.distinct)
        for (const SelectColumn& it : items)
            if (it.col.type.isLob())
                throw SqlError(421, 16, 1, "The " + typeName(it.col.type) +
                                               " data type cannot be selected as DISTINCT because it is not comparable.",
                               ErrorScope::Batch);
    // In a grouped query every column of the select list must be grouped or aggregated.
    if (!s.groupBy.empty() || sc.aggregating)
        for (const SelectItem& it : s.items) {
            // A star in a grouped query is allowed only when every expanded column is itself a
            // GROUP BY column written as a plain column; any other column is 8120. Here the
            // qualifier is matched by alias only.
            if (it.star)
                for (const Source& src : sc.sources) {
                    if (!it.starQualifier.empty() && !equalsNoCase(src.alias, it.starQualifier)) continue;
                    for (const ColumnMeta& c : src.columns) {
                        bool grouped = false;
                        for (const auto& g : s.groupBy)
                            grouped = grouped || (g->kind == Expr::Column && resolve(*g, sc).column == &c);
                        if (!grouped) throw notGrouped(src.alias + "." + c.name);
                    }
                }
            // Expression items are checked node by node by checkGrouped.
            if (it.expr) checkGrouped(*it.expr, s, sc);
        }
}

// The name a select list item goes by in the rendered query; unnamed ones get "__c<n>".
std::string Renderer::itemAlias(const std::vector<SelectColumn>& items, size_t i) {
    // Example: an unnamed third item is named __c3.
    return items[i].col.name.empty() ? "\"__c" + std::to_string(i + 1) + "\"" : quoteIdent(items[i].col.name);
}

std::string Renderer::plainSelect(const Select& s, const std::vector<SelectColumn>& items, const std::string& tail) {
    std::string select = s.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) select += ", ";
        // Every item is aliased, so outer layers (subqueries, derived tables, INSERT ... SELECT, a
        // union's ORDER BY) can refer to it by name.
        select += items[i].sql + " AS " + itemAlias(items, i);
    }
    return select + tail;
}

// The grouped query becomes "__g", selecting the items that are its own and the hoisted
// aggregates; the items of the outer aggregate are computed around it.
std::string Renderer::wrappedSelect(const Select& s, const Scope& sc, const std::vector<SelectColumn>& items,
                                    const std::vector<bool>& outerItems, const std::string& tail) {
    // inner is the grouped query with this query's FROM tail; outerSel reads the items from __g or
    // computes the outer-aggregate items around it.
    std::string inner = "SELECT ";
    bool firstInner = true;
    std::string outerSel = s.distinct ? "SELECT DISTINCT " : "SELECT ";
    size_t ei = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        bool isOuter = false;
        // star items are never outer; map expression items back to their flags
        if (ei < outerItems.size()) isOuter = outerItems[ei];
        ++ei;
        if (i) outerSel += ", ";
        if (isOuter) {
            outerSel += items[i].sql + " AS " + itemAlias(items, i);
        } else {
            // Inner items are named __i<n> by their position in items, so the second item is __i2,
            // and they get their display alias back in outerSel.
            std::string innerName = "\"__i" + std::to_string(i + 1) + "\"";
            inner += (firstInner ? "" : ", ") + items[i].sql + " AS " + innerName;
            firstInner = false;
            outerSel += "\"__g\"." + innerName + " AS " + itemAlias(items, i);
        }
    }
    // Hoisted outer references and aggregates follow as __h1, __h2 and so on, matching the numbers
    // that columnRef and placeAggregate handed out.
    for (size_t h = 0; h < sc.hoisted.size(); ++h) {
        inner += (firstInner ? "" : ", ") + sc.hoisted[h] + " AS \"__h" + std::to_string(h + 1) + "\"";
        firstInner = false;
    }
    // DISTINCT is applied by the outer select, after the hoisted values are combined.
    return outerSel + " FROM (" + inner + tail + ") AS \"__g\"";
}

// ORDER BY a position in the select list, an item's name or an expression.
std::string Renderer::orderBy(const Select& s, Scope& sc, const std::vector<SelectColumn>& items) {
    std::string sql = " ORDER BY ";
    for (size_t i = 0; i < s.orderBy.size(); ++i) {
        const Expr& e = *s.orderBy[i].expr;
        if (i) sql += ", ";
        SqlType ty;
        std::string term;
        if (e.kind == Expr::IntLit) {
            // Example: ORDER BY 3 with two items is 108, and ORDER BY 2 sorts by the second item's
            // alias.
            size_t pos = static_cast<size_t>(std::stoll(e.text));
            if (pos < 1 || pos > items.size())
                throw SqlError(108, 16, 1, "The ORDER BY position number " + e.text +
                                               " is out of range of the number of items in the select list.",
                               ErrorScope::Compile);
            term = itemAlias(items, pos - 1);
            ty = items[pos - 1].col.type;
        } else {
            bool byAlias = false;
            // A single-part name matches a select-list name before any source column, so ORDER BY
            // an alias works.
            if (e.kind == Expr::Column && e.parts.size() == 1) {
                for (size_t k = 0; k < items.size(); ++k) {
                    if (!s.items.empty() && equalsNoCase(items[k].col.name, e.parts[0])) {
                        term = itemAlias(items, k);
                        ty = items[k].col.type;
                        byAlias = true;
                        break;
                    }
                }
            }
            if (!byAlias) {
                // In a wrapped query the sources live inside __g, so expressions over them cannot
                // be rendered here.
                if (sc.wrap) throw err::unsupported("ORDER BY expressions in this grouped query");
                term = expr(e, sc, ty);
            }
        }
        // LOB terms are 306; text terms sort under the TSQL collation.
        if (ty.isLob()) throw notComparable();
        sql += term;
        if (ty.isText()) sql += std::string(" COLLATE ") + quoteIdent("TSQL");
        if (s.orderBy[i].desc) sql += " DESC";
    }
    return sql;
}

// Renders a standalone expression (no FROM, empty scope) as a one-column query with an unnamed
// column.
RenderedQuery Renderer::scalar(const Expr& e) {
    Scope sc;
    SqlType t;
    RenderedQuery q;
    q.sql = "SELECT " + expr(e, sc, t);
    q.columns.push_back(OutColumn{"", t});
    return q;
}

// Wraps a predicate as 1 or 0 so that it can be read back as an int value.
RenderedQuery Renderer::condition(const Expr& e) {
    Scope sc;
    SqlType t;
    RenderedQuery q;
    q.sql = "SELECT CASE WHEN " + expr(e, sc, t) + " THEN 1 ELSE 0 END";
    q.columns.push_back(OutColumn{"", intType()});
    return q;
}

// ---- expressions ----

std::string Renderer::compare(const std::string& op, const Expr& a, const Expr& b, Scope& sc) {
    SqlType ta, tb;
    // Both sides are rendered before the types are checked, so errors inside either operand come
    // first.
    std::string sa = expr(a, sc, ta), sb = expr(b, sc, tb);
    // Comparing a LOB operand is 402; the message says "equal to" only for =.
    if (ta.isLob() || tb.isLob())
        throw SqlError(402, 16, 1, "The data types " + typeName(ta) + " and " + typeName(tb) +
                                       " are incompatible in the " + (op == "=" ? "equal to" : "comparison") + " operator.",
                       ErrorScope::Statement);
    coerce(sa, ta, sb, tb);
    // The collation applies only when a text side meets no datetime and no numeric side, meaning
    // text against text or against NULL; varchar = int is compared as int after coerce.
    std::string coll = (ta.isText() || tb.isText()) && !(ta.base == SqlType::DateTime || tb.base == SqlType::DateTime) &&
                               !(ta.isNumeric() || tb.isNumeric())
                           ? " COLLATE \"TSQL\""
                           : "";
    return "(" + sa + " " + op + " " + sb + coll + ")";
}

std::string Renderer::constantText(const Expr& e) {
    // Text for OBJECT_ID and IDENT_CURRENT, resolved at render time: a literal's own text or a
    // variable's current string value. A variable holding another value type gives empty text, and
    // any other expression is unsupported.
    if (e.kind == Expr::StringLit) return e.text;
    if (e.kind == Expr::Variable) {
        const Variable* v = env_.variable(e.text);
        if (!v) throw err::mustDeclare(e.text);
        if (auto s = std::get_if<std::string>(&v->value)) return *s;
        return "";
    }
    throw err::unsupported("OBJECT_ID of an expression");
}

std::string Renderer::expr(const Expr& e, Scope& sc, SqlType& type) {
    switch (e.kind) {
    case Expr::IntLit:
    case Expr::FloatLit:
    case Expr::StringLit:
    case Expr::NullLit:
        return literal(e, type);
    case Expr::Column:
        return columnRef(e, sc, type);
    case Expr::Variable: {
        // Variables are bound by value at render time; an undeclared one fails with mustDeclare.
        const Variable* v = env_.variable(e.text);
        if (!v) throw err::mustDeclare(e.text);
        type = v->type;
        return bind(v->value);
    }
    case Expr::SysVariable:
        // systemValue fills type, and its value is bound the same way.
        return bind(env_.systemValue(e.text, type));
    case Expr::Unary: return unary(e, sc, type);
    case Expr::Binary: return binary(e, sc, type);
    case Expr::Func: return func(e, sc, type);
    case Expr::Cast: return cast(e, sc, type);
    case Expr::Case: return caseExpr(e, sc, type);
    case Expr::Subquery: return subquery(e, sc, type);
    case Expr::Exists: {
        // The EXISTS query resolves outer references through sc.
        RenderedQuery q = selectIn(*e.query, &sc);
        type = intType();
        return "EXISTS (" + q.sql + ")";
    }
    case Expr::InList: return inList(e, sc, type);
    case Expr::InSubquery: return inSubquery(e, sc, type);
    case Expr::Between: return between(e, sc, type);
    case Expr::Like: return like(e, sc, type);
    case Expr::IsNull: {
        SqlType t;
        // The tested expression's type plays no part; the result is int.
        std::string a = expr(*e.args[0], sc, t);
        type = intType();
        return "(" + a + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    }
    }
    // Reached for an expression kind the switch does not handle.
    throw err::unsupported("this expression");
}

std::string Renderer::literal(const Expr& e, SqlType& type) {
    switch (e.kind) {
    case Expr::IntLit: {
        // errno is cleared first so that ERANGE from strtoll reliably signals an out-of-range
        // literal.
        errno = 0;
        long long v = std::strtoll(e.text.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            // The text gets .0 appended so that SQLite reads it as a real instead of an
            // out-of-range integer.
            type = literalDecimal(e.text);  // beyond bigint: a decimal
            return e.text + ".0";
        }
        // Example: 2147483647 is int and 2147483648 is bigint.
        type.base = (v > INT32_MAX || v < INT32_MIN) ? SqlType::BigInt : SqlType::Int;
        return e.text;
    }
    case Expr::FloatLit:
        // 1.5 is decimal(2,1); only a literal with an exponent (1.5E0) is a float.
        if (e.text.find_first_of("eE") != std::string::npos) type.base = SqlType::Float;
        else type = literalDecimal(e.text);
        return e.text;
    case Expr::StringLit:
        // The length counts characters through utf8Length; e.national selects nvarchar.
        type = textType(utf8Length(e.text), e.national);
        return quoteText(e.text);
    default:
        type.base = SqlType::Null;
        return "NULL";
    }
}

std::string Renderer::unary(const Expr& e, Scope& sc, SqlType& type) {
    SqlType t;
    std::string a = expr(*e.args[0], sc, t);
    // NOT yields int. Other unary operators are written before the operand as e.text gives them,
    // and a text operand is first converted to int through explicitConvert.
    if (e.text == "NOT") {
        type = intType();
        return "(NOT " + a + ")";
    }
    if (t.isText()) a = explicitConvert(a, t, intType()), t = intType();
    type = t;
    return "(" + e.text + a + ")";
}

std::string Renderer::binary(const Expr& e, Scope& sc, SqlType& type) {
    const std::string& op = e.text;
    // Both sides share one scratch type; the result is int.
    if (op == "AND" || op == "OR") {
        SqlType t;
        std::string a = expr(*e.args[0], sc, t);
        std::string b = expr(*e.args[1], sc, t);
        type = intType();
        return "(" + a + " " + op + " " + b + ")";
    }
    // compare sets no type, so int is set here.
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
        type = intType();
        return compare(op, *e.args[0], *e.args[1], sc);
    }
    SqlType ta, tb;
    std::string a = expr(*e.args[0], sc, ta), b = expr(*e.args[1], sc, tb);
    // + with a text side and the other side text or NULL concatenates with ||. The length is the
    // sum of both lengths, each counted as at least 1, capped at 4000: varchar(10) + 'abc' gives
    // varchar(13).
    if (op == "+" && (ta.isText() || ta.base == SqlType::Null) && (tb.isText() || tb.base == SqlType::Null) &&
        (ta.isText() || tb.isText())) {
        type = higherType(ta, tb);
        if (!type.isLob() && !type.isMax()) {
            type.length = std::min(4000, (ta.length > 0 ? ta.length : 1) + (tb.length > 0 ? tb.length : 1));
        }
        return "(" + a + " || " + b + ")";
    }
    // Any datetime side goes to dateArithmetic, and everything else goes to arithmetic.
    if (ta.base == SqlType::DateTime || tb.base == SqlType::DateTime) return dateArithmetic(op, a, ta, b, tb, type);
    return arithmetic(op, std::move(a), ta, std::move(b), tb, type);
}

// datetime ± number moves by days; datetime - datetime is the difference as a datetime counted from 1900-01-01.
std::string Renderer::dateArithmetic(const std::string& op, const std::string& a, const SqlType& ta, const std::string& b,
                                     const SqlType& tb, SqlType& type) {
    // Only + and - are allowed; *, / and any other operator raise 8117, named multiply, divide or
    // modulo.
    if (op != "+" && op != "-")
        throw SqlError(8117, 16, 1, "Operand data type datetime is invalid for " +
                                        std::string(op == "*" ? "multiply" : op == "/" ? "divide" : "modulo") + " operator.",
                       ErrorScope::Statement);
    type.base = SqlType::DateTime;
    if (ta.base == SqlType::DateTime && tb.base == SqlType::DateTime) {
        // For datetime - datetime, the right side's day count since 1900-01-01, taken from
        // julianday, is moved off the left side with sign -1.
        if (op == "-") return "t_dtadd(" + a + ", (julianday(" + b + ") - julianday('1900-01-01')), -1)";
        throw SqlError(8117, 16, 1, "Operand data type datetime is invalid for add operator.", ErrorScope::Statement);
    }
    // For datetime ± number, the number counts days, with sign 1 or -1.
    if (ta.base == SqlType::DateTime) return "t_dtadd(" + a + ", " + b + ", " + (op == "+" ? "1" : "-1") + ")";
    // Here the datetime is the right operand; it is passed first, with sign 1.
    return "t_dtadd(" + b + ", " + a + ", 1)";
}

// Text operands convert to the number's type (error 245 when they are not numbers).
std::string Renderer::arithmetic(const std::string& op, std::string a, const SqlType& ta, std::string b, const SqlType& tb,
                                 SqlType& type) {
    // Example: int * decimal(5,2) gets decimal(12,2) from higherType; decimalResult then counts
    // int as decimal(10,0) and gives decimal(10+5+1, 2) = decimal(16,2).
    type = higherType(ta, tb);
    // Text, NULL and bit results compute as int, so '8' / '2' converts both sides through t_int.
    if (type.isText() || type.base == SqlType::Null) type = intType();
    if (type.base == SqlType::Bit) type = intType();
    if (ta.isText()) a = explicitConvert(a, ta, type);
    if (tb.isText()) b = explicitConvert(b, tb, type);
    // Bitwise operators on a decimal fall through to the integer rendering below.
    if (type.base == SqlType::Decimal && op != "^" && op != "&" && op != "|") {
        // Exact arithmetic: the double result rounded to the result's scale. A decimal
        // column may hand SQLite an integer; division must not truncate.
        type = decimalResult(op, ta.isText() ? type : ta, tb.isText() ? type : tb);
        // Division casts the dividend to REAL so that an integer-stored decimal does not divide as
        // integers.
        if (op == "/") return decimalSql("t_div(CAST(" + a + " AS REAL), " + b + ")", type);
        if (op == "%") return decimalSql("t_fmod(" + a + ", " + b + ")", type);
        return decimalSql("(" + a + " " + op + " " + b + ")", type);
    }
    // Non-decimal division and modulo go through t_div and t_mod.
    if (op == "/") return "t_div(" + a + ", " + b + ")";
    if (op == "%") return "t_mod(" + a + ", " + b + ")";
    // XOR is rendered as (a | b) - (a & b), since the bits set in both operands are exactly what
    // OR counts beyond XOR; each operand's SQL appears twice.
    if (op == "^") return "((" + a + " | " + b + ") - (" + a + " & " + b + "))";
    return "(" + a + " " + op + " " + b + ")";
}

std::string Renderer::cast(const Expr& e, Scope& sc, SqlType& type) {
    SqlType from;
    std::string a = expr(*e.args[0], sc, from);
    type = e.castType;
    // A CONVERT style must be an integer literal.
    if (e.args.size() > 1 && e.args[1]->kind != Expr::IntLit)
        throw err::unsupported("a CONVERT style that is not a number");
    // Only datetime to text uses the style, through t_dtstyle with the target limit; every other
    // conversion ignores it.
    if (type.isText() && from.base == SqlType::DateTime && e.args.size() > 1) {
        int n = type.limit();
        return "t_dtstyle(" + a + ", " + e.args[1]->text + ", " + std::to_string(n) + ")";
    }
    return explicitConvert(a, from, type);
}

// CASE [operand] WHEN w THEN v ... [ELSE e] END; results convert to the CASE's type.
std::string Renderer::caseExpr(const Expr& e, Scope& sc, SqlType& type) {
    // args hold an optional operand, then WHEN/THEN pairs, then an optional ELSE; end excludes the
    // ELSE.
    size_t i = 0;
    SqlType operandType;
    std::string operand;
    if (e.hasOperand) {
        operand = expr(*e.args[0], sc, operandType);
        i = 1;
    }
    size_t end = e.args.size() - (e.hasElse ? 1 : 0);
    std::vector<std::string> conditions;
    std::vector<std::pair<std::string, SqlType>> values;
    SqlType result;
    // Both conditions reduce to i < end, so each step reads a WHEN at i and its THEN at i + 1.
    for (; i + 1 < end + 1 && i < end; i += 2) {
        SqlType ct, vt;
        std::string cond = expr(*e.args[i], sc, ct);
        // A simple CASE turns each WHEN into operand = value, coerced as in a comparison and under
        // the TSQL collation when both sides are text.
        if (e.hasOperand) {
            std::string left = operand;
            coerce(left, operandType, cond, ct);
            bool text = operandType.isText() && ct.isText();
            cond = "(" + left + " = " + cond + (text ? " COLLATE \"TSQL\")" : ")");
        }
        conditions.push_back(cond);
        values.emplace_back(expr(*e.args[i + 1], sc, vt), vt);
        // The CASE's type is higherType over all THEN and ELSE values; higherType of int and
        // decimal(2,1) is decimal(11,1).
        result = higherType(result, vt);
    }
    if (e.hasElse) {
        SqlType vt;
        values.emplace_back(expr(*e.args.back(), sc, vt), vt);
        result = higherType(result, vt);
    }
    // Values convert to the result type, except text values under a text result, which keep their
    // own text.
    auto converted = [&](size_t k) {
        const auto& [sql, t] = values[k];
        return t.isText() && result.isText() ? sql : explicitConvert(sql, t, result);
    };
    std::string sql = "CASE";
    for (size_t k = 0; k < conditions.size(); ++k) sql += " WHEN " + conditions[k] + " THEN " + converted(k);
    if (e.hasElse) sql += " ELSE " + converted(values.size() - 1);
    type = result;
    return sql + " END";
}

std::string Renderer::subquery(const Expr& e, Scope& sc, SqlType& type) {
    // Rendered with sc as parent, so the subquery may use outer columns.
    RenderedQuery q = selectIn(*e.query, &sc);
    if (q.columns.size() != 1)
        throw SqlError(116, 16, 1, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.",
                       ErrorScope::Compile);
    type = q.columns[0].type;
    // More than one row is error 512 in SQL Server; SQLite would take the first.
    std::string col = q.columns[0].name.empty() ? "\"__c1\"" : quoteIdent(q.columns[0].name);
    // The subquery runs under LIMIT 2: two rows make t_fail512 run, one row passes its value
    // through max, and no rows give NULL.
    return "(SELECT CASE WHEN count(*) > 1 THEN t_fail512() ELSE max(\"__q\"." + col + ") END FROM (SELECT * FROM (" +
           q.sql + ") LIMIT 2) AS \"__q\")";
}

std::string Renderer::inList(const Expr& e, Scope& sc, SqlType& type) {
    SqlType t;
    std::string a = expr(*e.args[0], sc, t);
    std::string list;
    // Items convert to the tested type unless both are text or either is NULL; x IN (1, '2') with
    // an int x converts '2' through t_int.
    for (size_t i = 1; i < e.args.size(); ++i) {
        SqlType it;
        std::string v = expr(*e.args[i], sc, it);
        // Items convert to the tested value's type (a text item for an int column: 245).
        if (!(it.isText() && t.isText()) && it.base != SqlType::Null && t.base != SqlType::Null)
            v = explicitConvert(v, it, t);
        list += (i > 1 ? ", " : "") + v;
    }
    type = intType();
    // A text tested value carries the TSQL collation, so the IN matches under it.
    if (t.isText()) a = "(" + a + " COLLATE \"TSQL\")";
    return "(" + a + (e.negated ? " NOT IN (" : " IN (") + list + "))";
}

std::string Renderer::inSubquery(const Expr& e, Scope& sc, SqlType& type) {
    SqlType t;
    std::string a = expr(*e.args[0], sc, t);
    // The subquery column is not converted to the tested type; only its column count is checked
    // (116).
    RenderedQuery q = selectIn(*e.query, &sc);
    if (q.columns.size() != 1)
        throw SqlError(116, 16, 1, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.",
                       ErrorScope::Compile);
    type = intType();
    if (t.isText()) a = "(" + a + " COLLATE \"TSQL\")";
    return "(" + a + (e.negated ? " NOT IN (" : " IN (") + q.sql + "))";
}

std::string Renderer::between(const Expr& e, Scope& sc, SqlType& type) {
    SqlType t, t1, t2;
    std::string a = expr(*e.args[0], sc, t);
    std::string lo = expr(*e.args[1], sc, t1), hi = expr(*e.args[2], sc, t2);
    // Bounds convert to the tested value's type: BETWEEN '1.1.2024' AND ... on a datetime.
    if (!(t1.isText() && t.isText()) && t1.base != SqlType::Null && t.base != SqlType::Null) lo = explicitConvert(lo, t1, t);
    if (!(t2.isText() && t.isText()) && t2.base != SqlType::Null && t.base != SqlType::Null) hi = explicitConvert(hi, t2, t);
    type = intType();
    // Text tested values carry the collation; the bounds do not.
    if (t.isText()) a = "(" + a + " COLLATE \"TSQL\")";
    return "(" + a + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + lo + " AND " + hi + ")";
}

std::string Renderer::like(const Expr& e, Scope& sc, SqlType& type) {
    SqlType t, tp;
    std::string a = expr(*e.args[0], sc, t);
    std::string p = expr(*e.args[1], sc, tp);
    // LIKE is rendered without conversion or collation, and an ESCAPE argument is appended when
    // present.
    std::string sql = "(" + a + (e.negated ? " NOT LIKE " : " LIKE ") + p;
    if (e.args.size() > 2) {
        SqlType te;
        sql += " ESCAPE " + expr(*e.args[2], sc, te);
    }
    type = intType();
    return sql + ")";
}

// One call of a built-in function being rendered. Its members render one function each; the
// table in Renderer::func picks them by name.
struct Renderer::Call {
    Renderer& r;
    const Expr& e;
    Scope& sc;
    SqlType& type;  // the call's result type
    const std::string& n;  // the name as the parser upper-cased it

    using Handler = std::string (Call::*)();

    // Error 174 names only the lower bound, so both LEN() and LEN(a, b) report 1 argument(s).
    void argc(size_t lo, size_t hi) const {
        if (e.args.size() < lo || e.args.size() > hi)
            throw SqlError(174, 15, 1, "The " + n + " function requires " + std::to_string(lo) + " argument(s).",
                           ErrorScope::Compile);
    }
    // Renders argument i through the renderer in the call's scope, reporting its type through t.
    std::string arg(size_t i, SqlType& t) const { return r.expr(*e.args[i], sc, t); }
    // An argument that must be text: other types convert as to varchar(30).
    std::string textArgument(size_t i, SqlType& t) const {
        std::string a = arg(i, t);
        if (!t.isText() && t.base != SqlType::Null) a = r.explicitConvert(a, t, textType(30, false)), t = textType(30, false);
        return a;
    }

    std::optional<std::string> placeAggregate();
    std::string count();
    std::string valueAggregate();
    std::string now();
    std::string login();
    std::string dbName();
    std::string objectId();
    std::string identCurrent();
    std::string scopeIdentity();
    std::string isNull();
    std::string coalesce();
    std::string nullIf();
    std::string iif();
    std::string len();
    std::string trimOrCase();
    std::string substring();
    std::string charIndex();
    std::string replace();
    std::string concat();
    std::string rounding();
    std::string diffDates();
    std::string addToDate();
    std::string partOfDate();
    std::string yearMonthDay();
    std::string replicate();
    std::string space();
    std::string dataLength();
    std::string reverse();
    std::string stuff();
    std::string patIndex();
    std::string codePoint();
    std::string character();
    std::string str();
    std::string quoteName();
    std::string concatWs();
    std::string nameOfDatePart();
    std::string fromDateParts();
    std::string isDateOrNumeric();
    std::string power();
    std::string floatMath();
    std::string pi();
    std::string sessionValue();
    std::string userName();
};

std::string Renderer::func(const Expr& e, Scope& sc, SqlType& type) {
    using C = Call;
    // Built once on first use. Lookup uses e.text exactly, so several T-SQL names share one
    // handler that branches on n, and an absent name is 195.
    static const std::unordered_map<std::string_view, Call::Handler> handlers = {
        {"COUNT", &C::count},                  {"COUNT_BIG", &C::count},
        {"MAX", &C::valueAggregate},           {"MIN", &C::valueAggregate},
        {"SUM", &C::valueAggregate},           {"AVG", &C::valueAggregate},
        {"GETDATE", &C::now},                  {"SYSDATETIME", &C::now},
        {"CURRENT_TIMESTAMP", &C::now},        {"GETUTCDATE", &C::now},
        {"SUSER_SNAME", &C::login},            {"SUSER_NAME", &C::login},
        {"ORIGINAL_LOGIN", &C::login},         {"SYSTEM_USER", &C::login},
        {"DB_NAME", &C::dbName},               {"OBJECT_ID", &C::objectId},
        {"IDENT_CURRENT", &C::identCurrent},   {"SCOPE_IDENTITY", &C::scopeIdentity},
        {"@@IDENTITY", &C::scopeIdentity},     {"ISNULL", &C::isNull},
        {"COALESCE", &C::coalesce},            {"NULLIF", &C::nullIf},
        {"IIF", &C::iif},                      {"LEN", &C::len},
        {"LTRIM", &C::trimOrCase},             {"RTRIM", &C::trimOrCase},
        {"TRIM", &C::trimOrCase},              {"UPPER", &C::trimOrCase},
        {"LOWER", &C::trimOrCase},             {"SUBSTRING", &C::substring},
        {"LEFT", &C::substring},               {"RIGHT", &C::substring},
        {"CHARINDEX", &C::charIndex},          {"REPLACE", &C::replace},
        {"CONCAT", &C::concat},                {"ABS", &C::rounding},
        {"ROUND", &C::rounding},               {"FLOOR", &C::rounding},
        {"CEILING", &C::rounding},             {"SIGN", &C::rounding},
        {"DATEDIFF", &C::diffDates},           {"DATEADD", &C::addToDate},
        {"DATEPART", &C::partOfDate},          {"YEAR", &C::yearMonthDay},
        {"MONTH", &C::yearMonthDay},           {"DAY", &C::yearMonthDay},
        {"REPLICATE", &C::replicate},          {"SPACE", &C::space},
        {"DATALENGTH", &C::dataLength},        {"REVERSE", &C::reverse},
        {"STUFF", &C::stuff},                  {"PATINDEX", &C::patIndex},
        {"ASCII", &C::codePoint},              {"UNICODE", &C::codePoint},
        {"CHAR", &C::character},               {"NCHAR", &C::character},
        {"STR", &C::str},                      {"QUOTENAME", &C::quoteName},
        {"CONCAT_WS", &C::concatWs},           {"DATENAME", &C::nameOfDatePart},
        {"DATETIMEFROMPARTS", &C::fromDateParts}, {"ISDATE", &C::isDateOrNumeric},
        {"ISNUMERIC", &C::isDateOrNumeric},    {"POWER", &C::power},
        {"SQRT", &C::floatMath},               {"LOG", &C::floatMath},
        {"LOG10", &C::floatMath},              {"EXP", &C::floatMath},
        {"SQUARE", &C::floatMath},             {"PI", &C::pi},
        {"HOST_NAME", &C::sessionValue},       {"APP_NAME", &C::sessionValue},
        {"USER_NAME", &C::userName},           {"CURRENT_USER", &C::userName},
        {"SCHEMA_NAME", &C::userName},         {"SESSION_USER", &C::userName},
        {"USER", &C::userName},
    };
    auto it = handlers.find(e.text);
    if (it == handlers.end()) throw notRecognized(e.text);
    // Call holds only references, so it lives for this dispatch alone.
    Call call{*this, e, sc, type, e.text};
    return (call.*(it->second))();
}

// ---- aggregates ----

// Where an aggregate belongs. One of an outer query's columns is that query's: the enclosing
// query becomes grouped, and once it is wrapped, the aggregate is computed inside the wrap
// ("hoisted") and read here from there.
std::optional<std::string> Renderer::Call::placeAggregate() {
    Scope* target = nullptr;
    // COUNT(*) always belongs to its own query; other aggregates check their columns with
    // outerAggregate.
    if (!e.star && r.outerAggregate(e, sc, target)) {
        // The target query becomes grouped, so checkSelectList requires its items to be grouped or
        // aggregated.
        target->aggregating = true;
        if (!target->wrap) {
            // In the target's first pass, this only asks selectCore to render the target again,
            // wrapped; the text returned now is thrown away with that pass.
            target->needsWrap = true;
        } else if (target->renderingOuter && target->hoistRaw == 0) {
            // hoistRaw makes columnRef render the argument's outer columns raw, because they are
            // evaluated inside __g instead of being read from it.
            ++target->hoistRaw;
            SqlType t;
            // COUNT_BIG is rendered with count.
            std::string inner = n == "COUNT_BIG" ? "count" : n;
            inner += "(" + std::string(e.distinct ? "DISTINCT " : "") + arg(0, t) + ")";
            --target->hoistRaw;
            target->hoisted.push_back(inner);
            // The hoisted value is read back as __h<n>, where n is its position in
            // target->hoisted.
            type = (n == "COUNT" || n == "COUNT_BIG") ? intType() : t;
            return "\"__g\".\"__h" + std::to_string(target->hoisted.size()) + "\"";
        }
        // Marks the item being rendered, so that pass 0 records it in outerItems.
        target->itemTouched = true;
    } else {
        // A local aggregate inside WHERE is 147.
        if (sc.inWhere)
            throw SqlError(147, 15, 1, "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference.",
                           ErrorScope::Batch);
        sc.aggregating = true;  // an outer aggregate makes the enclosing query the grouped one
    }
    return std::nullopt;
}

std::string Renderer::Call::count() {
    if (auto hoisted = placeAggregate()) return *hoisted;
    // Unless hoisted, COUNT is int and COUNT_BIG is bigint.
    type = n == "COUNT" ? intType() : SqlType{SqlType::BigInt, 0};
    // COUNT(*) skips the argument count check.
    if (e.star) return "count(*)";
    argc(1, 1);
    SqlType t;
    return "count(" + std::string(e.distinct ? "DISTINCT " : "") + arg(0, t) + ")";
}

std::string Renderer::Call::valueAggregate() {
    if (auto hoisted = placeAggregate()) return *hoisted;
    argc(1, 1);
    SqlType t;
    std::string a = arg(0, t);
    // A LOB argument is 8117 for every aggregate.
    if (t.isLob())
        throw SqlError(8117, 16, 1, "Operand data type " + typeName(t) + " is invalid for " + n + " operator.",
                       ErrorScope::Statement);
    std::string d = e.distinct ? "DISTINCT " : "";
    if (n == "MAX" || n == "MIN") {
        // MAX and MIN keep the argument type.
        type = t;
        return (n == "MAX" ? "max(" : "min(") + d + a + ")";
    }
    if (t.isText())
        throw SqlError(8117, 16, 1, "Operand data type " + typeName(t) + " is invalid for " +
                                        std::string(n == "SUM" ? "sum" : "avg") + " operator.",
                       ErrorScope::Statement);
    if (t.base == SqlType::Decimal) {
        // SUM keeps the scale, AVG at least 6 decimals; both at precision 38.
        type = decimalType(38, n == "SUM" ? t.scale : std::max(6, t.scale));
        // Example: AVG of decimal(10,2) is decimal(38,6), and SUM of it is decimal(38,2).
        return decimalSql((n == "SUM" ? "sum(" : "avg(") + d + a + ")", type);
    }
    // Float and bigint keep their type; every other integer type sums and averages as int.
    type = t.base == SqlType::Float ? t : (t.base == SqlType::BigInt ? t : intType());
    if (n == "SUM") return "sum(" + d + a + ")";
    if (type.base == SqlType::Float) return "avg(" + d + a + ")";
    return "CAST(avg(" + d + a + ") AS INTEGER)";  // avg of integers is an integer in T-SQL
}

// ---- session and system values ----

std::string Renderer::Call::now() {
    argc(0, 0);
    type.base = SqlType::DateTime;
    // Inside a column default (inDefault_) the time is a t_getdate() call. Otherwise one bound
    // value is shared by every GETDATE-family call rendered until now_ is reset, so they all see
    // the same instant.
    if (r.inDefault_) return "t_getdate()";
    if (!r.now_) r.now_ = r.bind(formatIso(r.env_.now()));
    return *r.now_;
}

std::string Renderer::Call::login() {
    argc(0, 0);
    type = textType(128, true);
    // The login comes from the t_suser SQL function, typed nvarchar(128).
    return "t_suser()";
}

std::string Renderer::Call::dbName() {
    argc(0, 0);
    type = textType(128, true);
    // The database name is fixed into the SQL as a literal at render time.
    return quoteText(r.env_.databaseName());
}

std::string Renderer::Call::objectId() {
    argc(1, 2);
    type = intType();
    // Resolved now, so the SQL holds a constant id or NULL; a second argument is accepted but not
    // used.
    auto id = r.env_.objectId(r.constantText(*e.args[0]));
    return id ? std::to_string(*id) : "NULL";
}

// The last identity value given out for the table (by any session), the seed before the first
// row; NULL when there is no such table or it has no identity column.
std::string Renderer::Call::identCurrent() {
    argc(1, 1);
    type = SqlType{SqlType::BigInt, 0};
    std::optional<TableMeta> t;
    // Errors while parsing or finding the name are swallowed, so a bad name gives NULL.
    try {
        t = r.env_.findTable(objectNameFromText(r.constantText(*e.args[0])));
    } catch (const SqlError&) {
    }
    const ColumnMeta* id = t ? t->identity() : nullptr;
    if (!id) return "NULL";
    // An identity with its own sequence reads last, or the seed before any row, from the schema's
    // identity table; any other identity reads sqlite_sequence and falls back to 1.
    if (id->ownSequence())
        return "(SELECT coalesce(last, seed) FROM " + identityTableOf(t->schema) + " WHERE tbl = " +
               quoteText(t->name) + ")";
    return "coalesce((SELECT seq FROM " + t->schema + ".sqlite_sequence WHERE name = " + quoteText(t->name) + "), 1)";
}

std::string Renderer::Call::scopeIdentity() {
    argc(0, 0);
    // @@IDENTITY binds the same SCOPE_IDENTITY value as SCOPE_IDENTITY().
    return r.bind(r.env_.systemValue("SCOPE_IDENTITY", type));
}

std::string Renderer::Call::sessionValue() {
    argc(0, 0);
    // HOST_NAME and APP_NAME are bound from systemValue under their own names, which also sets
    // type.
    return r.bind(r.env_.systemValue(n, type));
}

std::string Renderer::Call::userName() {
    argc(0, 0);
    type = textType(128, true);
    return "'dbo'";  // every login works as the database owner here
}

// ---- NULL handling and choices ----

std::string Renderer::Call::isNull() {
    argc(2, 2);
    SqlType t1, t2;
    std::string a = arg(0, t1), b = arg(1, t2);
    // The result has the first argument's type unless that is a NULL literal, and the second
    // converts to it unless both are text: ISNULL(int_col, '0') converts '0' through t_int.
    type = t1.base == SqlType::Null ? t2 : t1;
    if (t1.base != SqlType::Null && !(t1.isText() && t2.isText())) b = r.explicitConvert(b, t2, t1);
    return "ifnull(" + a + ", " + b + ")";
}

std::string Renderer::Call::coalesce() {
    if (e.args.size() < 2)
        throw SqlError(189, 15, 1, "The coalesce function requires 2 to 254 arguments.", ErrorScope::Compile);
    std::vector<std::pair<std::string, SqlType>> parts;
    SqlType result;
    for (size_t i = 0; i < e.args.size(); ++i) {
        SqlType t;
        parts.emplace_back(arg(i, t), t);
        // Every argument widens the result (int and decimal(5,2) give decimal(12,2)), and each
        // argument converts to it unless both are text.
        result = higherType(result, t);
    }
    std::string sql = "coalesce(";
    for (size_t i = 0; i < parts.size(); ++i) {
        sql += (i ? ", " : "");
        sql += (parts[i].second.isText() && result.isText()) ? parts[i].first
                                                              : r.explicitConvert(parts[i].first, parts[i].second, result);
    }
    type = result;
    return sql + ")";
}

std::string Renderer::Call::nullIf() {
    argc(2, 2);
    SqlType t1, t2;
    std::string a = arg(0, t1), b = arg(1, t2);
    // Both sides are coerced as in a comparison; the result keeps the first argument's type.
    r.coerce(a, t1, b, t2);
    type = t1;
    return "nullif(" + a + ", " + b + ")";
}

std::string Renderer::Call::iif() {
    argc(3, 3);
    SqlType tc, t1, t2;
    std::string c = arg(0, tc), a = arg(1, t1), b = arg(2, t2);
    // Neither branch is converted; the type is the wider of the two.
    type = higherType(t1, t2);
    return "CASE WHEN " + c + " THEN " + a + " ELSE " + b + " END";
}

// ---- text ----

std::string Renderer::Call::len() {
    argc(1, 1);
    SqlType t;
    std::string a = arg(0, t);
    type = intType();
    // The result is int whatever the argument type.
    return "t_len(" + a + ")";
}

std::string Renderer::Call::trimOrCase() {
    argc(1, 1);
    SqlType t;
    std::string a = arg(0, t);
    // Non-text arguments first convert to varchar(30).
    if (!t.isText()) a = r.explicitConvert(a, t, textType(30, false)), t = textType(30, false);
    type = t;
    if (n == "UPPER") return "upper(" + a + ")";
    if (n == "LOWER") return "lower(" + a + ")";
    // Only spaces are trimmed, because ' ' is passed to SQLite's trim functions.
    return (n == "LTRIM" ? "ltrim(" : n == "RTRIM" ? "rtrim(" : "trim(") + a + ", ' ')";
}

std::string Renderer::Call::substring() {
    argc(n == "SUBSTRING" ? 3 : 2, n == "SUBSTRING" ? 3 : 2);
    SqlType t, t1, t2;
    std::string a = arg(0, t);
    if (!t.isText()) a = r.explicitConvert(a, t, textType(30, false)), t = textType(30, false);
    // text and ntext results fall to varchar(4000) and nvarchar(4000); other text types keep their
    // own type.
    type = t.isLob() ? textType(4000, t.base == SqlType::NText) : t;
    if (n == "SUBSTRING") return "substr(" + a + ", " + arg(1, t1) + ", " + arg(2, t2) + ")";
    // LEFT(a, n) is substr from position 1; RIGHT goes to t_right.
    if (n == "LEFT") return "substr(" + a + ", 1, " + arg(1, t1) + ")";
    return "t_right(" + a + ", " + arg(1, t1) + ")";
}

std::string Renderer::Call::charIndex() {
    argc(2, 3);
    SqlType t;
    // All arguments pass unconverted and share one scratch type.
    std::string sql = "t_charindex(" + arg(0, t) + ", " + arg(1, t);
    if (e.args.size() == 3) sql += ", " + arg(2, t);
    type = intType();
    return sql + ")";
}

std::string Renderer::Call::replace() {
    argc(3, 3);
    SqlType t, t1, t2;
    std::string sql = "replace(" + arg(0, t) + ", " + arg(1, t1) + ", " + arg(2, t2) + ")";
    // The result is nvarchar(4000) whatever the inputs.
    type = textType(4000, true);
    return sql;
}

std::string Renderer::Call::concat() {
    if (e.args.size() < 2)
        throw SqlError(189, 15, 1, "The concat function requires 2 to 254 arguments.", ErrorScope::Compile);
    std::string sql = "(";
    for (size_t i = 0; i < e.args.size(); ++i) {
        SqlType t;
        std::string a = arg(i, t);
        // Each NULL becomes '' and each non-text argument converts to nvarchar through
        // explicitConvert before joining with ||.
        sql += (i ? " || " : "") + std::string("ifnull(") + (t.isText() ? a : r.explicitConvert(a, t, textType(0, true))) + ", '')";
    }
    type = textType(4000, true);
    return sql + ")";
}

std::string Renderer::Call::replicate() {
    argc(2, 2);
    SqlType t, tn;
    std::string a = textArgument(0, t), count = arg(1, tn);
    // A non-max result stops at 8000 bytes: 4000 characters of nvarchar, 8000 of varchar.
    const bool national = t.base != SqlType::VarChar && t.base != SqlType::Char && t.base != SqlType::Text;
    // Example: REPLICATE of a varchar gives varchar(8000), of an nvarchar nvarchar(4000), and of a
    // max type max; type.limit() is passed to t_replicate as the cap.
    type = textType(national ? 4000 : 8000, national);
    if (t.isMax()) type.length = -1;
    return "t_replicate(" + a + ", " + count + ", " + std::to_string(type.limit()) + ")";
}

std::string Renderer::Call::space() {
    argc(1, 1);
    SqlType tn;
    type = textType(8000, false);
    // SPACE(n) is REPLICATE(' ', n) with the varchar(8000) cap.
    return "t_replicate(' ', " + arg(0, tn) + ", 8000)";
}

std::string Renderer::Call::dataLength() {
    argc(1, 1);
    SqlType t;
    std::string a = arg(0, t);
    // Max and LOB arguments report bigint; for text, bytes per character are 2 for the national
    // types and 1 otherwise.
    type = t.isMax() || t.isLob() ? SqlType{SqlType::BigInt, 0} : intType();
    if (t.isText()) {
        const bool national = t.base == SqlType::NVarChar || t.base == SqlType::NChar || t.base == SqlType::NText;
        return "t_datalength(" + a + ", " + (national ? "2" : "1") + ")";
    }
    // Fixed sizes: 8 for bigint, float and datetime, 2 for smallint, 1 for tinyint and bit, and 4
    // for int and the rest. A decimal goes by precision: decimal(10,2) is 9 bytes, decimal(30,4)
    // is 17.
    int bytes = 4;
    switch (t.base) {
    case SqlType::BigInt: case SqlType::Float: case SqlType::DateTime: bytes = 8; break;
    case SqlType::SmallInt: bytes = 2; break;
    case SqlType::TinyInt: case SqlType::Bit: bytes = 1; break;
    case SqlType::Decimal: bytes = t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17; break;
    default: break;
    }
    return "CASE WHEN " + a + " IS NULL THEN NULL ELSE " + std::to_string(bytes) + " END";
}

std::string Renderer::Call::reverse() {
    argc(1, 1);
    // The result takes the type of the argument after its conversion to text.
    std::string a = textArgument(0, type);
    return "t_reverse(" + a + ")";
}

std::string Renderer::Call::stuff() {
    argc(4, 4);
    SqlType t1, t2, t3;
    std::string a = textArgument(0, type);
    std::string sql = "t_stuff(" + a + ", " + arg(1, t1) + ", " + arg(2, t2) + ", " + textArgument(3, t3) + ")";
    // Non-max results are 4000 long, and nvarchar unless the first argument is varchar or char.
    if (!type.isMax() && !type.isLob()) type = textType(4000, type.base != SqlType::VarChar && type.base != SqlType::Char);
    return sql;
}

std::string Renderer::Call::patIndex() {
    argc(2, 2);
    SqlType t1, t2;
    // The pattern comes first, then the searched text; max or LOB text gives bigint.
    std::string p = textArgument(0, t1), a = textArgument(1, t2);
    type = t2.isMax() || t2.isLob() ? SqlType{SqlType::BigInt, 0} : intType();
    return "t_patindex(" + p + ", " + a + ")";
}

std::string Renderer::Call::codePoint() {
    argc(1, 1);
    SqlType t;
    type = intType();
    // ASCII passes 1 and UNICODE passes 0.
    return "t_unicode(" + textArgument(0, t) + ", " + (n == "ASCII" ? "1" : "0") + ")";
}

std::string Renderer::Call::character() {
    argc(1, 1);
    SqlType t;
    type = textType(1, n == "NCHAR");
    // CHAR gives varchar(1) and passes 1; NCHAR gives nvarchar(1) and passes 0.
    return "t_char(" + arg(0, t) + ", " + (n == "CHAR" ? "1" : "0") + ")";
}

std::string Renderer::Call::str() {
    argc(1, 3);
    SqlType t, t1, t2;
    std::string a = arg(0, t);
    // Length defaults to 10 and decimals to 0. A literal length also sizes the result, clamped to
    // 1..8000, so STR(x, 12000) is varchar(8000).
    std::string length = e.args.size() > 1 ? arg(1, t1) : "10";
    std::string decimals = e.args.size() > 2 ? arg(2, t2) : "0";
    type = textType(10, false);
    if (e.args.size() > 1 && e.args[1]->kind == Expr::IntLit) type.length = std::max(1, std::min(8000, std::stoi(e.args[1]->text)));
    return "t_str(" + a + ", " + length + ", " + decimals + ")";
}

std::string Renderer::Call::quoteName() {
    argc(1, 2);
    SqlType t, tq;
    std::string sql = "t_quotename(" + textArgument(0, t);
    if (e.args.size() == 2) sql += ", " + textArgument(1, tq);
    // The result is nvarchar(258), and the optional quote character is passed as text.
    type = textType(258, true);
    return sql + ")";
}

// NULL arguments are left out together with their separator.
std::string Renderer::Call::concatWs() {
    if (e.args.size() < 3)
        throw SqlError(189, 15, 1, "The concat_ws function requires 3 to 254 arguments.", ErrorScope::Compile);
    SqlType ts;
    std::string sep = textArgument(0, ts);
    std::string parts = "''";
    std::string seen = "0";
    for (size_t i = 1; i < e.args.size(); ++i) {
        SqlType t;
        std::string a = textArgument(i, t);
        // seen is a growing SQL condition that is true once any earlier argument was non-NULL, and
        // the separator goes before a value only then. CONCAT_WS(',', 'a', NULL, 'b') gives 'a',
        // then nothing, then ',b'; each argument's SQL appears in the text more than once.
        parts = "(" + parts + " || CASE WHEN " + a + " IS NULL THEN '' WHEN " + seen + " THEN ifnull(" + sep +
                ", '') || " + a + " ELSE " + a + " END)";
        seen = "(" + seen + " OR " + a + " IS NOT NULL)";
    }
    type = textType(4000, true);
    return parts;
}

// ---- numbers ----

std::string Renderer::Call::rounding() {
    SqlType t;
    std::string a = arg(0, t);
    // The argument type is kept for ABS, SIGN and ROUND, and for FLOOR and CEILING on integers.
    type = t;
    if (n == "ABS") return "abs(" + a + ")";
    if (n == "SIGN") return "sign(" + a + ")";
    if (n == "ROUND") {
        // ROUND takes 2 or 3 arguments; a third is accepted but not rendered.
        argc(2, 3);
        SqlType t1;
        // Exact numbers round in decimal digits, negative places too (ROUND(1250, -2) = 1300).
        if (t.isInteger() || t.base == SqlType::Decimal) return "t_round(" + a + ", " + arg(1, t1) + ")";
        // Other types use SQLite's round.
        return "round(" + a + ", " + arg(1, t1) + ")";
    }
    // Integers have nothing to floor or ceil.
    if (t.isInteger()) return a;
    if (t.base == SqlType::Decimal) {
        // A decimal keeps its precision with scale 0: FLOOR of decimal(7,2) is decimal(7,0).
        type = decimalType(t.precision, 0);
        return std::string(n == "FLOOR" ? "t_dec(floor(" : "t_dec(ceil(") + a + "), " +
               std::to_string(type.precision) + ", 0, 'numeric')";
    }
    // Other types floor or ceil to a REAL.
    return std::string(n == "FLOOR" ? "CAST(floor(" : "CAST(ceil(") + a + ") AS REAL)";
}

std::string Renderer::Call::power() {
    argc(2, 2);
    SqlType t, t2;
    std::string a = arg(0, t), b = arg(1, t2);
    // A text first argument converts to float first.
    if (t.isText()) a = r.explicitConvert(a, t, SqlType{SqlType::Float, 0}), t.base = SqlType::Float;
    // The result has the first argument's type; a decimal widens to precision 38.
    type = t.base == SqlType::Decimal ? decimalType(38, t.scale) : t.isInteger() ? (t.base == SqlType::BigInt ? t : intType()) : SqlType{SqlType::Float, 0};
    // The last flag tells t_power whether the result type is an integer; decimal results are
    // wrapped in t_dec at decimal(38, s).
    std::string sql = "t_power(" + a + ", " + b + ", " + (type.isInteger() ? "1" : "0") + ")";
    return type.base == SqlType::Decimal ? decimalSql(sql, type) : sql;
}

std::string Renderer::Call::floatMath() {
    argc(1, 1);
    SqlType t;
    std::string a = arg(0, t);
    // Text converts to float first; the result is always float.
    if (t.isText()) a = r.explicitConvert(a, t, SqlType{SqlType::Float, 0});
    type.base = SqlType::Float;
    // SQUARE multiplies the value by itself with one side cast to REAL, so the argument's SQL
    // appears twice; the other functions go to t_math by name.
    if (n == "SQUARE") return "(CAST(" + a + " AS REAL) * " + a + ")";
    return "t_math('" + n + "', " + a + ")";
}

std::string Renderer::Call::pi() {
    argc(0, 0);
    type.base = SqlType::Float;
    return "3.141592653589793";
}

// ---- dates ----

// The date part is checked before anything runs: an unknown one fails the statement now.
std::string Renderer::Call::diffDates() {
    // The date part is the first argument's own text, taken as an identifier and not rendered as
    // an expression.
    std::string part = e.args[0]->text;
    argc(3, 3);
    (void)dateDiff(part, DateTime{}, DateTime{});
    SqlType t1, t2;
    std::string a = arg(1, t1), b = arg(2, t2);
    type = intType();
    // The part reaches t_datediff as a quoted string.
    return "t_datediff(" + quoteText(part) + ", " + a + ", " + b + ")";
}

std::string Renderer::Call::addToDate() {
    std::string part = e.args[0]->text;
    argc(3, 3);
    (void)dateAdd(part, 0, DateTime{});
    SqlType t1, t2;
    std::string a = arg(1, t1), b = arg(2, t2);
    type.base = SqlType::DateTime;
    return "t_dateadd(" + quoteText(part) + ", " + a + ", " + b + ")";
}

std::string Renderer::Call::partOfDate() {
    // The part is checked by calling datePart with 7 as its third argument, the same call
    // nameOfDatePart makes.
    std::string part = e.args[0]->text;
    argc(2, 2);
    (void)datePart(part, DateTime{}, 7);
    SqlType t1;
    std::string a = arg(1, t1);
    type = intType();
    return "t_datepart(" + quoteText(part) + ", " + a + ")";
}

std::string Renderer::Call::nameOfDatePart() {
    argc(2, 2);
    const std::string part = e.args[0]->text;
    (void)datePart(part, DateTime{}, 7);
    SqlType t;
    type = textType(30, true);
    return "t_datename(" + quoteText(part) + ", " + arg(1, t) + ")";
}

std::string Renderer::Call::yearMonthDay() {
    argc(1, 1);
    SqlType t;
    type = intType();
    // YEAR, MONTH and DAY are DATEPART with their own name as the part.
    return "t_datepart('" + n + "', " + arg(0, t) + ")";
}

std::string Renderer::Call::fromDateParts() {
    // Exactly seven arguments, passed in order to t_dtparts.
    argc(7, 7);
    std::string sql = "t_dtparts(";
    for (size_t i = 0; i < 7; ++i) {
        SqlType t;
        sql += (i ? ", " : "") + arg(i, t);
    }
    type.base = SqlType::DateTime;
    return sql + ")";
}

std::string Renderer::Call::isDateOrNumeric() {
    argc(1, 1);
    SqlType t;
    std::string a = arg(0, t);
    type = intType();
    // ISDATE of a datetime needs no parsing: 1 unless NULL.
    if (n == "ISDATE" && t.base == SqlType::DateTime) return "CASE WHEN " + a + " IS NULL THEN 0 ELSE 1 END";
    return (n == "ISDATE" ? "t_isdate(" : "t_isnumeric(") + a + ")";
}

// ---- INSERT / UPDATE / DELETE ----

std::string Renderer::insert(const Statement& s, const TableMeta& t, bool identityInsert) {
    // cols lists the target columns in value order.
    std::vector<const ColumnMeta*> cols;
    if (s.columns.empty()) {
        // Without a column list, every column is taken, skipping the identity unless
        // IDENTITY_INSERT is on.
        for (const auto& c : t.columns)
            if (!c.identity || identityInsert) cols.push_back(&c);
    } else {
        for (const auto& n : s.columns) {
            // With an explicit list, each name must exist, and an identity column needs
            // IDENTITY_INSERT (544).
            const ColumnMeta* c = t.column(n);
            if (!c) throw err::invalidColumn(n);
            if (c->identity && !identityInsert)
                throw SqlError(544, 16, 1, "Cannot insert explicit value for identity column in table '" + t.name +
                                               "' when IDENTITY_INSERT is set to OFF.",
                               ErrorScope::Statement);
            cols.push_back(c);
        }
    }
    // IDENTITY(seed, increment) other than (1, 1): each row's value is the table's last one plus
    // its row number times the increment (the executor then moves the last value on).
    const ColumnMeta* id = t.identity();
    // ownSequence means the identity value is computed in the SQL itself; this does not happen
    // with IDENTITY_INSERT on, since the values are then given.
    const bool ownSequence = id && !identityInsert && id->ownSequence();
    // Example: with seed 100, increment 10 and no rows yet, last is NULL, so 90 plus 10, 20 and 30
    // gives 100, 110 and 120 for a three-row insert.
    const std::string nextIdentity =
        ownSequence ? "(SELECT coalesce(last, seed - inc) FROM " + identityTableOf(t.schema) +
                          " WHERE tbl = " + quoteText(t.name) + ") + row_number() OVER () * " + std::to_string(id->increment)
                    : std::string();
    std::string sql = "INSERT INTO " + t.sqlRef();
    if (s.defaultValues)
        return ownSequence ? sql + " (" + quoteIdent(id->name) + ") SELECT " + nextIdentity : sql + " DEFAULT VALUES";
    sql += " (";
    // The identity column leads the column list, matching nextIdentity at the head of each row.
    if (ownSequence) sql += quoteIdent(id->name) + (cols.empty() ? "" : ", ");
    for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + quoteIdent(cols[i]->name);
    sql += ") ";
    std::string names;
    // names are the CTE column names __c1, __c2 and so on, used to read rows by position.
    for (size_t i = 0; i < cols.size(); ++i) names += (i ? ", " : "") + std::string("\"__c") + std::to_string(i + 1) + "\"";
    // More values than columns is 110; fewer is 109.
    auto countError = [&](size_t values) {
        if (values > cols.size())
            return SqlError(110, 15, 1, "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.",
                            ErrorScope::Compile);
        return SqlError(109, 15, 1, "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.",
                        ErrorScope::Compile);
    };
    if (!s.rows.empty()) {
        // More than 1000 rows is 10738.
        if (s.rows.size() > 1000)
            throw SqlError(10738, 15, 1, "The number of row value expressions in the INSERT statement exceeds the maximum allowed number of 1000 row values.",
                           ErrorScope::Compile);
        std::string values = "VALUES ";
        for (size_t r = 0; r < s.rows.size(); ++r) {
            const auto& row = s.rows[r];
            if (row.size() != cols.size()) throw countError(row.size());
            // Each row renders in an empty scope, so values cannot name columns, and each value
            // converts to its column's type through assign.
            Scope sc;
            values += (r ? ", (" : "(");
            for (size_t i = 0; i < row.size(); ++i) {
                SqlType ty;
                std::string v = expr(*row[i], sc, ty);
                values += (i ? ", " : "") + assign(v, ty, cols[i]->type);
            }
            values += ")";
        }
        if (!ownSequence) return sql + values;
        // With its own sequence, the VALUES become the CTE __s, and the SELECT puts the identity
        // before each row's values.
        return "WITH \"__s\"(" + names + ") AS (" + values + ") " + sql + "SELECT " + nextIdentity +
               (names.empty() ? "" : ", " + names) + " FROM \"__s\"";
    }
    // nested_ rejects INTO in the source query.
    ++nested_;
    RenderedQuery q = selectIn(*s.select, nullptr);
    --nested_;
    // More select items than columns is 121; fewer is 120.
    if (q.columns.size() != cols.size()) {
        if (q.columns.size() > cols.size())
            throw SqlError(121, 15, 1, "The select list for the INSERT statement contains more items than the insert list. The number of SELECT values must match the number of INSERT columns.",
                           ErrorScope::Compile);
        throw SqlError(120, 15, 1, "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values must match the number of INSERT columns.",
                       ErrorScope::Compile);
    }
    // The query's columns are read by position (its names may repeat), converted per target column.
    std::string outer = "SELECT " + (ownSequence ? nextIdentity + (cols.empty() ? "" : ", ") : std::string());
    for (size_t i = 0; i < cols.size(); ++i) {
        std::string ref = "\"__c" + std::to_string(i + 1) + "\"";
        outer += (i ? ", " : "") + assign("\"__s\"." + ref, q.columns[i].type, cols[i]->type);
    }
    // Same CTE shape as VALUES with a sequence: __s has positional names, and each column converts
    // from the query's type to the target column's type.
    return "WITH \"__s\"(" + names + ") AS (" + q.sql + ") " + sql + outer + " FROM \"__s\"";
}

// Renders the FROM of UPDATE or DELETE ... FROM, picks the source that is the target, and returns
// " FROM ... [WHERE ...]" for reuse inside subqueries; targetAlias receives the alias through
// which the target's rowid is read.
std::string Renderer::dmlFromWhere(const Statement& s, const TableMeta& t, Scope& sc, std::string& targetAlias) {
    std::string fromSql = from(s.from, sc);
    // The target is the FROM source named like it (alias first, then table name).
    const std::string& target = s.table.name();
    const Source* hit = nullptr;
    for (const Source& src : sc.sources)
        if (src.hasAlias && equalsNoCase(src.alias, target)) hit = &src;
    if (!hit)
        for (const Source& src : sc.sources)
            if (!src.hasAlias && equalsNoCase(src.tableName, target)) hit = &src;
    if (!hit) {
        // UPDATE t ... FROM other: t joins the FROM list as a cross join.
        TableRef r;
        r.table = s.table;
        fromSql += ", " + tableRef(r, sc);
        // The appended source is the last one in sc.
        hit = &sc.sources.back();
    }
    // The chosen source must be a base table with the target's name; a derived table (empty
    // tableName) or a different table is 4405.
    if (hit->tableName.empty() || !equalsNoCase(hit->tableName, t.name))
        throw SqlError(4405, 16, 1, "View or function '" + target + "' is not updatable because the modification affects multiple base tables.",
                       ErrorScope::Compile);
    targetAlias = hit->alias;
    std::string sql = " FROM " + fromSql;
    // WHERE is rendered in the same scope, so it can use every FROM source.
    if (s.where) {
        SqlType ty;
        sql += " WHERE " + expr(*s.where, sc, ty);
    }
    return sql;
}

std::string Renderer::update(const Statement& s, const TableMeta& t) {
    // Every SET column must exist and must not be an identity column (8102), checked before
    // anything renders.
    for (const auto& [col, e] : s.sets) {
        const ColumnMeta* c = t.column(col);
        if (!c) throw err::invalidColumn(col);
        if (c->identity)
            throw SqlError(8102, 16, 1, "Cannot update identity column '" + c->name + "'.", ErrorScope::Statement);
    }
    if (s.top) throw err::unsupported("UPDATE TOP");
    // Without FROM, the table is the only source, exposed under the statement's table name.
    if (s.from.empty()) {
        Scope sc;
        Source src;
        src.alias = t.name;
        src.tableName = s.table.name();
        src.alias = s.table.name();
        src.columns = t.columns;
        sc.sources.push_back(src);
        std::string sql = "UPDATE " + t.sqlRef() + " AS " + quoteIdent(src.alias) + " SET ";
        for (size_t i = 0; i < s.sets.size(); ++i) {
            const ColumnMeta* c = t.column(s.sets[i].first);
            SqlType ty;
            // Values render in the table's scope, so SET a = a + 1 reads the row's old value, and
            // each value converts to its column's type.
            std::string v = expr(*s.sets[i].second, sc, ty);
            sql += (i ? ", " : "") + quoteIdent(c->name) + " = " + assign(v, ty, c->type);
        }
        if (s.where) {
            SqlType ty;
            sql += " WHERE " + expr(*s.where, sc, ty);
        }
        return sql;
    }
    // UPDATE alias SET ... FROM t alias JOIN ...: each target row takes its values from the
    // first joined row, found again by rowid.
    Scope sc;
    std::string alias;
    std::string fw = dmlFromWhere(s, t, sc, alias);
    std::string key = quoteIdent(alias) + ".rowid";
    // With no WHERE, " WHERE 1" gives the AND below a clause to attach to.
    std::string cond = s.where ? "" : " WHERE 1";
    std::string sql = "UPDATE " + t.sqlRef() + " AS \"__t\" SET ";
    for (size_t i = 0; i < s.sets.size(); ++i) {
        const ColumnMeta* c = t.column(s.sets[i].first);
        SqlType ty;
        std::string v = expr(*s.sets[i].second, sc, ty);
        // Each SET column becomes a correlated subquery over the whole FROM and WHERE, narrowed to
        // joined rows whose target rowid equals the row being updated; LIMIT 1 takes the first
        // when the join yields several.
        sql += (i ? ", " : "") + quoteIdent(c->name) + " = (SELECT " + assign(v, ty, c->type) + fw + cond +
               " AND " + key + " = \"__t\".rowid LIMIT 1)";
    }
    // Only target rows reached by the join are updated; other rows keep their values.
    sql += " WHERE \"__t\".rowid IN (SELECT " + key + fw + ")";
    return sql;
}

std::string Renderer::remove(const Statement& s, const TableMeta& t) {
    if (s.top) throw err::unsupported("DELETE TOP");
    // Without FROM, the table is the only source, exposed under the statement's table name.
    if (s.from.empty()) {
        Scope sc;
        Source src;
        src.tableName = s.table.name();
        src.alias = s.table.name();
        src.columns = t.columns;
        sc.sources.push_back(src);
        std::string sql = "DELETE FROM " + t.sqlRef() + " AS " + quoteIdent(src.alias);
        if (s.where) {
            SqlType ty;
            sql += " WHERE " + expr(*s.where, sc, ty);
        }
        return sql;
    }
    Scope sc;
    std::string alias;
    std::string fw = dmlFromWhere(s, t, sc, alias);
    // With FROM, rows are deleted by the rowids of the target source that the joins and WHERE
    // reach.
    return "DELETE FROM " + t.sqlRef() + " WHERE rowid IN (SELECT " + quoteIdent(alias) + ".rowid" + fw + ")";
}

}  // namespace sim::tsql
