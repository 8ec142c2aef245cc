'use strict';
// norrith: IPv4 location databases in the QQWry .dat format, read by the
// Norrith library. open() reads and checks the file off the main thread;
// lookups, batches and searches then answer from memory.
const path = require('node:path');
const { fileURLToPath } = require('node:url');
const { Database, kCreate } = require('./Database');
const { argType, argValue, openError } = require('./errors');
const { startWatch, stampNow } = require('./watch');
const addon = require('./addon');
const { version } = require('../package.json');

// What the open functions take: the path as the file system and the addon
// take it (a string, or a Buffer of its bytes), as shown in messages, and
// the options.
function openArguments(file, options) {
  let fsPath = file;
  if (file instanceof URL) fsPath = fileURLToPath(file);
  if (typeof fsPath === 'string') {
    if (fsPath.includes('\0')) throw argValue('path', 'must be a string without null bytes', file);
    fsPath = path.resolve(fsPath);
  } else if (Buffer.isBuffer(fsPath)) {
    if (fsPath.includes(0)) throw argValue('path', 'must be a Buffer without null bytes', file);
    if (fsPath[0] !== 0x2f) fsPath = Buffer.concat([Buffer.from(`${process.cwd()}/`), fsPath]);
  } else {
    throw argType('path', 'of type string or an instance of Buffer or URL', file);
  }
  const { utf8, watch } = openOptions(options, true);
  return { fsPath, shown: fsPath.toString(), utf8, watch };
}

function openOptions(options, canWatch) {
  if (options === undefined) return { utf8: true, watch: false };
  if (options === null || typeof options !== 'object') throw argType('options', 'of type object', options);
  const { encoding = 'utf8', watch = false } = options;
  if (typeof encoding !== 'string') throw argType('options.encoding', 'of type string', encoding);
  if (encoding !== 'utf8' && encoding !== 'utf-8' && encoding !== 'gbk') {
    throw argValue('options.encoding', "must be 'utf8' or 'gbk'", encoding);
  }
  if (typeof watch !== 'boolean') throw argType('options.watch', 'of type boolean', watch);
  if (watch && !canWatch) throw argValue('options.watch', 'must be false for a database held in memory', watch);
  return { utf8: encoding !== 'gbk', watch };
}

function made(native, fsPath, shown, utf8, watch, stamp) {
  const db = Database[kCreate](native, shown, utf8);
  if (watch) startWatch(db, fsPath, shown, utf8, stamp);
  return db;
}

/** Opens the database file at `file`; a Promise of the Database. */
async function open(file, options) {
  const { fsPath, shown, utf8, watch } = openArguments(file, options);
  const stamp = watch ? stampNow(fsPath) : null;
  let native;
  try {
    native = await addon.openFile(fsPath, utf8);
  } catch (raw) {
    throw openError(raw, shown);
  }
  return made(native, fsPath, shown, utf8, watch, stamp);
}

/** open(), blocking until the file is read and checked. */
function openSync(file, options) {
  const { fsPath, shown, utf8, watch } = openArguments(file, options);
  const stamp = watch ? stampNow(fsPath) : null;
  let native;
  try {
    native = addon.openFileSync(fsPath, utf8);
  } catch (raw) {
    throw openError(raw, shown);
  }
  return made(native, fsPath, shown, utf8, watch, stamp);
}

/** Opens a database held in memory (a Buffer, TypedArray, DataView or ArrayBuffer), which is copied. */
function fromBuffer(bytes, options) {
  let view;
  if (ArrayBuffer.isView(bytes)) view = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  else if (bytes instanceof ArrayBuffer || bytes instanceof SharedArrayBuffer) view = new Uint8Array(bytes);
  else throw argType('buffer', 'an instance of Buffer, TypedArray, DataView or ArrayBuffer', bytes);
  const { utf8 } = openOptions(options, false);
  let native;
  try {
    native = addon.openMemory(view, utf8);
  } catch (raw) {
    throw openError(raw, '(memory)');
  }
  return Database[kCreate](native, '(memory)', utf8);
}

module.exports = { open, openSync, fromBuffer, Database, version, libraryVersion: addon.libraryVersion };
