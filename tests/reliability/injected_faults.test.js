'use strict';
// Faults injected around the real agent in server mode, from the host's
// side (the renamed Windows host under Wine): the served folder renamed or
// removed, a result file held open without sharing, a writer that dies
// halfway through a request, and an agent killed mid-run and started again
// on the same folder. After each fault the agent keeps serving and loses
// nothing it did not have to.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const { AgentServer } = require('../..');
const { sleep, waitFor: waitUpTo, readIfThere } = require('./waiting.js');

const AGENT = process.env.AGENT_EXE;
// libuv's flag for opening a file with no sharing at all (Windows).
const UV_FS_O_EXLOCK = 0x10000000;
const PATIENCE_MS = 20000;
const waitFor = (what, condition) => waitUpTo(what, condition, PATIENCE_MS);

const ok = '{"success":true}';
const hideZero = '{"action":"hide-window","hwnd":"0"}';
const hideZeroAnswer = '{"success":false,"code":"HIDE_FAILED","failed":["0"]}';


// A served folder and its agent, driven the way the host drives them.
class Served {
  constructor(folder) {
    this.folder = folder || fs.mkdtempSync(path.join(os.tmpdir(), 'faults-'));
  }

  at(name) { return path.join(this.folder, name); }

  async start() {
    fs.rmSync(this.at('ready'), { force: true });
    this.agent = spawn(AGENT, ['--server', this.folder], { stdio: 'ignore' });
    this.exited = new Promise((resolve) => this.agent.on('exit', (code) => resolve(code)));
    await waitFor('ready', () => readIfThere(this.at('ready')) === '1');
    return this;
  }

  drop(id, text) {
    fs.writeFileSync(this.at(`staging-${id}`), text);
    fs.renameSync(this.at(`staging-${id}`), this.at(`request-${id}.json`));
  }

  // The answer to `id`, read until it parses, then deleted.
  async answer(id) {
    const file = this.at(`result-${id}.json`);
    const text = await waitFor(`result-${id}.json`, () => {
      const t = readIfThere(file);
      try { JSON.parse(t); return t; } catch { return null; }
    });
    fs.rmSync(file);
    return text;
  }

  async quit() {
    this.drop('quit', '{"action":"quit"}');
    assert.equal(await this.answer('quit'), ok);
    assert.equal(await this.exited, 0);
  }

  names() { return fs.readdirSync(this.folder).sort(); }

