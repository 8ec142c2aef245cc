'use strict';
// The compiled addon: node-gyp leaves it in build/Release/ (npm install);
// the project's CMake build and the Debian package put it beside package.json.
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const candidates = [path.join(root, 'build', 'Release', 'norrith.node'), path.join(root, 'norrith.node')];
const found = candidates.find((file) => fs.existsSync(file));
if (!found) {
  throw new Error(`norrith: the addon is not built: none of ${candidates.join(', ')} exists (npm install builds it)`);
}
module.exports = require(found);
