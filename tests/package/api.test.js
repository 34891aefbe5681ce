'use strict';
// The package's pure JavaScript: loading, handle conversion, request bytes,
// result documents and the elevated launcher's script.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { inspect } = require('node:util');

const ROOT = path.resolve(__dirname, '..', '..');
const native = require(ROOT);
const prebuilds = require(path.join(ROOT, 'lib', 'prebuilds'));
const { parseResult } = require(path.join(ROOT, 'lib', 'results'));
const { finishedResult } = require(path.join(ROOT, 'lib', 'run-agent'));
const launch = require(path.join(ROOT, 'lib', 'launch'));
const { echoCommand } = require('./support/platform');

const MAX = 18446744073709551615n;

test('loading', async (t) => {
  await t.test('requiring the package loads nothing native', () => {
    const before = Object.keys(require.cache).filter((f) => f.endsWith('.node'));
    const fresh = path.join(ROOT, 'index.js');
    delete require.cache[fresh];
    const again = require(fresh);
    assert.equal(typeof again.agentPath, 'string');
    again.toAgentHandle('0000000000000001');
    assert.deepEqual(Object.keys(require.cache).filter((f) => f.endsWith('.node')), before);
  });

  await t.test('agentPath is the absolute path of this platform\'s agent', () => {
    const name = process.platform === 'win32' ? 'action_agent.exe' : 'action_agent';
    assert.equal(native.agentPath, path.join(ROOT, 'prebuilds', `${process.platform}-${process.arch}`, name));
    assert.ok(path.isAbsolute(native.agentPath));
  });

  await t.test('windows and audio load on first use, once', () => {
    const { ProcessManager } = native.windows;
    assert.equal(typeof ProcessManager, 'function');
    assert.ok(Array.isArray(new ProcessManager().enumWindows()));
    assert.equal(native.windows, native.windows);
    for (const fn of ['initializeAudio', 'cleanupAudio', 'muteProcess', 'hasActiveAudioSession']) {
      assert.equal(typeof native.audio[fn], 'function', fn);
    }
    assert.throws(() => native.audio.muteProcess(1), { name: 'TypeError', message: 'Wrong number of arguments' });
  });

  await t.test('no prebuild for the platform: one Error naming the platform and the folder', () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'package-root-'));
    try {
      for (const [name, where] of [['window_bridge', { platform: 'sunos', arch: 'ia32' }],
        ['volume_bridge', { platform: process.platform, arch: process.arch }]]) {
        const load = prebuilds.addonLoader(name, { root, ...where });
        const folder = path.join(root, 'prebuilds', `${where.platform}-${where.arch}`);
        assert.throws(load, (error) => {
          assert.equal(error.constructor, Error);
          assert.equal(error.code, 'ERR_NO_PREBUILD');
          assert.ok(error.message.includes(`${where.platform}-${where.arch}`), error.message);
          assert.ok(error.message.includes(folder), error.message);
          return true;
        });
      }
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  });

  await t.test('a failed load is not remembered: the next use looks again', () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'package-root-'));
    try {
      const where = { root, platform: process.platform, arch: process.arch };
      const load = prebuilds.addonLoader('window_bridge', where);
      assert.throws(load, { code: 'ERR_NO_PREBUILD' });
      const folder = prebuilds.location(where).folder;
      fs.mkdirSync(folder, { recursive: true });
      fs.writeFileSync(path.join(folder, 'window_bridge.node'), 'not a library');
      assert.throws(load, (error) => error.code !== 'ERR_NO_PREBUILD');
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  });

  await t.test('inside an Electron archive the files come from app.asar.unpacked', () => {
    const cases = [
      ['C:\\App\\resources\\app.asar\\node_modules\\x\\a.exe', 'C:\\App\\resources\\app.asar.unpacked\\node_modules\\x\\a.exe'],
      ['/opt/app/resources/app.asar/node_modules/x/a', '/opt/app/resources/app.asar.unpacked/node_modules/x/a'],
      ['/opt/app/resources/app.asar.unpacked/x/a', '/opt/app/resources/app.asar.unpacked/x/a'],
      ['/opt/my.asarfiles/x/a', '/opt/my.asarfiles/x/a'],
      ['C:\\plain\\x\\a.exe', 'C:\\plain\\x\\a.exe'],
    ];
    for (const [packed, unpacked] of cases) assert.equal(prebuilds.unpackedPath(packed), unpacked, packed);
    const root = path.join(path.parse(ROOT).root, 'App', 'resources', 'app.asar', 'node_modules', '@quillane', 'native');
    assert.equal(prebuilds.agentPath({ root, platform: 'win32', arch: 'x64' }),
      path.join(path.parse(ROOT).root, 'App', 'resources', 'app.asar.unpacked', 'node_modules', '@quillane', 'native',
        'prebuilds', 'win32-x64', 'action_agent.exe'));
  });
});

