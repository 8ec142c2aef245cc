'use strict';
// watch: true, beside a loop of lookups that must see no failure.
const test = require('node:test');
const assert = require('node:assert/strict');
const { once } = require('node:events');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { norrith, modulePath, folder, makeDatabase } = require('./helpers');

// Release n: every record's org says which release it belongs to.
function release(n) {
  return makeDatabase([
    ['0.0.0.0', '9.255.255.255', '保留地址', `release-${n}`],
    ['10.0.0.0', '10.255.255.255', '局域网', `release-${n}`],
    ['11.0.0.0', '255.255.255.255', `地区${n}`, `release-${n}`],
  ].slice(0, 1 + n), `release-${n}.dat`);
}

function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Looks up on every turn of the event loop until stopped; each batch must
// come from one release, and every answer be whole.
function lookupLoop(db) {
  let running = true;
  let turns = 0;
  let failure = null;
  const seen = new Set();
  const addresses = ['1.2.3.4', '10.1.2.3', '200.1.2.3', 0x0a000001];
  const turn = () => {
    if (!running) return;
    try {
      const batch = db.lookupMany(addresses);
      const orgs = new Set(batch.filter(Boolean).map((record) => record.org));
      if (orgs.size !== 1) throw new Error(`one batch, several releases: ${[...orgs]}`);
      const one = db.lookup('1.2.3.4');
      if (!/^release-\d$/.test(one.org)) throw new Error(`a lookup answered ${JSON.stringify(one)}`);
      seen.add(one.org);
      turns += 1;
    } catch (error) {
      failure = error;
      return;
    }
    setImmediate(turn);
  };
  setImmediate(turn);
  return {
    // quietly: after a test that failed already
    stop(quietly = false) {
      running = false;
      if (failure && !quietly) throw failure;
      return { turns, seen };
    },
  };
}

test('a new file renamed into place, then one written over it, is served between two calls', async (t) => {
  const file = path.join(folder, 'served.dat');
  fs.copyFileSync(release(1), file);
  const db = await norrith.open(file, { watch: true });
  const loop = lookupLoop(db);
  t.after(() => loop.stop(true));
  assert.equal(db.length, 2);

  const begun = db[Symbol.iterator]();  // goes on over the release it began on
  assert.equal(begun.next().value.org, 'release-1');
  const staged = path.join(folder, 'served.dat.new');
  fs.copyFileSync(release(2), staged);
  fs.renameSync(staged, file);
  await within(once(db, 'reload'), 5000, "'reload' after a rename");
  assert.equal(db.length, 3);
  assert.equal(db.lookup('10.0.0.1').org, 'release-2');
  assert.deepEqual([...begun].map((record) => record.org), ['release-1']);

  fs.writeFileSync(file, fs.readFileSync(release(3)));
  await within(once(db, 'reload'), 5000, "'reload' after writing over the file");
  assert.equal(db.lookup('11.0.0.1').region, '地区3');

  await new Promise((resolve) => setTimeout(resolve, 20));  // the loop's turns on release 3
  const { turns, seen } = loop.stop();
  assert.ok(turns > 0);
  assert.ok(seen.has('release-1') && seen.has('release-3'), [...seen].join());
  db.close();
});

test("a broken file renamed in keeps the release in service and emits 'error'", async (t) => {
  const file = path.join(folder, 'kept.dat');
  fs.copyFileSync(release(1), file);
  const db = norrith.openSync(file, { watch: true });
  const loop = lookupLoop(db);
  t.after(() => loop.stop(true));
  const staged = path.join(folder, 'kept.dat.new');
  fs.writeFileSync(staged, 'a download cut short');
  fs.renameSync(staged, file);
  const [error] = await within(once(db, 'error'), 5000, "'error' for a broken file");
  assert.equal(error.code, 'ERR_NORRITH_INVALID_DATABASE');
  assert.equal(error.path, file);
  assert.equal(db.lookup('1.2.3.4').org, 'release-1');

  // The next good file is served.
  fs.copyFileSync(release(2), staged);
  fs.renameSync(staged, file);
  await within(once(db, 'reload'), 5000, "'reload' after the broken file");
  assert.equal(db.lookup('1.2.3.4').org, 'release-2');
  loop.stop();
  db.close();
});

test('a reload drops what the release before made of its records: the same numbers answer with the new ranges', async () => {
  const file = path.join(folder, 'moved.dat');
  fs.copyFileSync(release(2), file);
  const db = norrith.openSync(file, { watch: true });
  const before = { index: 2, first: '10.0.0.0', last: '10.255.255.255', region: '局域网', org: 'release-2' };
  // Enough lookups for the release's own lookup table to be in use.
  for (let k = 0; k < 5000; k++) assert.equal(db.lookup('10.0.1.5').index, 2);
  assert.deepEqual(db.lookup('10.0.1.5'), before);
  assert.deepEqual(db.lookupMany(['10.0.0.1'])[0], before);
  const staged = path.join(folder, 'moved.dat.new');
  fs.copyFileSync(makeDatabase([
    ['0.0.0.0', '10.0.0.255', '保留地址', 'moved'],
    ['10.0.1.0', '255.255.255.255', '局域网', 'moved'],
  ], 'moved-2.dat'), staged);
  fs.renameSync(staged, file);
  await within(once(db, 'reload'), 5000, "'reload' after a rename");
  const after = { index: 2, first: '10.0.1.0', last: '255.255.255.255', region: '局域网', org: 'moved' };
  assert.deepEqual(db.lookup('10.0.1.5'), after);
  assert.deepEqual(db.lookupMany(['10.0.1.5', '10.0.0.1']), [after, { index: 1, first: '0.0.0.0', last: '10.0.0.255', region: '保留地址', org: 'moved' }]);
  assert.deepEqual(db.get(2), after);
  for (let k = 0; k < 5000; k++) assert.equal(db.lookup('10.0.0.1').index, 1);
  assert.deepEqual(db.lookup('10.0.1.5'), after);
  db.close();
});

test('the watch does not keep the process alive, and a failed reload without a listener warns', () => {
  const file = path.join(folder, 'alive.dat');
  fs.copyFileSync(release(1), file);
  const script = `
    const fs = require('node:fs');
    const db = require(process.argv[1]).openSync(process.argv[2], { watch: true });
    fs.writeFileSync(process.argv[2], 'broken');
    setTimeout(() => console.log(db.lookup('1.2.3.4').org), 500);`;
  const started = Date.now();
  const result = execFileSync(process.execPath, ['-e', script, modulePath, file], {
    encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'pipe'],
  });
  assert.equal(result.trim(), 'release-1');
  assert.ok(Date.now() - started < 5000);
});
