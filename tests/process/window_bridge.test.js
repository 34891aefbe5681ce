'use strict';
// window_bridge under the renamed Windows host, against the windows of
// tests/process/window_fixture in another process.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const bridge = require(path.join(process.env.ADDON_DIR, 'window_bridge.node'));
const { ProcessManager } = bridge;
const pm = new ProcessManager();

const METHODS = [
  'enumWindows', 'showWindow', 'isWindow', 'isWindowVisible', 'isHungAppWindow', 'getWindowText',
  'getClassName', 'getWindowThreadProcessId', 'getExecutablePath', 'getWindowLongPtr', 'getWindow',
  'openProcess', 'closeHandle', 'queryFullProcessImageName',
];

// What the fixture creates.
const FIXTURE_EXE = path.resolve(process.env.FIXTURE_DIR, 'window_fixture.exe');
const PROBE_EXE = path.resolve(process.env.FIXTURE_DIR, 'handle_probe.exe');
const CLASS = 'BridgeFixtureWindow';
const CHILD_CLASS = 'BridgeFixtureChild';
const LONG_TITLE = Array.from({ length: 600 }, (_, i) => 'abcd\u00e9fghij'[i % 10]).join('');
const TITLES = {
  main: 'Fen\u00eatre de test \u2014 a\u00e7\u00e3o \u00fc\u00df \u65e5\u672c',
  second: 'Second fixture window',
  long: LONG_TITLE.slice(0, 511),
  hidden: 'Hidden fixture window',
  untitled: '',
  surrogate: 'Lone \ufffd half',  // an unpaired surrogate converts to U+FFFD
};
const MAIN_USER_DATA = Number(BigInt.asIntN(64, 0x8000000000001234n));
const SECOND_USER_DATA = 0x12345678;

// Platform numbers.
const SW_HIDE = 0, SW_SHOW = 5, SW_SHOWNA = 8;
const GWL_STYLE = -16, GWLP_USERDATA = -21;
const WS_VISIBLE = 0x10000000, WS_CHILD = 0x40000000;
const GW_OWNER = 4, GW_CHILD = 5;
const QUERY_LIMITED = 0x1000;

const hex = (value) => BigInt.asUintN(64, BigInt(value)).toString(16).toUpperCase().padStart(16, '0');
const NO_THREAD = { threadId: 0, processId: 0 };

let fixture;  // { child, pid, threadId, h: { name: handle text }, exited }
let deadPid;  // a process that ended before the tests began

function startFixture(exe = FIXTURE_EXE) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'window-bridge-'));
  const infoFile = path.join(dir, 'info.json');
  const child = spawn(exe, [infoFile], { stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = setInterval(() => {
      if (fs.existsSync(infoFile)) {
        clearInterval(poll);
        const info = JSON.parse(fs.readFileSync(infoFile, 'utf8'));
        fs.rmSync(dir, { recursive: true, force: true });
        const h = Object.fromEntries(Object.entries(info.windows).map(([k, v]) => [k, hex(v)]));
        resolve({ child, pid: info.pid, threadId: info.threadId, h, exited });
      } else if (child.exitCode !== null || Date.now() - started > 30000) {
        clearInterval(poll);
        child.kill();
        reject(new Error(`fixture did not start (exit ${child.exitCode})`));
      }
    }, 50);
  });
}

function exitCodeOf(exe, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(exe, args, { stdio: 'ignore' });
    child.on('error', reject);
    child.on('exit', resolve);
  });
}

async function stopFixture(running = fixture) {
  if (running.child.exitCode === null && running.child.signalCode === null) running.child.kill();
  await running.exited;
}

// A copy of the fixture whose full path is `units` UTF-16 units long, in
// folders named with characters of three UTF-8 bytes (80 of them, 240
// bytes, stay within a Unix name).
function fixtureCopyAt(root, units) {
  const name = 'f\u00fc.exe';
  let folders = root;
  for (let left = units - root.length - 1 - name.length; left > 0;) {
    // Each folder costs its name and a separator; never leave exactly 1.
    const size = left - 1 <= 80 ? left - 1 : left - 81 === 1 ? 79 : 80;
    folders = path.join(folders, '\u65e5\u672c'.repeat(40).slice(0, size));
    left -= size + 1;
  }
  const exe = path.join(folders, name);
  assert.ok(exe.length === units, `could not make a path of ${units} units`);
  fs.mkdirSync(folders, { recursive: true });
  fs.copyFileSync(FIXTURE_EXE, exe);
  return exe;
}