  remove() {
    if (this.agent && this.agent.exitCode === null) this.agent.kill();
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

test('the served folder cannot be renamed or removed while served, and serving goes on', async () => {
  const served = await new Served().start();
  const moved = `${served.folder}-moved`;
  try {
    assert.throws(() => fs.renameSync(served.folder, moved), /EBUSY|EPERM|EACCES/);
    assert.ok(!fs.existsSync(moved));
    // Removing it takes away the files in it, but not the folder.
    assert.throws(() => fs.rmSync(served.folder, { recursive: true }), /EBUSY|EPERM|EACCES|ENOTEMPTY/);
    assert.ok(fs.statSync(served.folder).isDirectory(), 'the folder is still there');
    served.drop('after', hideZero);
    assert.equal(await served.answer('after'), hideZeroAnswer, 'serving goes on');
    await served.quit();
    fs.renameSync(served.folder, moved);  // let go once the agent has ended
    fs.renameSync(moved, served.folder);
  } finally {
    served.remove();
  }
});

test('a result file held open without sharing: that answer is skipped, serving goes on', async () => {
  const served = await new Served().start();
  try {
    // The host (or a scanner) holds the answer's file with no sharing at all.
    const held = fs.openSync(served.at('result-held.json'),
      fs.constants.O_RDWR | fs.constants.O_CREAT | UV_FS_O_EXLOCK);
    try {
      assert.throws(() => fs.readFileSync(served.at('result-held.json')), /EBUSY|EPERM|EACCES/,
        'the file is held without sharing');
      served.drop('held', hideZero);
      await waitFor('the request to be taken', () => !fs.existsSync(served.at('request-held.json')));
      served.drop('next', hideZero);
      assert.equal(await served.answer('next'), hideZeroAnswer, 'the request after it is answered');
    } finally {
      fs.closeSync(held);
    }
    assert.equal(fs.readFileSync(served.at('result-held.json'), 'utf8'), '', 'nothing was written into it');
    await sleep(400);  // several polls: the skipped answer does not come back
    assert.equal(fs.readFileSync(served.at('result-held.json'), 'utf8'), '');
    fs.rmSync(served.at('result-held.json'));
    await served.quit();
    assert.deepEqual(served.names(), ['pid']);
  } finally {
    served.remove();
  }
});

test('a writer that dies mid-write leaves a staging file, which is ignored', async () => {
  const served = await new Served().start();
  try {
    // A writer process that writes half a request under its staging name
    // and is killed before it can rename it.
    const script = `
      const fs = require('node:fs');
      const fd = fs.openSync(${JSON.stringify(served.at('staging-dead'))}, 'w');
      fs.writeSync(fd, '{"action":"hide-wi');
      process.kill(process.pid, 'SIGKILL');`;
    const writer = spawnSync(process.execPath, ['-e', script], { stdio: 'ignore' });
    assert.notEqual(writer.status, 0, 'the writer died');
    assert.equal(fs.readFileSync(served.at('staging-dead'), 'utf8'), '{"action":"hide-wi');

    served.drop('next', hideZero);
    assert.equal(await served.answer('next'), hideZeroAnswer);
    await sleep(400);
    assert.equal(fs.readFileSync(served.at('staging-dead'), 'utf8'), '{"action":"hide-wi',
      'the staging file is left as it is');
    await served.quit();
    assert.deepEqual(served.names(), ['pid', 'staging-dead']);
  } finally {
    served.remove();
  }
});

test('an agent killed mid-run: a new one on the same folder serves what was waiting', async () => {
  const COUNT = 100;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'faults-'));
  const byHand = new Served(folder);
  let first;
  let second;
  try {
    first = await AgentServer.start({ folder });
    const exited = new Promise((resolve) => first.once('exit', resolve));
    // Requests dropped by hand and sends of the package, side by side.
    for (let i = 0; i < COUNT; i++) byHand.drop(`w${i}`, i % 2 ? hideZero : '{"action":"x"}');
    const sends = Array.from({ length: 8 }, () => first.send({ action: 'kill-process', pid: 0 })
      .then((result) => ({ result }), (error) => ({ error })));
    // Killed while it works through them.
    await waitFor('a first answer', () => byHand.names().some((n) => n.startsWith('result-w')));
    process.kill(first.pid);
    assert.notEqual(await exited, 0);

    // Every send settles: answered, or rejected because the agent ended,
    // never left waiting.
    let watchdog;
    const outcomes = await Promise.race([Promise.all(sends), new Promise((_, reject) => {
      watchdog = setTimeout(() => reject(new Error('a send was left waiting')), PATIENCE_MS);
    })]);
    clearTimeout(watchdog);
    for (const { result, error } of outcomes) {
      if (error) {
        assert.equal(error.code, 'ERR_AGENT_ENDED', String(error));
      } else {
        assert.deepEqual(result, { success: false, code: 'INVALID_ARGS', message: 'pid ou processName requerido' });
      }
    }
    const waiting = byHand.names().filter((n) => n.startsWith('request-')).length;
    assert.ok(waiting > 0, 'requests were still waiting at the kill');

    second = await AgentServer.start({ folder });
    await waitFor('every waiting request to be served',
      () => !byHand.names().some((n) => n.startsWith('request-')));
    // An answer that does not parse was being written at the kill.
    const unanswered = [];
    for (let i = 0; i < COUNT; i++) {
      const text = readIfThere(byHand.at(`result-w${i}.json`));
      let parsed = true;
      try { JSON.parse(text); } catch { parsed = false; }
      if (!parsed) {
        unanswered.push(i);
        continue;
      }
      assert.equal(text, i % 2 ? hideZeroAnswer
        : '{"success":false,"code":"UNKNOWN_ACTION","message":"Ação desconhecida"}', `request w${i}`);
    }
    const rejected = outcomes.filter((o) => o.error).length;
    console.log(`kill: ${waiting} requests waiting at the kill served by the next agent; `
      + `${unanswered.length} unanswered; ${rejected} of ${outcomes.length} sends rejected`);
    assert.ok(unanswered.length <= 1, `unanswered: ${unanswered.join(', ')}`);
    await second.close();
  } finally {
    if (first) await first.close().catch(() => {});
    if (second) await second.close().catch(() => {});
    byHand.remove();
  }
});
