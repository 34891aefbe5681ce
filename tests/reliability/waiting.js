'use strict';
// Waiting on files the agent writes, shared by the reliability tests.
const fs = require('node:fs');

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// Polls `condition` every 20 ms until it gives a truthy value, which it
// returns; throws after `patienceMs`.
async function waitFor(what, condition, patienceMs) {
  const started = Date.now();
  for (;;) {
    const value = condition();
    if (value) return value;
    if (Date.now() - started > patienceMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// The file's text, or null while it is not there (or cannot be read).
const readIfThere = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return null; } };

module.exports = { sleep, waitFor, readIfThere };
