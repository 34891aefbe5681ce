'use strict';
// What differs between platforms in the package tests: the program whose
// windows they act on, and a process they may end. Everything else in the
// tests goes through the package alone.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function hexHandle(value) {
  return BigInt(value).toString(16).toUpperCase().padStart(16, '0');
}

// A child's end as a promise, and a stop() that ends it and waits.
function ending(child) {
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return {
    exited,
    stop: async () => {
      child.kill();
      await exited;
    },
  };
}

// A program with windows of its own: { pid, windows: { main, second,
// hidden, destroyed } (handle texts in addon form), stop() }.
async function startWindowFixture() {
  if (process.platform === 'linux') return startX11Fixture();
  if (process.platform !== 'win32') throw new Error(`no window fixture for ${process.platform} yet`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'package-fixture-'));
  const infoFile = path.join(dir, 'info.json');
  const child = spawn(path.join(process.env.FIXTURE_DIR, 'window_fixture.exe'), [infoFile], { stdio: 'ignore' });
  const { stop } = ending(child);
  try {
    for (let waited = 0; !fs.existsSync(infoFile); waited += 50) {
      if (waited > 30000 || child.exitCode !== null) throw new Error(`window fixture did not start (exit ${child.exitCode})`);
      await sleep(50);
    }
    const info = JSON.parse(fs.readFileSync(infoFile, 'utf8'));
    const windows = Object.fromEntries(Object.entries(info.windows).map(([k, v]) => [k, hexHandle(v)]));
    return { pid: info.pid, windows, stop };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// On Linux: tests/fixtures_linux/x11_fixture on the display of $DISPLAY,
// with the class and titles of the Windows fixture; it prints its pid and
// window ids, then "ready".
const X11_MAIN_TITLE = 'Fen\u00eatre de test \u2014 X11';
const X11_SECOND_TITLE = 'Second fixture window';

function startX11Fixture() {
  const child = spawn(path.join(process.env.FIXTURE_DIR, 'x11_fixture'),
    ['--class', 'BridgeFixtureWindow', '--hidden-title', 'Hidden fixture window', X11_MAIN_TITLE, X11_SECOND_TITLE],
    { stdio: ['pipe', 'pipe', 'ignore'] });
  const { stop } = ending(child);
  const ids = {};
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const lines = text.split('\n');
      if (!lines.includes('ready')) return;
      for (const line of lines) {
        const equals = line.indexOf('=');
        if (equals > 0) ids[line.slice(0, equals)] = line.slice(equals + 1);
      }
      resolve({
        pid: Number(ids.pid),
        windows: {
          main: hexHandle(ids[X11_MAIN_TITLE]),
          second: hexHandle(ids[X11_SECOND_TITLE]),
          hidden: hexHandle(ids.hiddenParent),
          destroyed: hexHandle(ids.destroyed),
        },
        stop,
      });
    });
    child.once('exit', (code) => reject(new Error(`window fixture did not start (exit ${code})`)));
  });
}

// A process that does nothing until it is ended: { pid, exited, stop() }.
async function startIdleProcess() {
  const child = spawn(process.execPath, ['-e', 'setTimeout(() => {}, 600000)'], { stdio: 'ignore' });
  await new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', reject);
  });
  return { pid: child.pid, ...ending(child) };
}

// Runs the host (this very executable) on a script with its output going
// to files, which the Windows host needs under Wine; resolves to
// { code, stdout, stderr }.
function runHost(args, { cwd, env } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'package-host-'));
  const outFile = path.join(dir, 'stdout');
  const errFile = path.join(dir, 'stderr');
  const out = fs.openSync(outFile, 'w');
  const err = fs.openSync(errFile, 'w');
  const child = spawn(process.execPath, args, { cwd, env: env || process.env, stdio: ['ignore', out, err] });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => resolve(code));
  }).then((code) => ({
    code,
    stdout: fs.readFileSync(outFile, 'utf8'),
    stderr: fs.readFileSync(errFile, 'utf8'),
  })).finally(() => {
    fs.closeSync(out);
    fs.closeSync(err);
    fs.rmSync(dir, { recursive: true, force: true });
  });
}

// A command that prints the given lines on its standard output and exits.
function echoCommand(lines) {
  if (process.platform === 'win32') {
    return { file: 'cmd.exe', args: ['/d', '/c', lines.length ? lines.map((l) => `echo ${l}`).join('&') : 'rem'] };
  }
  return { file: '/bin/sh', args: ['-c', lines.map((l) => `echo '${l}'`).join(';') || ':'] };
}

module.exports = { sleep, startWindowFixture, startIdleProcess, runHost, echoCommand };
