// Builds the syntax tree of one batch. Each statement's grammar tells where it ends, so
// statements need no separators; a semicolon is accepted between them.
#pragma once

#include "ast.h"

#include <string>
#include <vector>

namespace sim::tsql {

// Throws SqlError (102, 156, ...) with the line of the offending token.
Batch parseBatch(const std::string& text);

// Parses a data type name such as "nvarchar(50)"; used for procedure parameters kept as text.
SqlType parseTypeName(const std::string& text);

// Parses sp_executesql's parameter declarations ("@a int, @b nvarchar(50) OUTPUT").
std::vector<ProcParam> parseParameterList(const std::string& text);

}  // namespace sim::tsql
