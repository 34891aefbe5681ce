'use strict';
// AgentServer against the real agent serving a folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const native = require('../..');
const { startWindowFixture, startIdleProcess, runHost, sleep } = require('./support/platform');

const { AgentServer, fromAgentHandle } = native;
const TMP = fs.mkdtempSync(path.join(os.tmpdir(), 'server test Ñ & \'q\' '));
let fixture;

before(async () => {
  fixture = await startWindowFixture();
});

after(async () => {
  await fixture.stop();
  fs.rmSync(TMP, { recursive: true, force: true });
});

const once = (emitter, event) => new Promise((resolve) => emitter.once(event, resolve));

// Drops a file into the folder the way the protocol asks, behind the
// package's back.
function dropBehind(folder, name, text) {
  const staging = path.join(folder, `by-hand-${name}`);
  fs.writeFileSync(staging, text);
  fs.renameSync(staging, path.join(folder, name));
}

// Our own files gone from the folder: only the agent's markers (and what
// others dropped) may stay.
async function settledFolder(folder, allowed = ['pid', 'ready']) {
  let names;
  for (let waited = 0; waited < 5000; waited += 100) {
    names = fs.readdirSync(folder).filter((n) => !allowed.includes(n));
    if (names.length === 0) return [];
    await sleep(100);
  }
  return names;
}

test('200 concurrent sends, each answered with its own document', async () => {
  const server = await AgentServer.start();
  try {
    const { main } = fixture.windows;
    // Each kind of request has its own answer; a hide of a window that does
    // not exist names the handle, so every answer tells whose it is.
    const cases = Array.from({ length: 200 }, (_, i) => {
      switch (i % 4) {
        case 0: {
          const h = fromAgentHandle(String(0x7ff00000 + i * 2));
          return [{ action: 'hide-window', hwnds: [h] }, { success: false, code: 'HIDE_FAILED', failed: [h] }];
        }
        case 1:
          return [{ action: 'show-window', hwnds: [main] }, { success: true }];
        case 2:
          return [{ action: 'kill-process', pid: 0 },
            { success: false, code: 'INVALID_ARGS', message: 'pid ou processName requerido' }];
        default: {
          const h = fromAgentHandle(String(0x7ff00001 + i * 2));
          return [{ action: 'show-window', hwnds: [main, h] }, { success: false, code: 'SHOW_FAILED', failed: [h] }];
        }
      }
    });
    const results = await Promise.all(cases.map(([request]) => server.send(request, { timeoutMs: 120000 })));
    results.forEach((result, i) => assert.deepEqual(result, cases[i][1], `send ${i}`));
    assert.deepEqual(await settledFolder(server.folder), []);
  } finally {
    await server.close();
  }
});

test('an agent killed mid-way rejects the pending sends and is not restarted', async () => {
  const server = await AgentServer.start();
  const exited = once(server, 'exit');
  const request = { action: 'hide-window', hwnds: [fromAgentHandle('123456')] };
  const sends = Array.from({ length: 30 }, () => server.send(request).then(() => 'answered', (error) => error));
  process.kill(server.pid);
  const outcomes = await Promise.all(sends);
  const rejected = outcomes.filter((o) => o !== 'answered');
  assert.ok(rejected.length > 0);
  for (const error of rejected) {
    assert.equal(error.code, 'ERR_AGENT_ENDED');
    assert.match(error.message, /action_agent ended/);
  }
  assert.notEqual(await exited, 0);
  await assert.rejects(server.send(request), { code: 'ERR_AGENT_ENDED' });
  // Nothing of ours is left for a later agent to carry out.
  assert.deepEqual(fs.readdirSync(server.folder).filter((n) => n.startsWith('request-')), []);
  await server.close();
});

test('a quit dropped behind the package\'s back: the next send starts a new agent', async (t) => {
  const { main } = fixture.windows;
  await t.test('restart', async () => {
    const folder = path.join(TMP, 'behind the back');
    const server = await AgentServer.start({ folder });
    try {
      const first = server.pid;
      const exited = once(server, 'exit');
      dropBehind(folder, 'request-behind.json', '{"action":"quit"}');
      assert.equal(await exited, 0);
      assert.deepEqual(await server.send({ action: 'show-window', hwnds: [main] }), { success: true });
      assert.notEqual(server.pid, first);
      assert.equal(fs.readFileSync(path.join(folder, 'ready'), 'utf8'), '1');
    } finally {
      await server.close();
    }
    assert.ok(fs.existsSync(folder), 'a folder the caller gave stays');
    assert.ok(!fs.existsSync(path.join(folder, 'ready')));
  });

  await t.test('restart: false', async () => {
    const server = await AgentServer.start({ restart: false });
    try {
      const exited = once(server, 'exit');
      dropBehind(server.folder, 'request-behind.json', '{"action":"quit"}');
      assert.equal(await exited, 0);
      await assert.rejects(server.send({ action: 'show-window', hwnds: [main] }),
        { code: 'ERR_AGENT_ENDED', exitCode: 0 });
    } finally {
      await server.close();
    }
  });
});

