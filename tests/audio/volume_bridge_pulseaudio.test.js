'use strict';
// initializeAudio against Wine's Core Audio with a running sound server
// (with_pulseaudio.sh provides one with a null sink): the whole sequence
// succeeds, later calls only report COM, and cleanupAudio lets the next
// call start over.
const test = require('node:test');
const assert = require('node:assert');
const { runLifecycle, ALREADY, readyTrace } = require('./audio_host.js');

const READY_TRACE = readyTrace('00000000');

test('with a sound server initializeAudio gets the session manager and cleanup allows a retry', () => {
  // The host ends with Ready held: the teardown at unload gives it back.
  const { results, lines } = runLifecycle();
  assert.deepStrictEqual(results, [true, true, false, false, 'undefined', 'undefined', true]);
  assert.deepStrictEqual(lines, [...READY_TRACE, ...ALREADY, ...READY_TRACE]);
});
