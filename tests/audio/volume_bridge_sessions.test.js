'use strict';
// volume_bridge walking sessions from the host: a test addon
// (fake_audio_host) registers test-made Core Audio objects as the device
// enumerator class of a fresh host process. Two devices; the target owns
// a session on each, 1235 and 1236 own one each ("headset/other muted"
// starts muted), and 0xFFFFFFFF owns one.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runInHost, ALREADY, readyTrace, traceLines } = require('./audio_host.js');

const fakePath = path.join(process.env.FIXTURE_DIR, 'fake_audio_host.node');

test('process ids and mute flags from JavaScript reach exactly the right sessions', () => {
  const run = runInHost(`(a) => {
    const fake = require(${JSON.stringify(fakePath)});
    const r = { installed: fake.install(1234) };
    r.init = [a.initializeAudio(), a.initializeAudio()];
    r.held = fake.unbalanced();
    // Fractions dropped, values taken modulo 2^32.
    r.found = [1234, 1234.9, 2 ** 32 + 1234, -1, 1237, 0].map((pid) => a.hasActiveAudioSession(pid));

    r.mute = a.muteProcess(1234, true, 7);
    r.mutedByMute = fake.mutedSessions();
    const walks = fake.enumerations();
    for (const bad of [() => a.muteProcess(1234, 0), () => a.muteProcess(1234),
                       () => a.hasActiveAudioSession('1234')]) {
      try { bad(); } catch (e) { if (!(e instanceof TypeError)) throw e; }
    }
    r.walksByBadCalls = fake.enumerations() - walks;
    r.unmute = a.muteProcess(1234.5, false);
    r.mutedByUnmute = fake.mutedSessions();
    r.others = [a.muteProcess(1236, false), a.muteProcess(1237, true)];
    r.mutedByOthers = fake.mutedSessions();

    a.cleanupAudio();
    r.afterCleanup = fake.unbalanced();
    const beforeIdleCalls = fake.enumerations();
    r.idle = [a.muteProcess(1234, true), a.hasActiveAudioSession(1234)];
    r.walksWhenIdle = fake.enumerations() - beforeIdleCalls;
    fake.uninstall();
    return r;
  }`);
  assert.strictEqual(run.status, 0, `host exit ${run.status} ${run.error}`);
  const r = run.result;
  assert.strictEqual(r.installed, true);
  assert.deepStrictEqual(r.init, [true, true]);
  assert.deepStrictEqual(r.held, ['enumerator: 2', 'speakers manager: 2']);
  assert.deepStrictEqual(r.found, [true, true, true, true, false, false]);

  assert.strictEqual(r.mute, true);
  assert.deepStrictEqual(r.mutedByMute, ['speakers/target', 'headset/other muted', 'headset/target']);
  assert.strictEqual(r.walksByBadCalls, 0);
  assert.strictEqual(r.unmute, true);
  assert.deepStrictEqual(r.mutedByUnmute, ['headset/other muted']);
  assert.deepStrictEqual(r.others, [true, false]);
  assert.deepStrictEqual(r.mutedByOthers, []);

  assert.deepStrictEqual(r.afterCleanup, []);
  assert.deepStrictEqual(r.idle, [false, false]);
  assert.strictEqual(r.walksWhenIdle, 0);

  // COM was already up on the thread (the test addon's), which counts as
  // success; everything else as on a machine with a playback device.
  assert.deepStrictEqual(traceLines(run.stdout), [...readyTrace('00000001'), ...ALREADY]);
});

test('the end of the host gives back what the state still holds', () => {
  const reportFile = path.join(os.tmpdir(), `volume-bridge-teardown-${process.pid}.txt`);
  fs.rmSync(reportFile, { force: true });
  // The test addon is loaded first, so its report runs after volume_bridge's
  // teardown. The host ends with volume_bridge Ready and nothing cleaned up.
  const run = runInHost(`(a) => a.initializeAudio()`, `
    require(${JSON.stringify(fakePath)}).install(1234, ${JSON.stringify(reportFile)});`);
  assert.strictEqual(run.status, 0, `host exit ${run.status} ${run.error}`);
  assert.strictEqual(run.result, true);
  const report = fs.readFileSync(reportFile, 'utf8');
  fs.rmSync(reportFile, { force: true });
  assert.strictEqual(report, 'COM balanced\n');
});
