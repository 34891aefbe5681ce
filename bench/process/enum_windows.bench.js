'use strict';
// enumWindows over a few hundred real windows (a fixture process holding
// them) against the bare native loop, in turns within one run. Reports the
// median cost per window of each and their ratio.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { performance } = require('node:perf_hooks');

const EXTRA_WINDOWS = Number(process.env.BENCH_WINDOWS || 400);
const ROUNDS = 7;
const CALLS_PER_ROUND = 10;

const { ProcessManager } = require(path.join(process.env.ADDON_DIR, 'window_bridge.node'));
const pm = new ProcessManager();
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'enum-bench-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function run(exe, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(exe, args, { stdio: 'ignore' });
    child.on('error', reject);
    child.on('exit', resolve);
  });
}

async function startFixture() {
  const info = path.join(dir, 'fixture.json');
  const child = spawn(path.join(process.env.FIXTURE_DIR, 'window_fixture.exe'), [info, String(EXTRA_WINDOWS)],
    { stdio: 'ignore' });
  for (let waited = 0; !fs.existsSync(info); waited += 50) {
    if (waited > 60000 || child.exitCode !== null) throw new Error('fixture did not start');
    await sleep(50);
  }
  return child;
}

function addonPerWindowNs() {
  let windows = 0;
  const start = performance.now();
  for (let i = 0; i < CALLS_PER_ROUND; i++) windows += pm.enumWindows().length;
  return { windows: windows / CALLS_PER_ROUND, ns: ((performance.now() - start) * 1e6) / windows };
}

async function barePerWindowNs() {
  const out = path.join(dir, 'bare.json');
  const code = await run(path.join(process.env.BENCH_DIR, 'enum_windows_bare.exe'), [out, String(CALLS_PER_ROUND)]);
  if (code !== 0) throw new Error(`bare loop failed with ${code}`);
  const result = JSON.parse(fs.readFileSync(out, 'utf8'));
  return { windows: result.windows, ns: result.perWindowNs };
}

async function main() {
  const fixture = await startFixture();
  try {
    for (let i = 0; i < 3; i++) pm.enumWindows();  // warm up
    const addon = [];
    const bare = [];
    for (let round = 0; round < ROUNDS; round++) {
      addon.push(addonPerWindowNs());
      bare.push(await barePerWindowNs());
    }
    const a = median(addon.map((r) => r.ns));
    const b = median(bare.map((r) => r.ns));
    const windows = median(addon.map((r) => r.windows));
    const us = (ns) => (ns / 1000).toFixed(2);
    console.log(`windows per enumeration: addon ${windows}, bare loop ${median(bare.map((r) => r.windows))}`);
    console.log(`per round (us/window) addon: ${addon.map((r) => us(r.ns)).join(' ')}`);
    console.log(`per round (us/window) bare:  ${bare.map((r) => us(r.ns)).join(' ')}`);
    console.log(`enumWindows: ${us(a)} us per window; bare native loop: ${us(b)} us per window; ` +
      `ratio ${(a / b).toFixed(2)} (aim: at most 1.5)`);
  } finally {
    fixture.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => { console.error(error); process.exitCode = 1; });
