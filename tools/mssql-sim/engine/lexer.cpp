#include "lexer.h"

#include "error.h"

#include <cctype>
#include <set>

namespace sim::tsql {

// Expects the word already upper-cased. The set is built once, on first call.
bool isReservedKeyword(const std::string& upper) {
    static const std::set<std::string> words = {
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BEGIN", "BETWEEN", "BREAK", "BY", "CASE", "CHECK",
        "CLUSTERED", "COLLATE", "COLUMN", "COMMIT", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS",
        "CURRENT_TIMESTAMP", "DATABASE", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE",
        "END", "EXEC", "EXECUTE", "EXISTS", "FOREIGN", "FROM", "FULL", "FUNCTION", "GOTO", "GROUP", "HAVING",
        "IDENTITY", "IF", "IN", "INDEX", "INNER", "INSERT", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE",
        "NOCHECK", "NONCLUSTERED", "NOT", "NULL", "OF", "OFF", "ON", "OR", "ORDER", "OUTER", "PRIMARY", "PRINT",
        "PROC", "PROCEDURE", "REFERENCES", "RETURN", "RIGHT", "ROLLBACK", "SELECT", "SET", "TABLE", "THEN", "TO",
        "TOP", "TRAN", "TRANSACTION", "TRUNCATE", "UNION", "UNIQUE", "UPDATE", "USE", "VALUES", "VIEW", "WHEN",
        "WHERE", "WHILE", "WITH",
    };
    return words.count(upper) != 0;
}

namespace {

std::string toUpper(std::string s) {
    // Converts byte by byte, so bytes of multi-byte UTF-8 characters pass through unchanged. The
    // unsigned char cast keeps std::toupper's argument in its valid range.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Bytes at or above 0x80 count as letters, so UTF-8 names lex as one identifier. A leading `#`
// lets temp-table names lex as plain identifiers.
bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool identPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80; }

class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}

    // Each token gets its line and begin offset after the skipping, so they point at the token
    // itself rather than at any preceding comment.
    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skipBlanksAndComments();
            Token t;
            t.line = line_;
            t.begin = i_;
            if (i_ >= s_.size()) {
                t.kind = Tok::End;
                t.end = i_;
                out.push_back(t);
                return out;
            }
            lexOne(t);
            t.end = i_;
            out.push_back(std::move(t));
        }
    }

