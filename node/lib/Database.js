'use strict';
// Database: an open database, one release of it at a time. Its calls go to
// the addon's Release, which answers with numbers (Release.h says why);
// the record objects are made here from them.
const { EventEmitter } = require('node:events');
const { argType, argValue, outOfRange, closed } = require('./errors');
const addon = require('./addon');

const SEARCH_REGION = 1;
const SEARCH_ORG = 2;
const SEARCH_EXACT = 4;
const SEARCH_IGNORE_CASE = 8;

const kCreate = Symbol('norrith.create');
const kAdopt = Symbol('norrith.adopt');
const kOnClose = Symbol('norrith.onClose');

// The dotted form of each octet, with the dot that follows it: an address's
// text is then three joins of shared strings instead of a number printed
// four times.
const OCTET_DOT = Array.from({ length: 256 }, (_, n) => `${n}.`);
const OCTET = Array.from({ length: 256 }, (_, n) => `${n}`);

function dotted(address) {
  return OCTET_DOT[address >>> 24] + OCTET_DOT[(address >>> 16) & 255] + OCTET_DOT[(address >>> 8) & 255] +
    OCTET[address & 255];
}

// Records as the answers give them, by record number: their dotted first
// and last, made once and then shared by the answers that give the record,
// and their texts. A direct-mapped cache, so that its memory stays bounded
// however many records the lookups meet. It starts small, so that an open
// stays cheap, and doubles, between two calls, each time it has missed as
// often as it has slots, up to MAX_SLOTS slots (about 6 MiB with the strings).
const MIN_SLOTS = 1024;
const MAX_SLOTS = 65536;

function recordCache(size) {
  return {
    mask: size - 1,
    keys: new Uint32Array(size),  // record numbers; 0 for none
    // first, last, region and org of the record in slot s at 4s to 4s + 3:
    // side by side, in one or two cache lines.
    fields: new Array(size * 4),
    misses: 0,
  };
}

// The release's cache for the call that begins.
function cacheOf(release) {
  const cache = release.cache;
  if (cache.misses <= cache.mask || cache.mask === MAX_SLOTS - 1) return cache;
  return (release.cache = recordCache((cache.mask + 1) * 2));
}

// Record `index` into `slot`, from the four numbers at numbers[at]: first,
// last, and the ids of its texts in `texts`.
function remember(cache, texts, slot, index, numbers, at) {
  const fields = cache.fields;
  cache.misses += 1;
  cache.keys[slot] = index;
  fields[slot * 4] = dotted(numbers[at]);
  fields[slot * 4 + 1] = dotted(numbers[at + 1]);
  fields[slot * 4 + 2] = texts[numbers[at + 2]];
  fields[slot * 4 + 3] = texts[numbers[at + 3]];
}

// A new record object from the fields at fields[at]; a GBK record gets
// Buffers of its own.
function utf8Record(fields, at, index) {
  return { index, first: fields[at], last: fields[at + 1], region: fields[at + 2], org: fields[at + 3] };
}

function gbkRecord(fields, at, index) {
  return {
    index,
    first: fields[at],
    last: fields[at + 1],
    region: Buffer.from(fields[at + 2]),
    org: Buffer.from(fields[at + 3]),
  };
}

// Lookups that JavaScript answers itself: a call into the addon costs more
// than the search. Once a release has answered TABLE_AFTER lookups through
// the addon, each further one fills the first and last address of the next
// TABLE_PIECE records (8 bytes a record), so that no call waits long; once
// all are there, a table on the top 16 bits of the address (256 KiB) says
// which records start inside each /16, and a binary search among those
// finds the record. Only for ranges that ascend without overlapping, where
// the record that holds an address is the last to start at or below it;
// other files keep asking the addon.
const TABLE_AFTER = 2048;
const TABLE_PIECE = 8192;  // about half a millisecond of the addon's time

function advanceTable(release) {
  if (release.untilTable > 0) {
    release.untilTable -= 1;
    return;
  }
  if (release.ranges === null) {
    try {
      release.ranges = new Uint32Array(release.count * 2);
      release.top = new Uint32Array(65537);
    } catch {
      release.table = false;  // no room for it: the addon answers, as before
      release.ranges = null;
      return;
    }
  }
  const { ranges, top } = release;
  const from = release.filled + 1;
  const to = release.native.fillRanges(ranges, from, from + TABLE_PIECE - 1);
  // top[h]: how many records start below h << 16, set for each /16 up to
  // the one where the record at hand starts, as the records come.
  let high = release.topFilled;
  for (let n = from; n <= to; n++) {
    const first = ranges[2 * n - 2];
    if (first > ranges[2 * n - 1] || (n > 1 && first <= ranges[2 * n - 3])) {
      release.table = false;
      release.ranges = null;
      release.top = null;
      return;
    }
    for (const its = first >>> 16; high <= its; high++) top[high] = n - 1;
  }
  release.filled = to;
  release.topFilled = high;
  if (to < release.count) return;
  for (; high <= 65536; high++) top[high] = release.count;
  release.table = top;
}

// The number of the record that holds `address`, or 0.
function findRecord(top, ranges, address) {
  const high = address >>> 16;
  let low = top[high];
  let above = top[high + 1];
  while (low < above) {
    const middle = (low + above) >>> 1;
    if (ranges[2 * middle] <= address) low = middle + 1;
    else above = middle;
  }
  // `low` records start at or below the address; the last of them is number `low`.
  return low !== 0 && ranges[2 * low - 1] >= address ? low : 0;
}