before(async () => {
  const ended = spawn(PROBE_EXE, [], { stdio: 'ignore' });
  deadPid = ended.pid;
  await new Promise((resolve) => ended.on('exit', resolve));
  fixture = await startFixture();
});
after(async () => { if (fixture) await stopFixture(); });

test('the module exports the ProcessManager class and nothing else', () => {
  assert.deepEqual(Reflect.ownKeys(bridge), ['ProcessManager']);
  assert.equal(typeof ProcessManager, 'function');
  assert.equal(ProcessManager.name, 'ProcessManager');
});

test('the prototype holds the fourteen methods in order, named, fixed and hidden', () => {
  const keys = Reflect.ownKeys(ProcessManager.prototype);
  assert.deepEqual(keys.filter((k) => k !== 'constructor'), METHODS);
  assert.equal(keys.length, METHODS.length + 1);
  for (const name of METHODS) {
    const d = Object.getOwnPropertyDescriptor(ProcessManager.prototype, name);
    assert.equal(typeof d.value, 'function', name);
    assert.equal(d.value.name, name);
    assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
    assert.equal(Object.hasOwn(ProcessManager, name), false, `${name} is not static`);
  }
});

test('an instance carries no own properties, whatever the constructor is given', () => {
  for (const args of [[], [1, 'x', {}], [null, undefined]]) {
    const instance = new ProcessManager(...args);
    assert.ok(instance instanceof ProcessManager);
    assert.deepEqual(Reflect.ownKeys(instance), []);
  }
});

test('methods answer the same whatever object they are called on', () => {
  class Derived extends ProcessManager {}
  const receivers = [new ProcessManager(), new Derived(), ProcessManager.prototype, {}, undefined];
  const { h, pid } = fixture;
  const calls = [
    ['getWindowText', [h.main]],
    ['getClassName', [h.main]],
    ['getWindowThreadProcessId', [h.main]],
    ['isWindowVisible', [h.hidden]],
    ['getExecutablePath', [pid]],
    ['getWindow', [h.main, GW_CHILD]],
  ];
  for (const [name, args] of calls) {
    const expected = pm[name](...args);
    for (const receiver of receivers) {
      assert.deepEqual(ProcessManager.prototype[name].apply(receiver, args), expected, name);
    }
  }
});

test('enumWindows lists every top-level window as a dense array of records', () => {
  const list = pm.enumWindows('ignored', 42);
  assert.ok(Array.isArray(list));
  assert.deepEqual(Object.keys(list), list.map((_, i) => String(i)), 'dense from index 0');
  for (const record of list) {
    assert.deepEqual(Reflect.ownKeys(record), ['hwnd', 'title', 'className', 'processId']);
    assert.match(record.hwnd, /^[0-9A-F]{16}$/);
    assert.equal(typeof record.title, 'string');
    assert.equal(typeof record.className, 'string');
    assert.ok(Number.isInteger(record.processId) && record.processId >= 0 && record.processId < 2 ** 32);
  }
  assert.equal(new Set(list.map((r) => r.hwnd)).size, list.length, 'each window once');

  const { h, pid } = fixture;
  const byHandle = new Map(list.map((r) => [r.hwnd, r]));
  for (const [name, title] of Object.entries(TITLES)) {
    assert.deepEqual(byHandle.get(h[name]), { hwnd: h[name], title, className: CLASS, processId: pid }, name);
  }
  assert.equal(byHandle.has(h.child), false, 'child windows are not top-level');
  assert.equal(byHandle.has(h.destroyed), false, 'destroyed windows are gone');
});

test('every listed handle text reads back as the same window', () => {
  for (const record of pm.enumWindows()) {
    assert.equal(pm.getWindowThreadProcessId(record.hwnd).processId, record.processId, record.hwnd);
    assert.equal(pm.getClassName(record.hwnd), record.className, record.hwnd);
  }
});