test('an agent the package does not own is watched through "ready" and its pid', async (t) => {
  // A launcher that gives only a pid, as for an elevated agent.
  const pidOnly = (file, args) => ({ pid: spawn(file, args, { stdio: 'ignore' }).pid });

  await t.test('quit: "ready" goes, a clean end, restarted on the next send', async () => {
    const server = await AgentServer.start({ launch: pidOnly });
    try {
      const exited = once(server, 'exit');
      dropBehind(server.folder, 'request-behind.json', '{"action":"quit"}');
      assert.equal(await exited, 0);
      assert.deepEqual(await server.send({ action: 'kill-process', pid: 0 }),
        { success: false, code: 'INVALID_ARGS', message: 'pid ou processName requerido' });
    } finally {
      await server.close();
    }
  });

  await t.test('killed: the pid is gone, pending sends reject', async () => {
    const server = await AgentServer.start({ launch: pidOnly });
    try {
      const exited = once(server, 'exit');
      const sends = Array.from({ length: 10 }, () =>
        server.send({ action: 'kill-process', pid: 0 }).then(() => 'answered', (error) => error));
      process.kill(server.pid);
      const rejected = (await Promise.all(sends)).filter((o) => o !== 'answered');
      assert.ok(rejected.length > 0);
      for (const error of rejected) assert.equal(error.code, 'ERR_AGENT_ENDED');
      assert.equal(await exited, null);
      await assert.rejects(server.send({ action: 'kill-process', pid: 0 }), { code: 'ERR_AGENT_ENDED' });
    } finally {
      await server.close();
    }
  });
});

test('close', async (t) => {
  await t.test('quits the agent and removes the folder the package made', async () => {
    const server = await AgentServer.start();
    const { folder, pid } = server;
    const exited = once(server, 'exit');
    await server.close();
    assert.equal(await exited, 0);
    assert.ok(!fs.existsSync(folder));
    assert.throws(() => process.kill(pid, 0), { code: 'ESRCH' });
    await assert.rejects(server.send({ action: 'kill-process', pid: 0 }), { code: 'ERR_SERVER_CLOSED' });
    await server.close();
  });

  await t.test('keeps a folder it was given, with what others left there', async () => {
    const folder = path.join(TMP, 'given');
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'mine');
    const server = await AgentServer.start({ folder });
    assert.equal(server.folder, folder);
    assert.deepEqual(await server.send({ action: 'kill-process', pid: 0 }),
      { success: false, code: 'INVALID_ARGS', message: 'pid ou processName requerido' });
    await server.close();
    assert.deepEqual(await settledFolder(folder, ['pid', 'notes.txt']), []);
  });
});

test('start and send failures', async (t) => {
  await t.test('an agent that ends before it is ready', async () => {
    const launch = (file) => spawn(file, [], { stdio: 'ignore' });  // no arguments: exit code 1
    await assert.rejects(AgentServer.start({ launch }), (error) => {
      assert.equal(error.code, 'ERR_AGENT_ENDED');
      assert.match(error.message, /exit code 1/);
      return true;
    });
  });

  await t.test('no "ready" in time: the process is ended', async () => {
    let idle;
    const launch = () => {
      const child = spawn(process.execPath, ['-e', 'setTimeout(() => {}, 600000)'], { stdio: 'ignore' });
      idle = new Promise((resolve) => child.once('exit', resolve));
      return child;
    };
    await assert.rejects(AgentServer.start({ launch, readyTimeoutMs: 1500 }), { code: 'ETIMEDOUT' });
    await idle;
  });

  await t.test('a send that times out leaves nothing behind', async () => {
    const server = await AgentServer.start();
    try {
      await assert.rejects(server.send({ action: 'kill-process', pid: 0 }, { timeoutMs: 1 }), { code: 'ETIMEDOUT' });
      assert.deepEqual(await server.send({ action: 'kill-process', pid: 0 }),
        { success: false, code: 'INVALID_ARGS', message: 'pid ou processName requerido' });
      assert.deepEqual(await settledFolder(server.folder), []);
    } finally {
      await server.close();
    }
  });

  await t.test('a value the agent cannot carry rejects with TypeError', async () => {
    const server = await AgentServer.start();
    try {
      await assert.rejects(server.send({ action: 'set-priority', pid: 1, mode: 'turbo' }), TypeError);
      assert.deepEqual(fs.readdirSync(server.folder).sort(), ['pid', 'ready']);
    } finally {
      await server.close();
    }
  });
});

test('a host that has closed its server is free to exit: nothing of the package holds it', async () => {
  const script = `
    const { AgentServer } = require(${JSON.stringify(path.resolve(__dirname, '..', '..'))});
    AgentServer.start({ readyTimeoutMs: 120000 }).then(async (server) => {
      const result = await server.send({ action: 'kill-process', pid: 0 }, { timeoutMs: 120000 });
      await server.close({ timeoutMs: 120000 });
      console.log(JSON.stringify(result));
    });`;
  const started = Date.now();
  const run = await runHost(['-e', script]);
  assert.equal(run.code, 0, run.stderr);
  assert.equal(JSON.parse(run.stdout).code, 'INVALID_ARGS');
  assert.ok(Date.now() - started < 60000, `the host took ${Date.now() - started} ms`);
});

test('a process ended through the server', async () => {
  const idle = await startIdleProcess();
  const server = await AgentServer.start();
  try {
    assert.deepEqual(await server.send({ action: 'kill-process', pid: idle.pid }), { success: true });
    await idle.exited;
  } finally {
    await server.close();
    await idle.stop();
  }
});
