'use strict';
// The Norrith library's sources for the addon, from its one list
// (database_library/NorrithSources.cmake), which CMake reads too.
//
//   node scripts/library.js sources   the .cpp files, for binding.gyp
//   node scripts/library.js dir       the library's folder, for binding.gyp
//   node scripts/library.js copy      before npm pack: the library into the package
//   node scripts/library.js remove    after npm pack: the copy out again
//
// In the repository the library lives beside this package (../database_library);
// in a packed tarball, inside it (database_library/), copied there by `copy`.
const fs = require('node:fs');
const path = require('node:path');

const packageDir = path.resolve(__dirname, '..');
const inside = path.join(packageDir, 'database_library');
const beside = path.join(packageDir, '..', 'database_library');
const licenceBeside = path.join(packageDir, '..', 'LICENSE');

function libraryDir() {
  if (fs.existsSync(path.join(inside, 'NorrithSources.cmake'))) return inside;
  if (fs.existsSync(path.join(beside, 'NorrithSources.cmake'))) return beside;
  throw new Error(`norrith: the library's sources are neither in ${inside} nor in ${beside}`);
}

function sourceList(dir) {
  const text = fs.readFileSync(path.join(dir, 'NorrithSources.cmake'), 'utf8');
  const list = /set\(NORRITH_SOURCES([^)]*)\)/.exec(text.replace(/#[^\n]*/g, ''));
  if (!list) throw new Error(`norrith: no NORRITH_SOURCES list in ${dir}/NorrithSources.cmake`);
  return list[1].split(/\s+/).filter(Boolean);
}

// Paths as binding.gyp takes them: relative to the package, with slashes.
const relative = (file) => path.relative(packageDir, file).split(path.sep).join('/');

function copy() {
  if (!fs.existsSync(path.join(beside, 'NorrithSources.cmake'))) return;  // already a packed tree
  fs.rmSync(inside, { recursive: true, force: true });
  // The list names the headers that CMake should know of; the files include
  // a few more, so every header goes in.
  const headers = fs.readdirSync(beside, { recursive: true }).filter((file) => /\.(h|inc)$/.test(file));
  for (const file of new Set(['NorrithSources.cmake', ...sourceList(beside), ...headers])) {
    fs.mkdirSync(path.dirname(path.join(inside, file)), { recursive: true });
    fs.copyFileSync(path.join(beside, file), path.join(inside, file));
  }
  fs.copyFileSync(licenceBeside, path.join(packageDir, 'LICENSE'));
}

function remove() {
  // Only a copy: in a packed tree the library inside is the only one.
  if (!fs.existsSync(path.join(beside, 'NorrithSources.cmake'))) return;
  fs.rmSync(inside, { recursive: true, force: true });
  fs.rmSync(path.join(packageDir, 'LICENSE'), { force: true });
}

const verb = process.argv[2];
if (verb === 'sources') {
  const dir = libraryDir();
  for (const file of sourceList(dir)) if (file.endsWith('.cpp')) console.log(relative(path.join(dir, file)));
} else if (verb === 'dir') {
  console.log(relative(libraryDir()));
} else if (verb === 'copy') {
  copy();
} else if (verb === 'remove') {
  remove();
} else {
  console.error('usage: node scripts/library.js sources|dir|copy|remove');
  process.exit(2);
}
