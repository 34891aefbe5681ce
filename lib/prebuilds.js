'use strict';
// Where the native files of this platform live, and loading the addons on
// first use. Nothing native is touched when the package is required.
const fs = require('node:fs');
const path = require('node:path');

const PACKAGE_ROOT = path.resolve(__dirname, '..');

// Executables cannot run from inside an Electron archive; packagers put
// them next to it, in <name>.asar.unpacked.
function unpackedPath(file) {
  return file.replace(/([\\/][^\\/]+\.asar)(?=[\\/]|$)/, '$1.unpacked');
}

function location({ root = PACKAGE_ROOT, platform = process.platform, arch = process.arch } = {}) {
  const target = `${platform}-${arch}`;
  return { target, platform, folder: path.join(root, 'prebuilds', target) };
}

function agentPath(options) {
  const { platform, folder } = location(options);
  const name = platform === 'win32' ? 'action_agent.exe' : 'action_agent';
  return unpackedPath(path.join(folder, name));
}

function addonPath(name, options) {
  const { target, folder } = location(options);
  const packed = path.join(folder, `${name}.node`);
  const unpacked = unpackedPath(packed);
  for (const file of unpacked === packed ? [packed] : [unpacked, packed]) {
    if (fs.existsSync(file)) return file;
  }
  const error = new Error(`@quillane/native: no ${name} addon for ${target} in ${folder}`);
  error.code = 'ERR_NO_PREBUILD';
  error.platform = target;
  error.folder = folder;
  throw error;
}

// A function that loads the addon the first time it is called and gives
// the same exports afterwards. A failed load is tried again next time.
function addonLoader(name, options) {
  let exports;
  return () => {
    if (exports === undefined) exports = require(addonPath(name, options));
    return exports;
  };
}

module.exports = { PACKAGE_ROOT, unpackedPath, location, agentPath, addonPath, addonLoader };
