'use strict';
// watch: true. The database's folder is watched (fs.watch), for a new file
// renamed onto the database's name or the file written over. Once the name
// has been quiet for a moment, the file is opened off the main thread and,
// when it is a database, its release replaces the one in service between
// two calls ('reload'); when not, the release in service stays ('error').
// Neither the watch nor its timer keeps the process alive.
const fs = require('node:fs');
const path = require('node:path');
const { Database, kAdopt, kOnClose } = require('./Database');
const { openError } = require('./errors');
const addon = require('./addon');

// How long the file must be left alone before it is read: a writer that
// writes over it in several writes is done by then.
const SETTLE_MS = 50;

function stampOf(stats) {
  return `${stats.dev}:${stats.ino}:${stats.size}:${stats.mtimeNs}:${stats.ctimeNs}`;
}

// The stamp of the file as it is now, or null when it cannot be read.
function stampNow(fsPath) {
  try {
    return stampOf(fs.statSync(fsPath, { bigint: true }));
  } catch {
    return null;
  }
}

// Folder and name as fs.watch takes and gives them: a Buffer path is
// watched in bytes (latin1 keeps every byte as it is).
function split(fsPath) {
  if (typeof fsPath === 'string') return { folder: path.dirname(fsPath), name: path.basename(fsPath), encoding: 'utf8' };
  const text = fsPath.toString('latin1');
  return {
    folder: Buffer.from(path.dirname(text), 'latin1'),
    name: Buffer.from(path.basename(text), 'latin1'),
    encoding: 'buffer',
  };
}

function startWatch(db, fsPath, shownPath, utf8, stamp) {
  const { folder, name, encoding } = split(fsPath);
  let served = stamp;  // the file the release in service came from
  let failed = null;   // the last file that failed, reported once
  let timer = null;
  let reloading = false;
  let again = false;

  const report = (error) => {
    if (db.listenerCount('error') > 0) db.emit('error', error);
    else process.emitWarning(`norrith: ${shownPath} was not reloaded: ${error.message}`, { code: error.code });
  };

  const reload = async () => {
    if (reloading) {
      again = true;
      return;
    }
    reloading = true;
    try {
      do {
        again = false;
        const now = stampNow(fsPath);
        if (now === served || (now !== null && now === failed) || db.closed) continue;
        let native;
        try {
          native = await addon.openFile(fsPath, utf8);
        } catch (raw) {
          failed = now;
          if (!db.closed) report(openError(raw, shownPath));
          continue;
        }
        if (Database[kAdopt](db, native)) {
          served = now;
          failed = null;
          db.emit('reload');
        }
      } while (again && !db.closed);
    } finally {
      reloading = false;
    }
  };

  const poke = () => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      reload().catch(report);
    }, SETTLE_MS);
    timer.unref();
  };

  const watcher = fs.watch(folder, { persistent: false, encoding }, (event, filename) => {
    if (filename === null || filename === undefined) poke();
    else if (typeof filename === 'string' ? filename === name : name.equals(filename)) poke();
  });
  watcher.on('error', (error) => report(error));
  Database[kOnClose](db, () => {
    if (timer) clearTimeout(timer);
    watcher.close();
  });
}

module.exports = { startWatch, stampNow };
