'use strict';
// Starting action_agent in one of three ways: a plain child process, an
// elevated one through the shell's RunAs verb, or the host's own launcher.
// Each gives a record { pid, exited, kill }: `exited` resolves to
// { code, signal } when the package can see the end, and is null when it
// does not own the process (elevated server, or a launcher giving a pid).
const { spawn } = require('node:child_process');
const path = require('node:path');

const ERROR_CANCELLED = 1223;  // the user refused the elevation prompt

function checkLaunch(launch) {
  if (launch !== 'direct' && launch !== 'elevated' && typeof launch !== 'function') {
    throw new TypeError(`launch must be 'direct', 'elevated' or a function, not ${String(launch)}`);
  }
  if (launch === 'elevated' && process.platform !== 'win32') {
    throw new TypeError('launch \'elevated\' exists on Windows only');
  }
}

// An ESRCH means gone; a process the host may not signal (EPERM) is alive.
function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code !== 'ESRCH';
  }
}

function stopPid(pid) {
  try {
    process.kill(pid);
  } catch {
    // gone already, or not ours to end (elevated)
  }
}

function exitOf(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve({ code: child.exitCode, signal: child.signalCode });
    } else {
      child.once('exit', (code, signal) => resolve({ code, signal }));
    }
  });
}

// A ChildProcess once it has started (its pid known), or the spawn error.
function started(child) {
  return new Promise((resolve, reject) => {
    child.on('error', (error) => reject(error));  // later errors (kill) are ignored
    if (child.pid !== undefined) resolve(child);
    else child.once('spawn', () => resolve(child));
  });
}

function ownedChild(child) {
  return { pid: child.pid, exited: exitOf(child), kill: () => child.kill(), child };
}

function direct(file, args) {
  const child = spawn(file, args, { stdio: 'ignore', windowsHide: true, shell: false });
  return started(child).then(ownedChild);
}

async function custom(launch, file, args) {
  const launched = await launch(file, [...args]);
  if (launched && typeof launched.once === 'function') return ownedChild(await started(launched));
  const pid = launched && launched.pid;
  if (!Number.isInteger(pid) || pid <= 0) {
    throw new TypeError('a launch function must return a ChildProcess or { pid }');
  }
  return { pid, exited: null, kill: () => stopPid(pid) };
}

