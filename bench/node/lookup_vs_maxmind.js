#!/usr/bin/env node
'use strict';
// norrith against npm's MaxMind DB reader (maxmind) on the same data: a
// database, and its `norrith export --format mmdb`. One process, each
// measure in turns with its peer, the median of the rounds; random
// addresses as dotted strings, the same for both; maxmind with its cache
// off (a Reader on the file's bytes) and on (maxmind.open, its LRU of
// 10,000 answers). Prints each figure and each ratio against its goal, and
// exits 1 when one is missed.
//
//   NODE_PATH=BUILD/node:MAXMIND_FOLDER/node_modules node bench/node/lookup_vs_maxmind.js SAMPLE.dat EXPORT.mmdb
//
// bench/node/run.sh BUILD does all of that: it installs maxmind into
// BUILD/bench-node/, makes the sample and its export, and runs this.
const fs = require('node:fs');
const os = require('node:os');
const maxmind = require('maxmind');
const norrith = require('norrith');

const ADDRESSES = 100_000;
const BATCH = 1000;
const ROUNDS = 7;
const OPEN_ROUNDS = 15;
const GOALS = { lookup: 3, lookupMany: 10, open: 2 };

const [samplePath, mmdbPath] = process.argv.slice(2);
if (!samplePath || !mmdbPath) {
  console.error('usage: node lookup_vs_maxmind.js SAMPLE.dat EXPORT.mmdb (norrith and maxmind on NODE_PATH)');
  process.exit(2);
}

// The same addresses every run: mulberry32 from a fixed seed.
function randomAddresses(count) {
  let state = 20261213;
  const next = () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return (t ^ (t >>> 14)) >>> 0;
  };
  return Array.from({ length: count }, () => {
    const a = next();
    return `${a >>> 24}.${(a >>> 16) & 255}.${(a >>> 8) & 255}.${a & 255}`;
  });
}

// Everything a measure returns goes here, so that no work is optimised away.
let sink = 0;
const keep = (value) => {
  if (value !== null && value !== undefined) sink += 1;
};

