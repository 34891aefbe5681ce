'use strict';
// Runs a snippet in a fresh host process (the same renamed executable as the
// test) so that each run starts from a freshly loaded addon. The addon's
// standard output goes to a file of its own; the snippet hands its results
// back through another file as JSON.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const addonPath = path.join(process.env.ADDON_DIR, 'volume_bridge.node');
let runs = 0;

// body: function source taking (addon) and returning a JSON-able value.
function runInHost(body, extraEnv = {}) {
  const base = path.join(os.tmpdir(), `volume-bridge-${process.pid}-${runs++}`);
  const stdoutFile = `${base}.out`;
  const resultFile = `${base}.json`;
  const script = `
    const addon = require(${JSON.stringify(addonPath)});
    const value = (${body})(addon);
    require('node:fs').writeFileSync(${JSON.stringify(resultFile)}, JSON.stringify(value));`;
  const out = fs.openSync(stdoutFile, 'w');
  let child;
  try {
    child = spawnSync(process.execPath, ['-e', script], {
      stdio: ['ignore', out, 'ignore'],
      env: { ...process.env, ...extraEnv },
      timeout: 60000,
    });
  } finally {
    fs.closeSync(out);
  }
  const stdout = fs.readFileSync(stdoutFile, 'latin1');
  fs.rmSync(stdoutFile, { force: true });
  let result;
  if (fs.existsSync(resultFile)) {
    result = JSON.parse(fs.readFileSync(resultFile, 'utf8'));
    fs.rmSync(resultFile, { force: true });
  }
  return { status: child.status, stdout, result, error: child.error };
}

module.exports = { addonPath, runInHost };
