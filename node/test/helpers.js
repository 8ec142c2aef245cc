'use strict';
// What the tests share: the module of the build tree ($NORRITH_MODULE),
// and databases made by the norrith tool ($NORRITH_TOOL) from invented
// records. ctest sets both (node/CMakeLists.txt).
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`$${name} is not set: run the tests through ctest (node_module_tests)`);
  return value;
}

const modulePath = required('NORRITH_MODULE');
const tool = required('NORRITH_TOOL');
const norrith = require(modulePath);

// Ascending, with a gap (11.0.2.1 to 192.0.1.255) that no record holds; two
// records share a region; the org texts differ only in letter case; one
// record is a single address; one org is empty; the last record ends at
// 255.255.255.255.
const RECORDS = [
  ['0.0.0.0', '9.255.255.255', '保留地址', '本网络'],
  ['10.0.0.0', '10.255.255.255', '局域网', 'Example LAN'],
  ['11.0.0.0', '11.0.0.255', '示例网络', 'example.net'],
  ['11.0.1.0', '11.0.1.255', '示例网络', 'EXAMPLE.NET'],
  ['11.0.2.0', '11.0.2.0', '北京市', 'example.org'],
  ['192.0.2.0', '192.0.2.255', '测试网络', 'example.com'],
  ['192.0.3.0', '255.255.255.255', '未分配地址', ''],
];

// A folder of its own for each test file, removed at exit.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'norrith-node-'));
process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));

let made = 0;
function makeDatabase(records = RECORDS, name = `db${++made}.dat`) {
  const file = path.join(folder, name);
  const lines = records.map((record) => `${record.join('\t')}\n`).join('');
  execFileSync(tool, ['make', '-', file], { input: lines });
  return file;
}

// Many records of invented texts, with gaps between some, for the tests
// that compare every record with the tool's.
function manyRecords(count) {
  const records = [];
  let at = 0x01000000;
  const places = ['示例市', '测试县', 'Example Town', '北京市', '', 'Québec'];
  for (let k = 0; k < count; k++) {
    const size = 1 + ((k * 7919) % 4096);
    const first = at;
    const last = at + size - 1;
    records.push([dotted(first), dotted(last), `${places[k % places.length]}${k % 3 ? k : ''}`, `net${k % 17}.example.net`]);
    at = last + 1 + (k % 5 === 0 ? 1000 : 0);
  }
  return records;
}

function dotted(address) {
  return `${address >>> 24}.${(address >>> 16) & 255}.${(address >>> 8) & 255}.${address & 255}`;
}

function toNumber(text) {
  return text.split('.').reduce((value, octet) => value * 256 + Number(octet), 0);
}

// The tool's JSON lines, one object each.
function runTool(...args) {
  const output = execFileSync(tool, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  return output.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The README's Node.js example (scripts/readme-blocks.sh picks it out), and
// the database the install test runs the README's examples on: record 2 is
// 192.0.2.0 to 192.0.2.255, 示例网络, example.net.
function readmeExample() {
  const source = required('NORRITH_SOURCE');
  const blocks = path.join(folder, 'readme');
  execFileSync('bash', [path.join(source, 'scripts', 'readme-blocks.sh'), blocks, path.join(source, 'README.md')]);
  const example = path.join(blocks, 'examples', 'lookup-node.js');
  const sample = makeDatabase([
    ['0.0.0.0', '192.0.1.255', '未分配地址', ''],
    ['192.0.2.0', '192.0.2.255', '示例网络', 'example.net'],
    ['192.0.3.0', '255.255.255.255', '未分配地址', ''],
  ], 'sample.dat');
  return { example, sample, expected: /^192\.0\.2\.1: record 2\b.*, 示例网络, example\.net$/ };
}

module.exports = {
  readmeExample, norrith, modulePath, tool, folder, RECORDS, makeDatabase, manyRecords, dotted, toNumber, runTool };
