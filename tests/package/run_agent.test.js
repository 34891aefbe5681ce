'use strict';
// runAgent against the real agent: one process per request, its answer
// read from a private folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const native = require('../..');
const { startWindowFixture, startIdleProcess, sleep } = require('./support/platform');

// A temp folder of its own, so that what runAgent leaves there shows; its
// name holds what trips hand-made quoting and narrow-character paths.
const realTmp = os.tmpdir();
const TMP = fs.mkdtempSync(path.join(realTmp, 'Temp d\'Ã©té & 日本 '));
for (const key of ['TEMP', 'TMP', 'TMPDIR']) process.env[key] = TMP;

let fixture;
const pm = () => new native.windows.ProcessManager();
const leftovers = () => fs.readdirSync(TMP).filter((name) => name.startsWith('quillane-'));

before(async () => {
  fixture = await startWindowFixture();
});

after(async () => {
  await fixture.stop();
  for (const key of ['TEMP', 'TMP', 'TMPDIR']) process.env[key] = realTmp;
  fs.rmSync(TMP, { recursive: true, force: true });
});

// A launcher that runs the agent with its arguments changed first.
function launchWith(change) {
  return (file, args) => spawn(file, change(args), { stdio: 'ignore' });
}
const resultFileOf = (args) => args[args.indexOf('--resultFile') + 1];
const withoutResultFile = (args) => args.slice(0, args.indexOf('--resultFile'));

test('hides and shows a window of another process', async () => {
  const { main, destroyed } = fixture.windows;
  assert.equal(pm().isWindowVisible(main), true);
  assert.deepEqual(await native.runAgent({ action: 'hide-window', hwnds: [main] }), { success: true });
  assert.equal(pm().isWindowVisible(main), false);
  // A failed entry comes back as the handle text the caller gave.
  assert.deepEqual(await native.runAgent({ action: 'show-window', hwnds: [destroyed, main, destroyed] }),
    { success: false, code: 'SHOW_FAILED', failed: [destroyed, destroyed] });
  assert.equal(pm().isWindowVisible(main), true);
  assert.deepEqual(leftovers(), []);
});

test('process actions and error documents', async () => {
  const idle = await startIdleProcess();
  try {
    assert.deepEqual(await native.runAgent({ action: 'set-priority', pid: idle.pid, mode: 'below' }), { success: true });
    assert.deepEqual(await native.runAgent({ action: 'kill-process', pid: idle.pid }), { success: true });
    await idle.exited;
  } finally {
    await idle.stop();
  }
  assert.deepEqual(await native.runAgent({ action: 'kill-process', pid: 0 }),
    { success: false, code: 'INVALID_ARGS', message: 'pid ou processName requerido' });
  assert.deepEqual(await native.runAgent({ action: 'hide-window', hwnds: [] }),
    { success: false, code: 'INVALID_ARGS', message: 'hwnd ausente' });
  assert.deepEqual(leftovers(), []);
});

test('the autostart entry keeps single backslashes', { skip: process.platform !== 'win32' && 'reads the Windows registry' }, async () => {
  const name = `QuillanePackageTest${process.pid}`;
  const exePath = 'C:\\Program Files\\Quillane\\quillane.exe';  // reg prints in the console code page
  const stored = () => {
    const out = path.join(TMP, 'reg.txt');
    const fd = fs.openSync(out, 'w');
    try {
      require('node:child_process').spawnSync('reg', ['query', 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run',
        '/v', name], { stdio: ['ignore', fd, 'ignore'] });
    } finally {
      fs.closeSync(fd);
    }
    const text = fs.readFileSync(out, 'utf8');
    fs.rmSync(out);
    return text;
  };
  assert.deepEqual(await native.runAgent({ action: 'set-autostart', enable: true, exePath, args: '--hidden', name }),
    { success: true });
  assert.ok(stored().includes(`"${exePath}" --hidden`), stored());
  assert.deepEqual(await native.runAgent({ action: 'set-autostart', enable: false, exePath, name }), { success: true });
  assert.ok(!stored().includes(exePath));
});