test('handle texts parse in base 16 with blanks, sign, prefix and trailing junk', () => {
  const { h, pid } = fixture;
  const digits = h.main.replace(/^0+/, '');
  for (const text of [
    h.main, digits.toLowerCase(), `0x${digits}`, `0X${digits.toLowerCase()}`, ` \t\n\v\f\r${digits}`,
    `  0x${digits.toLowerCase()}`, `${h.main}zz`, `${digits} 17`, `+${digits}`, `${'0'.repeat(30)}${digits}`,
    `${' '.repeat(47)}${h.main}`,
  ]) {
    assert.equal(pm.isWindow(text), true, JSON.stringify(text));
    assert.equal(pm.getWindowText(text), TITLES.main, JSON.stringify(text));
    assert.equal(pm.getWindowThreadProcessId(text).processId, pid, JSON.stringify(text));
  }
});

test('a missing, empty, digitless or non-text handle reads as handle 0', () => {
  const { h } = fixture;
  const numeric = Number(BigInt(`0x${h.main}`));
  const zeros = [[''], ['   '], ['xyz'], [`g${h.main}`], ['0x'], [numeric], [null], [{}], [true], []];
  for (const args of zeros) {
    const label = JSON.stringify(args);
    assert.equal(pm.isWindow(...args), false, label);
    assert.equal(pm.isWindowVisible(...args), false, label);
    assert.equal(pm.getWindow(...args, GW_CHILD), null, label);
    assert.equal(pm.getWindowText(...args), '', label);
    assert.equal(pm.getClassName(...args), '', label);
    assert.deepEqual(pm.getWindowThreadProcessId(...args), NO_THREAD, label);
    assert.equal(pm.queryFullProcessImageName(...args, 0), '', label);
  }
});

test('too many digits read as all ones and the text is cut to 63 bytes', () => {
  // All ones is the current-process pseudo handle, so the host's own path
  // shows which value was read.
  const host = pm.getExecutablePath(process.pid);
  assert.notEqual(host, '');
  const cases = [
    ['FFFFFFFFFFFFFFFF', host],
    ['-1', host],
    [`1${'0'.repeat(16)}`, host],
    ['123456789ABCDEF012', host],
    [`${' '.repeat(47)}FFFFFFFFFFFFFFFF`, host],  // 63 bytes: whole
    [`${' '.repeat(48)}FFFFFFFFFFFFFFFF`, ''],  // 64 bytes: the last digit is cut
    ['0FFFFFFFFFFFFFFF', ''],
  ];
  for (const [text, expected] of cases) {
    assert.equal(pm.queryFullProcessImageName(text, 0), expected, JSON.stringify(text));
  }
});

test('window queries on visible, hidden, child, destroyed and null windows', () => {
  const { h, pid, threadId } = fixture;
  const owner = { threadId, processId: pid };
  const rows = [
    { name: 'main', exists: true, visible: true, text: TITLES.main, cls: CLASS, ids: owner },
    { name: 'long', exists: true, visible: true, text: TITLES.long, cls: CLASS, ids: owner },
    { name: 'hidden', exists: true, visible: false, text: TITLES.hidden, cls: CLASS, ids: owner },
    { name: 'untitled', exists: true, visible: true, text: '', cls: CLASS, ids: owner },
    { name: 'surrogate', exists: true, visible: false, text: TITLES.surrogate, cls: CLASS, ids: owner },
    { name: 'child', exists: true, visible: true, text: 'Child fixture window', cls: CHILD_CLASS, ids: owner },
    { name: 'destroyed', exists: false, visible: false, text: '', cls: '', ids: NO_THREAD },
  ];
  for (const row of [...rows, { ...rows.at(-1), name: 'null', handle: '0' }]) {
    const handle = row.handle ?? h[row.name];
    assert.equal(pm.isWindow(handle), row.exists, row.name);
    assert.equal(pm.isWindowVisible(handle), row.visible, row.name);
    assert.equal(pm.isHungAppWindow(handle), false, row.name);
    assert.equal(pm.getWindowText(handle), row.text, row.name);
    assert.equal(pm.getClassName(handle), row.cls, row.name);
    assert.deepEqual(Reflect.ownKeys(pm.getWindowThreadProcessId(handle)), ['threadId', 'processId']);
    assert.deepEqual(pm.getWindowThreadProcessId(handle), row.ids, row.name);
  }
});

