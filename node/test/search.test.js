'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { norrith, makeDatabase } = require('./helpers');

const indexes = (iterator) => [...iterator].map((record) => record.index);

test('search in each mode gives the matches in record order', () => {
  const db = norrith.openSync(makeDatabase());
  const cases = [
    ['示例', undefined, [3, 4]],
    ['example', {}, [3, 5, 6]],
    ['example', { fields: ['org'] }, [3, 5, 6]],
    ['example', { fields: ['region'] }, []],
    ['example', { fields: 'org', ignoreCase: true }, [2, 3, 4, 5, 6]],
    ['example.net', { fields: ['org'], exact: true }, [3]],
    ['EXAMPLE.NET', { fields: ['org'], exact: true, ignoreCase: true }, [3, 4]],
    ['示例网络', { fields: ['region', 'org'], exact: true }, [3, 4]],
    ['示例', { exact: true }, []],
    ['网', { start: 4 }, [4, 6]],
    ['', undefined, []],
    ['😀', undefined, []],  // no GBK character: in no record
  ];
  for (const [text, options, expected] of cases) {
    assert.deepEqual(indexes(db.search(text, options)), expected, `search(${text}, ${JSON.stringify(options)})`);
  }
  const first = db.search('示例').next().value;
  assert.deepEqual(first, db.get(3));
});

test("a database opened with encoding 'gbk' searches GBK bytes or strings", () => {
  const db = norrith.openSync(makeDatabase(), { encoding: 'gbk' });
  const gbk = Buffer.from([0xca, 0xbe, 0xc0, 0xfd]);  // 示例
  assert.deepEqual(indexes(db.search(gbk)), [3, 4]);
  assert.deepEqual(indexes(db.search('示例')), [3, 4]);
  assert.ok(Buffer.isBuffer(db.search('示例').next().value.region));
});

test('return() ends a search', () => {
  const db = norrith.openSync(makeDatabase());
  const matches = db.search('example', { ignoreCase: true });
  assert.equal(matches.next().value.index, 2);
  assert.deepEqual(matches.return(), { done: true, value: undefined });
  assert.deepEqual(matches.next(), { done: true, value: undefined });
});

test('search arguments are checked', () => {
  const db = norrith.openSync(makeDatabase());
  const bad = [
    [[42], 'ERR_INVALID_ARG_TYPE'],
    [[Buffer.from('example')], 'ERR_INVALID_ARG_TYPE'],  // Buffers on GBK databases only
    [['a\0b'], 'ERR_INVALID_ARG_VALUE'],
    [['a', { fields: ['city'] }], 'ERR_INVALID_ARG_VALUE'],
    [['a', { fields: [] }], 'ERR_INVALID_ARG_VALUE'],
    [['a', { exact: 'yes' }], 'ERR_INVALID_ARG_TYPE'],
    [['a', 'region'], 'ERR_INVALID_ARG_TYPE'],
    [['a', { start: 0 }], 'ERR_OUT_OF_RANGE'],
  ];
  for (const [args, code] of bad) assert.throws(() => db.search(...args), { code }, JSON.stringify(args));
});
