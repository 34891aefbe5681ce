'use strict';
// window_bridge on X11 under Debian's node, against the windows of
// tests/fixtures_linux/x11_fixture in another process; run once with a
// window manager (X11_WINDOW_MANAGER set) and once without.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const readline = require('node:readline');

const { ProcessManager } = require(path.join(process.env.ADDON_DIR, 'window_bridge.node'));
const pm = new ProcessManager();
const managed = Boolean(process.env.X11_WINDOW_MANAGER);

const FIXTURE = path.resolve(process.env.FIXTURE_DIR, 'x11_fixture');
const MAIN = 'Fen\u00eatre de test \u2014 a\u00e7\u00e3o \u65e5\u672c \u{1F600}';
// 510 units, then a character of two units that the 511-unit limit cuts.
const CUT = 'x'.repeat(510) + '\u{1F600}tail';

const SW_HIDE = 0, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3, SW_SHOW = 5, SW_SHOWNA = 8, SW_RESTORE = 9;
const GWL_STYLE = -16, GWLP_HWNDPARENT = -8, GWLP_USERDATA = -21;
const WS_VISIBLE = 0x10000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000, WS_MAXIMIZE = 0x01000000;
const GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;

const hex = (value) => BigInt(value).toString(16).toUpperCase().padStart(16, '0');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, ms = 3000) {
  const end = Date.now() + ms;
  while (!check() && Date.now() < end) await sleep(10);
  return check();
}

// Starts the fixture; resolves with its pid and window handle texts once
// it says "ready".
function startFixture(titles) {
  const child = spawn(FIXTURE, titles, { stdio: ['pipe', 'pipe', 'inherit'] });
  const h = {};
  let pid = 0;
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      if (line === 'ready') return resolve({ child, pid, h });
      const [name, value] = line.split('=');
      if (name === 'pid') pid = Number(value);
      else h[name] = hex(value);
    });
    child.on('exit', (code) => reject(new Error(`fixture ended (${code})`)));
  });
}

let fixture;
let deadPid;

before(async () => {
  fixture = await startFixture([MAIN, 'Second', CUT, '']);
  fixture.h.main = fixture.h[MAIN];
  fixture.h.cut = fixture.h[CUT];
  fixture.h.untitled = fixture.h[''];
  deadPid = spawnSync('/bin/true').pid;
});

after(() => fixture.child.kill('SIGKILL'));

test('the module exports the class alone, with the fourteen methods on its prototype', () => {
  const exported = require(path.join(process.env.ADDON_DIR, 'window_bridge.node'));
  assert.deepEqual(Object.keys(exported), ['ProcessManager']);
  assert.deepEqual(Object.getOwnPropertyNames(ProcessManager.prototype).filter((n) => n !== 'constructor'), [
    'enumWindows', 'showWindow', 'isWindow', 'isWindowVisible', 'isHungAppWindow', 'getWindowText',
    'getClassName', 'getWindowThreadProcessId', 'getExecutablePath', 'getWindowLongPtr', 'getWindow',
    'openProcess', 'closeHandle', 'queryFullProcessImageName',
  ]);
  assert.deepEqual(Object.keys(new ProcessManager(1, 2)), []);
});

test('enumWindows lists the client windows with title, class and the pid the server knows', () => {
  const records = pm.enumWindows('ignored');
  const byHandle = new Map(records.map((r) => [r.hwnd, r]));
  for (const r of records) {
    assert.deepEqual(Object.keys(r), ['hwnd', 'title', 'className', 'processId']);
    assert.match(r.hwnd, /^[0-9A-F]{16}$/);
  }
  assert.deepEqual(byHandle.get(fixture.h.main), {
    hwnd: fixture.h.main, title: MAIN, className: 'Fixture', processId: fixture.pid,
  });
  // WM_NAME alone, and no _NET_WM_PID: the server still knows the client.
  assert.deepEqual(byHandle.get(fixture.h.legacy),
    { hwnd: fixture.h.legacy, title: 'Legacy', className: 'Fixture', processId: fixture.pid });
  assert.equal(byHandle.get(fixture.h.untitled).title, '');
  assert.equal(byHandle.get(fixture.h.cut).title, 'x'.repeat(510) + '\ufffd');
  assert.equal(pm.getWindowText(fixture.h.cut), 'x'.repeat(510) + '\ufffd');
  for (const name of ['transient', 'unresponsive']) assert.ok(byHandle.has(fixture.h[name]), name);
  // Child windows never; an unmapped top-level one only without a manager,
  // which lists only what it manages.
  assert.ok(!byHandle.has(fixture.h.child));
  assert.ok(!byHandle.has(fixture.h.destroyed));
  assert.equal(byHandle.has(fixture.h.hiddenParent), !managed);
});