test('getWindowLongPtr reads stored values, sign included, and the style', () => {
  const { h } = fixture;
  assert.equal(pm.getWindowLongPtr(h.main, GWLP_USERDATA), MAIN_USER_DATA);
  assert.ok(MAIN_USER_DATA < 0);
  assert.equal(pm.getWindowLongPtr(h.second, GWLP_USERDATA), SECOND_USER_DATA);
  assert.equal(pm.getWindowLongPtr(h.destroyed, GWLP_USERDATA), 0);
  assert.equal(pm.getWindowLongPtr(h.main), 0, 'index 0 of a window without extra bytes');
  const style = (name) => pm.getWindowLongPtr(h[name], GWL_STYLE);
  assert.equal(style('main') & WS_VISIBLE, WS_VISIBLE);
  assert.equal(style('hidden') & WS_VISIBLE, 0);
  assert.equal(style('child') & WS_CHILD, WS_CHILD);
  assert.equal(style('main') & WS_CHILD, 0);
});

test('getWindow gives the related window as handle text, or null', () => {
  const { h } = fixture;
  assert.equal(pm.getWindow(h.main, GW_CHILD), h.child);
  assert.equal(pm.getWindow(h.main, `${GW_CHILD}`), pm.getWindow(h.main, 0), 'a text relation reads as 0');
  for (const [handle, relation] of [[h.hidden, GW_CHILD], [h.main, GW_OWNER], [h.destroyed, GW_CHILD]]) {
    assert.equal(pm.getWindow(handle, relation), null, `${handle} ${relation}`);
  }
});

test('showWindow returns the visibility from before the command', () => {
  const { h } = fixture;
  // Each hide costs Wine about two seconds without a window manager, so
  // the steps hide only twice.
  const steps = [
    // [window, arguments after the handle, returned, visible afterwards]
    ['hidden', [SW_SHOWNA], false, true],
    ['hidden', [], true, false],  // a missing command reads as 0, hide
    ['hidden', [`${SW_SHOWNA}`], false, false],  // so does a text
    ['hidden', [SW_SHOWNA, 'ignored'], false, true],
    ['hidden', [SW_HIDE], true, false],
    ['second', [SW_SHOW], true, true],
    ['destroyed', [SW_SHOW], false, false],
  ];
  for (const [name, args, returned, visible] of steps) {
    const label = `${name} ${JSON.stringify(args)}`;
    assert.equal(pm.showWindow(h[name], ...args), returned, label);
    assert.equal(pm.isWindowVisible(h[name]), visible, label);
  }
});

test('getExecutablePath reads a process path and closes what it opened', () => {
  assert.equal(pm.getExecutablePath(fixture.pid).toLowerCase(), FIXTURE_EXE.toLowerCase());
  assert.equal(pm.getExecutablePath(process.pid).toLowerCase(), process.execPath.toLowerCase());
  assert.equal(pm.getExecutablePath(fixture.pid + 2 ** 32).toLowerCase(), FIXTURE_EXE.toLowerCase(),
    'the id is taken modulo 2^32');
  for (const args of [[0], [], ['1'], [-0.5]]) {
    assert.equal(pm.getExecutablePath(...args), '', JSON.stringify(args));
  }
});

