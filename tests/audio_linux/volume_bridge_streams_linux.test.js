'use strict';
// volume_bridge against a real sound server (SOUND_SERVER: 'pulseaudio' or
// 'pipewire'), with clients of known process ids playing on a null sink;
// every change is read back with pactl.
const test = require('node:test');
const assert = require('node:assert');
const { Worker } = require('node:worker_threads');
const {
  startSoundServer, stopSoundServer, stopChild, startClient, startPacat, startFixture,
  pactl, sinkInputs, streamsOf, expectMuteStates, clientNames, waitFor,
} = require('./sound_server.js');
const { addonPath, runInHost, traceLines } = require('../audio/audio_host.js');
const { ALREADY, readyTrace } = require('./trace_lines.js');

const KIND = process.env.SOUND_SERVER || 'pulseaudio';
const addon = require(addonPath);
let server;

test.before(async () => {
  server = await startSoundServer(KIND);
  process.env.PULSE_SERVER = server.env.PULSE_SERVER;
});
test.after(async () => {
  addon.cleanupAudio();
  if (server) await stopSoundServer(server);
});

const expectMuted = (pid, expected) => expectMuteStates(server, pid, expected);
const connectionsOfThisAddon = () => clientNames(server).filter((n) => n === 'volume_bridge').length;

test('initializeAudio connects and finds the default sink; later calls only say so', () => {
  const run = runInHost(`(a) => [a.initializeAudio(), a.initializeAudio(1)]`);
  assert.strictEqual(run.status, 0, String(run.error));
  assert.deepStrictEqual(run.result, [true, true]);
  assert.deepStrictEqual(traceLines(run.stdout), [...readyTrace('null'), ...ALREADY]);
});

test('one process with two streams has both muted and unmuted; others keep theirs', async () => {
  const target = await startFixture(server, 2);
  const other = await startPacat(server);
  const otherMuted = await startPacat(server);
  pactl(server, 'set-sink-input-mute', String(streamsOf(server, otherMuted.pid)[0].index), '1');
  await expectMuted(otherMuted.pid, [true]);
  await expectMuted(target.pid, [false, false]);
  assert.strictEqual(addon.initializeAudio(), true);

  assert.strictEqual(addon.muteProcess(target.pid, true), true);
  await expectMuted(target.pid, [true, true]);
  await expectMuted(other.pid, [false]);
  await expectMuted(otherMuted.pid, [true]);

  // Muting again still counts: the streams took the state they already had.
  assert.strictEqual(addon.muteProcess(target.pid, true), true);
  assert.strictEqual(addon.muteProcess(target.pid, false), true);
  await expectMuted(target.pid, [false, false]);
  await expectMuted(other.pid, [false]);
  await expectMuted(otherMuted.pid, [true]);

  // A process id as the host may pass it: fractions dropped, modulo 2^32.
  assert.strictEqual(addon.muteProcess(target.pid + 0.9, true), true);
  await expectMuted(target.pid, [true, true]);
  assert.strictEqual(addon.muteProcess(target.pid + 2 ** 32, false), true);
  await expectMuted(target.pid, [false, false]);

  await stopChild(target);
  await waitFor('the fixture streams to go', () => streamsOf(server, target.pid).length === 0);
  assert.strictEqual(addon.muteProcess(target.pid, true), false);
  assert.strictEqual(addon.hasActiveAudioSession(target.pid), false);
  await stopChild(other);
  await stopChild(otherMuted);
});

test('a process owns a stream whether it plays, is corked or sits on a suspended sink', async () => {
  const playing = await startPacat(server);
  const corked = await startFixture(server, 1, true);
  assert.strictEqual(addon.initializeAudio(), true);
  assert.deepStrictEqual(streamsOf(server, corked.pid).map((s) => s.corked), [true]);

  for (const [what, pid] of [['playing', playing.pid], ['corked', corked.pid]]) {
    assert.strictEqual(addon.hasActiveAudioSession(pid), true, what);
  }
  assert.strictEqual(addon.muteProcess(corked.pid, true), true);
  await expectMuted(corked.pid, [true]);

  pactl(server, 'suspend-sink', 'null', '1');
  try {
    assert.strictEqual(addon.hasActiveAudioSession(playing.pid), true);
    assert.strictEqual(addon.muteProcess(playing.pid, true), true);
    await expectMuted(playing.pid, [true]);
  } finally {
    pactl(server, 'suspend-sink', 'null', '0');
  }

  // Nobody else's process id matches: not this host's, nor the server's.
  for (const pid of [process.pid, server.protocolServer.pid, 0, 4294967295]) {
    assert.strictEqual(addon.hasActiveAudioSession(pid), false, String(pid));
    assert.strictEqual(addon.muteProcess(pid, true), false, String(pid));
  }
  await expectMuted(playing.pid, [true]);
  await stopChild(playing);
  await stopChild(corked);
});

