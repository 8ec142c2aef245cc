'use strict';
// Records through get, iteration, lookup and lookupMany, against the tool.
const test = require('node:test');
const assert = require('node:assert/strict');
const { norrith, RECORDS, makeDatabase, manyRecords, toNumber, runTool } = require('./helpers');

test('every record, through get, iteration and lookup of its first and last address, equals norrith dump', async () => {
  const file = makeDatabase(manyRecords(3000));
  const dumped = runTool('dump', '--format', 'json', file);
  const db = await norrith.open(file);
  assert.equal(db.length, dumped.length);
  assert.deepEqual([...db], dumped);
  for (const record of dumped) {
    assert.deepEqual(db.get(record.index), record);
    assert.deepEqual(db.lookup(record.first), record);
    assert.deepEqual(db.lookup(toNumber(record.last)), record);
  }
  const edges = dumped.flatMap((record) => [record.first, record.last]);
  assert.deepEqual(db.lookupMany(edges), dumped.flatMap((record) => [record, record]));
  assert.deepEqual(db.lookupMany(Uint32Array.from(edges, toNumber)), dumped.flatMap((record) => [record, record]));
  db.close();
});

test('a table of addresses: gaps, range edges, the first and last address', () => {
  const db = norrith.openSync(makeDatabase());
  const cases = [
    ['0.0.0.0', 1],
    ['9.255.255.255', 1],
    ['10.0.0.0', 2],
    ['11.0.0.255', 3],
    ['11.0.1.0', 4],
    ['11.0.2.0', 5],
    ['11.0.2.1', null],  // the gap
    ['100.64.0.1', null],
    ['192.0.1.255', null],
    ['192.0.2.0', 6],
    ['192.0.2.255', 6],
    ['192.0.3.0', 7],
    ['255.255.255.255', 7],
    [0, 1],
    [0xffffffff, 7],
    [0xc0000201, 6],
  ];
  for (const [address, index] of cases) {
    const record = db.lookup(address);
    assert.equal(record && record.index, index, `lookup(${address})`);
  }
  assert.deepEqual(
    db.lookupMany(cases.map(([address]) => address)).map((record) => record && record.index),
    cases.map(([, index]) => index));
  assert.deepEqual(db.lookup('11.0.2.0'), { index: 5, first: '11.0.2.0', last: '11.0.2.0', region: '北京市', org: 'example.org' });
  assert.equal(db.get(7).org, '');
});

test('lookupMany: order, empty and typed arrays, and the first bad address named by its position', () => {
  const db = norrith.openSync(makeDatabase());
  assert.deepEqual(db.lookupMany([]), []);
  assert.deepEqual(db.lookupMany(new Uint32Array(0)), []);
  const order = ['192.0.2.9', '10.1.1.1', '11.0.2.1', 0, '10.1.1.1'];
  assert.deepEqual(db.lookupMany(order).map((record) => record && record.index), [6, 2, null, 1, 2]);
  for (const typed of [new Float64Array([0xc0000201, 1]), new Int32Array([1, 0x0a000001]), new Uint8Array([1, 2])]) {
    assert.deepEqual(db.lookupMany(typed).map((record) => record.index), [...typed].map((a) => db.lookup(a).index));
  }
  const bad = [
    [['10.0.0.1', '10.0.0.2', '1.2.3'], 'ERR_INVALID_ARG_VALUE', 2],
    [['10.0.0.1', '10.0.0.1\n10.0.0.2'], 'ERR_INVALID_ARG_VALUE', 1],
    [['10.0.0.1', -1], 'ERR_INVALID_ARG_VALUE', 1],
    [['10.0.0.1', '010.0.0.1'], 'ERR_INVALID_ARG_VALUE', 1],
    [['10.0.0.1', '10.0.0.1', null], 'ERR_INVALID_ARG_TYPE', 2],
    [new Float64Array([1, 2, 0.5]), 'ERR_INVALID_ARG_VALUE', 2],
    [new Int32Array([-1]), 'ERR_INVALID_ARG_VALUE', 0],
  ];
  for (const [addresses, code, index] of bad) {
    assert.throws(() => db.lookupMany(addresses), (error) => {
      assert.equal(error.code, code);
      assert.match(error.message, new RegExp(`addresses\\[${index}\\]`));
      if (code === 'ERR_INVALID_ARG_VALUE') assert.equal(error.index, index);
      return true;
    }, `lookupMany(${JSON.stringify([...addresses])})`);
  }
  for (const given of ['10.0.0.1', new BigUint64Array(1), { length: 1 }, undefined]) {
    assert.throws(() => db.lookupMany(given), { code: 'ERR_INVALID_ARG_TYPE' });
  }
});