private:
    // Returns '\0' past the end, so lookahead near the end of the text needs no bounds check.
    char at(size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

    // Every step that can cross a line break must go through here to keep line_ right. Loops that
    // skip only digits or name characters step i_ directly.
    void advance() {
        // CR alone, LF alone and CR LF each end one line.
        if (s_[i_] == '\n' || (s_[i_] == '\r' && at(i_ + 1) != '\n')) ++line_;
        ++i_;
    }

    void skipBlanksAndComments() {
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (std::isspace(c)) {
                advance();
            } else if (c == '-' && at(i_ + 1) == '-') {
                while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r') advance();
            } else if (c == '/' && at(i_ + 1) == '*') {
                int depth = 0;
                int startLine = line_;
                do {
                    if (i_ >= s_.size())
                        throw SqlError(113, 15, 1, "Missing end comment mark '*/'.", ErrorScope::Compile, startLine);
                    if (s_[i_] == '/' && at(i_ + 1) == '*') {
                        ++depth;
                        i_ += 2;
                    } else if (s_[i_] == '*' && at(i_ + 1) == '/') {
                        --depth;
                        i_ += 2;
                    } else {
                        advance();
                    }
                } while (depth > 0);
            } else {
                // The line comment stops before its line break, so the next loop pass counts that
                // break via advance.
                return;
            }
        }
    }

    void lexOne(Token& t) {
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        // Skipping the N first lets lexString start at the quote. The token's begin offset still
        // covers the N.
        if ((c == 'N' || c == 'n') && at(i_ + 1) == '\'') {
            ++i_;
            t.national = true;
            lexString(t);
        } else if (c == '\'') {
            lexString(t);
        } else if (c == '[') {
            lexDelimited(t, ']');
        } else if (c == '"') {
            lexDelimited(t, '"');
        } else if (c == '@') {
            size_t start = i_;
            ++i_;
            // The text keeps the leading `@` or `@@`. A lone `@` becomes a Variable whose text is
            // just "@".
            bool sys = at(i_) == '@';
            if (sys) ++i_;
            while (i_ < s_.size() && identPart(static_cast<unsigned char>(s_[i_]))) ++i_;
            t.kind = sys ? Tok::SysVariable : Tok::Variable;
            t.text = s_.substr(start, i_ - start);
            t.upper = toUpper(t.text);
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(at(i_ + 1))))) {
            lexNumber(t);
        } else if (identStart(c)) {
            size_t start = i_;
            while (i_ < s_.size() && identPart(static_cast<unsigned char>(s_[i_]))) ++i_;
            t.kind = Tok::Ident;
            t.text = s_.substr(start, i_ - start);
            t.upper = toUpper(t.text);
        } else {
            lexSymbol(t);
        }
    }

    // A doubled quote yields one quote in the text, so `'it''s'` gives "it's". The quotes
    // themselves are left out. String tokens get no upper text.
    void lexString(Token& t) {
        t.kind = Tok::String;
        int startLine = line_;
        ++i_;  // opening quote
        for (;;) {
            // The error quotes whatever text was gathered before the input ran out.
            if (i_ >= s_.size())
                throw SqlError(105, 15, 1, "Unclosed quotation mark after the character string '" + t.text + "'.",
                               ErrorScope::Compile, startLine);
            if (s_[i_] == '\'') {
                if (at(i_ + 1) == '\'') {
                    t.text += '\'';
                    i_ += 2;
                    continue;
                }
                ++i_;
                return;
            }
            t.text += s_[i_];
            advance();
        }
    }

    // The closing delimiter is doubled to escape it, so `[a]]b]` names "a]b".
    void lexDelimited(Token& t, char close) {
        t.kind = Tok::Quoted;
        int startLine = line_;
        ++i_;
        for (;;) {
            if (i_ >= s_.size())
                throw SqlError(105, 15, 1, "Unclosed quotation mark after the character string '" + t.text + "'.",
                               ErrorScope::Compile, startLine);
            if (s_[i_] == close) {
                if (at(i_ + 1) == close) {
                    t.text += close;
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            t.text += s_[i_];
            advance();
        }
        t.upper = toUpper(t.text);
    }

    // A leading dot gives a float, so ".5" is a Float. "1." also lexes as Float "1.".
    void lexNumber(Token& t) {
        size_t start = i_;
        bool isFloat = false;
        while (std::isdigit(static_cast<unsigned char>(at(i_)))) ++i_;
        if (at(i_) == '.') {
            isFloat = true;
            ++i_;
            while (std::isdigit(static_cast<unsigned char>(at(i_)))) ++i_;
        }
        // An exponent counts only when a digit follows, possibly after a sign. So "1e5" is a
        // Float, but "1e" yields Integer "1" and leaves "e" for the next token.
        if ((at(i_) == 'e' || at(i_) == 'E') &&
            (std::isdigit(static_cast<unsigned char>(at(i_ + 1))) ||
             ((at(i_ + 1) == '+' || at(i_ + 1) == '-') && std::isdigit(static_cast<unsigned char>(at(i_ + 2)))))) {
            isFloat = true;
            // Skips the `e` plus either the sign or the first exponent digit.
            i_ += 2;
            while (std::isdigit(static_cast<unsigned char>(at(i_)))) ++i_;
        }
        t.kind = isFloat ? Tok::Float : Tok::Integer;
        t.text = s_.substr(start, i_ - start);
    }

    void lexSymbol(Token& t) {
        // Two-character operators are tried first, so `<>` is not split into `<` and `>`.
        static const char* two[] = {"<>", "!=", ">=", "<=", "!<", "!>", "+=", "-=", "*=", "/=", "::"};
        t.kind = Tok::Symbol;
        for (const char* op : two) {
            if (s_.compare(i_, 2, op) == 0) {
                t.text = op;
                i_ += 2;
                return;
            }
        }
        t.text = std::string(1, s_[i_]);
        ++i_;
    }

    // Holds a reference, so the source string must outlive the Lexer. tokenize meets this because
    // the Lexer is a temporary.
    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
};

}  // namespace

std::vector<Token> tokenize(const std::string& text) { return Lexer(text).run(); }

}  // namespace sim::tsql