test('the longest path that fits, 259 units and over 730 UTF-8 bytes, comes back whole', async () => {
  // Longer paths cannot be started under Wine, so the failing side of the
  // size limit is not shown here.
  const root = fs.mkdtempSync('C:\\wb');  // short, to leave room for wide characters
  try {
    const exe = fixtureCopyAt(root, 259);
    const copy = await startFixture(exe);
    try {
      assert.ok(Buffer.byteLength(exe) > 730, `${Buffer.byteLength(exe)} bytes`);
      assert.equal(pm.getExecutablePath(copy.pid), exe);
      const handle = pm.openProcess(QUERY_LIMITED, false, copy.pid);
      assert.equal(pm.queryFullProcessImageName(handle, 0), exe);
      assert.equal(pm.closeHandle(handle), true);
    } finally {
      await stopFixture(copy);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('openProcess hands out a handle that stays open until closeHandle', () => {
  const handle = pm.openProcess(QUERY_LIMITED, false, fixture.pid);
  assert.match(handle, /^[0-9A-F]{16}$/);
  for (let i = 0; i < 2; i++) {
    assert.equal(pm.queryFullProcessImageName(handle, 0).toLowerCase(), FIXTURE_EXE.toLowerCase());
    assert.equal(pm.queryFullProcessImageName(handle).toLowerCase(), FIXTURE_EXE.toLowerCase(), 'flags 0');
  }
  assert.equal(pm.closeHandle(handle), true);
  assert.equal(pm.closeHandle(handle), false, 'closed once');
  for (const args of [[QUERY_LIMITED, false, 0], [], [QUERY_LIMITED, false, String(fixture.pid)]]) {
    assert.equal(pm.openProcess(...args), null, JSON.stringify(args));
  }
  assert.equal(pm.closeHandle(''), false);
});

test('closeHandle closes only what openProcess handed out and has not closed', async () => {
  // Small values (the host's own handles among them), pseudo handles and
  // texts that read as 0: none reaches the platform, so the host's own
  // handles stay open and it goes on working.
  const foreign = ['', '0', '-1', '-2', 'FFFFFFFFFFFFFFFF', 'FFFFFFFFFFFFFFFE', 'xyz',
    ...Array.from({ length: 0x800 / 4 }, (_, i) => hex(4 * (i + 1)))];
  for (const text of foreign) assert.equal(pm.closeHandle(text), false, text);
  assert.equal(pm.closeHandle(), false);
  assert.equal(await fs.promises.readFile(__filename, 'utf8'), fs.readFileSync(__filename, 'utf8'));
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.equal(await exitCodeOf(PROBE_EXE, []), 0, 'the host still starts programs');

  // A handle is open until the one closeHandle that closes it, whatever
  // instance or receiver passes it and however its text is written.
  const handle = pm.openProcess(QUERY_LIMITED, false, fixture.pid);
  assert.equal(new ProcessManager().queryFullProcessImageName(handle, 0).toLowerCase(), FIXTURE_EXE.toLowerCase());
  assert.equal(ProcessManager.prototype.closeHandle.call({}, `0x${handle.toLowerCase()}`), true);
  assert.equal(pm.closeHandle(handle), false, 'closed once');
});

test('a handle opened in a worker is closed from the main thread, once', async () => {
  const { Worker } = require('node:worker_threads');
  const source = `
    const { workerData, parentPort } = require('node:worker_threads');
    const { ProcessManager } = require(workerData.addon);
    parentPort.postMessage(new ProcessManager().openProcess(${QUERY_LIMITED}, false, workerData.pid));`;
  const handle = await new Promise((resolve, reject) => {
    const worker = new Worker(source, {
      eval: true, workerData: { addon: path.join(process.env.ADDON_DIR, 'window_bridge.node'), pid: fixture.pid },
    });
    let posted;
    worker.on('message', (m) => { posted = m; });
    worker.on('error', reject);
    worker.on('exit', () => resolve(posted));
  });
  assert.match(handle, /^[0-9A-F]{16}$/);
  assert.equal(pm.queryFullProcessImageName(handle, 0).toLowerCase(), FIXTURE_EXE.toLowerCase(), 'still open');
  assert.equal(pm.closeHandle(handle), true);
  assert.equal(pm.closeHandle(handle), false);
});

test('openProcess makes an inheritable handle only for the boolean true', async () => {
  for (const [inherit, inherited] of [[true, true], [false, false], [1, false], ['true', false], [undefined, false]]) {
    const handle = pm.openProcess(QUERY_LIMITED, inherit, fixture.pid);
    assert.notEqual(handle, null);
    try {
      // Child processes of the host inherit its inheritable handles.
      const seen = await exitCodeOf(PROBE_EXE, [handle]);
      assert.equal(seen, inherited ? fixture.pid : 0, `inherit ${JSON.stringify(inherit)}`);
    } finally {
      assert.equal(pm.closeHandle(handle), true);
    }
  }
});

test('ended processes and destroyed windows give null, "" and false', async () => {
  for (const args of [[QUERY_LIMITED, false, deadPid], [QUERY_LIMITED, true, deadPid]]) {
    assert.equal(pm.openProcess(...args), null, JSON.stringify(args));
  }
  assert.equal(pm.getExecutablePath(deadPid), '');

  const { h } = fixture;
  await stopFixture();
  for (const name of Object.keys(TITLES)) {
    assert.equal(pm.isWindow(h[name]), false, name);
    assert.equal(pm.getWindowText(h[name]), '', name);
    assert.equal(pm.showWindow(h[name], SW_SHOW), false, name);
  }
  const listed = new Set(pm.enumWindows().map((r) => r.hwnd));
  assert.equal(Object.values(h).some((handle) => listed.has(handle)), false);
});
