'use strict';
// The Norrith library's sources for the addon, from its one list
// (database_library/NorrithSources.cmake), which CMake reads too, and the
// code the addon shares with the Python module (bindings/, every file).
//
//   node scripts/library.js sources   the .cpp files of both, for binding.gyp
//   node scripts/library.js dirs      their folders, for binding.gyp's include_dirs
//   node scripts/library.js copy      before npm pack: both into the package
//   node scripts/library.js remove    after npm pack: the copies out again
//
// In the repository both live beside this package (../database_library,
// ../bindings); in a packed tarball, inside it, copied there by `copy`.
const fs = require('node:fs');
const path = require('node:path');

const packageDir = path.resolve(__dirname, '..');
const inside = path.join(packageDir, 'database_library');
const beside = path.join(packageDir, '..', 'database_library');
const sharedInside = path.join(packageDir, 'bindings');
const sharedBeside = path.join(packageDir, '..', 'bindings');
const licenceBeside = path.join(packageDir, '..', 'LICENSE');

function libraryDir() {
  if (fs.existsSync(path.join(inside, 'NorrithSources.cmake'))) return inside;
  if (fs.existsSync(path.join(beside, 'NorrithSources.cmake'))) return beside;
  throw new Error(`norrith: the library's sources are neither in ${inside} nor in ${beside}`);
}

// The library's folder tells which tree this is: the shared code sits
// where the library does.
function sharedDir() {
  const dir = libraryDir() === inside ? sharedInside : sharedBeside;
  if (!fs.existsSync(dir)) throw new Error(`norrith: the addon's shared sources are not in ${dir}`);
  return dir;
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
  fs.rmSync(sharedInside, { recursive: true, force: true });
  fs.cpSync(sharedBeside, sharedInside, { recursive: true });
  fs.copyFileSync(licenceBeside, path.join(packageDir, 'LICENSE'));
}

function remove() {
  // Only copies: in a packed tree the folders inside are the only ones.
  if (!fs.existsSync(path.join(beside, 'NorrithSources.cmake'))) return;
  fs.rmSync(inside, { recursive: true, force: true });
  fs.rmSync(sharedInside, { recursive: true, force: true });
  fs.rmSync(path.join(packageDir, 'LICENSE'), { force: true });
}

const verb = process.argv[2];
if (verb === 'sources') {
  const dir = libraryDir();
  for (const file of sourceList(dir)) if (file.endsWith('.cpp')) console.log(relative(path.join(dir, file)));
  const shared = sharedDir();
  for (const file of fs.readdirSync(shared).sort()) if (file.endsWith('.cpp')) console.log(relative(path.join(shared, file)));
} else if (verb === 'dirs') {
  console.log(relative(libraryDir()));
  console.log(relative(sharedDir()));
} else if (verb === 'copy') {
  copy();
} else if (verb === 'remove') {
  remove();
} else {
  console.error('usage: node scripts/library.js sources|dirs|copy|remove');
  process.exit(2);
}
