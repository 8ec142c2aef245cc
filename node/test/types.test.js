'use strict';
// index.d.ts against a small typed example, with Debian's tsc
// (node-typescript) and Node's types from the build folder's npm folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { modulePath, folder } = require('./helpers');

function which(command) {
  const found = spawnSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim() : null;
}

const tsc = which('tsc');
const nodeTypes = process.env.NORRITH_NPM_MODULES && path.join(process.env.NORRITH_NPM_MODULES, '@types', 'node');
const skip = !tsc
  ? 'no tsc: install Debian\'s node-typescript (scripts/node-packages.txt)'
  : !nodeTypes || !fs.existsSync(path.join(nodeTypes, 'package.json'))
    ? 'no @types/node in the build folder (the CMake configure step installs it with npm)'
    : false;

const example = `
import { open, openSync, fromBuffer, Database, DatabaseRecord, NorrithError } from 'norrith';

async function main(file: string): Promise<string> {
  const db: Database<string> = await open(file, { watch: true });
  db.on('reload', () => console.log(db.length));
  db.on('error', (error: NorrithError) => console.log(error.code, error.path));
  const one: DatabaseRecord | null = db.lookup('192.0.2.1');
  const many: Array<DatabaseRecord | null> = db.lookupMany(new Uint32Array([1, 2]));
  const region: string = db.get(1).region;
  for (const record of db.search('example', { fields: ['org'], ignoreCase: true })) console.log(record.first);
  const gbk = openSync(file, { encoding: 'gbk' });
  const bytes: Buffer = gbk.get(1).org;
  const copy = fromBuffer(bytes);
  const [first] = [...copy];
  db.close();
  return \`\${one?.org} \${many.length} \${region} \${first.last} \${bytes.length}\`;
}
main(process.argv[2]);
`;

// What must not compile: a string where a GBK database gives Buffers, an
// option that is not one.
const wrong = `
import { openSync } from 'norrith';
const text: string = openSync('x', { encoding: 'gbk' }).get(1).region;
openSync('x', { encoding: 'latin1' });
`;

// Both in one program, the slow part of a run being Node's own types:
// skipLibCheck leaves those unchecked, not the example's use of ours.
function compile() {
  const project = path.join(folder, 'types');
  fs.mkdirSync(path.join(project, 'node_modules', '@types'), { recursive: true });
  fs.symlinkSync(modulePath, path.join(project, 'node_modules', 'norrith'), 'dir');
  fs.symlinkSync(nodeTypes, path.join(project, 'node_modules', '@types', 'node'), 'dir');
  fs.writeFileSync(path.join(project, 'right.ts'), example);
  fs.writeFileSync(path.join(project, 'wrong.ts'), wrong);
  return spawnSync(tsc, ['--noEmit', '--strict', '--skipLibCheck', '--target', 'es2020', '--module', 'commonjs',
    '--moduleResolution', 'node', '--types', 'node', 'right.ts', 'wrong.ts'], { cwd: project, encoding: 'utf8' });
}

test('the declarations compile with tsc --noEmit on a typed example, and refuse a wrong one', { skip }, () => {
  const done = compile();
  const errors = done.stdout.split('\n').filter((line) => /error TS/.test(line));
  assert.deepEqual(errors.filter((line) => !line.startsWith('wrong.ts')), [], done.stdout + done.stderr);
  assert.equal(errors.length, 2, done.stdout);
  assert.match(errors[0], /Type 'Buffer' is not assignable to type 'string'/);
  assert.match(errors[1], /^wrong.ts\(4,.*No overload matches this call/);
});
