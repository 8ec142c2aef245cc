'use strict';
// npm pack, then npm install of the tarball in an empty folder, as a user
// does: the addon builds there with node-gyp from the library's sources in
// the tarball, against the Node.js headers installed on the machine, and
// the README's example runs. node-addon-api comes from the npm registry, or
// from npm's cache when it has it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { folder, readmeExample } = require('../helpers');

const source = process.env.NORRITH_SOURCE;
const npm = (args, cwd, env = {}) =>
  execFileSync('npm', [...args, '--no-audit', '--no-fund', '--prefer-offline', '--loglevel=error'], {
    cwd, encoding: 'utf8', env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'],
  });

test('the packed tarball installs in an empty folder, builds without downloading headers, and runs', () => {
  // npm pack in a copy of the repository's parts it reads, so that its
  // prepack step writes nothing into the source tree.
  const stage = path.join(folder, 'stage');
  const files = ['package.json', 'binding.gyp', 'index.d.ts', 'index.mjs', 'lib', 'src', 'scripts'];
  for (const file of files) fs.cpSync(path.join(source, 'node', file), path.join(stage, 'node', file), { recursive: true });
  for (const dir of ['database_library', 'bindings']) fs.cpSync(path.join(source, dir), path.join(stage, dir), { recursive: true });
  fs.copyFileSync(path.join(source, 'LICENSE'), path.join(stage, 'LICENSE'));
  const { version } = JSON.parse(fs.readFileSync(path.join(stage, 'node', 'package.json'), 'utf8'));
  npm(['pack', '--pack-destination', folder], path.join(stage, 'node'));
  const tarball = path.join(folder, `norrith-${version}.tgz`);
  const listed = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' }).split('\n');
  for (const file of ['package/database_library/NorrithSources.cmake', 'package/database_library/lookup/AnswerSlot.h',
    'package/bindings/GbkCodes.cpp', 'package/bindings/DottedQuad.h',
    'package/src/Addon.cpp', 'package/lib/index.js', 'package/index.d.ts', 'package/LICENSE', 'package/binding.gyp']) {
    assert.ok(listed.includes(file), `the tarball has no ${file}`);
  }
  assert.ok(!listed.some((file) => /\/(test|build|node_modules)\//.test(file)), 'the tarball holds tests or build output');
  for (const dir of ['database_library', 'bindings'])
    assert.ok(!fs.existsSync(path.join(stage, 'node', dir)), `npm pack left the copy of ${dir} behind`);

  // node-gyp keeps downloaded headers in its devdir: an empty one stays empty.
  const app = path.join(folder, 'app');
  const devdir = path.join(folder, 'node-gyp-devdir');
  fs.mkdirSync(app);
  fs.mkdirSync(devdir);
  // Unoptimised: this test only shows that it builds and answers.
  npm(['install', tarball], app, { npm_config_devdir: devdir, CXXFLAGS: '-O0', CFLAGS: '-O0' });
  assert.deepEqual(fs.readdirSync(devdir), [], 'node-gyp downloaded headers');
  assert.ok(fs.existsSync(path.join(app, 'node_modules', 'norrith', 'build', 'Release', 'norrith.node')));

  const { example, sample, expected } = readmeExample();
  fs.copyFileSync(example, path.join(app, 'lookup-node.js'));
  const output = execFileSync(process.execPath, ['lookup-node.js', sample], { cwd: app, encoding: 'utf8' });
  assert.match(output.trim().split('\n').at(-1), expected);
  const esm = execFileSync(process.execPath, ['--input-type=module', '-e',
    "import { openSync, version } from 'norrith'; console.log(version, openSync(process.argv[1]).length)", sample],
  { cwd: app, encoding: 'utf8' });
  assert.equal(esm.trim(), `${version} 3`);
});
