'use strict';
// The real agent under Wine serving a folder under load: 4 writers drop
// 5,000 requests the way the host does (written under a staging name, then
// renamed into place), mixing every action, failing ones included. Every
// request must be answered exactly once with its expected document, the
// agent's resident size must not grow by more than 1 MiB between the
// 1,000th and the 5,000th answer, and once it has quit the folder holds
// nothing but "pid".
//
// Runs with Debian's node next to Wine (inside scripts/wine-env.sh): the
// writers and the reader work on the Unix side of the folder, which the
// agent serves as a Z: path, and the agent's resident size is read from
// /proc. The writers are worker threads, so they write at the same time.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');
const { sleep, waitFor: waitUpTo, readIfThere } = require('./waiting.js');

const TOTAL = Number(process.env.SOAK_REQUESTS || 5000);
const WRITERS = 4;
const IN_FLIGHT = 12;  // per writer
const MEASURE_AT = [1000, TOTAL];
const MIB = 1024 * 1024;

const winPath = (unixPath) => `Z:${unixPath.replace(/\//g, '\\')}`;

// --- the requests and the documents they must get -------------------------

const ok = '{"success":true}';
const error = (code, message) => `{"success":false,"code":"${code}","message":"${message}"}`;
const failed = (code, items) => `{"success":false,"code":"${code}","failed":[${items.map((i) => `"${i}"`).join(',')}]}`;

// Each kind: the raw request text and the exact answer, given the agent's
// pid and a real window of the fixture (decimal).
const KINDS = [
  (c) => [`{"action":"hide-window","hwnd":"${c.window}"}`, ok],
  (c) => [`{"action":"show-window","hwnds":"${c.window},${c.window}"}`, ok],
  () => ['{"action":"hide-window","hwnds":"0,,18446744073709551615"}', failed('HIDE_FAILED', ['0', '18446744073709551615'])],
  // Escapes that are valid JSON stay as they are; others are made valid.
  () => ['{"action":"show-window","hwnds":"a\\\\b,\\u0041,\t,c\\"}', failed('SHOW_FAILED', ['a\\\\b', '\\u0041', '\\t', 'c\\\\'])],
  () => ['{"action":"hide-window","hwnds":","}', error('INVALID_ARGS', 'hwnd ausente')],
  () => ['{"action":"kill-process","pid":"0"}', error('INVALID_ARGS', 'pid ou processName requerido')],
  () => ['{"action":"kill-process","processName":"x.exe"}', error('NOT_IMPLEMENTED', 'kill by processName não implementado')],
  () => ['{"action":"kill-process","pid":"999999"}', error('ELEVATION_REQUIRED', 'Programa precisa de direitos administrativos para terminar o processo')],
  (c) => [`{"action":"kill-process","pid":"${c.pid}"}`, error('KILL_FAILED', 'Falha ao terminar processo')],
  (c) => [`{"action":"set-priority","pid":"${c.pid}","mode":"below"}`, ok],
  (c) => [`{"action":"set-priority","pid":"${c.pid}","mode":"normal"}`, ok],
  () => ['{"action":"set-priority","pid":"0","mode":"high"}', error('ELEVATION_REQUIRED', 'Necessário elevação para priorizar processo')],
  () => ['{"action":"set-priority","pid":"12"}', error('INVALID_ARGS', 'pid e mode são necessários')],
  () => ['{"action":"set-autostart","enable":"true","exePath":"C:\\Soak\\app.exe","args":"--tray","name":"QuillaneSoak"}', ok],
  () => ['{"action":"set-autostart","enable":"false","exePath":"C:\\Soak\\app.exe","name":"QuillaneSoak"}', ok],
  () => ['{"action":"set-autostart","enable":"true"}', error('INVALID_ARGS', 'enable e exePath são necessários')],
  () => ['{"action":"set-autostart","enable":"1","exePath":"C:\\a.exe","name":"Soak\u0000x"}', error('REGISTRY_ERROR', 'Falha ao gravar chave de inicialização')],
  () => ['{"action":"QUIT"}', error('UNKNOWN_ACTION', 'Ação desconhecida')],
  () => ['', error('UNKNOWN_ACTION', 'Ação desconhecida')],
  () => ['\ufeff{"action":"no-such-action"}', error('UNKNOWN_ACTION', 'Ação desconhecida')],
];

const requestOf = (index, context) => KINDS[index % KINDS.length](context);

// --- a writer: one worker thread ------------------------------------------

if (!isMainThread) {
  const { folder, writer, indexes, context, counters } = workerData;
  const answered = new Int32Array(counters);
  let written = 0;
  for (const index of indexes) {
    // Keep a bounded number of this writer's requests waiting.
    while (written - Atomics.load(answered, writer) >= IN_FLIGHT) {
      Atomics.wait(answered, writer, Atomics.load(answered, writer), 50);
    }
    const [text] = requestOf(index, context);
    const staging = path.join(folder, `staging-${index}`);
    fs.writeFileSync(staging, text);
    fs.renameSync(staging, path.join(folder, `request-${index}.json`));
    written++;
  }
  parentPort.postMessage('done');
  return;
}