test('handle conversion', async (t) => {
  const table = [
    ['0000000000000000', '0'],
    ['0000000000000001', '1'],
    ['0000000000001A2B', '6699'],
    ['00000000FFFFFFFF', '4294967295'],
    ['0000000100000000', '4294967296'],
    ['001FFFFFFFFFFFFF', '9007199254740991'],
    ['0020000000000001', '9007199254740993'],  // beyond a double's exact range
    ['8000000000000000', '9223372036854775808'],
    ['FFFFFFFFFFFFFFFF', MAX.toString()],
  ];
  await t.test('both ways over the whole 64-bit range', () => {
    for (const [addon, decimal] of table) {
      assert.equal(native.toAgentHandle(addon), decimal, addon);
      assert.equal(native.fromAgentHandle(decimal), addon, decimal);
    }
  });

  await t.test('malformed texts throw TypeError', () => {
    const notAddon = ['', '1A2B', '0x00000000001A2B', '000000000001A2B', '00000000000001A2B',
      '0000000000001a2b', ' 000000000001A2B', '000000000001A2B ', '000000000000G000', '-000000000001A2B',
      '０００００００００００００００１', 1, 6699n, null, undefined, ['0000000000000001'], {}];
    for (const bad of notAddon) assert.throws(() => native.toAgentHandle(bad), TypeError, String(bad));
    const notDecimal = ['', '-1', '+1', '1.0', '1e3', ' 1', '1 ', '0x10', (MAX + 1n).toString(),
      '99999999999999999999', '١٢', 1, 1n, null, undefined, ['1']];
    for (const bad of notDecimal) assert.throws(() => native.fromAgentHandle(bad), TypeError, String(bad));
  });
});

