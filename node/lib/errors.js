'use strict';
// Errors as Node's own: each an Error with a `code`.
const os = require('node:os');
const util = require('node:util');

// norrith_open's statuses (norrith.h).
const INVALID = 1;
const CANNOT_OPEN = 2;
const READ_ERROR = 3;
const TOO_LARGE = 4;
const NO_MEMORY = 5;

const { EIO, EFBIG, ENOMEM, EINVAL } = os.constants.errno;

function describe(value) {
  if (value === null || value === undefined) return String(value);
  if (typeof value === 'string') return `'${value.length > 28 ? `${value.slice(0, 25)}...` : value}'`;
  if (typeof value === 'function') return `function ${value.name || '(anonymous)'}`;
  if (typeof value === 'object') {
    const name = value.constructor && value.constructor.name;
    return name ? `an instance of ${name}` : util.inspect(value, { depth: -1 });
  }
  return `type ${typeof value} (${util.inspect(value)})`;
}

function withCode(error, code, extra) {
  error.code = code;
  return Object.assign(error, extra);
}

function argType(name, expected, value) {
  return withCode(
    new TypeError(`The "${name}" argument must be ${expected}. Received ${describe(value)}`), 'ERR_INVALID_ARG_TYPE');
}

function argValue(name, reason, value) {
  return withCode(new TypeError(`The argument '${name}' ${reason}. Received ${describe(value)}`), 'ERR_INVALID_ARG_VALUE');
}

function outOfRange(message) {
  return withCode(new RangeError(message), 'ERR_OUT_OF_RANGE');
}

function closed() {
  return withCode(new Error('The database is closed'), 'ERR_NORRITH_CLOSED');
}

// An error of the addon's open functions as Node's fs gives them: ENOENT,
// EACCES and the like with errno, syscall and path for a file that cannot be
// read; ERR_NORRITH_INVALID_DATABASE with the library's message for one that
// is no database.
function openError(raw, shownPath) {
  const status = raw.norrithStatus;
  if (status === undefined) return raw;
  if (status === INVALID) {
    return withCode(new Error(raw.message), 'ERR_NORRITH_INVALID_DATABASE', { path: shownPath });
  }
  let errno = EINVAL;
  if (status === CANNOT_OPEN || status === READ_ERROR) errno = raw.norrithErrno || EIO;
  else if (status === TOO_LARGE) errno = EFBIG;
  else if (status === NO_MEMORY) errno = ENOMEM;
  const [code, description] = util.getSystemErrorMap().get(-errno) || [`E${errno}`, raw.message];
  const error = new Error(`${code}: ${description}, open '${shownPath}'`);
  return withCode(error, code, { errno: -errno, syscall: 'open', path: shownPath });
}

module.exports = { describe, argType, argValue, outOfRange, closed, openError };
