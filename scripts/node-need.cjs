// What node the front end's packages need, read from ui/package-lock.json
// (every package's `engines.node`), so the need follows the lock file.
//
//   node scripts/node-need.cjs check v18.20.4
//     exits 0 when that version meets every range; else prints the lowest
//     version that meets them all (else the ranges it misses, joined by
//     "; ") and exits 1.
//   node scripts/node-need.cjs require "the front end's tests"
//     exits 0 when the node running it meets every range; else prints to
//     stderr a sentence naming what needs which node and the command that
//     brings one, and exits 1.
//   npm view node versions --json | node scripts/node-need.cjs pick
//     prints the newest version of the list that meets every range, on an
//     even-numbered (long-term support) line when one does; exits 1 when
//     none does.
//
// QS_NODE_LOCK names another lock file. Runs on any node from 12 on, so that
// an old system node can tell that it is too old.
'use strict';
const fs = require('fs');
const path = require('path');

// The folder of the npm found on PATH (its bin/npm-cli.js's package).
function npmFolder() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    try {
      return path.dirname(path.dirname(fs.realpathSync(path.join(dir, 'npm'))));
    } catch (error) {
      // No npm in this folder.
    }
  }
  return null;
}

// npm's own copy of semver: present wherever npm is, before any npm install
// (Debian's node finds Debian's in its own module folders).
function loadSemver() {
  const places = [npmFolder(), path.join(__dirname, '..', 'ui')].filter(Boolean);
  for (const place of places) {
    try {
      return require(require.resolve('semver', { paths: [place] }));
    } catch (error) {
      // Not there: try the next place.
    }
  }
  return require('semver');
}

function neededRanges(lockFile) {
  const lock = JSON.parse(fs.readFileSync(lockFile, 'utf8'));
  const ranges = new Set();
  for (const entry of Object.values(lock.packages || {})) {
    const range = entry.engines && entry.engines.node;
    if (typeof range === 'string') ranges.add(range);
  }
  return [...ranges];
}

function main() {
  const semver = loadSemver();
  const lockFile = process.env.QS_NODE_LOCK || path.join(__dirname, '..', 'ui', 'package-lock.json');
  const ranges = neededRanges(lockFile);
  const meets = (version) => ranges.every((range) => semver.satisfies(version, range));
  const [command, argument] = process.argv.slice(2);
  // What `version` misses: null when it meets every range.
  const need = (version) => {
    const missed = ranges.filter((range) => !semver.satisfies(version, range));
    if (missed.length === 0) return null;
    const lowest = ranges
      .map((range) => semver.minVersion(range))
      .filter(Boolean)
      .sort(semver.compare)
      .find((candidate) => meets(candidate));
    return lowest ? `${lowest.version} or a later version they accept` : missed.join('; ');
  };
  if (command === 'check' && argument) {
    const missed = need(argument);
    if (missed === null) return 0;
    console.log(missed);
    return 1;
  }
  if (command === 'require' && argument) {
    const missed = need(process.version);
    if (missed === null) return 0;
    console.error(
      `${argument} need node ${missed}, and this is node ${process.version} (${process.execPath}). ` +
        'scripts/test.sh brings one and runs them; or run scripts/setup.sh once, then ' +
        '`source scripts/node-path.sh` to put that node first on PATH.',
    );
    return 1;
  }
  if (command === 'pick') {
    const versions = JSON.parse(fs.readFileSync(0, 'utf8')).filter((v) => semver.valid(v) && meets(v));
    const newest = (list) => list.sort(semver.rcompare)[0];
    const chosen = newest(versions.filter((v) => semver.major(v) % 2 === 0)) || newest(versions);
    if (!chosen) return 1;
    console.log(chosen);
    return 0;
  }
  console.error('usage: node-need.cjs check VERSION | require WHAT | pick < versions.json');
  return 2;
}

process.exitCode = main();
