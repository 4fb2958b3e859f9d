// RPC requests (packet type 03): procedure calls with typed parameters, as clients send
// parameterised statements (sp_executesql) and procedure calls. Pure functions over bytes (fuzzed by
// tools/mssql-sim/fuzz).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../engine/engine.h"
#include "bytes.h"

namespace sim::tds {

// Decodes an RPC payload: ALL_HEADERS, then one or more calls separated by the batch flag FF.
// Each call: the procedure (a UCS-2 name, or FFFF and a well-known number), option flags, then
// parameters (name, status flags, TYPE_INFO, value). Returns nullopt and sets `error` when the
// payload is malformed or a parameter has a type the simulator does not take (binary, GUID, money,
// date, time, datetime2 ...).
std::optional<std::vector<RpcCall>> decodeRpc(ByteSpan payload, std::string& error);

// The name of a procedure clients address by number (10 is sp_executesql); empty when unknown.
std::string wellKnownProcedure(uint16_t id);

// The call in a readable form for the batch log. The statement and parameter declarations of
// sp_executesql, sp_prepexec and sp_prepare go in as written (first), so that the log's password
// masking sees them as in a batch:
//   RPC sp_executesql: SELECT @a; params: @a int; @a = 5
//   RPC dbo.addEntry: @id = 5, @note = N'it''s', @newId = NULL OUTPUT
std::string rpcLogText(const RpcCall& call);

}  // namespace sim::tds