function seconds(work) {
  const start = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function secondsAsync(work) {
  const start = process.hrtime.bigint();
  await work();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Each work's median time over `rounds` rounds that run every work in turn,
// after a round that warms them all up (the JIT compiles hot functions
// after a few thousand calls).
function inTurns(rounds, works) {
  for (const work of Object.values(works)) work();
  const times = Object.fromEntries(Object.keys(works).map((name) => [name, []]));
  for (let r = 0; r < rounds; r++) {
    for (const [name, work] of Object.entries(works)) times[name].push(seconds(work));
  }
  return Object.fromEntries(Object.entries(times).map(([name, list]) => [name, median(list)]));
}

// What every lookupMany of strings does beside the lookup: read each dotted
// address (as the module does, an octet at a time) and make one record
// object of the same shape, into an array of the batch's answers. The floor
// of lookupMany of strings; maxmind with its cache on hands back the object
// it made before, and makes none.
function readOctets(text) {
  let value = 0;
  let at = 0;
  for (let k = 0; k < 4; k++) {
    let octet = text.charCodeAt(at) - 48;
    let next = text.charCodeAt(++at) - 48;
    if (next >= 0 && next <= 9) {
      octet = octet * 10 + next;
      next = text.charCodeAt(++at) - 48;
      if (next >= 0 && next <= 9) {
        octet = octet * 10 + next;
        at += 1;
      }
    }
    value = value * 256 + octet;
    at += 1;
  }
  return value;
}

function floorOfBatches(batches) {
  const first = '1.0.0.0';
  const last = '1.0.0.255';
  return () => {
    for (const batch of batches) {
      const records = new Array(batch.length);
      for (let k = 0; k < batch.length; k++) {
        records[k] = { index: readOctets(batch[k]), first, last, region: 'Example Town', org: 'example.net' };
      }
      keep(records[BATCH - 1]);
    }
  };
}

function lookups(addresses, get) {
  return () => {
    for (let i = 0; i < addresses.length; i++) keep(get(addresses[i]));
  };
}

async function main() {
  console.log(`node ${process.version}, norrith ${norrith.version}, load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  const addresses = randomAddresses(ADDRESSES);
  const batches = [];
  for (let i = 0; i < addresses.length; i += BATCH) batches.push(addresses.slice(i, i + BATCH));
  // The same batches as numbers, which the module reads in place.
  const toNumber = (text) => text.split('.').reduce((value, octet) => value * 256 + Number(octet), 0);
  const numberBatches = batches.map((batch) => Uint32Array.from(batch, toNumber));
  const db = norrith.openSync(samplePath);
  const uncached = new maxmind.Reader(fs.readFileSync(mmdbPath));
  const cached = await maxmind.open(mmdbPath);

  // Both answer alike: the same texts for every address.
  for (const address of addresses.slice(0, 2000)) {
    const ours = db.lookup(address);
    const theirs = uncached.get(address);
    if ((ours === null) !== (theirs === null) || (ours && (ours.region !== theirs.region || ours.org !== theirs.org))) {
      throw new Error(`the two disagree on ${address}: ${JSON.stringify(ours)} against ${JSON.stringify(theirs)}`);
    }
  }

  const times = inTurns(ROUNDS, {
    maxmindNoCache: lookups(addresses, (a) => uncached.get(a)),
    maxmindCache: lookups(addresses, (a) => cached.get(a)),
    lookup: lookups(addresses, (a) => db.lookup(a)),
    lookupMany: () => {
      for (const batch of batches) keep(db.lookupMany(batch)[BATCH - 1]);
    },
    lookupManyNumbers: () => {
      for (const batch of numberBatches) keep(db.lookupMany(batch)[BATCH - 1]);
    },
    floor: floorOfBatches(batches),
  });
  const rate = (name) => ADDRESSES / times[name];

  // Open until the first answer, against reading the file whole.
  const first = addresses[0];
  const opens = { readFileSync: [], open: [], openSync: [] };
  for (let r = 0; r < OPEN_ROUNDS; r++) {
    opens.readFileSync.push(seconds(() => keep(fs.readFileSync(samplePath))));
    opens.open.push(await secondsAsync(async () => {
      const opened = await norrith.open(samplePath);
      keep(opened.lookup(first));
      opened.close();
    }));
    opens.openSync.push(seconds(() => {
      const opened = norrith.openSync(samplePath);
      keep(opened.lookup(first));
      opened.close();
    }));
  }
  const open = Object.fromEntries(Object.entries(opens).map(([name, list]) => [name, median(list)]));

  const fmt = (n) => Math.round(n).toLocaleString('en');
  const results = [];
  const row = (what, value, ratio, goal, atMost) => {
    const met = atMost ? ratio <= goal : ratio >= goal;
    results.push(met);
    console.log(`${what.padEnd(48)} ${value.padStart(16)}   ${ratio.toFixed(2)}x (goal ${atMost ? '<=' : '>='} ${goal}x) ${met ? 'met' : 'MISSED'}`);
  };
  console.log(`${ADDRESSES.toLocaleString('en')} random addresses, ${db.length.toLocaleString('en')} records, median of ${ROUNDS} rounds`);
  console.log(`maxmind get, cache off:                          ${fmt(rate('maxmindNoCache')).padStart(16)} calls/s`);
  console.log(`maxmind get, cache on (LRU of 10,000):           ${fmt(rate('maxmindCache')).padStart(16)} calls/s`);
  row('lookup against get, cache off (calls/s)', fmt(rate('lookup')), rate('lookup') / rate('maxmindNoCache'), GOALS.lookup);
  row('lookup against get, cache on (calls/s)', fmt(rate('lookup')), rate('lookup') / rate('maxmindCache'), GOALS.lookup);
  row(`lookupMany of ${BATCH} against get, cache off (addr/s)`, fmt(rate('lookupMany')),
    rate('lookupMany') / rate('maxmindNoCache'), GOALS.lookupMany);
  row(`lookupMany of ${BATCH} against get, cache on (addr/s)`, fmt(rate('lookupMany')),
    rate('lookupMany') / rate('maxmindCache'), GOALS.lookupMany);
  console.log(`lookupMany of ${BATCH} as a Uint32Array (addr/s):`.padEnd(49) + fmt(rate('lookupManyNumbers')).padStart(16) +
    `   ${(rate('lookupManyNumbers') / rate('maxmindNoCache')).toFixed(2)}x cache off, ` +
    `${(rate('lookupManyNumbers') / rate('maxmindCache')).toFixed(2)}x cache on (for information)`);
  console.log(`floor of lookupMany of strings (addr/s):`.padEnd(49) + fmt(rate('floor')).padStart(16) +
    `   ${(rate('floor') / rate('maxmindNoCache')).toFixed(2)}x cache off, ` +
    `${(rate('floor') / rate('maxmindCache')).toFixed(2)}x cache on (reading the address and making the record, no lookup)`);
  const ms = (s) => `${(s * 1000).toFixed(2)} ms`;
  console.log(`fs.readFileSync of ${fs.statSync(samplePath).size.toLocaleString('en')} bytes:`.padEnd(49) + ms(open.readFileSync).padStart(16));
  row('await open() until the first answer', ms(open.open), open.open / open.readFileSync, GOALS.open, true);
  row('openSync() until the first answer', ms(open.openSync), open.openSync / open.readFileSync, GOALS.open, true);
  if (sink === 0) console.log('(nothing answered)');
  process.exitCode = results.every(Boolean) ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
