'use strict';
// Database: an open database, one release of it at a time. Its lookups go
// to the addon's Release, which answers with record numbers; the records
// themselves are made here once and kept, frozen, by number, since real
// traffic meets the same records over and over.
const { EventEmitter } = require('node:events');
const { argType, argValue, outOfRange, closed } = require('./errors');
const addon = require('./addon');

const SEARCH_REGION = 1;
const SEARCH_ORG = 2;
const SEARCH_EXACT = 4;
const SEARCH_IGNORE_CASE = 8;

// Records kept per release: enough for the records that a batch of random
// addresses meets in a large file, and a fixed amount of memory.
const MAX_RECORD_SLOTS = 1 << 16;

const kCreate = Symbol('norrith.create');
const kAdopt = Symbol('norrith.adopt');
const kOnClose = Symbol('norrith.onClose');

function dotted(address) {
  return `${address >>> 24}.${(address >>> 16) & 255}.${(address >>> 8) & 255}.${address & 255}`;
}

// One release: the addon's handle, its record count and the records made of
// it. Iterators that began on it keep it open through a reload.
function makeRelease(native) {
  const count = native.count();
  let slots = 1;
  while (slots < count && slots < MAX_RECORD_SLOTS) slots *= 2;
  return { native, count, mask: slots - 1, records: new Array(slots).fill(null), users: 0, retired: false };
}

function retire(release) {
  release.retired = true;
  if (release.users === 0) release.native.close();
}

function makeRecord(release, index) {
  const [first, last, region, org] = release.native.record(index);
  return Object.freeze({ index, first: dotted(first), last: dotted(last), region, org });
}

function recordOf(release, index) {
  const slot = index & release.mask;
  const kept = release.records[slot];
  if (kept !== null && kept.index === index) return kept;
  const made = makeRecord(release, index);
  release.records[slot] = made;
  return made;
}

// The iterator of db[Symbol.iterator]() and db.search(): one addon call a
// step, on the release it began on.
class RecordIterator {
  #check;
  #release;
  #step;
  #done = false;

  constructor(check, release, step) {
    this.#check = check;
    this.#release = release;
    this.#step = step;
    release.users += 1;
  }

  next() {
    if (this.#done) return { done: true, value: undefined };
    this.#check();
    const value = this.#step(this.#release);
    if (value === null) return this.return();
    return { done: false, value };
  }

  return() {
    if (!this.#done) {
      this.#done = true;
      this.#release.users -= 1;
      if (this.#release.retired && this.#release.users === 0) this.#release.native.close();
    }
    return { done: true, value: undefined };
  }

  [Symbol.iterator]() {
    return this;
  }
}

function searchMode(options) {
  if (options === undefined) return SEARCH_REGION | SEARCH_ORG;
  if (options === null || typeof options !== 'object') throw argType('options', 'of type object', options);
  let mode = 0;
  const { fields = ['region', 'org'], exact = false, ignoreCase = false } = options;
  const names = typeof fields === 'string' ? [fields] : fields;
  if (!Array.isArray(names)) throw argType('options.fields', "an Array of 'region' and 'org'", fields);
  for (const name of names) {
    if (name === 'region') mode |= SEARCH_REGION;
    else if (name === 'org') mode |= SEARCH_ORG;
    else throw argValue('options.fields', "names 'region' and 'org' only", fields);
  }
  if (mode === 0) throw argValue('options.fields', "names 'region', 'org' or both", fields);
  if (typeof exact !== 'boolean') throw argType('options.exact', 'of type boolean', exact);
  if (typeof ignoreCase !== 'boolean') throw argType('options.ignoreCase', 'of type boolean', ignoreCase);
  if (exact) mode |= SEARCH_EXACT;
  if (ignoreCase) mode |= SEARCH_IGNORE_CASE;
  return mode;
}

function recordNumber(name, value, count) {
  if (typeof value !== 'number') throw argType(name, 'of type number', value);
  if (!Number.isInteger(value) || value < 1 || value > count) {
    throw outOfRange(`The value of "${name}" is out of range. It must be an integer from 1 to ${count}. Received ${value}`);
  }
  return value;
}

class Database extends EventEmitter {
  #release;
  #path;
  #utf8;
  #stopWatching = null;

  constructor(token, native, path, utf8) {
    if (token !== kCreate) throw new TypeError('A Database comes from open(), openSync() or fromBuffer()');
    super();
    this.#release = makeRelease(native);
    this.#path = path;
    this.#utf8 = utf8;
  }

  static [kCreate](native, path, utf8) {
    return new Database(kCreate, native, path, utf8);
  }

  #current() {
    const release = this.#release;
    if (release === null) throw closed();
    return release;
  }

  /** The path the database was opened from; '(memory)' for fromBuffer. */
  get path() {
    return this.#path;
  }

  get encoding() {
    return this.#utf8 ? 'utf8' : 'gbk';
  }

  get closed() {
    return this.#release === null;
  }

  get length() {
    return this.#current().count;
  }

  lookup(address) {
    const release = this.#current();
    const index = release.native.lookup(address);
    return index === 0 ? null : recordOf(release, index);
  }

  lookupMany(addresses) {
    const release = this.#current();
    const numbers = release.native.lookupMany(addresses);
    const records = new Array(numbers.length);
    for (let k = 0; k < numbers.length; k++) {
      const index = numbers[k];
      records[k] = index === 0 ? null : recordOf(release, index);
    }
    return records;
  }

  get(number) {
    const release = this.#current();
    return recordOf(release, recordNumber('number', number, release.count));
  }

  [Symbol.iterator]() {
    const release = this.#current();
    let next = 1;
    return new RecordIterator(() => this.#current(), release, (r) => (next <= r.count ? makeRecord(r, next++) : null));
  }

  search(text, options) {
    const release = this.#current();
    const mode = searchMode(options);
    let start = 1;
    if (options && options.start !== undefined) start = recordNumber('options.start', options.start, 0xffffffff);
    let bytes;
    if (typeof text === 'string') {
      if (text.includes('\0')) throw argValue('text', 'cannot hold a NUL character', text);
      bytes = addon.toGbk(text);  // null: a character GBK lacks, in no record
    } else if (!this.#utf8 && text instanceof Uint8Array) {
      if (text.includes(0)) throw argValue('text', 'cannot hold a NUL byte', text);
      bytes = Buffer.from(text);
    } else {
      throw argType('text', this.#utf8 ? 'of type string' : 'of type string or an instance of Buffer (GBK)', text);
    }
    let next = bytes === null || bytes.length === 0 ? 0 : start;
    return new RecordIterator(() => this.#current(), release, (r) => {
      if (next === 0) return null;
      const found = r.native.search(bytes, mode, next);
      next = found === 0 || found === 0xffffffff ? 0 : found + 1;
      return found === 0 ? null : recordOf(r, found);
    });
  }

  close() {
    const release = this.#release;
    if (release === null) return;
    this.#release = null;
    if (this.#stopWatching) this.#stopWatching();
    this.#stopWatching = null;
    release.native.close();
  }

  // For watch.js: the release that replaces the current one between two
  // calls, and what stops the watch at close().
  static [kAdopt](db, native) {
    if (db.#release === null) {
      native.close();
      return false;
    }
    const old = db.#release;
    db.#release = makeRelease(native);
    retire(old);
    return true;
  }

  static [kOnClose](db, stop) {
    db.#stopWatching = stop;
  }
}

module.exports = { Database, kCreate, kAdopt, kOnClose };
