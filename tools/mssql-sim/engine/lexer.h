// Splits T-SQL text into tokens. Knows N'..' literals, [names], @variables, #temp names and
// nested /* */ comments; keeps each token's line for error messages.
#pragma once

#include <string>
#include <vector>

namespace sim::tsql {

enum class Tok : uint8_t {
    Ident,       // plain word (keywords too; see Token::isKeyword)
    Quoted,      // [name] or "name"
    Variable,    // @name
    SysVariable, // @@name
    String,      // '...' or N'...'
    Integer,
    Float,
    Symbol,      // operators and punctuation
    End,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;   // identifier without brackets, literal without quotes, symbol text
    std::string upper;  // upper-cased text of Ident tokens
    bool national = false;  // N'..'
    int line = 1;
    size_t begin = 0;   // byte offsets into the source
    size_t end = 0;

    bool is(const char* kw) const { return kind == Tok::Ident && upper == kw; }
    bool sym(const char* s) const { return kind == Tok::Symbol && text == s; }
    bool isName() const { return kind == Tok::Ident || kind == Tok::Quoted; }
};

// Throws SqlError 102/105 on an unterminated literal or comment.
std::vector<Token> tokenize(const std::string& text);

bool isReservedKeyword(const std::string& upper);

}  // namespace sim::tsql