test('window queries on visible, unmapped, child, destroyed and impossible ids', () => {
  const { h } = fixture;
  const cases = [
    // handle, isWindow, isWindowVisible, text, class, processId
    [h.main, true, true, MAIN, 'Fixture', fixture.pid],
    [h.hiddenParent, true, false, 'Hidden parent', 'Fixture', fixture.pid],
    [h.child, true, false, 'Child', 'Fixture', fixture.pid],
    [h.destroyed, false, false, '', '', 0],
    ['0', false, false, '', '', 0],
    ['FFFFFFFFFFFFFFFF', false, false, '', '', 0],
    ['100000001', false, false, '', '', 0],
    [17, false, false, '', '', 0],
  ];
  for (const [handle, exists, visible, text, className, processId] of cases) {
    assert.equal(pm.isWindow(handle), exists, `isWindow ${handle}`);
    assert.equal(pm.isWindowVisible(handle), visible, `isWindowVisible ${handle}`);
    assert.equal(pm.getWindowText(handle), text, `getWindowText ${handle}`);
    assert.equal(pm.getClassName(handle), className, `getClassName ${handle}`);
    assert.deepEqual(pm.getWindowThreadProcessId(handle), { threadId: 0, processId }, `ids ${handle}`);
  }
});

test('getWindowLongPtr builds the style from the state and gives the owner', () => {
  const { h } = fixture;
  assert.equal(pm.getWindowLongPtr(h.main, GWL_STYLE) & (WS_VISIBLE | WS_CHILD), WS_VISIBLE);
  assert.equal(pm.getWindowLongPtr(h.child, GWL_STYLE), WS_VISIBLE | WS_CHILD);
  assert.equal(pm.getWindowLongPtr(h.hiddenParent, GWL_STYLE) & WS_VISIBLE, 0);
  assert.equal(pm.getWindowLongPtr(h.transient, GWLP_HWNDPARENT), Number(BigInt('0x' + h.main)));
  assert.equal(pm.getWindowLongPtr(h.main, GWLP_HWNDPARENT), 0);
  assert.equal(pm.getWindowLongPtr(h.main, GWLP_USERDATA), 0);
  assert.equal(pm.getWindowLongPtr(h.destroyed, GWL_STYLE), 0);
});

test('getWindow follows owner, child and the stacking order', () => {
  const { h } = fixture;
  assert.equal(pm.getWindow(h.transient, GW_OWNER), h.main);
  assert.equal(pm.getWindow(h.main, GW_OWNER), null);
  assert.equal(pm.getWindow(h.hiddenParent, GW_CHILD), h.child);
  assert.equal(pm.getWindow(h.child, GW_CHILD), null);
  assert.equal(pm.getWindow(h.destroyed, GW_HWNDFIRST), null);
  assert.equal(pm.getWindow(h.main, 6), null);
  // From the top down by GW_HWNDNEXT, and back up by GW_HWNDPREV.
  const down = [pm.getWindow(h.main, GW_HWNDFIRST)];
  while (down.length < 1000) {
    const next = pm.getWindow(down[down.length - 1], GW_HWNDNEXT);
    if (next === null) break;
    down.push(next);
  }
  assert.equal(down[down.length - 1], pm.getWindow(h.main, GW_HWNDLAST));
  for (const name of ['main', 'legacy', 'transient', 'unresponsive']) assert.ok(down.includes(h[name]), name);
  for (let i = 1; i < down.length; ++i) assert.equal(pm.getWindow(down[i], GW_HWNDPREV), down[i - 1]);
  assert.equal(pm.getWindow(down[0], GW_HWNDPREV), null);
});

test('isHungAppWindow pings windows that take part in _NET_WM_PING', () => {
  const { h } = fixture;
  assert.equal(pm.isHungAppWindow(h.main), false);
  assert.equal(pm.isHungAppWindow(h.child), false);  // no ping protocol: never hung
  assert.equal(pm.isHungAppWindow(h.destroyed), false);
  const started = Date.now();
  assert.equal(pm.isHungAppWindow(h.unresponsive), true);
  assert.ok(Date.now() - started < 3000, 'the wait is bounded');
});

