'use strict';
// volume_bridge as the host sees it: what it publishes, how it answers bad
// and surplus arguments, and the trace and state of initializeAudio and
// cleanupAudio against Wine's Core Audio with no sound server. In this
// process the addon is never initialised; runs that initialise it happen in
// fresh host processes (audio_host.js).
const test = require('node:test');
const assert = require('node:assert');
const { addonPath, runInHost, runLifecycle, line, ALREADY, traceLines } = require('./audio_host.js');
const {
  ARGUMENT_ERRORS, BAD_CALLS_SNIPPET, assertExports, assertArgumentErrors,
} = require('./argument_errors.js');

const addon = require(addonPath);

// What initializeAudio writes when no playback endpoint exists: everything
// up to the failed GetDefaultAudioEndpoint, whose HRESULT is a failure.
function assertNoEndpointTrace(lines) {
  assert.deepStrictEqual(lines.slice(0, 5), [
    line('initialize() called'),
    line('CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000'),
    line('COM initialized successfully'),
    line('CoCreateInstance result: 0x00000000'),
    line('Device enumerator created successfully'),
  ]);
  assert.match(lines[5], /^\[AUDIO-NATIVE\] GetDefaultAudioEndpoint result: 0x[89A-F][0-9A-F]{7}$/);
  assert.strictEqual(lines[6], line('Failed to get default audio endpoint'));
  assert.strictEqual(lines.length, 7);
}

test('exports exactly the four functions in order, without names of their own', () => {
  assertExports(addon);
});

test('argument errors throw a TypeError with the fixed message and no code', () => {
  assertArgumentErrors(addon);
});

test('before initialisation the queries answer false and cleanup does nothing', () => {
  assert.strictEqual(addon.cleanupAudio(), undefined);
  assert.strictEqual(addon.cleanupAudio(), undefined);
  assert.strictEqual(addon.hasActiveAudioSession(process.pid), false);
  assert.strictEqual(addon.muteProcess(process.pid, true), false);
  assert.strictEqual(addon.muteProcess(process.pid, false), false);
});

test('surplus arguments are ignored and any number is taken as a process id', () => {
  assert.strictEqual(addon.muteProcess(1234, true, 7), false);
  assert.strictEqual(addon.hasActiveAudioSession(1234, 'surplus', {}), false);
  assert.strictEqual(addon.cleanupAudio(1, 2, 3), undefined);
  // Fractions, negatives, values past 32 bits and NaN are converted, not refused.
  for (const pid of [1234.9, -1, 2 ** 32 + 1234, NaN, Infinity, -0]) {
    assert.strictEqual(addon.hasActiveAudioSession(pid), false, String(pid));
    assert.strictEqual(addon.muteProcess(pid, false), false, String(pid));
  }
});

test('without a sound server initializeAudio stops at the default endpoint and keeps what it made', () => {
  const { results, lines } = runLifecycle();
  // The enumerator is held, so the walk runs; Wine lists no active device here.
  assert.deepStrictEqual(results, [false, true, false, false, 'undefined', 'undefined', false]);
  assertNoEndpointTrace(lines.slice(0, 7));
  assert.deepStrictEqual(lines.slice(7, 9), ALREADY);
  assertNoEndpointTrace(lines.slice(9));  // cleanup made the next call start over
});

test('bad and surplus arguments change no state and write nothing', () => {
  const run = runInHost(`(a) => {
    ${BAD_CALLS_SNIPPET}
    const idle = badCalls(a);
    const first = a.initializeAudio('surplus', 2, 3);
    const held = badCalls(a);
    const second = a.initializeAudio(1);
    return { idle, held, first, second };
  }`);
  assert.strictEqual(run.status, 0, String(run.error));
  const expected = ARGUMENT_ERRORS.map(([, , message]) => ['TypeError', message]);
  assert.deepStrictEqual(run.result.idle, expected);
  assert.deepStrictEqual(run.result.held, expected);
  assert.strictEqual(run.result.first, false);
  assert.strictEqual(run.result.second, true);
  // The bad calls in Idle did not initialise anything, those after the
  // failed initialisation did not clean it up, and none wrote a line.
  const lines = traceLines(run.stdout);
  assertNoEndpointTrace(lines.slice(0, 7));
  assert.deepStrictEqual(lines.slice(7), ALREADY);
});

test('each load publishes fresh functions that share one state, and the host ends cleanly', () => {
  const run = runInHost(`(a) => {
    const path = require.resolve(${JSON.stringify(addonPath)});
    delete require.cache[path];
    const b = require(path);
    return {
      fresh: a !== b && a.muteProcess !== b.muteProcess,
      names: Object.keys(b),
      first: a.initializeAudio(),
      second: b.initializeAudio(),
    };
  }`);
  assert.strictEqual(run.status, 0, `host exit ${run.status} ${run.error}`);
  assert.deepStrictEqual(run.result, {
    fresh: true,
    names: ['initializeAudio', 'cleanupAudio', 'muteProcess', 'hasActiveAudioSession'],
    first: false,
    second: true,
  });
  const lines = traceLines(run.stdout);
  assertNoEndpointTrace(lines.slice(0, 7));
  assert.deepStrictEqual(lines.slice(7), ALREADY);
});