test('encodeRequest', async (t) => {
  const H1 = '0000000000001A2B';
  const H2 = 'FFFFFFFFFFFFFFFF';
  await t.test('the exact bytes, values raw', () => {
    const cases = [
      [{ action: 'hide-window', hwnds: [H1] }, '{"action":"hide-window","hwnds":"6699"}'],
      [{ action: 'show-window', hwnds: [H1, H2, H1] },
        `{"action":"show-window","hwnds":"6699,${MAX},6699"}`],
      [{ action: 'hide-window', hwnds: [] }, '{"action":"hide-window","hwnds":""}'],
      [{ action: 'kill-process', pid: 4294967295 }, '{"action":"kill-process","pid":"4294967295"}'],
      [{ action: 'kill-process', pid: 0 }, '{"action":"kill-process","pid":"0"}'],
      [{ action: 'set-priority', pid: 1234, mode: 'above' }, '{"action":"set-priority","pid":"1234","mode":"above"}'],
      [{ action: 'set-priority', pid: 1, mode: 'normal' }, '{"action":"set-priority","pid":"1","mode":"normal"}'],
      [{ action: 'set-autostart', enable: true, exePath: 'C:\\Program Files\\Quillane\\quillane.exe' },
        '{"action":"set-autostart","enable":"true","exePath":"C:\\Program Files\\Quillane\\quillane.exe"}'],
      [{ action: 'set-autostart', enable: false, exePath: 'C:\\q.exe', name: 'Quillane Beta' },
        '{"action":"set-autostart","enable":"false","exePath":"C:\\q.exe","name":"Quillane Beta"}'],
      [{ action: 'set-autostart', enable: true, exePath: 'C:\\Usuários\\José\\q.exe', args: '--hidden --from=\'login\' & more\\', name: 'Q\u65e5' },
        '{"action":"set-autostart","enable":"true","exePath":"C:\\Usuários\\José\\q.exe","args":"--hidden --from=\'login\' & more\\","name":"Q\u65e5"}'],
      [{ action: 'set-autostart', enable: true, exePath: 'C:\\q.exe', args: '' },
        '{"action":"set-autostart","enable":"true","exePath":"C:\\q.exe","args":""}'],
    ];
    for (const [request, text] of cases) {
      const bytes = native.encodeRequest(request);
      assert.ok(Buffer.isBuffer(bytes));
      assert.deepEqual(bytes, Buffer.from(text, 'utf8'), text);
    }
    // A backslash stays one byte.
    const path1 = native.encodeRequest({ action: 'set-autostart', enable: true, exePath: 'C:\\a\\b.exe' });
    assert.equal(path1.filter((b) => b === 0x5c).length, 2);
  });

  await t.test('a value that spells another field\'s name goes after that field', () => {
    // The agent takes the first quoted occurrence of a key, values included.
    const cases = [
      [{ action: 'set-autostart', enable: true, exePath: 'args', args: '-x' },
        '{"action":"set-autostart","enable":"true","args":"-x","exePath":"args"}'],
      [{ action: 'set-autostart', enable: false, exePath: 'name' },
        '{"action":"set-autostart","enable":"false","name":"","exePath":"name"}'],
      [{ action: 'set-autostart', enable: true, exePath: 'C:\\q.exe', args: 'enable' },
        '{"action":"set-autostart","enable":"true","exePath":"C:\\q.exe","args":"enable"}'],
    ];
    for (const [request, text] of cases) assert.equal(native.encodeRequest(request).toString('utf8'), text);
  });

  await t.test('values the agent cannot carry throw TypeError', () => {
    const autostart = { action: 'set-autostart', enable: true, exePath: 'C:\\q.exe' };
    const refused = [
      undefined, null, 'hide-window', {},
      { action: 'quit' }, { action: 'Hide-Window', hwnds: [H1] }, { action: 'hide-window' },
      { action: 'hide-window', hwnds: H1 }, { action: 'hide-window', hwnds: ['1A2B'] },
      { action: 'hide-window', hwnds: ['6699'] }, { action: 'hide-window', hwnds: [H1, 6699] },
      { action: 'show-window', hwnds: ['0000000000001a2b'] },
      { action: 'kill-process' }, { action: 'kill-process', pid: -1 }, { action: 'kill-process', pid: 4294967296 },
      { action: 'kill-process', pid: 1.5 }, { action: 'kill-process', pid: '12' }, { action: 'kill-process', pid: NaN },
      { action: 'kill-process', pid: 12n },
      { action: 'set-priority', pid: 1, mode: 'idle' }, { action: 'set-priority', pid: 1, mode: 'HIGH' },
      { action: 'set-priority', pid: 1 }, { action: 'set-priority', pid: 2 ** 32, mode: 'high' },
      { ...autostart, enable: 'true' }, { ...autostart, enable: 1 }, { ...autostart, exePath: '' },
      { ...autostart, exePath: undefined }, { ...autostart, exePath: 'C:\\"q".exe' },
      { ...autostart, exePath: 'C:\\q\u0000.exe' }, { ...autostart, args: 'a\nb' }, { ...autostart, args: 'a\tb' },
      { ...autostart, args: 'a\rb' }, { ...autostart, args: 'a\u007fb' }, { ...autostart, name: 'a"b' },
      { ...autostart, name: '' }, { ...autostart, name: 5 }, { ...autostart, args: 'lone \ud800 half' },
      { ...autostart, exePath: 'args', args: 'exePath' },
    ];
    for (const request of refused) {
      assert.throws(() => native.encodeRequest(request), TypeError, inspect(request));
    }
  });
});

