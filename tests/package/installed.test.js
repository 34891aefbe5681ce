'use strict';
// The package as a host gets it: packed, installed offline into a fresh
// folder (tests/package/installed.sh) and loaded from there by a host
// executable of another name.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');
const { startWindowFixture, runHost } = require('./support/platform');

const INSTALL_DIR = path.resolve(process.env.INSTALL_DIR);
const PACKAGE_DIR = path.join(INSTALL_DIR, 'node_modules', '@quillane', 'native');
const requireFromApp = createRequire(path.join(INSTALL_DIR, 'package.json'));
const target = `${process.platform}-${process.arch}`;
const AGENT = process.platform === 'win32' ? 'action_agent.exe' : 'action_agent';

let fixture;
before(async () => {
  fixture = await startWindowFixture();
});
after(async () => {
  await fixture.stop();
});

test('the tarball holds the package and its prebuilt files, and nothing of the build', () => {
  const packed = fs.readFileSync(process.env.PACKED_FILES, 'utf8').split('\n').filter(Boolean);
  for (const file of ['package.json', 'README.md', 'index.js', 'index.d.ts', 'bin/quillane-native.js',
    'lib/server.js', 'lib/run-agent.js', `prebuilds/${target}/${AGENT}`,
    `prebuilds/${target}/volume_bridge.node`, `prebuilds/${target}/window_bridge.node`]) {
    assert.ok(packed.includes(`package/${file}`), file);
  }
  for (const file of packed) {
    assert.doesNotMatch(file, /^package\/(build|node_modules|\.deps|src|tests|bench|scripts|cmake|fuzz)\//, file);
  }
});

test('the manifest: no runtime dependencies, types first in the exports map, a bin', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(PACKAGE_DIR, 'package.json'), 'utf8'));
  assert.equal(manifest.name, '@quillane/native');
  assert.equal(manifest.dependencies, undefined);
  assert.equal(manifest.types, './index.d.ts');
  assert.equal(Object.keys(manifest.exports['.'])[0], 'types');
  assert.ok(fs.existsSync(path.join(PACKAGE_DIR, manifest.exports['.'].types)));
  assert.equal(manifest.bin['quillane-native'], 'bin/quillane-native.js');
});

test('a renamed host drives the installed package', async () => {
  assert.equal(path.basename(process.execPath), 'Quillane Host.exe');
  assert.equal(requireFromApp.resolve('@quillane/native'), path.join(PACKAGE_DIR, 'index.js'));
  const native = requireFromApp('@quillane/native');
  assert.equal(native.agentPath, path.join(PACKAGE_DIR, 'prebuilds', target, AGENT));

  const pm = new native.windows.ProcessManager();
  const { main } = fixture.windows;
  const record = pm.enumWindows().find((w) => w.hwnd === main);
  assert.equal(record.processId, fixture.pid);
  assert.equal(typeof native.audio.initializeAudio(), 'boolean');
  native.audio.cleanupAudio();

  assert.deepEqual(await native.runAgent({ action: 'hide-window', hwnds: [main] }), { success: true });
  assert.equal(pm.isWindowVisible(main), false);
  const server = await native.AgentServer.start();
  try {
    assert.deepEqual(await server.send({ action: 'show-window', hwnds: [main] }), { success: true });
    assert.equal(pm.isWindowVisible(main), true);
  } finally {
    await server.close();
  }

  const cli = await runHost([path.join(PACKAGE_DIR, 'bin', 'quillane-native.js'), 'list', '--json']);
  assert.equal(cli.code, 0, cli.stderr);
  assert.ok(JSON.parse(cli.stdout).some((w) => w.hwnd === main));
});
