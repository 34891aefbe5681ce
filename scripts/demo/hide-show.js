'use strict';
// Hides and shows a real window the way the host does: find it with
// window_bridge, then ask action_agent to act on it, and print the result
// documents. Usage: hide-show.js <windows-build-dir>
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const buildDir = path.resolve(process.argv[2]);
const agent = path.join(buildDir, 'bin', 'action_agent.exe');
const { ProcessManager } = require(path.join(buildDir, 'addons', 'window_bridge.node'));
const manager = new ProcessManager();

function sleep(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

function runAgent(request) {
  const resultFile = path.join(os.tmpdir(), `demo-result-${process.pid}.json`);
  fs.rmSync(resultFile, { force: true });
  const payload = Buffer.from(JSON.stringify(request), 'utf8').toString('base64');
  const run = spawnSync(agent, ['--payloadBase64', payload, '--resultFile', resultFile], { stdio: 'ignore' });
  const result = fs.existsSync(resultFile) ? fs.readFileSync(resultFile, 'utf8') : '(no result file)';
  fs.rmSync(resultFile, { force: true });
  return { exitCode: run.status, result };
}

const target = spawn('notepad.exe', [], { stdio: 'ignore' });
let window;
for (let i = 0; i < 100 && !window; i++) {
  sleep(100);
  window = manager.enumWindows().find((w) => w.processId === target.pid && manager.isWindowVisible(w.hwnd));
}
if (!window) {
  console.log('no window of the test program appeared');
  target.kill();
  process.exit(1);
}
console.log(`test window: hwnd ${window.hwnd} title "${window.title}" class "${window.className}" pid ${window.processId}`);

// Requests carry handles in decimal; window_bridge gives them in hexadecimal.
const hwnd = BigInt('0x' + window.hwnd).toString();
let ok = true;
for (const action of ['hide-window', 'show-window']) {
  const request = { action, hwnd };
  const { exitCode, result } = runAgent(request);
  const visible = manager.isWindowVisible(window.hwnd);
  console.log(`${JSON.stringify(request)} -> exit ${exitCode}, ${result}, window visible: ${visible}`);
  ok = ok && exitCode === 0 && visible === (action === 'show-window');
}
const unknown = runAgent({ action: 'hide-window', hwnds: '0, 12' });
console.log(`{"action":"hide-window","hwnds":"0, 12"} -> exit ${unknown.exitCode}, ${unknown.result}`);

target.kill();
console.log(ok ? 'demo: hide and show worked' : 'demo: FAILED');
process.exit(ok ? 0 : 1);
