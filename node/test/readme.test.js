'use strict';
// The README's Node.js example, run against the module of the build tree.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { modulePath, readmeExample } = require('./helpers');

test("the README's Node.js example runs and prints record 2", () => {
  const { example, sample, expected } = readmeExample();
  const output = execFileSync(process.execPath, [example, sample], {
    encoding: 'utf8', env: { ...process.env, NODE_PATH: path.dirname(modulePath) },
  });
  const lines = output.trim().split('\n');
  assert.match(lines.at(-1), expected);
  assert.ok(lines.includes('192.0.2.255: record 2, 192.0.2.0 - 192.0.2.255'), output);
});
