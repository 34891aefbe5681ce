'use strict';
// volume_bridge on Linux without a sound server: what it publishes, how it
// refuses bad arguments, and the trace and state rules of initializeAudio
// when nothing answers. Runs that initialise happen in fresh processes.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');

process.env.PULSE_SERVER = `unix:${path.join(__dirname, 'no-sound-server-here')}`;
const { addonPath, runInHost, traceLines } = require('../audio/audio_host.js');
const {
  ARGUMENT_ERRORS, BAD_CALLS_SNIPPET, assertExports, assertArgumentErrors,
} = require('../audio/argument_errors.js');
const { ALREADY, NO_SERVER } = require('./trace_lines.js');

const addon = require(addonPath);

test('publishes the four functions of Windows and refuses bad arguments as it does', () => {
  assertExports(addon);
  assertArgumentErrors(addon);
});

test('before initialisation the queries answer false and cleanup does nothing', () => {
  assert.strictEqual(addon.cleanupAudio(), undefined);
  assert.strictEqual(addon.cleanupAudio(1, 2), undefined);
  for (const pid of [process.pid, 1234.9, -1, 2 ** 32 + 1234, NaN]) {
    assert.strictEqual(addon.hasActiveAudioSession(pid), false, String(pid));
    assert.strictEqual(addon.muteProcess(pid, true), false, String(pid));
    assert.strictEqual(addon.muteProcess(pid, false, 'surplus'), false, String(pid));
  }
});

test('no server: false with the trace, then true until cleanup, then a full retry', () => {
  const run = runInHost(`(a) => {
    ${BAD_CALLS_SNIPPET}
    const results = [
      a.initializeAudio('surplus'), badCalls(a), a.initializeAudio(),
      a.hasActiveAudioSession(process.pid), a.muteProcess(process.pid, true),
      a.cleanupAudio(), a.cleanupAudio(), a.initializeAudio(),
    ];
    return results.map((v) => v === undefined ? 'undefined' : v);
  }`);
  assert.strictEqual(run.status, 0, String(run.error));
  const refused = ARGUMENT_ERRORS.map(([, , message]) => ['TypeError', message]);
  assert.deepStrictEqual(run.result,
    [false, refused, true, false, false, 'undefined', 'undefined', false]);
  assert.deepStrictEqual(traceLines(run.stdout), [...NO_SERVER, ...ALREADY, ...NO_SERVER]);
});