// Random addresses from a fixed seed, with the edges of records and their
// neighbours (every 7th record, and those about the 8192nd, where the
// module's lookup table is filled in pieces): once a release has answered a
// few thousand lookups, the module answers them in JavaScript, and
// lookupMany of a Uint32Array still asks the library.
function addressesOver(db, count) {
  let state = 40;
  const addresses = [0, 0xffffffff];
  for (let k = 0; k < count; k++) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    addresses.push((state ^ (state << 13)) >>> 0);
  }
  for (const record of db) {
    if (record.index % 7 !== 0 && Math.abs(record.index - 8192) > 2 && record.index !== db.length) continue;
    for (const edge of [toNumber(record.first), toNumber(record.last)]) addresses.push(edge, Math.max(edge - 1, 0), Math.min(edge + 1, 0xffffffff));
  }
  return Uint32Array.from(addresses);
}

test('lookups, early and late in a release, answer as the library does, in both encodings', () => {
  const file = makeDatabase(manyRecords(12000));
  for (const encoding of ['utf8', 'gbk']) {
    const db = norrith.openSync(file, { encoding });
    const addresses = addressesOver(db, 5000);
    const looked = Array.from(addresses, (address, k) => db.lookup(k % 2 ? address
      : `${address >>> 24}.${(address >>> 16) & 255}.${(address >>> 8) & 255}.${address & 255}`));
    assert.deepEqual(looked, db.lookupMany(addresses), encoding);
    db.close();
  }
});

test('in a file whose ranges overlap, a lookup gives the first record in index order that holds the address', () => {
  const file = makeDatabase([
    ['10.0.0.0', '10.0.0.255', 'first', 'example.net'],
    ['10.0.1.0', '10.0.1.255', 'second', 'example.net'],
    ['11.0.0.0', '11.0.0.255', 'third', 'example.net'],
  ]);
  // Record 1 made to end at 10.0.1.127, over the start of record 2: the end
  // address leads each record, at the offset its index entry gives.
  const bytes = require('node:fs').readFileSync(file);
  const firstEntry = bytes.readUInt32LE(0);
  bytes.writeUInt32LE(0x0a00017f, bytes.readUIntLE(firstEntry + 4, 3));
  const db = norrith.fromBuffer(bytes);
  for (let k = 0; k < 3 * 4096; k++) {
    assert.equal(db.lookup(k % 2 ? '10.0.1.5' : 0x0a000185).index, k % 2 ? 1 : 2);
  }
  assert.equal(db.lookup('10.0.0.9').index, 1);
  assert.equal(db.lookup('11.0.0.1').index, 3);
  assert.equal(db.lookup('10.0.2.0'), null);
});

test("encoding 'gbk' gives the texts as Buffers of the file's bytes, each record its own", () => {
  const file = makeDatabase();
  const db = norrith.openSync(file, { encoding: 'gbk' });
  assert.equal(db.encoding, 'gbk');
  const record = db.lookup('11.0.0.1');
  assert.ok(Buffer.isBuffer(record.region));
  assert.deepEqual(record.region, Buffer.from([0xca, 0xbe, 0xc0, 0xfd, 0xcd, 0xf8, 0xc2, 0xe7]));  // 示例网络
  assert.deepEqual(record.org, Buffer.from('example.net'));
  record.region[0] = 0;
  assert.equal(db.lookup('11.0.0.1').region[0], 0xca);
  assert.deepEqual(db.get(7).org, Buffer.alloc(0));
});

test('fromBuffer opens the bytes of a file, which it copies', () => {
  const file = makeDatabase();
  const fs = require('node:fs');
  const views = [
    (bytes) => bytes,
    (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.length),
    (bytes) => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  ];
  for (const view of views) {
    const bytes = fs.readFileSync(file);
    const db = norrith.fromBuffer(view(bytes));
    bytes.fill(0);
    assert.equal(db.path, '(memory)');
    assert.equal(db.length, RECORDS.length);
    assert.equal(db.lookup('192.0.2.1').org, 'example.com');
  }
  assert.deepEqual(norrith.fromBuffer(fs.readFileSync(file), { encoding: 'gbk' }).get(2).org, Buffer.from('Example LAN'));
});
