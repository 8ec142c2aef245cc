#!/usr/bin/env node
'use strict';
// What each worker thread's open of a database costs in memory: the
// process's resident memory with N workers that each hold the database
// open, against N workers that only loaded the module, and against the
// file's size; and once each has answered 200,000 lookups of random
// addresses, which fill what a release keeps for its lookups (the table of
// its ranges, its cache of records). Prints the figures.
//
//   NODE_PATH=BUILD/node node bench/node/worker_memory.js SAMPLE.dat [N]
const fs = require('node:fs');
const { Worker } = require('node:worker_threads');
const { once } = require('node:events');

const [file, workersText = '4'] = process.argv.slice(2);
if (!file) {
  console.error('usage: node worker_memory.js SAMPLE.dat [N]');
  process.exit(2);
}
const count = Number(workersText);

function rss() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

// Starts `count` workers that load the module (and open the file when
// `open`, and answer `lookups` lookups), and wait; the resident memory with
// them all up.
async function withWorkers(open, lookups = 0) {
  const code = `
    const { parentPort, workerData } = require('node:worker_threads');
    const norrith = require('norrith');
    const db = workerData.open ? norrith.openSync(workerData.file) : null;
    if (db) db.lookupMany(Array.from({ length: 1000 }, (_, k) => k * 4294967));
    let state = 1;
    for (let k = 0; k < workerData.lookups; k++) {
      state = (Math.imul(state, 1103515245) + 12345) >>> 0;
      db.lookup((state ^ (state << 13)) >>> 0);
    }
    global.gc?.();  // with --expose-gc: what the release keeps, without the lookups' garbage
    parentPort.postMessage('ready');
    parentPort.once('message', () => process.exit(0));`;
  const workers = Array.from({ length: count }, () => new Worker(code, { eval: true, workerData: { file, open, lookups } }));
  await Promise.all(workers.map((w) => once(w, 'message')));
  global.gc?.();
  const measured = rss();
  const exits = workers.map((w) => once(w, 'exit'));
  for (const w of workers) w.postMessage('stop');
  await Promise.all(exits);
  return measured;
}

async function main() {
  require('norrith');  // the addon and its library mapped once, for both
  const size = fs.statSync(file).size;
  const loaded = await withWorkers(false);
  const opened = await withWorkers(true);
  const used = await withWorkers(true, 200000);
  const loadedAgain = await withWorkers(false);
  const baseline = Math.min(loaded, loadedAgain);
  const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
  console.log(`file: ${mib(size)}; ${count} workers`);
  console.log(`resident, workers that loaded the module:  ${mib(baseline)}`);
  console.log(`resident, workers that opened the file:    ${mib(opened)}`);
  const each = (opened - baseline) / count;
  console.log(`each open: ${mib(each)}, ${(each / size).toFixed(2)} times the file`);
  const eachUsed = (used - baseline) / count;
  console.log(`each open after 200,000 lookups: ${mib(eachUsed)}, ${(eachUsed / size).toFixed(2)} times the file`);
}

main();