test('a value the agent cannot carry is refused before anything starts', async () => {
  let launched = 0;
  const launch = () => { launched++; return { pid: 1 }; };
  for (const request of [{ action: 'kill-process', pid: -1 }, { action: 'hide-window', hwnds: ['12'] },
    { action: 'set-autostart', enable: true, exePath: 'C:\\"x".exe' }, { action: 'quit' }]) {
    await assert.rejects(native.runAgent(request, { launch }), TypeError);
  }
  await assert.rejects(native.runAgent({ action: 'kill-process', pid: 1 }, { launch: 'by hand' }), TypeError);
  assert.equal(launched, 0);
  assert.deepEqual(leftovers(), []);
});

test('the exit code and the document must agree', async (t) => {
  const request = { action: 'kill-process', pid: 0 };
  await t.test('no document', async () => {
    await assert.rejects(native.runAgent(request, { launch: launchWith(withoutResultFile) }), (error) => {
      assert.equal(error.code, 'ERR_AGENT_NO_RESULT');
      assert.equal(error.exitCode, 1);
      assert.match(error.message, /exit code 1/);
      return true;
    });
  });
  for (const [name, text] of [['a document that does not parse', '{"success":fal'],
    ['a success document with exit code 1', '{"success":true}']]) {
    await t.test(name, async () => {
      const launch = (file, args) => {
        fs.writeFileSync(resultFileOf(args), text);
        return spawn(file, withoutResultFile(args), { stdio: 'ignore' });
      };
      await assert.rejects(native.runAgent(request, { launch }), (error) => {
        assert.equal(error.code, 'ERR_AGENT_BAD_RESULT');
        assert.equal(error.exitCode, 1);
        assert.match(error.message, /exit code 1/);
        return true;
      });
    });
  }
  assert.deepEqual(leftovers(), []);
});

test('a timeout or an abort ends the agent and rejects', async (t) => {
  // An agent that will not end by itself: it serves a folder instead.
  let agent;
  const serving = (file) => {
    agent = spawn(file, ['--server', fs.mkdtempSync(path.join(TMP, 'serve-'))], { stdio: 'ignore' });
    agent.ended = new Promise((resolve) => agent.once('exit', (code, signal) => resolve({ code, signal })));
    return agent;
  };
  const request = { action: 'kill-process', pid: 0 };

  await t.test('timeout', async () => {
    const started = Date.now();
    await assert.rejects(native.runAgent(request, { launch: serving, timeoutMs: 1500 }), { code: 'ETIMEDOUT' });
    assert.ok(Date.now() - started >= 1400);
    assert.notEqual(await agent.ended, null);
  });

  await t.test('abort', async () => {
    const controller = new AbortController();
    const run = native.runAgent(request, { launch: serving, signal: controller.signal });
    await sleep(1000);
    controller.abort();
    await assert.rejects(run, { name: 'AbortError', code: 'ABORT_ERR' });
    await agent.ended;
  });

  await t.test('a signal aborted already starts nothing', async () => {
    agent = undefined;
    await assert.rejects(native.runAgent(request, { launch: serving, signal: AbortSignal.abort() }),
      { name: 'AbortError' });
    assert.equal(agent, undefined);
  });
  for (const name of fs.readdirSync(TMP).filter((n) => n.startsWith('serve-'))) {
    fs.rmSync(path.join(TMP, name), { recursive: true, force: true });
  }
  assert.deepEqual(leftovers(), []);
});

test('a launcher of the host\'s own, giving a ChildProcess or only a pid', async () => {
  const { main } = fixture.windows;
  const asChild = (file, args) => spawn(file, args, { stdio: 'ignore' });
  const asPid = (file, args) => ({ pid: spawn(file, args, { stdio: 'ignore' }).pid });
  for (const launch of [asChild, asPid]) {
    assert.deepEqual(await native.runAgent({ action: 'hide-window', hwnds: [main] }, { launch }), { success: true });
    assert.equal(pm().isWindowVisible(main), false);
    assert.deepEqual(await native.runAgent({ action: 'show-window', hwnds: [main] }, { launch }), { success: true });
    assert.equal(pm().isWindowVisible(main), true);
  }
  await assert.rejects(native.runAgent({ action: 'kill-process', pid: 0 }, { launch: () => ({}) }), TypeError);
  assert.deepEqual(leftovers(), []);
});
