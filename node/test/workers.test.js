'use strict';
// The addon loads in worker threads, each with its own databases.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { once } = require('node:events');
const { norrith, modulePath, makeDatabase } = require('./helpers');

const worker = `
  const { parentPort, workerData } = require('node:worker_threads');
  const norrith = require(workerData.modulePath);
  norrith.open(workerData.file).then((db) => {
    const answers = db.lookupMany(workerData.addresses);
    const found = [...db.search('示例')].map((record) => record.index);
    parentPort.postMessage({ answers, found, length: db.length });
    db.close();
  });`;

test('workers open the database each and answer as the main thread', async () => {
  const file = makeDatabase();
  const addresses = ['10.0.0.1', '11.0.2.1', '192.0.2.200', 0];
  const db = norrith.openSync(file);
  const expected = { answers: db.lookupMany(addresses), found: [3, 4], length: db.length };
  const workers = [1, 2, 3].map(() => new Worker(worker, { eval: true, workerData: { modulePath, file, addresses } }));
  const exits = workers.map((w) => once(w, 'exit'));
  const messages = await Promise.all(workers.map((w) => once(w, 'message')));
  for (const [message] of messages) assert.deepEqual(message, expected);
  assert.deepEqual(await Promise.all(exits), [[0], [0], [0]]);
  // The main thread's database is untouched by the workers' ends.
  assert.equal(db.lookup('10.0.0.1').index, 2);
});

test('a worker stopped while its open runs ends cleanly', async () => {
  const file = makeDatabase();
  const code = `
    const { parentPort, workerData } = require('node:worker_threads');
    const norrith = require(workerData.modulePath);
    for (let k = 0; k < 20; k++) norrith.open(workerData.file);
    parentPort.postMessage('opening');
    setInterval(() => {}, 1000);`;
  const w = new Worker(code, { eval: true, workerData: { modulePath, file } });
  const exit = once(w, 'exit');
  await once(w, 'message');
  await w.terminate();
  assert.deepEqual(await exit, [1]);
  assert.equal(norrith.openSync(file).length, 7);
});