test('result documents', async (t) => {
  await t.test('the three forms, failed entries back in the caller\'s form', () => {
    assert.deepEqual(parseResult('{"success":true}'), { success: true });
    assert.deepEqual(parseResult('{"success":false,"code":"INVALID_ARGS","message":"Argumentos inválidos"}'),
      { success: false, code: 'INVALID_ARGS', message: 'Argumentos inválidos' });
    assert.deepEqual(parseResult(`{"success":false,"code":"HIDE_FAILED","failed":["6699","0","${MAX}"]}`),
      { success: false, code: 'HIDE_FAILED', failed: ['0000000000001A2B', '0000000000000000', 'FFFFFFFFFFFFFFFF'] });
    assert.deepEqual(parseResult('{"success":false,"code":"SHOW_FAILED","failed":[]}'),
      { success: false, code: 'SHOW_FAILED', failed: [] });
  });

  await t.test('texts that are not (yet) a whole document', () => {
    for (const text of ['', '{', '{"success":tr', '{"success":true', 'null', '[]', '1', '{"success":"true"}',
      '{"success":false}', '{"success":false,"code":"X"}', '{"success":false,"code":"X","failed":[1]}']) {
      assert.equal(parseResult(text), null, text);
    }
  });

  await t.test('a finished run: the document must be there, parse and agree with the exit code', () => {
    assert.deepEqual(finishedResult('{"success":true}', 0), { success: true });
    assert.deepEqual(finishedResult('{"success":false,"code":"KILL_FAILED","message":"m"}', 1),
      { success: false, code: 'KILL_FAILED', message: 'm' });
    const refused = [
      [undefined, 1, 'ERR_AGENT_NO_RESULT'], [undefined, 0, 'ERR_AGENT_NO_RESULT'],
      ['{"succ', 1, 'ERR_AGENT_BAD_RESULT'], ['{"success":true}', 1, 'ERR_AGENT_BAD_RESULT'],
      ['{"success":false,"code":"KILL_FAILED","message":"m"}', 0, 'ERR_AGENT_BAD_RESULT'],
    ];
    for (const [text, code, errorCode] of refused) {
      assert.throws(() => finishedResult(text, code), (error) => {
        assert.equal(error.code, errorCode);
        assert.equal(error.exitCode, code);
        assert.match(error.message, new RegExp(`exit code ${code}`));
        return true;
      });
    }
  });
});

// The Windows command-line splitting the agent's C runtime applies
// (CommandLineToArgvW rules), to check the quoting against.
function splitWindowsCommandLine(line) {
  const args = [];
  let i = 0;
  while (i < line.length) {
    while (line[i] === ' ' || line[i] === '\t') i++;
    if (i >= line.length) break;
    let arg = '';
    let quoted = false;
    for (; i < line.length; i++) {
      const ch = line[i];
      if (!quoted && (ch === ' ' || ch === '\t')) break;
      if (ch === '\\') {
        let n = 0;
        while (line[i] === '\\') { n++; i++; }
        if (line[i] === '"') {
          arg += '\\'.repeat(Math.floor(n / 2));
          if (n % 2 === 1) arg += '"';
          else quoted = !quoted;
        } else {
          arg += '\\'.repeat(n);
          i--;
        }
      } else if (ch === '"') {
        if (quoted && line[i + 1] === '"') { arg += '"'; i++; } else quoted = !quoted;
      } else {
        arg += ch;
      }
    }
    args.push(arg);
  }
  return args;
}

