'use strict';
// initializeAudio against Wine's Core Audio with a running sound server
// (with_pulseaudio.sh provides one with a null sink): the whole sequence
// succeeds, later calls only report COM, and cleanupAudio lets the next
// call start over.
const test = require('node:test');
const assert = require('node:assert');
const { runInHost } = require('./audio_host.js');

const line = (text) => `[AUDIO-NATIVE] ${text}`;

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
const ALREADY = [line('initialize() called'), line('COM already initialized')];

test('with a sound server initializeAudio gets the session manager and cleanup allows a retry', () => {
  const run = runInHost(`(a) => {
    const results = [a.initializeAudio(), a.initializeAudio()];
    // This host plays nothing, so it owns no session.
    results.push(a.hasActiveAudioSession(process.pid), a.muteProcess(process.pid, true));
    results.push(a.cleanupAudio(), a.cleanupAudio(), a.initializeAudio());
    return results.map((v) => v === undefined ? 'undefined' : v);
  }`);
  // The host ends with Ready held: the teardown at unload gives it back.
  assert.strictEqual(run.status, 0, String(run.error));
  assert.deepStrictEqual(run.result, [true, true, false, false, 'undefined', 'undefined', true]);
  assert.strictEqual(run.stdout, [...READY_TRACE, ...ALREADY, ...READY_TRACE].join('\n') + '\n');
});
