#!/usr/bin/env node
'use strict';
// quillane-native: checks a machine by hand with the package's own calls.
// Readable output by default, one JSON value with --json; exit code 0 when
// the command did what it was asked, 1 otherwise.
const { spawn } = require('node:child_process');
const native = require('..');

const USAGE = `Usage: quillane-native <command> [options]

Commands:
  list [--all]                         windows as a table (visible ones; --all: every top-level window)
  hide <hwnd>...                       hide windows (handles as listed: 16 hexadecimal digits)
  show <hwnd>...                       show windows
  mute <pid>                           mute every audio session of a process
  unmute <pid>                         unmute them
  kill <pid>                           end a process
  priority <pid> <mode>                set a priority: high, realtime, above, below, normal
  autostart on <exePath> [--args <text>] [--name <name>]
                                       add the autostart entry
  autostart off <exePath> [--name <name>]
                                       remove it

Options:
  --json             print one JSON value instead of text
  --elevated         start the agent elevated (Windows; asks through the elevation prompt)
  --timeout <ms>     give up on the agent after this long (default 30000)
  --help             this text`;

class UsageError extends Error {}

function parseArgs(argv) {
  const options = { json: false, all: false, elevated: false, timeoutMs: 30000 };
  const words = [];
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new UsageError(`${arg} needs a value`);
      return argv[++i];
    };
    switch (arg) {
      case '--json': options.json = true; break;
      case '--all': options.all = true; break;
      case '--elevated': options.elevated = true; break;
      case '--help': case '-h': options.help = true; break;
      case '--timeout': options.timeoutMs = Number(value()); break;
      case '--args': options.args = value(); break;
      case '--name': options.name = value(); break;
      default:
        if (arg.startsWith('--')) throw new UsageError(`unknown option ${arg}`);
        words.push(arg);
    }
  }
  if (!(options.timeoutMs > 0)) throw new UsageError('--timeout needs a positive number of milliseconds');
  return { options, words };
}

function pidOf(text) {
  if (!/^[0-9]+$/.test(text || '')) throw new UsageError(`not a process id: ${text === undefined ? '(none)' : text}`);
  return Number(text);
}

function table(rows, columns) {
  const widths = columns.map((c) => Math.max(c.length, ...rows.map((r) => String(r[c]).length)));
  const line = (cells) => cells.map((cell, i) => String(cell).padEnd(widths[i])).join('  ').trimEnd();
  return [line(columns), ...rows.map((r) => line(columns.map((c) => r[c])))].join('\n');
}

function listWindows(options) {
  const pm = new native.windows.ProcessManager();
  const windows = pm.enumWindows()
    .map((w) => ({ ...w, visible: pm.isWindowVisible(w.hwnd) }))
    .filter((w) => options.all || w.visible);
  if (options.json) return { ok: true, output: windows };
  const rows = windows.map((w) => ({
    HWND: w.hwnd, PID: w.processId, VISIBLE: w.visible ? 'yes' : 'no', CLASS: w.className, TITLE: w.title,
  }));
  const columns = options.all ? ['HWND', 'PID', 'VISIBLE', 'CLASS', 'TITLE'] : ['HWND', 'PID', 'CLASS', 'TITLE'];
  return { ok: true, output: `${table(rows, columns)}\n${windows.length} window(s)` };
}

function describeResult(result, what) {
  if (result.success) return `${what}: done`;
  if (result.failed) return `${what}: ${result.code}, not done for ${result.failed.join(', ')}`;
  return `${what}: ${result.code}: ${result.message}`;
}

async function agentCommand(request, what, options) {
  const result = await native.runAgent(request, {
    timeoutMs: options.timeoutMs, launch: options.elevated ? 'elevated' : 'direct',
  });
  return { ok: result.success, output: options.json ? result : describeResult(result, what) };
}

// volume_bridge writes trace lines to standard output, which would break
// the one JSON value of --json: the audio work runs in a child of this
// host whose output goes where it may.
const AUDIO_WORKER = '--audio-worker';
const AUDIO_UNAVAILABLE = 3;

function audioWorker(pid, mute) {
  const audio = native.audio;
  if (!audio.initializeAudio()) {
    audio.cleanupAudio();
    return AUDIO_UNAVAILABLE;
  }
  try {
    return audio.muteProcess(pid, mute) ? 0 : 1;
  } finally {
    audio.cleanupAudio();
  }
}

function muteCommand(pid, mute, options) {
  const child = spawn(process.execPath, [__filename, AUDIO_WORKER, String(pid), mute ? '1' : '0'],
    { stdio: ['ignore', options.json ? 'ignore' : 'inherit', 'inherit'], windowsHide: true });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => {
      const done = code === 0;
      const message = code === AUDIO_UNAVAILABLE ? 'audio services are not available'
        : done ? `${mute ? 'muted' : 'unmuted'} process ${pid}`
          : `no audio session of process ${pid} took the change`;
      resolve({ ok: done, output: options.json ? { success: done, pid, mute, message } : message });
    });
  });
}

function autostartCommand(words, options) {
  const [mode, exePath] = words;
  if ((mode !== 'on' && mode !== 'off') || !exePath || words.length > 2) {
    throw new UsageError('autostart on|off <exePath>');
  }
  const request = { action: 'set-autostart', enable: mode === 'on', exePath };
  if (options.args !== undefined) request.args = options.args;
  if (options.name !== undefined) request.name = options.name;
  return agentCommand(request, mode === 'on' ? 'autostart entry added' : 'autostart entry removed', options);
}

async function run(words, options) {
  const [command, ...rest] = words;
  switch (command) {
    case 'list':
      return listWindows(options);
    case 'hide':
    case 'show':
      if (rest.length === 0) throw new UsageError(`${command} needs at least one window handle`);
      return agentCommand({ action: `${command}-window`, hwnds: rest }, command, options);
    case 'mute':
    case 'unmute':
      return muteCommand(pidOf(rest[0]), command === 'mute', options);
    case 'kill':
      return agentCommand({ action: 'kill-process', pid: pidOf(rest[0]) }, `end process ${rest[0]}`, options);
    case 'priority':
      return agentCommand({ action: 'set-priority', pid: pidOf(rest[0]), mode: rest[1] },
        `priority ${rest[1]} for process ${rest[0]}`, options);
    case 'autostart':
      return autostartCommand(rest, options);
    default:
      throw new UsageError(command === undefined ? 'no command given' : `unknown command ${command}`);
  }
}

function print(stream, value, json) {
  stream.write(json ? `${JSON.stringify(value)}\n` : `${value}\n`);
}

// Runs one command line; resolves to the exit code.
async function main(argv, stdout = process.stdout, stderr = process.stderr) {
  let json = argv.includes('--json');
  try {
    const { options, words } = parseArgs(argv);
    json = options.json;
    if (options.help) {
      print(stdout, USAGE, false);
      return 0;
    }
    const { ok, output } = await run(words, options);
    print(stdout, output, json);
    return ok ? 0 : 1;
  } catch (error) {
    const usage = error instanceof UsageError;
    const message = usage ? `${error.message}\n\n${USAGE}` : error.message;
    if (json) print(stdout, { success: false, error: error.message, ...(error.code ? { code: error.code } : {}) }, true);
    else print(stderr, `quillane-native: ${message}`, false);
    return 1;
  }
}

module.exports = { main };

if (require.main === module) {
  if (process.argv[2] === AUDIO_WORKER) {
    process.exitCode = audioWorker(Number(process.argv[3]), process.argv[4] === '1');
  } else {
    main(process.argv.slice(2)).then((code) => { process.exitCode = code; });
  }
}