// Windows command-line quoting, as CommandLineToArgvW and the C runtime
// split it: quotes around an argument with blanks or quotes, a backslash
// before each inner quote, and backslashes doubled where they precede one.
function quoteWindowsArg(arg) {
  if (arg === '') return '""';
  if (!/[ \t\n\v"]/.test(arg)) return arg;
  let quoted = '"';
  let backslashes = 0;
  for (const ch of arg) {
    if (ch === '\\') {
      backslashes++;
      continue;
    }
    quoted += '\\'.repeat(ch === '"' ? backslashes * 2 + 1 : backslashes) + ch;
    backslashes = 0;
  }
  return quoted + '\\'.repeat(backslashes * 2) + '"';
}

function windowsCommandLine(args) {
  return args.map(quoteWindowsArg).join(' ');
}

// PowerShell literal of any text: its UTF-8 bytes in base64, so that no
// character of a path or argument needs quoting inside the script.
function psText(text) {
  return `([Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('${Buffer.from(text, 'utf8').toString('base64')}')))`;
}

// The script that starts `file` elevated and reports on its standard
// output "pid N", then with `wait` "exit N", or "win32 N" when the shell
// refused. Start-Process would wrap the shell's error number into a message
// text, so the script makes the same RunAs call through .NET, which keeps
// the number.
function elevationScript(file, args, { wait }) {
  return [
    '$ErrorActionPreference = \'Stop\'',
    '$start = New-Object System.Diagnostics.ProcessStartInfo',
    `$start.FileName = ${psText(file)}`,
    `$start.Arguments = ${psText(windowsCommandLine(args))}`,
    '$start.Verb = \'RunAs\'',
    '$start.UseShellExecute = $true',
    '$start.WindowStyle = [System.Diagnostics.ProcessWindowStyle]::Hidden',
    'try {',
    '  $agent = [System.Diagnostics.Process]::Start($start)',
    '} catch {',
    '  $e = $_.Exception',
    '  while ($e -ne $null -and -not ($e -is [System.ComponentModel.Win32Exception])) { $e = $e.InnerException }',
    '  if ($e -ne $null) { [Console]::Out.WriteLine(\'win32 \' + $e.NativeErrorCode) } else { [Console]::Out.WriteLine(\'win32 -1\') }',
    '  exit 1',
    '}',
    '[Console]::Out.WriteLine(\'pid \' + $agent.Id)',
    ...(wait ? ['$agent.WaitForExit()', '[Console]::Out.WriteLine(\'exit \' + $agent.ExitCode)'] : []),
    'exit 0',
    '',
  ].join('\r\n');
}

function powershellPath() {
  const root = process.env.SystemRoot || process.env.windir;
  return root ? path.join(root, 'System32', 'WindowsPowerShell', 'v1.0', 'powershell.exe') : 'powershell.exe';
}

// The program and arguments that run `script` in PowerShell; the script
// travels as -EncodedCommand (base64 of UTF-16LE).
function elevationCommand(file, args, { wait }) {
  const encoded = Buffer.from(elevationScript(file, args, { wait }), 'utf16le').toString('base64');
  return {
    file: powershellPath(),
    args: ['-NoLogo', '-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass',
      '-WindowStyle', 'Hidden', '-EncodedCommand', encoded],
  };
}

function elevationError(number) {
  if (number === ERROR_CANCELLED) {
    const error = new Error('the elevation prompt was refused');
    error.code = 'ELEVATION_CANCELLED';
    error.errno = number;
    return error;
  }
  const error = new Error(`the agent could not be started elevated (Win32 error ${number})`);
  error.code = 'ELEVATION_FAILED';
  error.errno = number;
  return error;
}

// The report lines of the elevation script as they come: next(words)
// resolves to the first line that starts with one of the words, or to
// undefined once the output has ended without one.
function reportLines(stream) {
  const lines = [];
  const waiters = new Set();
  let ended = false;
  let rest = '';
  const settle = () => {
    for (const waiter of [...waiters]) {
      const line = lines.find((l) => waiter.words.some((w) => l.startsWith(w + ' ')));
      if (line !== undefined || ended) {
        waiters.delete(waiter);
        waiter.resolve(line);
      }
    }
  };
  const end = () => {
    if (rest.trim() !== '') lines.push(rest.trim());
    rest = '';
    ended = true;
    settle();
  };
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    const parts = (rest + chunk).split('\n');
    rest = parts.pop();
    lines.push(...parts.map((l) => l.trim()));
    settle();
  });
  stream.on('end', end);
  stream.on('close', end);
  return { next: (words) => new Promise((resolve) => { waiters.add({ words, resolve }); settle(); }) };
}

// Runs an elevation command and reads its report: the agent's pid, and
// with `wait` its exit code; a "win32 N" report rejects.
async function runElevation(command, { wait }) {
  const shell = await started(spawn(command.file, command.args,
    { stdio: ['ignore', 'pipe', 'ignore'], windowsHide: true, shell: false }));
  const reports = reportLines(shell.stdout);
  const first = await reports.next(['pid', 'win32']);
  if (first === undefined) {
    const { code } = await exitOf(shell);
    throw new Error(`PowerShell ended with exit code ${code} without starting the agent`);
  }
  if (first.startsWith('win32 ')) throw elevationError(Number(first.slice(6)));
  const pid = Number(first.slice(4));
  const exited = wait
    ? reports.next(['exit']).then((line) => ({ code: line === undefined ? null : Number(line.slice(5)), signal: null }))
    : null;
  return { pid, exited, kill: () => { stopPid(pid); shell.kill(); } };
}

// Starts `file` with `args` the way `launch` says. `wait`: the caller needs
// the exit (one-shot); an elevated server is left to run on its own.
function launchAgent(file, args, launch = 'direct', { wait = true } = {}) {
  if (launch === 'direct') return direct(file, args);
  if (launch === 'elevated') return runElevation(elevationCommand(file, args, { wait }), { wait });
  return custom(launch, file, args);
}

module.exports = {
  checkLaunch, launchAgent, isAlive, quoteWindowsArg, windowsCommandLine,
  elevationScript, elevationCommand, runElevation, ERROR_CANCELLED,
};
