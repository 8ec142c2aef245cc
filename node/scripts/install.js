'use strict';
// npm install: builds the addon with node-gyp against the headers of the
// Node.js that runs this (Debian's nodejs installs them in
// /usr/include/node), and never downloads headers. Without them it stops
// and says which package to install.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// node-gyp's --nodedir: the prefix whose include/node holds the headers.
function nodeDir() {
  const given = process.env.npm_config_nodedir;
  if (given) return given;
  const prefix = path.resolve(path.dirname(process.execPath), '..');
  for (const dir of [prefix, '/usr', '/usr/local']) {
    if (fs.existsSync(path.join(dir, 'include', 'node', 'node_api.h'))) return dir;
  }
  return null;
}

const dir = nodeDir();
if (!dir) {
  console.error(
    'norrith: the Node.js headers (node_api.h) are not installed, and this package does not download them.\n' +
      "Install them with your system's packages (on Debian: apt install libnode-dev, or nodejs-dev),\n" +
      'or point npm at them: npm install --nodedir=PREFIX, where PREFIX/include/node holds node_api.h.');
  process.exit(1);
}
// npm gives its own node-gyp to install scripts; else the one on PATH.
const gyp = process.env.npm_config_node_gyp;
const [command, args] = gyp ? [process.execPath, [gyp]] : ['node-gyp', []];
const done = spawnSync(command, [...args, 'rebuild', `--nodedir=${dir}`], {
  stdio: 'inherit',
  cwd: path.resolve(__dirname, '..'),
});
if (done.error) {
  console.error(`norrith: could not run node-gyp: ${done.error.message}`);
  process.exit(1);
}
process.exit(done.status ?? 1);