test('elevated launcher', async (t) => {
  const awkward = [
    'C:\\Program Files\\Quillane\\action_agent.exe',
    'C:\\Users\\O\'Brien & Co\\AppData\\Local\\Temp\\quillane-Ab1',
    'C:\\Users\\José Ñandú\\日本\\🎧\\x',
    'say "hi" there',
    'trailing backslash\\',
    'quote after backslashes\\\\"x',
    '$(Remove-Item C:\\) `n ; | %',
    '',
    '\u2018curly\u2019 \u201cquotes\u201d',
  ];

  const decodeScript = (args) => {
    assert.equal(args[args.length - 2], '-EncodedCommand');
    return Buffer.from(args[args.length - 1], 'base64').toString('utf16le');
  };
  const embedded = (script, variable) => {
    const match = script.match(new RegExp(`\\$start\\.${variable} = \\(\\[Text\\.Encoding\\]::UTF8\\.GetString\\(\\[Convert\\]::FromBase64String\\('([A-Za-z0-9+/=]*)'\\)\\)\\)`));
    assert.ok(match, `${variable} in the script`);
    return Buffer.from(match[1], 'base64').toString('utf8');
  };

  await t.test('the script carries the file and every argument exactly', () => {
    for (const wait of [true, false]) {
      const file = awkward[0];
      const args = ['--server', ...awkward.slice(1)];
      const command = launch.elevationCommand(file, args, { wait });
      assert.match(path.basename(command.file), /^powershell\.exe$/i);
      const script = decodeScript(command.args);
      assert.equal(script, launch.elevationScript(file, args, { wait }));
      assert.equal(embedded(script, 'FileName'), file);
      assert.deepEqual(splitWindowsCommandLine(embedded(script, 'Arguments')), args);
      assert.match(script, /\$start\.Verb = 'RunAs'/);
      assert.match(script, /\$start\.UseShellExecute = \$true/);
      // Only ASCII outside the base64 texts: no text of the caller is quoted by hand.
      for (const text of awkward.slice(1)) {
        if (text.length > 3) assert.ok(!script.includes(text), text);
      }
      assert.equal(/WaitForExit/.test(script), wait);
    }
  });

  await t.test('a refused prompt is told by its Win32 error number', () => {
    const script = launch.elevationScript('C:\\a.exe', ['--server', 'C:\\f'], { wait: false });
    assert.match(script, /\[System\.ComponentModel\.Win32Exception\]/);
    assert.match(script, /NativeErrorCode/);
    assert.ok(!/cancel/i.test(script), 'no message text is looked at');
    assert.equal(launch.ERROR_CANCELLED, 1223);
  });

  await t.test('the script\'s report: the pid, the exit code, or the error number', async () => {
    const cancelled = launch.runElevation(echoCommand(['win32 1223']), { wait: true });
    await assert.rejects(cancelled, { code: 'ELEVATION_CANCELLED', errno: 1223 });
    await assert.rejects(launch.runElevation(echoCommand(['win32 740']), { wait: false }),
      { code: 'ELEVATION_FAILED', errno: 740, message: /740/ });
    await assert.rejects(launch.runElevation(echoCommand([]), { wait: false }), /without starting the agent/);
    const waited = await launch.runElevation(echoCommand(['pid 4242', 'exit 3']), { wait: true });
    assert.equal(waited.pid, 4242);
    assert.deepEqual(await waited.exited, { code: 3, signal: null });
    const left = await launch.runElevation(echoCommand(['pid 4243']), { wait: false });
    assert.deepEqual([left.pid, left.exited], [4243, null]);
    const vanished = await launch.runElevation(echoCommand(['pid 4244']), { wait: true });
    assert.deepEqual(await vanished.exited, { code: null, signal: null });
  });

  await t.test('command-line quoting round trips through the standard splitting', () => {
    const args = ['plain', 'two words', 'tab\there', 'a"b', 'end\\', 'end\\\\', 'C:\\dir\\', '\\\\server\\share',
      'mid\\"quote', '"', '\\', '', 'x\\\\"y\\', '∂ü日本'];
    assert.deepEqual(splitWindowsCommandLine(launch.windowsCommandLine(args)), args);
    assert.equal(launch.windowsCommandLine(['--payloadBase64', 'eyJhIjoiYiJ9', '--resultFile', 'C:\\T\\r.json']),
      '--payloadBase64 eyJhIjoiYiJ9 --resultFile C:\\T\\r.json');
  });

  await t.test('liveness by pid: gone only on ESRCH, a pid the host may not signal is alive', (tt) => {
    for (const [code, alive] of [['ESRCH', false], ['EPERM', true], [undefined, true]]) {
      tt.mock.method(process, 'kill', (pid, signal) => {
        assert.deepEqual([pid, signal], [4242, 0]);
        if (code === undefined) return true;
        throw Object.assign(new Error(code), { code });
      });
      assert.equal(launch.isAlive(4242), alive, code);
      tt.mock.restoreAll();
    }
    assert.equal(launch.isAlive(process.pid), true);
  });

  await t.test('elevated is for Windows only; other values are refused', () => {
    assert.throws(() => launch.checkLaunch('sudo'), TypeError);
    assert.throws(() => launch.checkLaunch(undefined), TypeError);
    if (process.platform !== 'win32') assert.throws(() => launch.checkLaunch('elevated'), TypeError);
    else launch.checkLaunch('elevated');
  });
});