test('streams are found on every sink, not only the default one', async () => {
  const module = pactl(server, 'load-module', 'module-null-sink', 'sink_name=second').trim();
  try {
    const second = JSON.parse(pactl(server, '-f', 'json', 'list', 'sinks'))
      .find((s) => s.name === 'second').index;
    const client = await startFixture(server, 1);
    const [stream] = streamsOf(server, client.pid);
    // PipeWire's session manager may link the stream anew while the sink
    // settles; the move is asked again until it holds.
    let askedAt = 0;
    await waitFor('the move', () => {
      if (streamsOf(server, client.pid)[0].sink === second) return true;
      if (Date.now() - askedAt > 1000) {
        pactl(server, 'move-sink-input', String(stream.index), 'second');
        askedAt = Date.now();
      }
      return false;
    }, 20000);
    assert.strictEqual(addon.initializeAudio(), true);
    assert.strictEqual(addon.hasActiveAudioSession(client.pid), true);
    assert.strictEqual(addon.muteProcess(client.pid, true), true);
    await expectMuted(client.pid, [true]);
    await stopChild(client);
  } finally {
    pactl(server, 'unload-module', module);
  }
});

test('cleanupAudio gives the connection back; the next initializeAudio makes a new one', async () => {
  const client = await startPacat(server);
  assert.strictEqual(addon.initializeAudio(), true);
  assert.strictEqual(connectionsOfThisAddon(), 1);
  addon.cleanupAudio();
  await waitFor('the connection to go', () => connectionsOfThisAddon() === 0);
  assert.strictEqual(addon.muteProcess(client.pid, true), false);
  assert.strictEqual(addon.hasActiveAudioSession(client.pid), false);
  await expectMuted(client.pid, [false]);
  assert.strictEqual(addon.initializeAudio(), true);
  assert.strictEqual(addon.muteProcess(client.pid, true), true);
  await expectMuted(client.pid, [true]);
  await stopChild(client);
});

test('each JavaScript environment has its own state, given back when it ends', async () => {
  const client = await startPacat(server);
  addon.cleanupAudio();
  assert.strictEqual(addon.initializeAudio(), true);
  const worker = new Worker(`
    const { parentPort, workerData } = require('node:worker_threads');
    const a = require(workerData.addonPath);
    const before = a.muteProcess(workerData.pid, true);
    parentPort.postMessage([before, a.initializeAudio(), a.muteProcess(workerData.pid, true)]);
    parentPort.once('message', () => process.exit(0));
  `, { eval: true, workerData: { addonPath, pid: client.pid } });
  const answers = await new Promise((resolve) => worker.once('message', resolve));
  // The worker starts uninitialised although this thread is initialised.
  assert.deepStrictEqual(answers, [false, true, true]);
  assert.strictEqual(connectionsOfThisAddon(), 2);
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  worker.postMessage('end');
  await exited;
  await waitFor("the worker's connection to go", () => connectionsOfThisAddon() === 1);
  assert.strictEqual(addon.muteProcess(client.pid, false), true);
  await expectMuted(client.pid, [false]);
  await stopChild(client);
});

test('a native PipeWire client is known by its client record', { skip: KIND !== 'pipewire' }, async () => {
  const wav = require('node:path').join(server.dir, 'silence.wav');
  writeSilenceWav(wav, 30);
  const player = await startClient(server, 'pw-play', [wav], 0);
  const stream = await waitFor('the pw-play stream', () =>
    sinkInputs(server).find((s) => Number.isNaN(s.pid) && s.client >= 0 &&
      clientPid(s.client) === player.pid));
  assert.strictEqual(addon.initializeAudio(), true);
  assert.strictEqual(addon.hasActiveAudioSession(player.pid), true);
  assert.strictEqual(addon.muteProcess(player.pid, true), true);
  await waitFor('the pw-play stream muted', () =>
    sinkInputs(server).find((s) => s.index === stream.index).mute === true, 5000);
  await stopChild(player);
});

function clientPid(index) {
  const client = JSON.parse(pactl(server, '-f', 'json', 'list', 'clients')).find((c) => c.index === index);
  return client && Number(client.properties['pipewire.sec.pid']);
}

// A 16-bit stereo 48 kHz WAV file of silence lasting seconds.
function writeSilenceWav(file, seconds) {
  const data = 48000 * 4 * seconds;
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data, 4); header.write('WAVE', 8);
  header.write('fmt ', 12); header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22); header.writeUInt32LE(48000, 24); header.writeUInt32LE(192000, 28);
  header.writeUInt16LE(4, 32); header.writeUInt16LE(16, 34);
  header.write('data', 36); header.writeUInt32LE(data, 40);
  require('node:fs').writeFileSync(file, Buffer.concat([header, Buffer.alloc(data)]));
}
