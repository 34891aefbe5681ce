'use strict';
// enumWindows against the bare Xlib loop (enum_windows_bare_x11) over the
// same windows: the fixture's, under openbox. Prints both means and the
// ratio.
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const readline = require('node:readline');

const { ProcessManager } = require(path.join(process.env.ADDON_DIR, 'window_bridge.node'));
const ROUNDS = 200;
const titles = Array.from({ length: 60 }, (_, i) => `Bench window ${i} \u00e9\u65e5`);

const fixture = spawn(path.join(process.env.FIXTURE_DIR, 'x11_fixture'), titles, { stdio: ['pipe', 'pipe', 'inherit'] });
readline.createInterface({ input: fixture.stdout }).on('line', (line) => {
  if (line !== 'ready') return;
  const pm = new ProcessManager();
  let count = 0;
  for (let i = 0; i < 20; ++i) count = pm.enumWindows().length;  // warm-up
  const start = process.hrtime.bigint();
  for (let i = 0; i < ROUNDS; ++i) pm.enumWindows();
  const addon = Number(process.hrtime.bigint() - start) / 1000 / ROUNDS;
  const bare = Number(execFileSync(path.join(process.env.BENCH_DIR, 'enum_windows_bare_x11'), [String(ROUNDS)])
    .toString().split(' ')[0]);
  console.log(`windows: ${count}`);
  console.log(`enumWindows: ${addon.toFixed(1)} us, bare Xlib loop: ${bare.toFixed(1)} us, ratio ${(addon / bare).toFixed(2)}`);
  fixture.kill('SIGKILL');
});