// --- the host's side --------------------------------------------------------

const waitFor = (what, condition) => waitUpTo(what, condition, 60000);


function residentBytes(unixPid) {
  const status = fs.readFileSync(`/proc/${unixPid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}

async function startFixtureWindow(dir) {
  const info = path.join(dir, 'fixture.json');
  const child = spawn('wine', [process.env.WINDOW_FIXTURE, winPath(info)], { stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const text = await waitFor('the fixture window', () => readIfThere(info));
  return { child, exited, window: String(JSON.parse(text).windows.second) };
}

test(`the agent answers ${TOTAL} requests from ${WRITERS} writers exactly once, in bounded memory`,
  { timeout: 170000 }, async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'soak-'));
    const folder = path.join(scratch, 'drop box \u00e9');
    fs.mkdirSync(folder);
    const fixture = await startFixtureWindow(scratch);
    const agent = spawn('wine', [process.env.AGENT_EXE, '--server', winPath(folder)], { stdio: 'ignore' });
    const agentExit = new Promise((resolve) => agent.on('exit', (code) => resolve(code)));
    try {
      await waitFor('ready', () => readIfThere(path.join(folder, 'ready')) === '1');
      const context = { pid: fs.readFileSync(path.join(folder, 'pid'), 'utf8'), window: fixture.window };
      // `wine` becomes the Windows process itself: the same Unix process.
      assert.match(fs.readFileSync(`/proc/${agent.pid}/cmdline`, 'latin1'), /action_agent\.exe/);

      const counters = new SharedArrayBuffer(4 * WRITERS);
      const answeredBy = new Int32Array(counters);
      const writers = [];
      for (let writer = 0; writer < WRITERS; writer++) {
        const indexes = [];
        for (let index = writer; index < TOTAL; index += WRITERS) indexes.push(index);
        writers.push(new Worker(__filename, { workerData: { folder, writer, indexes, context, counters } }));
      }
      const writersDone = Promise.all(writers.map((w) => new Promise((resolve, reject) => {
        w.on('message', resolve);
        w.on('error', reject);
      })));

      // Read each answer until it parses, check it, delete it.
      const answers = new Map();
      const resident = {};
      const started = Date.now();
      while (answers.size < TOTAL) {
        if (Date.now() - started > 150000) throw new Error(`only ${answers.size} answers after 150 s`);
        if (agent.exitCode !== null) throw new Error(`the agent ended (${agent.exitCode}) after ${answers.size} answers`);
        let names;
        try { names = fs.readdirSync(folder); } catch { names = []; }
        let progress = false;
        for (const name of names) {
          const match = /^result-(\d+)\.json$/.exec(name);
          if (!match) continue;
          const index = Number(match[1]);
          const text = readIfThere(path.join(folder, name));
          try { JSON.parse(text); } catch { continue; }  // still being written
          assert.ok(!answers.has(index), `request ${index} answered twice`);
          const [request, expected] = requestOf(index, context);
          assert.equal(text, expected, `answer to ${JSON.stringify(request)}`);
          answers.set(index, text);
          fs.rmSync(path.join(folder, name));
          Atomics.add(answeredBy, index % WRITERS, 1);
          Atomics.notify(answeredBy, index % WRITERS);
          progress = true;
          if (MEASURE_AT.includes(answers.size)) resident[answers.size] = residentBytes(agent.pid);
        }
        if (!progress) await sleep(5);
      }
      await writersDone;
      const seconds = (Date.now() - started) / 1000;

      fs.writeFileSync(path.join(folder, 'staging-quit'), '{"action":"quit"}');
      fs.renameSync(path.join(folder, 'staging-quit'), path.join(folder, 'request-quit.json'));
      assert.equal(await agentExit, 0);
      assert.equal(readIfThere(path.join(folder, 'result-quit.json')), ok);
      fs.rmSync(path.join(folder, 'result-quit.json'));
      // A second answer to anything would have left a result behind.
      assert.deepEqual(fs.readdirSync(folder), ['pid']);

      const growth = resident[TOTAL] - resident[1000];
      console.log(`soak: ${TOTAL} requests answered once each in ${seconds.toFixed(1)} s `
        + `(${(TOTAL / seconds).toFixed(0)}/s); agent resident ${(resident[1000] / MIB).toFixed(2)} MiB `
        + `at 1000, ${(resident[TOTAL] / MIB).toFixed(2)} MiB at ${TOTAL} (${(growth / 1024).toFixed(0)} KiB)`);
      assert.ok(growth <= MIB, `the agent grew by ${growth} bytes`);
    } finally {
      if (agent.exitCode === null) agent.kill();
      fixture.child.kill();
      await fixture.exited;
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });
