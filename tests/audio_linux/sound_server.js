'use strict';
// Private sound servers for the Linux tests, each in a temporary folder of
// its own and stopped by the process ids it started:
// - 'pulseaudio': PulseAudio with one null sink;
// - 'pipewire': PipeWire, WirePlumber and pipewire-pulse on a private D-Bus,
//   with one null sink loaded through the PulseAudio protocol.
// Also the clients the tests play with, and pactl to read the state back.
const assert = require('node:assert');
const { spawn, spawnSync } = require('node:child_process');
const { isDeepStrictEqual } = require('node:util');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const FIXTURE = path.join(process.env.FIXTURE_DIR || '', 'stream_fixture');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls check() until it returns something truthy; throws after timeoutMs.
async function waitFor(what, check, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function launch(dir, name, command, args, env) {
  const log = fs.openSync(path.join(dir, `${name}.log`), 'w');
  const child = spawn(command, args, { env, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  child.on('error', () => {});
  return child;
}

async function stopChild(child, signal = 'SIGTERM') {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGCONT');
  child.kill(signal);
  await Promise.race([exited, sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGKILL');
    await exited;
  }
}

// pactl against server; its standard output, or throws on failure.
function pactl(server, ...args) {
  const run = spawnSync('pactl', args, { env: server.env, encoding: 'utf8', timeout: 10000 });
  if (run.status !== 0) throw new Error(`pactl ${args.join(' ')}: ${run.stderr || run.error}`);
  return run.stdout;
}

// The server's playback streams: { index, sink, mute, corked, pid, client }.
function sinkInputs(server) {
  return JSON.parse(pactl(server, '-f', 'json', 'list', 'sink-inputs')).map((s) => ({
    index: s.index,
    sink: s.sink,
    mute: s.mute,
    corked: s.corked,
    pid: Number(s.properties['application.process.id']),
    client: Number(s.client),
  }));
}

const streamsOf = (server, pid) => sinkInputs(server).filter((s) => s.pid === pid);

const muteStatesOf = (server, pid) => streamsOf(server, pid).map((s) => s.mute);

// Checks the mute states of pid's streams, in stream order. PipeWire may
// show a change a moment after it has answered the request, so a state
// that differs is looked at again for a few seconds before it counts.
async function expectMuteStates(server, pid, expected) {
  await waitFor('the mute states', () => isDeepStrictEqual(muteStatesOf(server, pid), expected), 5000)
    .catch(() => {});
  assert.deepStrictEqual(muteStatesOf(server, pid), expected, `streams of ${pid}`);
}

// Names of the connected clients.
function clientNames(server) {
  return JSON.parse(pactl(server, '-f', 'json', 'list', 'clients'))
    .map((c) => c.properties['application.name']);
}

function defaultSink(server) {
  const sink = /^Default Sink: (.*)$/m.exec(pactl(server, 'info'));
  return sink && sink[1];
}

function serverAnswers(env) {
  return spawnSync('pactl', ['info'], { env, stdio: 'ignore', timeout: 5000 }).status === 0;
}

async function startPulseAudio(dir, env, withSink) {
  Object.assign(env, {
    PULSE_RUNTIME_PATH: path.join(dir, 'runtime'),
    PULSE_STATE_PATH: path.join(dir, 'state'),
    PULSE_SERVER: `unix:${path.join(dir, 'native')}`,
  });
  const daemon = launch(dir, 'pulseaudio', 'pulseaudio', [
    '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--disable-shm=yes',
    '-L', `module-native-protocol-unix socket=${path.join(dir, 'native')} auth-anonymous=1`,
    ...(withSink ? ['-L', 'module-null-sink'] : []),
  ], env);
  return { children: [daemon], protocolServer: daemon };
}

async function startPipeWire(dir, env) {
  const bus = path.join(dir, 'bus');
  Object.assign(env, {
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_STATE_HOME: path.join(dir, 'state'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${bus}`,
    PULSE_SERVER: `unix:${path.join(dir, 'runtime', 'pulse', 'native')}`,
  });
  delete env.DISPLAY;
  const children = [];
  children.push(launch(dir, 'dbus', 'dbus-daemon',
    ['--session', `--address=unix:path=${bus}`, '--nofork', '--nopidfile'], env));
  await waitFor('the session bus', () => fs.existsSync(bus));
  children.push(launch(dir, 'pipewire', 'pipewire', [], env));
  await waitFor('pipewire', () => fs.existsSync(path.join(env.XDG_RUNTIME_DIR, 'pipewire-0')));
  children.push(launch(dir, 'wireplumber', 'wireplumber', [], env));
  const pulse = launch(dir, 'pipewire-pulse', 'pipewire-pulse', [], env);
  children.push(pulse);
  await waitFor('pipewire-pulse', () => serverAnswers(env));
  return { children, protocolServer: pulse };
}

// Starts a server of the given kind. The result's env reaches it (pactl,
// clients); protocolServer is the process libpulse talks to. A PulseAudio
// server can be started without any sink.
async function startSoundServer(kind, { withSink = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `sound-${kind}-`));
  for (const sub of ['runtime', 'state', 'config']) fs.mkdirSync(path.join(dir, sub), { mode: 0o700 });
  const env = { ...process.env, HOME: dir, LC_ALL: 'C' };
  const started = kind === 'pipewire'
    ? await startPipeWire(dir, env) : await startPulseAudio(dir, env, withSink);
  const server = { kind, dir, env, ...started, clients: [] };
  try {
    await waitFor(`${kind} to answer`, () => serverAnswers(env));
    if (kind === 'pipewire') pactl(server, 'load-module', 'module-null-sink', 'sink_name=null');
    if (withSink) await waitFor('the null sink as default', () => defaultSink(server) === 'null');
  } catch (error) {
    await stopSoundServer(server);
    const logs = fs.readdirSync(dir).filter((f) => f.endsWith('.log'))
      .map((f) => `${f}:\n${fs.readFileSync(path.join(dir, f), 'utf8')}`);
    throw new Error(`${error.message}\n${logs.join('\n')}`);
  }
  return server;
}

async function stopSoundServer(server) {
  for (const child of server.clients) await stopChild(child);
  for (const child of [...server.children].reverse()) await stopChild(child);
  fs.rmSync(server.dir, { recursive: true, force: true });
}

// Starts a client of server and waits until its `streams` playback streams
// exist. The server stops it at the end if the test did not.
async function startClient(server, command, args, streams = 1) {
  const child = launch(server.dir, `client-${server.clients.length}`, command, args, server.env);
  server.clients.push(child);
  await waitFor(`${streams} stream(s) of ${command}`, () => {
    if (child.exitCode !== null) throw new Error(`${command} exited with ${child.exitCode}`);
    return streamsOf(server, child.pid).length === streams;
  });
  return child;
}

let clientNumber = 0;
// Each client gets an application name of its own, so that the server does
// not restore onto it a mute state it remembers from an earlier stream.
const uniqueName = () => `client-${process.pid}-${clientNumber++}`;

const startPacat = (server) =>
  startClient(server, 'pacat', [`--client-name=${uniqueName()}`, '/dev/zero']);

const startFixture = (server, streams, corked = false) =>
  startClient(server, FIXTURE, [uniqueName(), String(streams), ...(corked ? ['corked'] : [])],
    streams);

module.exports = {
  startSoundServer, stopSoundServer, stopChild, startClient, startPacat, startFixture,
  pactl, sinkInputs, streamsOf, expectMuteStates, clientNames, defaultSink, waitFor, sleep,
};
