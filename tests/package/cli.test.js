'use strict';
// The quillane-native command, run by the host on the real binaries.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const native = require('../..');
const { startWindowFixture, startIdleProcess, runHost } = require('./support/platform');

const BIN = path.resolve(__dirname, '..', '..', 'bin', 'quillane-native.js');
const { main } = require(BIN);

// The command's main, in this process, its output caught.
async function cli(...args) {
  const out = { text: '', write(chunk) { this.text += chunk; } };
  const err = { text: '', write(chunk) { this.text += chunk; } };
  const code = await main(args, out, err);
  return { code, stdout: out.text, stderr: err.text };
}
const json = (run) => JSON.parse(run.stdout);

let fixture;
const visible = (hwnd) => new native.windows.ProcessManager().isWindowVisible(hwnd);

before(async () => {
  fixture = await startWindowFixture();
});

after(async () => {
  await fixture.stop();
});

test('list: a table of the visible windows, every window with --all, records with --json', async () => {
  const { main, hidden } = fixture.windows;
  const table = await cli('list');
  assert.equal(table.code, 0, table.stderr);
  const lines = table.stdout.trim().split(/\r?\n/);
  assert.match(lines[0], /^HWND +PID +CLASS +TITLE$/);
  const row = lines.find((l) => l.startsWith(main));
  assert.ok(row, table.stdout);
  assert.match(row, new RegExp(`^${main} +${fixture.pid} +BridgeFixtureWindow +Fen\u00eatre de test`));
  assert.ok(!table.stdout.includes(hidden));
  assert.match(lines[lines.length - 1], /^\d+ window\(s\)$/);

  const all = await cli('list', '--all');
  assert.equal(all.code, 0);
  assert.match(all.stdout.split(/\r?\n/).find((l) => l.startsWith(hidden)), / no +BridgeFixtureWindow +Hidden fixture window$/);

  const records = json(await cli('list', '--all', '--json'));
  assert.deepEqual(records.find((w) => w.hwnd === hidden),
    { hwnd: hidden, title: 'Hidden fixture window', className: 'BridgeFixtureWindow', processId: fixture.pid, visible: false });
});

test('hide and show by handle', async () => {
  const { main, destroyed } = fixture.windows;
  const hide = await cli('hide', main);
  assert.deepEqual([hide.code, hide.stdout.trim()], [0, 'hide: done']);
  assert.equal(visible(main), false);
  const show = await cli('show', main, destroyed, '--json');
  assert.equal(show.code, 1);
  assert.deepEqual(json(show), { success: false, code: 'SHOW_FAILED', failed: [destroyed] });
  assert.equal(visible(main), true);
  const failed = await cli('hide', destroyed);
  assert.deepEqual([failed.code, failed.stdout.trim()], [1, `hide: HIDE_FAILED, not done for ${destroyed}`]);
});

test('processes: priority and end', async () => {
  const idle = await startIdleProcess();
  try {
    const priority = await cli('priority', String(idle.pid), 'high', '--json');
    assert.deepEqual([priority.code, json(priority)], [0, { success: true }]);
    const kill = await cli('kill', String(idle.pid));
    assert.deepEqual([kill.code, kill.stdout.trim()], [0, `end process ${idle.pid}: done`]);
    await idle.exited;
  } finally {
    await idle.stop();
  }
  const none = await cli('kill', '0');
  assert.deepEqual([none.code, none.stdout.trim()], [1, 'end process 0: INVALID_ARGS: pid ou processName requerido']);
});

test('autostart on and off', async () => {
  const name = `QuillaneCliTest${process.pid}`;
  const on = await cli('autostart', 'on', 'C:\\Program Files\\Q\\q.exe', '--args', '--hidden', '--name', name, '--json');
  assert.deepEqual([on.code, json(on)], [0, { success: true }]);
  const off = await cli('autostart', 'off', 'C:\\Program Files\\Q\\q.exe', '--name', name);
  assert.deepEqual([off.code, off.stdout.trim()], [0, 'autostart entry removed: done']);
});

test('the command itself: exit codes, and one JSON value even with audio traces', async () => {
  // The fixture plays no sound: nothing to mute, whether or not audio
  // services start here; the addon's trace lines stay out of the JSON.
  const mute = await runHost([BIN, 'mute', String(fixture.pid), '--json']);
  assert.equal(mute.code, 1);
  assert.deepEqual(Object.keys(JSON.parse(mute.stdout)), ['success', 'pid', 'mute', 'message']);
  assert.equal(JSON.parse(mute.stdout).success, false);
  const show = await runHost([BIN, 'show', fixture.windows.main]);
  assert.deepEqual([show.code, show.stdout.trim()], [0, 'show: done']);
  const usage = await runHost([BIN, 'hide']);
  assert.equal(usage.code, 1);
  assert.match(usage.stderr, /^quillane-native: hide needs at least one window handle/);
});

test('usage errors: exit code 1 and a message', async () => {
  const cases = [
    [['hide', '12'], /not a window handle/],
    [['hide'], /needs at least one window handle/],
    [['kill', 'abc'], /not a process id: abc/],
    [['priority', '12', 'turbo'], /unknown priority mode: turbo/],
    [['frobnicate'], /unknown command frobnicate/],
    [['list', '--colour'], /unknown option --colour/],
    [[], /no command given/],
  ];
  for (const [args, message] of cases) {
    const run = await cli(...args);
    assert.equal(run.code, 1, args.join(' '));
    assert.match(run.stderr, message);
    assert.equal(run.stdout, '');
  }
  const asJson = await cli('kill', 'abc', '--json');
  assert.equal(asJson.code, 1);
  assert.equal(json(asJson).success, false);
  const help = await cli('--help');
  assert.equal(help.code, 0);
  assert.match(help.stdout, /^Usage: quillane-native <command>/);
  assert.equal(help.stderr, '');
});
