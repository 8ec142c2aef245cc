'use strict';
// Each error is an Error with the code of Node's conventions.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { norrith, folder, makeDatabase } = require('./helpers');

test('a file that cannot be read: the errno code, with errno, syscall and path, from open and openSync', async (t) => {
  const missing = path.join(folder, 'missing.dat');
  const cases = [[missing, 'ENOENT'], [folder, 'EISDIR']];
  if (process.getuid && process.getuid() !== 0) {
    const locked = makeDatabase(undefined, 'locked.dat');
    fs.chmodSync(locked, 0);
    cases.push([locked, 'EACCES']);
  } else {
    t.diagnostic('EACCES not tried: root reads any file');
  }
  for (const [file, code] of cases) {
    const expected = (error) => {
      assert.ok(error instanceof Error);
      assert.equal(error.code, code);
      assert.equal(error.syscall, 'open');
      assert.equal(error.path, file);
      assert.equal(error.errno, -require('node:os').constants.errno[code]);
      assert.match(error.message, new RegExp(`^${code}: .*, open '${file}'$`));
      return true;
    };
    await assert.rejects(norrith.open(file), expected);
    assert.throws(() => norrith.openSync(file), expected);
  }
});

test('a file that is no database: ERR_NORRITH_INVALID_DATABASE with the library\'s message', async () => {
  const broken = path.join(folder, 'broken.dat');
  fs.writeFileSync(broken, 'not a database at all, only some text');
  const expected = { code: 'ERR_NORRITH_INVALID_DATABASE', path: broken, message: /broken\.dat.*not a valid/ };
  await assert.rejects(norrith.open(broken), expected);
  assert.throws(() => norrith.openSync(broken), expected);
  assert.throws(() => norrith.fromBuffer(Buffer.alloc(3)), { code: 'ERR_NORRITH_INVALID_DATABASE' });
});

test('bad arguments: ERR_INVALID_ARG_TYPE and ERR_INVALID_ARG_VALUE naming the argument', async () => {
  const file = makeDatabase();
  const db = norrith.openSync(file);
  const cases = [
    [() => db.lookup(true), 'ERR_INVALID_ARG_TYPE', /"address" argument must be of type string or number/],
    [() => db.lookup({}), 'ERR_INVALID_ARG_TYPE', /"address"/],
    [() => db.lookup('1.2.3'), 'ERR_INVALID_ARG_VALUE', /'address' is not an IPv4 address/],
    [() => db.lookup('1.2.3.256'), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup(' 1.2.3.4'), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup('1.2.3.4.5'), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup('１.2.3.4'), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup('::1'), 'ERR_INVALID_ARG_VALUE', /IPv6/],
    [() => db.lookup(-1), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup(2 ** 32), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup(1.5), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.lookup(NaN), 'ERR_INVALID_ARG_VALUE', /'address'/],
    [() => db.get('1'), 'ERR_INVALID_ARG_TYPE', /"number"/],
    [() => db.get(0), 'ERR_OUT_OF_RANGE', /from 1 to 7/],
    [() => db.get(8), 'ERR_OUT_OF_RANGE', /from 1 to 7/],
    [() => norrith.openSync(42), 'ERR_INVALID_ARG_TYPE', /"path"/],
    [() => norrith.openSync('a\0b'), 'ERR_INVALID_ARG_VALUE', /'path'/],
    [() => norrith.openSync(file, 'gbk'), 'ERR_INVALID_ARG_TYPE', /"options"/],
    [() => norrith.openSync(file, { encoding: 'latin1' }), 'ERR_INVALID_ARG_VALUE', /'options.encoding'/],
    [() => norrith.openSync(file, { watch: 1 }), 'ERR_INVALID_ARG_TYPE', /"options.watch"/],
    [() => norrith.fromBuffer('bytes'), 'ERR_INVALID_ARG_TYPE', /"buffer"/],
    [() => norrith.fromBuffer(Buffer.alloc(1), { watch: true }), 'ERR_INVALID_ARG_VALUE', /'options.watch'/],
  ];
  for (const [call, code, message] of cases) assert.throws(call, { code, message }, call.toString());
  // The promise of open rejects rather than throwing.
  await assert.rejects(norrith.open(42), { code: 'ERR_INVALID_ARG_TYPE' });
});

test('after close(), every call throws ERR_NORRITH_CLOSED, iterators begun before too', () => {
  const db = norrith.openSync(makeDatabase());
  const records = db[Symbol.iterator]();
  const matches = db.search('example');
  records.next();
  assert.equal(db.closed, false);
  db.close();
  db.close();  // twice is fine
  assert.equal(db.closed, true);
  const calls = [
    () => db.lookup('10.0.0.1'),
    () => db.lookupMany(['10.0.0.1']),
    () => db.get(1),
    () => db.length,
    () => [...db],
    () => db.search('example'),
    () => records.next(),
    () => matches.next(),
  ];
  for (const call of calls) assert.throws(call, { code: 'ERR_NORRITH_CLOSED', message: /closed/ }, call.toString());
});

test('open takes a URL and a Buffer path, and resolves a relative path', async () => {
  const file = makeDatabase();
  const { pathToFileURL } = require('node:url');
  for (const given of [pathToFileURL(file), Buffer.from(file), path.relative(process.cwd(), file)]) {
    const db = await norrith.open(given);
    assert.equal(db.path, file);
    assert.equal(db.lookup('10.0.0.1').index, 2);
    db.close();
  }
});
