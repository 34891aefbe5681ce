'use strict';
// volume_bridge when the sound server (SOUND_SERVER: 'pulseaudio' or
// 'pipewire') goes away, stops answering or has no sink: every call comes
// back false within its bound of about two seconds, nothing crashes, and the
// state rules hold.
const test = require('node:test');
const assert = require('node:assert');
const {
  startSoundServer, stopSoundServer, stopChild, startFixture, expectMuteStates, pactl, waitFor,
} = require('./sound_server.js');
const { addonPath, runInHost, traceLines } = require('../audio/audio_host.js');
const { ALREADY, failedConnection, readyTrace, noDefaultSink } = require('./trace_lines.js');

const KIND = process.env.SOUND_SERVER || 'pulseaudio';
const BOUND_MS = 2000;
const SLACK_MS = 1000;  // a loaded test machine
const addon = require(addonPath);

async function withServer(body, options) {
  const server = await startSoundServer(KIND, options);
  process.env.PULSE_SERVER = server.env.PULSE_SERVER;
  try {
    await body(server);
  } finally {
    addon.cleanupAudio();
    await stopSoundServer(server);
  }
}

// Runs call and returns [its result, how long it took in ms].
function timed(call) {
  const start = process.hrtime.bigint();
  const result = call();
  return [result, Number(process.hrtime.bigint() - start) / 1e6];
}

test('the server killed mid-way: false at once, no crash, and a retry after cleanup', async () => {
  await withServer(async (server) => {
    const client = await startFixture(server, 2);
    assert.strictEqual(addon.initializeAudio(), true);
    assert.strictEqual(addon.muteProcess(client.pid, true), true);
    server.protocolServer.kill('SIGKILL');
    await new Promise((resolve) => server.protocolServer.once('exit', resolve));

    for (const call of [
      () => addon.muteProcess(client.pid, false),
      () => addon.hasActiveAudioSession(client.pid),
      () => addon.muteProcess(client.pid, true),
    ]) {
      const [result, ms] = timed(call);
      assert.strictEqual(result, false);
      assert.ok(ms < BOUND_MS + SLACK_MS, `took ${ms} ms`);
    }
    // The state is kept as it was: initialised, so true until cleanup.
    assert.strictEqual(addon.initializeAudio(), true);
    addon.cleanupAudio();
    assert.strictEqual(addon.initializeAudio(), false);
    await stopChild(client);
  });
});

test('a stalled server: each call gives up after about two seconds, and works once it answers', async () => {
  await withServer(async (server) => {
    const client = await startFixture(server, 1);
    assert.strictEqual(addon.initializeAudio(), true);
    server.protocolServer.kill('SIGSTOP');
    try {
      for (const call of [
        () => addon.muteProcess(client.pid, true),
        () => addon.hasActiveAudioSession(client.pid),
      ]) {
        const [result, ms] = timed(call);
        assert.strictEqual(result, false);
        assert.ok(ms >= BOUND_MS - 100 && ms < BOUND_MS + SLACK_MS, `took ${ms} ms`);
      }
    } finally {
      server.protocolServer.kill('SIGCONT');
    }
    // Late answers to the calls that gave up are dropped; new calls work.
    assert.strictEqual(addon.hasActiveAudioSession(client.pid), true);
    assert.strictEqual(addon.muteProcess(client.pid, true), true);
    await expectMuteStates(server, client.pid, [true]);
    await stopChild(client);
  });
});

test('initializeAudio against a stalled server: false after about two seconds, with the trace', async () => {
  await withServer(async (server) => {
    server.protocolServer.kill('SIGSTOP');
    let run;
    try {
      run = runInHost(`(a) => {
        const start = Date.now();
        const first = a.initializeAudio();
        return [first, Date.now() - start, a.initializeAudio()];
      }`);
    } finally {
      server.protocolServer.kill('SIGCONT');
    }
    assert.strictEqual(run.status, 0, String(run.error));
    const [first, ms, second] = run.result;
    assert.deepStrictEqual([first, second], [false, true]);
    assert.ok(ms >= BOUND_MS - 100 && ms < BOUND_MS + SLACK_MS, `took ${ms} ms`);
    assert.deepStrictEqual(traceLines(run.stdout), [...failedConnection('Timeout'), ...ALREADY]);

    // Answering again, the server is reached by a fresh process.
    const again = runInHost('(a) => a.initializeAudio()');
    assert.strictEqual(again.result, true);
    assert.deepStrictEqual(traceLines(again.stdout), readyTrace('null'));
  });
});

test('no default sink: false, yet the connection serves the calls until cleanup',
  { skip: KIND !== 'pulseaudio' && 'PipeWire always offers a sink' }, async () => {
    await withServer(async (server) => {
      const run = runInHost('(a) => [a.initializeAudio(), a.initializeAudio()]');
      assert.deepStrictEqual(run.result, [false, true]);
      assert.deepStrictEqual(traceLines(run.stdout), [...noDefaultSink, ...ALREADY]);

      assert.strictEqual(addon.initializeAudio(), false);
      pactl(server, 'load-module', 'module-null-sink');
      await waitFor('a default sink', () => /^Default Sink: null$/m.test(pactl(server, 'info')));
      const client = await startFixture(server, 1);
      assert.strictEqual(addon.initializeAudio(), true);  // initialised: no new attempt
      assert.strictEqual(addon.hasActiveAudioSession(client.pid), true);
      assert.strictEqual(addon.muteProcess(client.pid, true), true);
      await expectMuteStates(server, client.pid, [true]);
      await stopChild(client);
    }, { withSink: false });
  });
