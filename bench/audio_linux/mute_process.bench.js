'use strict';
// muteProcess with 50 streams of other processes and 2 of the target on a
// private sound server (BENCH_SOUND_SERVER: 'pulseaudio' by default, or
// 'pipewire'), against a bare libpulse loop making the same requests, in
// turns within one run. Reports the median cost of a call of each and their
// ratio.
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { performance } = require('node:perf_hooks');
const {
  startSoundServer, stopSoundServer, startFixture,
} = require('../../tests/audio_linux/sound_server.js');

const KIND = process.env.BENCH_SOUND_SERVER || 'pulseaudio';
const OTHER_PROCESSES = 10;
const STREAMS_EACH = 5;
const ROUNDS = 7;
const CALLS_PER_ROUND = 100;

const addon = require(path.join(process.env.ADDON_DIR, 'volume_bridge.node'));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function addonPerCallNs(pid) {
  const start = performance.now();
  for (let i = 0; i < CALLS_PER_ROUND; i++) {
    if (!addon.muteProcess(pid, i % 2 === 0)) throw new Error('muteProcess answered false');
  }
  return ((performance.now() - start) * 1e6) / CALLS_PER_ROUND;
}

function barePerCallNs(server, pid) {
  const out = path.join(server.dir, 'bare.json');
  const run = spawnSync(path.join(process.env.BENCH_DIR, 'mute_bare'),
    [String(pid), String(CALLS_PER_ROUND), out], { env: server.env, stdio: 'inherit' });
  if (run.status !== 0) throw new Error(`bare loop failed with ${run.status}`);
  const result = JSON.parse(fs.readFileSync(out, 'utf8'));
  if (result.streams !== 2) throw new Error(`bare loop changed ${result.streams} streams`);
  return result.perCallNs;
}

async function main() {
  const server = await startSoundServer(KIND);
  try {
    // The other streams are corked: listed like any other, but they leave
    // the server idle, so that its mixing does not swamp what is measured.
    for (let i = 0; i < OTHER_PROCESSES; i++) await startFixture(server, STREAMS_EACH, true);
    const target = await startFixture(server, 2);
    process.env.PULSE_SERVER = server.env.PULSE_SERVER;
    if (!addon.initializeAudio()) throw new Error('initializeAudio answered false');
    addonPerCallNs(target.pid);  // warm up
    const inAddon = [];
    const bare = [];
    for (let round = 0; round < ROUNDS; round++) {
      inAddon.push(addonPerCallNs(target.pid));
      bare.push(barePerCallNs(server, target.pid));
    }
    addon.cleanupAudio();
    const us = (ns) => (ns / 1000).toFixed(1);
    const a = median(inAddon);
    const b = median(bare);
    console.log(`${KIND}: ${OTHER_PROCESSES * STREAMS_EACH} streams of other processes, 2 of the target`);
    console.log(`per round (us/call) muteProcess: ${inAddon.map(us).join(' ')}`);
    console.log(`per round (us/call) bare loop:   ${bare.map(us).join(' ')}`);
    console.log(`muteProcess: ${us(a)} us per call; bare libpulse loop: ${us(b)} us per call; ` +
      `ratio ${(a / b).toFixed(2)} (aim: at most 1.5)`);
  } finally {
    await stopSoundServer(server);
  }
}

main().catch((error) => { console.error(error); process.exitCode = 1; });
