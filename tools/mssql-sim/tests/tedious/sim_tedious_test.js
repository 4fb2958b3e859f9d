'use strict';
// mssql-sim through tedious: a TDS client other than FreeTDS, and stricter about the reply tokens
// (LOGINACK, ENVCHANGE, COLMETADATA, DONE, PLP, collations). Plain SQL batches (execSqlBatch) and
// RPC requests (sp_executesql with typed parameters, procedure calls); checks the column types and
// values tedious reports.
// usage: node sim_tedious_test.js <mssql-sim> <seed.sql>   (the seed creates login demo/demo)
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Connection, Request, TYPES } = require('tedious');

const [simBinary, seed] = process.argv.slice(2);
let sim;
let port;
let simErr = '';
let session;  // one connection for the cases that need no login of their own

before(async () => {
  sim = spawn(simBinary, ['--seed', seed], { stdio: ['ignore', 'pipe', 'pipe'] });
  sim.stderr.on('data', (d) => { simErr += d; });
  port = await new Promise((resolve, reject) => {
    let out = '';
    sim.stdout.on('data', (d) => {
      out += d;
      const m = /listening port=(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    sim.on('exit', (code) => reject(new Error(`mssql-sim exited with ${code}: ${simErr}`)));
  });
  session = await connect();
  assert.equal(session.err, undefined, String(session.err));
});

after(() => {
  if (session) session.conn.close();
  if (sim) sim.kill('SIGTERM');
});

function connect(database = 'KorvitanDemo', password = 'demo') {
  const conn = new Connection({
    server: '127.0.0.1',
    authentication: { type: 'default', options: { userName: 'demo', password } },
    options: { port, database, encrypt: false, connectTimeout: 10000, requestTimeout: 10000 },
  });
  const messages = [];
  conn.on('errorMessage', (m) => messages.push(m));
  conn.on('infoMessage', (m) => messages.push(m));
  return new Promise((resolve) => {
    conn.on('connect', (err) => resolve({ conn, err, messages }));
    conn.connect();
  });
}

// Runs a request and gathers what tedious reports: result sets (column metadata and rows), the
// ERROR/INFO messages, the row counts and the return status.
function gather(session, makeRequest, send) {
  const { conn, messages } = session;
  messages.length = 0;
  return new Promise((resolve) => {
    const sets = [];
    const counts = [];
    const outputs = {};
    let returnStatus;
    const request = makeRequest((err) => {
      resolve({ err, sets, counts, outputs, returnStatus, messages: messages.slice() });
    });
    request.on('columnMetadata', (cols) => {
      const list = Array.isArray(cols) ? cols : Object.values(cols);
      sets.push({ columns: list, rows: [] });
    });
    request.on('row', (cols) => sets[sets.length - 1].rows.push(cols.map((c) => c.value)));
    request.on('doneInProc', (rowCount) => { if (rowCount !== undefined) counts.push(rowCount); });
    request.on('done', (rowCount) => { if (rowCount !== undefined) counts.push(rowCount); });
    request.on('returnValue', (name, value) => { outputs[name] = value; });
    request.on('doneProc', (rowCount, more, status) => {
      if (rowCount !== undefined) counts.push(rowCount);
      if (status !== undefined) returnStatus = status;
    });
    send(conn, request);
  });
}

function batch(session, sql) {
  return gather(session, (cb) => new Request(sql, cb), (c, r) => c.execSqlBatch(r));
}

// A parameterised statement: tedious sends it as RPC sp_executesql. params: [name, type, value, options].
function execSql(session, sql, params = [], outputs = []) {
  return gather(session, (cb) => {
    const r = new Request(sql, cb);
    for (const [name, type, value, options] of params) r.addParameter(name, type, value, options);
    for (const [name, type, value, options] of outputs) r.addOutputParameter(name, type, value, options);
    return r;
  }, (c, r) => c.execSql(r));
}

// A procedure called by RPC with its name.
function callProcedure(session, name, params = [], outputs = []) {
  return gather(session, (cb) => {
    const r = new Request(name, cb);
    for (const [pname, type, value, options] of params) r.addParameter(pname, type, value, options);
    for (const [pname, type, value, options] of outputs) r.addOutputParameter(pname, type, value, options);
    return r;
  }, (c, r) => c.callProcedure(r));
}

function errorsOf(result) {
  return result.messages.filter((m) => m.class >= 11).map((m) => m.number);
}

function ok(result, sql) {
  assert.deepEqual(errorsOf(result), [], `${sql}: ${JSON.stringify(result.messages)}\n${simErr}`);
  assert.equal(result.err, undefined, `${sql}: ${result.err}`);
}


// Column types as SQL Server sends them to a TDS 7.4 client: type, length in bytes, precision and
// scale, and the value tedious decodes.
const columnCases = [
  { sql: 'SELECT 42 AS c', type: 'IntN', length: 4, value: 42 },
  { sql: 'SELECT CAST(5000000000 AS bigint) AS c', type: 'IntN', length: 8, value: '5000000000' },
  { sql: 'SELECT CAST(1 AS bit) AS c', type: 'BitN', length: 1, value: true },
  { sql: 'SELECT 1.5e0 AS c', type: 'FloatN', length: 8, value: 1.5 },
  { sql: "SELECT CAST('20240105 10:15:30.5' AS datetime) AS c", type: 'DateTimeN', length: 8,
    value: new Date(Date.UTC(2024, 0, 5, 10, 15, 30, 500)) },
  { sql: "SELECT N'žluťoučký' AS c", type: 'NVarChar', length: 18, value: 'žluťoučký' },
  { sql: 'SELECT CAST(NULL AS nvarchar(20)) AS c', type: 'NVarChar', length: 40, value: null },
  { sql: "SELECT CAST(N'dlouhý' AS ntext) AS c", type: 'NText', value: 'dlouhý' },
  // nvarchar(max) and varchar(max): NVARCHAR with length 0xFFFF, the value in PLP chunks.
  { sql: "SELECT CAST(N'dlouhý' AS nvarchar(max)) AS c", type: 'NVarChar', length: 0xFFFF, value: 'dlouhý' },
  { sql: "SELECT CAST('' AS varchar(max)) AS c", type: 'NVarChar', length: 0xFFFF, value: '' },
  { sql: 'SELECT CAST(NULL AS nvarchar(max)) AS c', type: 'NVarChar', length: 0xFFFF, value: null },
  { sql: "SELECT REPLICATE(CAST(N'ž' AS nvarchar(max)), 9000) AS c", type: 'NVarChar', length: 0xFFFF,
    value: 'ž'.repeat(9000) },  // more than one 8000-byte chunk
  // decimal/numeric: DECIMALN with precision and scale, SQL Server's result types.
  { sql: 'SELECT CAST(12.345 AS decimal(10,2)) AS c', type: 'DecimalN', length: 9, precision: 10, scale: 2, value: 12.35 },
  { sql: 'SELECT CAST(-2.675 AS numeric(5,3)) AS c', type: 'DecimalN', length: 5, precision: 5, scale: 3, value: -2.675 },
  { sql: 'SELECT 7 / 2.0 AS c', type: 'DecimalN', precision: 17, scale: 6, value: 3.5 },
  { sql: 'SELECT 0.1 + 0.2 AS c', type: 'DecimalN', precision: 2, scale: 1, value: 0.3 },
  { sql: 'SELECT CAST(1.5 AS decimal(4,2)) * 3 AS c', type: 'DecimalN', precision: 15, scale: 2, value: 4.5 },
  { sql: 'SELECT CAST(123456789012 AS decimal(28,0)) * 1000 AS c', type: 'DecimalN', length: 17, precision: 38, scale: 0,
    value: 123456789012000 },
  { sql: 'SELECT CAST(NULL AS decimal(38,10)) AS c', type: 'DecimalN', length: 17, precision: 38, scale: 10, value: null },
  { sql: 'SELECT SUM(x) AS c FROM (SELECT CAST(0.1 AS decimal(10,2)) AS x UNION ALL SELECT 0.2) AS t',
    type: 'DecimalN', precision: 38, scale: 2, value: 0.3 },
];

// Built-ins beyond those the product sends: the value tedious reads.
const builtinCases = [
  { sql: "SELECT REPLICATE(N'ab', 3) AS c", value: 'ababab' },
  { sql: "SELECT DATALENGTH(N'kůň ') AS c", value: 8 },
  { sql: "SELECT STUFF(N'abcdef', 2, 3, N'XY') AS c", value: 'aXYef' },
  { sql: "SELECT PATINDEX(N'%[0-9]%', N'ab12') AS c", value: 3 },
  { sql: 'SELECT STR(123.456, 8, 2) AS c', value: '  123.46' },
  { sql: "SELECT QUOTENAME(N'a]b') AS c", value: '[a]]b]' },
  { sql: "SELECT DATENAME(month, '20240105') AS c", value: 'January' },
  { sql: 'SELECT DATETIMEFROMPARTS(2024, 1, 5, 10, 15, 0, 500) AS c', value: new Date(Date.UTC(2024, 0, 5, 10, 15, 0, 500)) },
  { sql: 'SELECT POWER(2, 10) AS c', value: 1024 },
  { sql: "SELECT ISNUMERIC(N'12.5') AS c", value: 1 },
  { sql: 'SELECT APP_NAME() AS c', value: 'Tedious' },
];

// Statements SQL Server refuses: error number and class.
const refusalCases = [
  { sql: 'SELECT name, COUNT(*) FROM #g GROUP BY id', number: 8120, class: 16 },
  { sql: 'SELECT name, COUNT(*) FROM #g', number: 8120, class: 16 },
  { sql: 'SELECT id FROM #g WHERE COUNT(*) > 1', number: 147, class: 15 },
  { sql: 'SELECT note FROM #g ORDER BY note', number: 306, class: 16 },
  { sql: 'SELECT COUNT(*) FROM #g GROUP BY note', number: 306, class: 16 },
  { sql: "SELECT 1 FROM #g WHERE note = N'a'", number: 402, class: 16 },
  { sql: 'SELECT DISTINCT note FROM #g', number: 421, class: 16 },
  { sql: 'SELECT CAST(1000 AS decimal(5,2))', number: 8115, class: 16 },
  { sql: "SELECT CAST(N'1,5' AS decimal(5,2))", number: 8114, class: 16 },
  { sql: 'SELECT NOSUCHFUNCTION(1)', number: 195, class: 15 },
];

test('column types and values', async (t) => {
  for (const c of columnCases) {
    await t.test(c.sql, async () => {
      const r = await batch(session, c.sql);
      ok(r, c.sql);
      const col = r.sets.at(-1).columns[0];
      assert.equal(col.colName, 'c');
      assert.equal(col.type.name, c.type);
      if (c.length !== undefined) assert.equal(col.dataLength, c.length);
      if (c.precision !== undefined) assert.equal(col.precision, c.precision);
      if (c.scale !== undefined) assert.equal(col.scale, c.scale);
      assert.deepEqual(r.sets.at(-1).rows, [[c.value]]);
    });
  }
});

test('built-in functions', async (t) => {
  for (const c of builtinCases) {
    await t.test(c.sql, async () => {
      const r = await batch(session, c.sql);
      ok(r, c.sql);
      assert.deepEqual(r.sets.at(-1).rows, [[c.value]]);
    });
  }
});

test('refusals', async (t) => {
  ok(await batch(session, 'CREATE TABLE #g (id int, name nvarchar(10), note ntext)'), 'CREATE TABLE #g');
  for (const c of refusalCases) {
    await t.test(c.sql, async () => {
      const r = await batch(session, c.sql);
      const errors = r.messages.filter((m) => m.class >= 11).map((m) => [m.number, m.class]);
      assert.deepEqual(errors, [[c.number, c.class]]);
      assert.ok(r.err, 'the request reports the error');
    });
  }
  await batch(session, 'DROP TABLE #g');
});

test('several statements: row counts, result sets and an error in between', async () => {
  const sql = 'CREATE TABLE #r (id int, name nvarchar(10)); INSERT #r VALUES (1, N\'a\'), (2, N\'b\');' +
    ' SELECT id, name FROM #r ORDER BY id; SELECT nosuch FROM #r';
  const r = await batch(session, sql);
  assert.deepEqual(r.sets.map((s) => s.rows), [[[1, 'a'], [2, 'b']]]);
  assert.deepEqual(r.counts.slice(0, 2), [2, 2]);
  assert.deepEqual(errorsOf(r), [207]);
  await batch(session, 'DROP TABLE #r');
});

test('a login to a database that does not exist: 4060, then 18456', async () => {
  const s = await connect('NoSuchDatabase');
  assert.ok(s.err, 'the login must fail');
  assert.deepEqual(s.messages.filter((m) => m.class >= 11).map((m) => [m.number, m.class]), [[4060, 11], [18456, 14]]);
  assert.match(s.messages[0].message, /^Cannot open database "NoSuchDatabase" requested by the login\. The login failed\.$/);
});

// Typed parameters of sp_executesql: the value the statement sees, read back as a column. `sqlType`
// is the declared parameter type when it differs from what tedious sends.
const longText = 'Žluťoučký kůň úpěl ďábelské ódy. '.repeat(300);  // nvarchar(max), over 8000 bytes
const parameterCases = [
  { name: 'int', type: TYPES.Int, value: -42, expected: -42 },
  { name: 'int NULL', type: TYPES.Int, value: null, expected: null },
  { name: 'bigint', type: TYPES.BigInt, value: '5000000000', expected: '5000000000' },
  { name: 'tinyint', type: TYPES.TinyInt, value: 255, expected: 255 },
  { name: 'smallint', type: TYPES.SmallInt, value: -300, expected: -300 },
  { name: 'bit', type: TYPES.Bit, value: true, expected: true },
  { name: 'float', type: TYPES.Float, value: 1.25, expected: 1.25 },
  { name: 'real', type: TYPES.Real, value: 0.5, expected: 0.5 },
  { name: 'decimal(10,2)', type: TYPES.Decimal, value: -1234.56, options: { precision: 10, scale: 2 }, expected: -1234.56 },
  { name: 'numeric(20,4)', type: TYPES.Numeric, value: 123456789.1234, options: { precision: 20, scale: 4 },
    expected: 123456789.1234 },
  { name: 'decimal NULL', type: TYPES.Decimal, value: null, options: { precision: 5, scale: 1 }, expected: null },
  { name: 'datetime', type: TYPES.DateTime, value: new Date(Date.UTC(2024, 1, 29, 23, 59, 59, 997)),
    expected: new Date(Date.UTC(2024, 1, 29, 23, 59, 59, 997)) },
  { name: 'smalldatetime', type: TYPES.SmallDateTime, value: new Date(Date.UTC(2024, 0, 5, 10, 15)),
    expected: new Date(Date.UTC(2024, 0, 5, 10, 15)) },
  { name: 'nvarchar Czech', type: TYPES.NVarChar, value: 'Příliš žluťoučký kůň', expected: 'Příliš žluťoučký kůň' },
  { name: 'nvarchar empty', type: TYPES.NVarChar, value: '', expected: '' },
  { name: 'nvarchar NULL', type: TYPES.NVarChar, value: null, expected: null },
  { name: 'nvarchar(max)', type: TYPES.NVarChar, value: longText, options: { length: Infinity }, expected: longText },
  { name: 'nvarchar(max) NULL', type: TYPES.NVarChar, value: null, options: { length: Infinity }, expected: null },
  { name: 'varchar', type: TYPES.VarChar, value: 'café', expected: 'café' },
  { name: 'ntext', type: TYPES.NText, value: 'dlouhý text', sqlType: 'ntext', expected: 'dlouhý text' },
];

test('sp_executesql: typed parameters', async (t) => {
  for (const c of parameterCases) {
    await t.test(c.name, async () => {
      const sql = c.sqlType === 'ntext' ? 'SELECT CAST(@v AS nvarchar(max)) AS c' : 'SELECT @v AS c';
      const r = await execSql(session, sql, [['v', c.type, c.value, c.options]]);
      ok(r, c.name);
      assert.deepEqual(r.sets.at(-1).rows, [[c.expected]]);
      assert.equal(r.returnStatus, 0);
    });
  }
});

test('sp_executesql: values stay values', async () => {
  ok(await batch(session, 'CREATE TABLE #v (id int, name nvarchar(50))'), 'CREATE TABLE #v');
  const evil = "x'); DROP TABLE #v; --";
  const insert = await execSql(session, 'INSERT INTO #v (id, name) VALUES (@id, @name)',
    [['id', TYPES.Int, 1], ['name', TYPES.NVarChar, evil]]);
  ok(insert, 'INSERT');
  assert.deepEqual(insert.counts, [1]);
  const r = await execSql(session, 'SELECT name FROM #v WHERE name = @name', [['name', TYPES.NVarChar, evil]]);
  ok(r, 'SELECT');
  assert.deepEqual(r.sets.at(-1).rows, [[evil]]);
  await batch(session, 'DROP TABLE #v');
});

test('sp_executesql: OUTPUT parameter, several statements and an error inside', async () => {
  const r = await execSql(session, "SET @out = @a * 2; SELECT @a AS a; SELECT CAST(N'x' AS int)",
    [['a', TYPES.Int, 21]], [['out', TYPES.Int, null]]);
  assert.deepEqual(r.outputs, { out: 42 });
  // The failing SELECT sends its columns, then the error, as SQL Server does.
  assert.deepEqual(r.sets.map((s) => s.rows), [[[21]], []]);
  const errors = r.messages.filter((m) => m.class >= 11);
  assert.deepEqual(errors.map((m) => [m.number, m.class, m.lineNumber, m.procName]), [[245, 16, 1, '']]);
  assert.ok(r.err, 'the request reports the error');
});

test('procedures by RPC: parameters, OUTPUT, return status, errors', async (t) => {
  ok(await batch(session, `CREATE PROCEDURE dbo.rpc_total @qty int, @price decimal(10,2), @note nvarchar(20) = N'-',
        @total decimal(12,2) OUTPUT, @label nvarchar(40) OUTPUT
      AS BEGIN
        SET @total = @qty * @price;
        SET @label = @note + N': ' + CAST(@total AS nvarchar(20));
        SELECT @qty AS qty;
        RETURN 7
      END`), 'CREATE PROCEDURE');
  ok(await batch(session, `CREATE PROCEDURE dbo.rpc_fails @x int AS BEGIN
        SELECT @x AS x;
        RAISERROR(N'boom', 16, 1);
        RETURN 3
      END`), 'CREATE PROCEDURE');

  await t.test('OUTPUT parameters and the return status', async () => {
    const r = await callProcedure(session, 'dbo.rpc_total',
      [['qty', TYPES.Int, 3], ['price', TYPES.Decimal, 12.5, { precision: 10, scale: 2 }], ['note', TYPES.NVarChar, 'Účet']],
      [['total', TYPES.Decimal, null, { precision: 12, scale: 2 }], ['label', TYPES.NVarChar, null]]);
    ok(r, 'rpc_total');
    assert.deepEqual(r.sets.map((s) => s.rows), [[[3]]]);
    assert.deepEqual(r.outputs, { total: 37.5, label: 'Účet: 37.50' });
    assert.equal(r.returnStatus, 7);
  });

  await t.test('a default parameter left out', async () => {
    const r = await callProcedure(session, 'rpc_total',
      [['qty', TYPES.Int, 1], ['price', TYPES.Decimal, 2, { precision: 10, scale: 2 }]],
      [['total', TYPES.Decimal, null, { precision: 12, scale: 2 }], ['label', TYPES.NVarChar, null]]);
    ok(r, 'rpc_total');
    assert.deepEqual(r.outputs, { total: 2, label: '-: 2.00' });
  });

  await t.test('an error inside: number, class, line and procedure name', async () => {
    const r = await callProcedure(session, 'rpc_fails', [['x', TYPES.Int, 5]]);
    assert.deepEqual(r.sets.map((s) => s.rows), [[[5]]]);
    const errors = r.messages.filter((m) => m.class >= 11);
    assert.deepEqual(errors.map((m) => [m.number, m.class, m.lineNumber, m.procName, m.message]),
      [[50000, 16, 3, 'rpc_fails', 'boom']]);
    assert.equal(r.returnStatus, 3);
    assert.ok(r.err);
  });

  await t.test('a procedure that does not exist: 2812', async () => {
    const r = await callProcedure(session, 'no_such_proc', [['x', TYPES.Int, 5]]);
    assert.deepEqual(r.messages.filter((m) => m.class >= 11).map((m) => [m.number, m.class, m.message]),
      [[2812, 16, "Could not find stored procedure 'no_such_proc'."]]);
    assert.ok(r.err);
  });

  await t.test('a missing parameter: 201', async () => {
    const r = await callProcedure(session, 'rpc_fails');
    assert.deepEqual(errorsOf(r), [201]);
  });

  ok(await batch(session, 'DROP PROCEDURE dbo.rpc_total; DROP PROCEDURE dbo.rpc_fails'), 'DROP PROCEDURE');
  const after = await batch(session, 'SELECT 1 AS c');
  ok(after, 'the connection is still usable');
});

test('IDENTITY(seed, increment): inserts by sp_executesql, SCOPE_IDENTITY and IDENT_CURRENT', async () => {
  ok(await batch(session, 'CREATE TABLE #ident (id int IDENTITY(1000, -10) PRIMARY KEY, name nvarchar(20))'), 'CREATE');
  const ids = [];
  for (const name of ['první', 'druhý', 'třetí']) {
    const r = await execSql(session, 'INSERT INTO #ident (name) VALUES (@name); SELECT SCOPE_IDENTITY() AS id',
      [['name', TYPES.NVarChar, name]]);
    ok(r, name);
    ids.push(Number(r.sets.at(-1).rows[0][0]));
  }
  assert.deepEqual(ids, [1000, 990, 980]);
  const current = await batch(session, "SELECT IDENT_CURRENT('tempdb..#ident') AS c");
  ok(current, 'IDENT_CURRENT');
  assert.deepEqual(current.sets.at(-1).rows, [['980']]);
  await batch(session, 'DROP TABLE #ident');
});
