'use strict';
// import { open } from 'norrith', from a module in a folder whose
// node_modules holds the package, as an installed one does.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { modulePath, folder, makeDatabase } = require('./helpers');

test('an ESM import gives the named exports and the default', () => {
  const app = path.join(folder, 'esm-app');
  fs.mkdirSync(path.join(app, 'node_modules'), { recursive: true });
  fs.symlinkSync(modulePath, path.join(app, 'node_modules', 'norrith'), 'dir');
  fs.writeFileSync(path.join(app, 'main.mjs'), `
    import { open, openSync, fromBuffer, Database, version } from 'norrith';
    import norrith from 'norrith';
    const db = await open(process.argv[2]);
    const record = db.lookup('192.0.2.1');
    console.log(JSON.stringify({
      org: record.org, isDatabase: db instanceof Database, same: norrith.open === open,
      functions: [openSync, fromBuffer].every((f) => typeof f === 'function'), version,
    }));`);
  const output = execFileSync(process.execPath, [path.join(app, 'main.mjs'), makeDatabase()], { encoding: 'utf8' });
  const { version } = require(path.join(modulePath, 'package.json'));
  assert.deepEqual(JSON.parse(output), { org: 'example.com', isDatabase: true, same: true, functions: true, version });
});