// One release: the addon's handle, the array it writes a record's numbers
// into and the texts it has met. Iterators that began on it keep it open
// through a reload.
function makeRelease(native, utf8) {
  const scratch = new Uint32Array(4);
  const texts = [];
  // The addon's calls bound to the handle, which the state keeps alive.
  const { lookup, record } = native.bind(scratch, texts);
  const count = native.count();
  return {
    native, lookup, record, scratch, texts, make: utf8 ? utf8Record : gbkRecord, count, users: 0, retired: false,
    cache: recordCache(MIN_SLOTS),
    // The lookups' own table: null while not yet built, false for a file it does not suit.
    table: null, ranges: null, top: null, filled: 0, topFilled: 0, untilTable: TABLE_AFTER,
  };
}

// A dotted address's number, or -1 for anything the addon would refuse
// (four decimal octets 0 to 255, no leading zeros), which the addon is then
// given to say why. Read here, the address crosses to the addon as a
// number, which costs less than a string.
//
// An octet at a time, its up to three digits read without a loop: the
// addresses callers hand in are often joined strings (V8's cons strings),
// where each character read costs more than a branch.
function parseDotted(text) {
  const length = text.length;
  if (length < 7 || length > 15) return -1;
  let value = 0;
  let at = 0;
  for (let k = 0; k < 4; k++) {
    let octet = text.charCodeAt(at) - 48;
    if (!(octet >= 0 && octet <= 9)) return -1;
    at += 1;
    // The character after the octet's digits, less 48: -2 for a dot, -48 past the end.
    let next = at < length ? text.charCodeAt(at) - 48 : -48;
    if (next >= 0 && next <= 9) {
      if (octet === 0) return -1;  // a leading zero
      octet = octet * 10 + next;
      at += 1;
      next = at < length ? text.charCodeAt(at) - 48 : -48;
      if (next >= 0 && next <= 9) {
        octet = octet * 10 + next;
        if (octet > 255) return -1;
        at += 1;
        next = at < length ? text.charCodeAt(at) - 48 : -48;
      }
    }
    value = value * 256 + octet;
    if (k < 3) {
      if (next !== -2) return -1;
      at += 1;
    } else if (at !== length) {
      return -1;
    }
  }
  return value;
}

// An array of addresses as a Uint32Array, which the addon reads in place;
// null for anything else, or when one is bad: the addon then takes the
// elements one by one and names the first bad one.
function numbersOf(addresses) {
  if (!Array.isArray(addresses)) return null;
  const numbers = new Uint32Array(addresses.length);
  for (let k = 0; k < addresses.length; k++) {
    const address = addresses[k];
    const value = typeof address === 'string' ? parseDotted(address)
      : Number.isInteger(address) && address >= 0 && address <= 0xffffffff ? address : -1;
    if (value < 0) return null;
    numbers[k] = value;
  }
  return numbers;
}

function retire(release) {
  release.retired = true;
  if (release.users === 0) release.native.close();
}

// The record the last call of the release wrote, or null for 0.
function written(release, index) {
  if (index === 0) return null;
  const cache = cacheOf(release);
  const slot = index & cache.mask;
  if (cache.keys[slot] !== index) remember(cache, release.texts, slot, index, release.scratch, 0);
  return release.make(cache.fields, slot * 4, index);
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
    this.#release = makeRelease(native, utf8);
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
    const value = typeof address === 'string' ? parseDotted(address)
      : typeof address === 'number' && address >= 0 && address <= 0xffffffff && Math.floor(address) === address ? address
        : -1;
    if (value < 0) return written(release, release.lookup(address));  // the addon says what is wrong with it
    const table = release.table;
    if (table) {
      const index = findRecord(table, release.ranges, value);
      if (index === 0) return null;
      const cache = cacheOf(release);
      const slot = index & cache.mask;
      if (cache.keys[slot] !== index) {
        release.record(index);
        remember(cache, release.texts, slot, index, release.scratch, 0);
      }
      return release.make(cache.fields, slot * 4, index);
    }
    if (table === null) advanceTable(release);
    return written(release, release.lookup(value));
  }

  lookupMany(addresses) {
    const release = this.#current();
    const numbers = release.native.lookupMany(numbersOf(addresses) || addresses);
    const { make, texts } = release;
    const cache = cacheOf(release);
    const fields = cache.fields;
    const records = new Array(numbers.length / 5);
    for (let k = 0, at = 0; k < records.length; k++, at += 5) {
      const index = numbers[at];
      if (index === 0) {
        records[k] = null;
        continue;
      }
      const slot = index & cache.mask;
      if (cache.keys[slot] !== index) remember(cache, texts, slot, index, numbers, at + 1);
      records[k] = make(fields, slot * 4, index);
    }
    return records;
  }

  get(number) {
    const release = this.#current();
    return written(release, release.record(recordNumber('number', number, release.count)));
  }

  [Symbol.iterator]() {
    const release = this.#current();
    let next = 1;
    return new RecordIterator(() => this.#current(), release, (r) => (next <= r.count ? written(r, r.record(next++)) : null));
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
      return written(r, found);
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
    db.#release = makeRelease(native, db.#utf8);
    retire(old);
    return true;
  }

  static [kOnClose](db, stop) {
    db.#stopWatching = stop;
  }
}

module.exports = { Database, kCreate, kAdopt, kOnClose };