test('showWindow withdraws and maps, and returns the visibility from before', async () => {
  const { h } = fixture;
  assert.equal(pm.showWindow(h.second = fixture.h.Second, SW_HIDE), true);
  assert.equal(pm.isWindowVisible(h.second), false);
  if (managed) assert.ok(await until(() => !pm.enumWindows().some((r) => r.hwnd === h.second)));
  assert.equal(pm.showWindow(h.second, SW_HIDE), false);
  assert.equal(pm.showWindow(h.second, SW_SHOWNA), false);
  assert.equal(pm.isWindowVisible(h.second), true);
  assert.equal(pm.showWindow(h.second, SW_SHOW), true);
  assert.equal(pm.showWindow(h.destroyed, SW_SHOW), false);
  assert.equal(pm.showWindow(h.child, SW_SHOW), false);  // still under an unmapped parent
});

test('with a window manager, minimize iconifies, restore brings back and maximize is set', async (t) => {
  if (!managed) return t.skip('needs a window manager');
  const second = fixture.h.Second;
  assert.equal(pm.showWindow(second, SW_SHOWMINIMIZED), true);
  assert.ok(await until(() => (pm.getWindowLongPtr(second, GWL_STYLE) & WS_MINIMIZE) !== 0));
  assert.equal(pm.isWindowVisible(second), false);
  assert.equal(pm.getWindowLongPtr(second, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
  assert.equal(pm.showWindow(second, SW_RESTORE), false);
  assert.equal(pm.isWindowVisible(second), true);
  pm.showWindow(second, SW_MAXIMIZE);
  assert.ok(await until(() => (pm.getWindowLongPtr(second, GWL_STYLE) & WS_MAXIMIZE) !== 0));
});

test('executable paths by pid and through pidfds, which only closeHandle closes', () => {
  assert.equal(pm.getExecutablePath(fixture.pid), FIXTURE);
  assert.equal(pm.getExecutablePath(0), '');
  assert.equal(pm.getExecutablePath(deadPid), '');
  const handle = pm.openProcess(0x1000, false, fixture.pid);
  assert.match(handle, /^[0-9A-F]{16}$/);
  assert.equal(pm.queryFullProcessImageName(handle, 0), FIXTURE);
  assert.equal(pm.queryFullProcessImageName(handle, 1), FIXTURE);
  assert.equal(pm.closeHandle(handle), true);
  assert.equal(pm.closeHandle(handle), false);
  assert.equal(pm.queryFullProcessImageName(handle, 0), '');
  assert.equal(pm.openProcess(0x1000, false, deadPid), null);
  assert.equal(pm.openProcess(0x1000, false, 0), null);
  // Descriptors the addon did not open are never closed.
  const own = fs.openSync(__filename, 'r');
  try {
    for (const fd of [0, 1, 2, own]) assert.equal(pm.closeHandle(hex(fd)), false, String(fd));
    assert.ok(fs.fstatSync(own).isFile());
  } finally {
    fs.closeSync(own);
  }
});

test('openProcess makes an inheritable pidfd only for the boolean true', () => {
  const O_CLOEXEC = 0o2000000;
  const flagsOf = (handle) => {
    const info = fs.readFileSync(`/proc/self/fdinfo/${Number(BigInt('0x' + handle))}`, 'utf8');
    return parseInt(/flags:\s+([0-7]+)/.exec(info)[1], 8);
  };
  for (const [inherit, cloexec] of [[true, 0], [false, O_CLOEXEC], [1, O_CLOEXEC], [undefined, O_CLOEXEC]]) {
    const handle = pm.openProcess(0x1000, inherit, fixture.pid);
    assert.equal(flagsOf(handle) & O_CLOEXEC, cloexec, String(inherit));
    assert.equal(pm.closeHandle(handle), true);
  }
});

test('a path of 259 units comes back whole, one of 260 not at all', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'wb-'));
  try {
    for (const [units, expected] of [[259, true], [260, false]]) {
      // Folders of at most 200 bytes, then a file name making up the length.
      let dir = root;
      while (units - dir.length > 220) dir = path.join(dir, 'd'.repeat(200));
      fs.mkdirSync(dir, { recursive: true });
      const exe = path.join(dir, 'e'.repeat(units - dir.length - 1));
      assert.equal(exe.length, units);
      fs.copyFileSync('/bin/sleep', exe);
      fs.chmodSync(exe, 0o755);
      const child = spawn(exe, ['30'], { stdio: 'ignore' });
      await until(() => fs.existsSync(`/proc/${child.pid}/exe`) && fs.readlinkSync(`/proc/${child.pid}/exe`) === exe);
      assert.equal(pm.getExecutablePath(child.pid), expected ? exe : '', String(units));
      child.kill('SIGKILL');
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
