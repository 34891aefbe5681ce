'use strict';
// volume_bridge in a host whose main thread and workers use it at once.
// Each environment gets its own test-made machine (fake_audio_host) with a
// target process id of its own, so a call that reached another
// environment's state would find no session of its target.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addonPath, runInHost, readyTrace, ALREADY, traceLines } = require('./audio_host.js');

const fakePath = path.join(process.env.FIXTURE_DIR, 'fake_audio_host.node');
const reportBase = path.join(os.tmpdir(), `volume-bridge-workers-${process.pid}`);
const reportOf = (name) => `${reportBase}-${name}.txt`;

// Source shared by the main thread and the workers: the four functions in
// a loop for `ms` milliseconds, tallied by result, then one more
// initializeAudio whose state only the environment's end gives back.
const LOOP_SOURCE = `(a, fake, target, ms) => {
  const tally = {};
  const note = (name, value) => { const k = name + ' ' + value; tally[k] = (tally[k] || 0) + 1; };
  for (const end = Date.now() + ms; Date.now() < end;) {
    note('initializeAudio', a.initializeAudio());
    note('hasActiveAudioSession', a.hasActiveAudioSession(target));
    note('mute', a.muteProcess(target, true));
    note('unmute', a.muteProcess(target, false));
    note('cleanupAudio', a.cleanupAudio());
  }
  note('initializeAudio', a.initializeAudio());
  return { tally, muted: fake.mutedSessions() };
}`;

// A worker: its own fakes first (so that their report runs after the
// addon's teardown), then the addon; it says when it is about to start.
const WORKER_SOURCE = `
  const { workerData, parentPort } = require('node:worker_threads');
  const fake = require(workerData.fakePath);
  fake.install(workerData.target, workerData.report);
  const a = require(workerData.addonPath);
  parentPort.postMessage('ready');
  parentPort.postMessage((${LOOP_SOURCE})(a, fake, workerData.target, workerData.ms));`;

const EXPECTED_TALLY_KEYS = [
  'cleanupAudio undefined', 'hasActiveAudioSession true', 'initializeAudio true', 'mute true', 'unmute true',
];

function readReport(name) {
  const file = reportOf(name);
  const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '(no report)';
  fs.rmSync(file, { force: true });
  return text;
}

test('the main thread and two workers loop over all four functions, each on its own state', () => {
  const names = ['main', 'worker1', 'worker2'];
  for (const name of names) fs.rmSync(reportOf(name), { force: true });
  const run = runInHost(`async (a) => {
    const { Worker } = require('node:worker_threads');
    const fake = require(${JSON.stringify(fakePath)});
    const workers = [1, 2].map((i) => new Worker(${JSON.stringify(WORKER_SOURCE)}, {
      eval: true,
      workerData: { fakePath: ${JSON.stringify(fakePath)}, addonPath: ${JSON.stringify(addonPath)},
                    report: ${JSON.stringify(reportBase)} + '-worker' + i + '.txt', target: 2000 + i, ms: 3000 },
    }));
    const outcomes = workers.map((w) => new Promise((resolve, reject) => {
      let result;
      w.on('message', (m) => { if (m !== 'ready') result = m; });
      w.on('error', reject);
      w.on('exit', (code) => (code === 0 ? resolve(result) : reject(new Error('worker exit ' + code))));
    }));
    await Promise.all(workers.map((w) => new Promise((resolve) => w.once('message', resolve))));
    const main = (${LOOP_SOURCE})(a, fake, 1234, 3000);
    return { main, workers: await Promise.all(outcomes) };
  }`, `require(${JSON.stringify(fakePath)}).install(1234, ${JSON.stringify(reportOf('main'))});`);
  const reports = Object.fromEntries(names.map((name) => [name, readReport(name)]));
  assert.strictEqual(run.status, 0, `host exit ${run.status} ${run.error}`);

  for (const [name, result] of [['main', run.result.main], ...run.result.workers.map((r, i) => [`worker${i + 1}`, r])]) {
    assert.deepStrictEqual(Object.keys(result.tally).sort(), EXPECTED_TALLY_KEYS, name);
    assert.ok(result.tally['mute true'] >= 1, name);
    assert.strictEqual(result.tally['initializeAudio true'], result.tally['cleanupAudio undefined'] + 1, name);
    assert.deepStrictEqual(result.muted, ['headset/other muted'], name);
    // Every reference taken on the environment's thread was given back
    // there, and its COM initialisations balanced, by its own end.
    assert.strictEqual(reports[name], 'COM balanced\n', name);
  }
  // Lines of the three threads interleave, each one whole.
  const known = new Set(readyTrace('00000001'));
  for (const text of traceLines(run.stdout)) assert.ok(known.has(text), JSON.stringify(text));
});

test('a worker has a state of its own: its calls and its end leave the main thread\'s alone', () => {
  const workerSource = `
    const { parentPort } = require('node:worker_threads');
    const a = require(${JSON.stringify(addonPath)});
    const found = a.hasActiveAudioSession(1234);
    a.cleanupAudio();
    parentPort.postMessage({ found, init: a.initializeAudio() });`;
  const run = runInHost(`async (a) => {
    const { Worker } = require('node:worker_threads');
    const r = { mainInit: a.initializeAudio() };
    r.worker = await new Promise((resolve, reject) => {
      const w = new Worker(${JSON.stringify(workerSource)}, { eval: true });
      let message;
      w.on('message', (m) => { message = m; });
      w.on('error', reject);
      w.on('exit', () => resolve(message));
    });
    r.mainAfter = [a.hasActiveAudioSession(1234), a.muteProcess(1234, true), a.initializeAudio()];
    return r;
  }`, `require(${JSON.stringify(fakePath)}).install(1234);`);
  assert.strictEqual(run.status, 0, `host exit ${run.status} ${run.error}`);
  // The worker starts Idle although the main thread is Ready; its fakes
  // are not installed, so its own initialisation fails to make an
  // enumerator. Its cleanup and its end touch nothing of the main thread's.
  assert.deepStrictEqual(run.result, {
    mainInit: true,
    worker: { found: false, init: false },
    mainAfter: [true, true, true],
  });
  const lines = traceLines(run.stdout);
  assert.deepStrictEqual(lines.slice(0, 9), readyTrace('00000001'));
  assert.deepStrictEqual(lines.slice(-2), ALREADY);
});
