'use strict';
// The per-environment record of src/addon, through a probe addon loaded by
// this platform's node: shared by the loads of one environment, separate
// for each worker, torn down once per environment on its own thread.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');

const probePath = path.join(process.env.FIXTURE_DIR, 'environment_probe.node');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'environment-state-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

// A fresh copy of the module, as a second load in the same environment.
function loadAgain() {
  delete require.cache[require.resolve(probePath)];
  return require(probePath);
}

// Runs source in a worker; resolves with what it posted and its exit code.
function inWorker(source, terminate = false) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(source, { eval: true, workerData: { probePath } });
    let posted;
    worker.on('message', (m) => {
      posted = m;
      if (terminate) worker.terminate();
    });
    worker.on('error', reject);
    worker.on('exit', (code) => resolve({ posted, code }));
  });
}

const WORKER_PREAMBLE = `
  const { workerData, parentPort } = require('node:worker_threads');
  const probe = require(workerData.probePath);`;

test('every load in one environment shares its record', () => {
  const first = require(probePath);
  const second = loadAgain();
  assert.notStrictEqual(first.touch, second.touch);
  const start = first.touch();
  assert.strictEqual(second.touch(), start + 1);
  assert.strictEqual(first.touch(), start + 2);
});

test('each worker has a record of its own, torn down on its thread when it ends', async () => {
  const main = require(probePath);
  const before = main.touch();
  const reports = [1, 2].map((i) => path.join(tmp, `worker${i}.txt`));
  const runs = await Promise.all(reports.map((report, i) => inWorker(`${WORKER_PREAMBLE}
    probe.report(${JSON.stringify(report)});
    for (let n = 0; n < ${i + 2}; n++) probe.touch();
    parentPort.postMessage(probe.touch());`)));
  assert.deepStrictEqual(runs, [{ posted: 3, code: 0 }, { posted: 4, code: 0 }]);
  assert.deepStrictEqual(reports.map((f) => fs.readFileSync(f, 'utf8')),
    ['ended 3 on its own thread\n', 'ended 4 on its own thread\n']);
  assert.strictEqual(main.touch(), before + 1, 'the workers left the main record alone');
});

test('a terminated worker and a worker that loaded twice tear down once', async () => {
  const report = path.join(tmp, 'terminated.txt');
  const run = await inWorker(`${WORKER_PREAMBLE}
    probe.report(${JSON.stringify(report)});
    probe.touch();
    delete require.cache[require.resolve(workerData.probePath)];
    require(workerData.probePath).touch();
    parentPort.postMessage('looping');
    for (;;) {}`, true);
  assert.strictEqual(run.posted, 'looping');
  assert.strictEqual(fs.readFileSync(report, 'utf8'), 'ended 2 on its own thread\n');
});

test('the main environment tears its record down once, at its end', () => {
  const report = path.join(tmp, 'main.txt');
  const script = `
    const probePath = ${JSON.stringify(probePath)};
    const a = require(probePath);
    delete require.cache[require.resolve(probePath)];
    const b = require(probePath);
    a.report(${JSON.stringify(report)});
    a.touch(); b.touch(); a.touch();`;
  const child = spawnSync(process.execPath, ['-e', script], { stdio: 'inherit', timeout: 60000 });
  assert.strictEqual(child.status, 0);
  assert.strictEqual(fs.readFileSync(report, 'utf8'), 'ended 3 on its own thread\n');
});
