'use strict';
// Runs a snippet in a fresh host process (the same renamed executable as the
// test) so that each run starts from a freshly loaded addon. The addon's
// standard output goes to a file of its own; the snippet hands its results
// back through another file as JSON.
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const addonPath = path.join(process.env.ADDON_DIR, 'volume_bridge.node');
let runs = 0;

// body: function source taking (addon) and returning a JSON-able value, or
// a promise of one; preamble: statements run before the addon is loaded.
function runInHost(body, preamble = '') {
  const base = path.join(os.tmpdir(), `volume-bridge-${process.pid}-${runs++}`);
  const stdoutFile = `${base}.out`;
  const resultFile = `${base}.json`;
  const script = `${preamble}
    const addon = require(${JSON.stringify(addonPath)});
    Promise.resolve((${body})(addon)).then((value) => {
      require('node:fs').writeFileSync(${JSON.stringify(resultFile)}, JSON.stringify(value));
    });`;
  const out = fs.openSync(stdoutFile, 'w');
  let child;
  try {
    child = spawnSync(process.execPath, ['-e', script], {
      stdio: ['ignore', out, 'ignore'],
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

const line = (text) => `[AUDIO-NATIVE] ${text}`;
const ALREADY = [line('initialize() called'), line('COM already initialized')];

// What initializeAudio writes when it gets all the way to the session
// manager; comResult is what the first CoInitializeEx returned, in hex.
function readyTrace(comResult) {
  return [
    line('initialize() called'),
    line(`CoInitializeEx(COINIT_MULTITHREADED) result: 0x${comResult}`),
    line('COM initialized successfully'),
    line('CoCreateInstance result: 0x00000000'),
    line('Device enumerator created successfully'),
    line('GetDefaultAudioEndpoint result: 0x00000000'),
    line('Default audio endpoint obtained'),
    line('Activate result: 0x00000000'),
    line('initialize() returning: true'),
  ];
}

// Standard output as its lines; every trace line ends with a newline.
function traceLines(stdout) {
  assert.ok(stdout.endsWith('\n'), `unterminated trace: ${JSON.stringify(stdout)}`);
  return stdout.slice(0, -1).split('\n');
}

// initializeAudio twice, both queries for the host's own process (it plays
// nothing, so it owns no session), cleanupAudio twice, initializeAudio
// again. Returns the results (undefined as 'undefined') and the trace.
function runLifecycle() {
  const run = runInHost(`(a) => [
    a.initializeAudio(), a.initializeAudio(),
    a.hasActiveAudioSession(process.pid), a.muteProcess(process.pid, true),
    a.cleanupAudio(), a.cleanupAudio(), a.initializeAudio(),
  ].map((v) => v === undefined ? 'undefined' : v)`);
  assert.strictEqual(run.status, 0, `host exit ${run.status} ${run.error}`);
  return { results: run.result, lines: traceLines(run.stdout) };
}

module.exports = { addonPath, runInHost, runLifecycle, line, ALREADY, readyTrace, traceLines };
