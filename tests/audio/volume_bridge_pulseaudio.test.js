'use strict';
// initializeAudio against Wine's Core Audio with a running sound server
// (with_pulseaudio.sh provides one with a null sink): the whole sequence
// succeeds, later calls only report COM, and cleanupAudio lets the next
// call start over.
const test = require('node:test');
const assert = require('node:assert');
const { runLifecycle, line, ALREADY } = require('./audio_host.js');

const READY_TRACE = [
  line('initialize() called'),
  line('CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000'),
  line('COM initialized successfully'),
  line('CoCreateInstance result: 0x00000000'),
  line('Device enumerator created successfully'),
  line('GetDefaultAudioEndpoint result: 0x00000000'),
  line('Default audio endpoint obtained'),
  line('Activate result: 0x00000000'),
  line('initialize() returning: true'),
];

test('with a sound server initializeAudio gets the session manager and cleanup allows a retry', () => {
  // The host ends with Ready held: the teardown at unload gives it back.
  const { results, lines } = runLifecycle();
  assert.deepStrictEqual(results, [true, true, false, false, 'undefined', 'undefined', true]);
  assert.deepStrictEqual(lines, [...READY_TRACE, ...ALREADY, ...READY_TRACE]);
});
