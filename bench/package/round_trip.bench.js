'use strict';
// The package against the floors the agent allows, with the real agent and
// a window of the test fixture:
//  - AgentServer.send of a one-handle hide request, against half the
//    agent's 100 ms poll plus the agent's own work per request (measured
//    from requests served back to back);
//    Also against the same protocol steps done bare (write, link, read in a
//    busy loop), which shows what the host's own file operations cost;
//  - runAgent against a bare spawn of the agent with the same request.
// Reports medians, 95th percentiles and the ratios.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { performance } = require('node:perf_hooks');
const native = require('../..');
const { startWindowFixture, sleep } = require('../../tests/package/support/platform');

const SENDS = Number(process.env.BENCH_SENDS || 60);
const RUNS = Number(process.env.BENCH_RUNS || 30);
const BATCH = 50;
const POLL_MS = 100;

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const p95 = (values) => sorted(values)[Math.min(values.length - 1, Math.ceil(values.length * 0.95) - 1)];
const ms = (value) => `${value.toFixed(1)} ms`;

// The agent's own time per request: requests dropped all at once are
// served back to back, so the spacing of their answers is the work.
async function agentWork(request) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-work-'));
  const agent = spawn(native.agentPath, ['--server', dir], { stdio: 'ignore' });
  try {
    while (!fs.existsSync(path.join(dir, 'ready'))) await sleep(20);
    for (let i = 0; i < BATCH; i++) fs.writeFileSync(path.join(dir, `staged-${i}`), request);
    for (let i = 0; i < BATCH; i++) fs.renameSync(path.join(dir, `staged-${i}`), path.join(dir, `request-${i}.json`));
    let first;
    for (;;) {
      const answered = fs.readdirSync(dir).filter((n) => n.startsWith('result-')).length;
      if (answered > 0 && first === undefined) first = performance.now();
      if (answered === BATCH) return (performance.now() - first) / (BATCH - 1);
      await sleep(5);
    }
  } finally {
    agent.kill();
    await new Promise((resolve) => agent.once('exit', resolve));
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The drop-box steps without the package: write, give the name, read the
// answer in a busy loop.
async function bareTrips(request, reshow) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-trip-'));
  const agent = spawn(native.agentPath, ['--server', dir], { stdio: 'ignore' });
  const trips = [];
  try {
    while (!fs.existsSync(path.join(dir, 'ready'))) await sleep(20);
    for (let i = 0; i < SENDS + 3; i++) {
      reshow();
      await sleep(Math.random() * POLL_MS);
      const start = performance.now();
      fs.writeFileSync(path.join(dir, 'staged'), request);
      fs.linkSync(path.join(dir, 'staged'), path.join(dir, `request-${i}.json`));
      const resultFile = path.join(dir, `result-${i}.json`);
      for (;;) {
        try {
          JSON.parse(fs.readFileSync(resultFile, 'utf8'));
          break;
        } catch {
          // not there, or not whole yet
        }
      }
      if (i >= 3) trips.push(performance.now() - start);
      fs.unlinkSync(path.join(dir, 'staged'));
      fs.unlinkSync(resultFile);
    }
    return trips;
  } finally {
    agent.kill();
    await new Promise((resolve) => agent.once('exit', resolve));
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function bareRun(payload, resultFile) {
  return new Promise((resolve, reject) => {
    const child = spawn(native.agentPath, ['--payloadBase64', payload, '--resultFile', resultFile],
      { stdio: 'ignore', windowsHide: true });
    child.once('error', reject);
    child.once('exit', () => {
      JSON.parse(fs.readFileSync(resultFile, 'utf8'));
      fs.rmSync(resultFile);
      resolve();
    });
  });
}

async function main() {
  const fixture = await startWindowFixture();
  const pm = new native.windows.ProcessManager();
  const hwnd = fixture.windows.main;
  const request = { action: 'hide-window', hwnds: [hwnd] };
  const SW_SHOWNA = 8;
  try {
    const work = await agentWork(native.encodeRequest(request));
    const floor = POLL_MS / 2 + work;
    const bareProtocol = await bareTrips(native.encodeRequest(request), () => pm.showWindow(hwnd, SW_SHOWNA));

    const server = await native.AgentServer.start();
    const trips = [];
    try {
      for (let i = 0; i < SENDS + 3; i++) {
        pm.showWindow(hwnd, SW_SHOWNA);
        // A random pause, so that sends fall anywhere in the agent's poll.
        await sleep(Math.random() * POLL_MS);
        const start = performance.now();
        const result = await server.send(request);
        const took = performance.now() - start;
        if (!result.success) throw new Error(`hide failed: ${JSON.stringify(result)}`);
        if (i >= 3) trips.push(took);  // the first ones warm up
      }
    } finally {
      await server.close();
    }

    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-bare-'));
    const payload = native.encodeRequest(request).toString('base64');
    const bare = [];
    const packaged = [];
    try {
      // In turns, each going first every other round.
      const runs = {
        bare: [bare, () => bareRun(payload, path.join(dir, 'result.json'))],
        packaged: [packaged, () => native.runAgent(request)],
      };
      for (let i = 0; i < RUNS + 2; i++) {
        for (const name of i % 2 ? ['bare', 'packaged'] : ['packaged', 'bare']) {
          const [times, run] = runs[name];
          pm.showWindow(hwnd, SW_SHOWNA);
          const start = performance.now();
          await run();
          if (i >= 2) times.push(performance.now() - start);
        }
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }

    console.log(`agent work per request (${BATCH} back to back): ${ms(work)}; floor = ${POLL_MS / 2} ms + work = ${ms(floor)}`);
    console.log(`AgentServer.send, ${SENDS} one-handle hides: median ${ms(median(trips))}, p95 ${ms(p95(trips))}; ` +
      `median / floor = ${(median(trips) / floor).toFixed(2)} (aim <= 1.2)`);
    console.log(`the same steps bare: median ${ms(median(bareProtocol))}, p95 ${ms(p95(bareProtocol))}; ` +
      `send median / bare median = ${(median(trips) / median(bareProtocol)).toFixed(2)}`);
    console.log(`runAgent, ${RUNS} runs: median ${ms(median(packaged))}, p95 ${ms(p95(packaged))}; bare spawn: median ` +
      `${ms(median(bare))}, p95 ${ms(p95(bare))}; ratio of medians ${(median(packaged) / median(bare)).toFixed(2)} (aim <= 1.1)`);
  } finally {
    pm.showWindow(hwnd, SW_SHOWNA);
    await fixture.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
