'use strict';
// @quillane/native: the native layer of the desktop utility, for its
// Node.js host. Requiring it loads nothing native; each addon is loaded the
// first time it is used.
const { toAgentHandle, fromAgentHandle } = require('./lib/handles');
const { encodeRequest } = require('./lib/request');
const { runAgent } = require('./lib/run-agent');
const { AgentServer } = require('./lib/server');
const prebuilds = require('./lib/prebuilds');

const windowBridge = prebuilds.addonLoader('window_bridge');
const volumeBridge = prebuilds.addonLoader('volume_bridge');

module.exports = {
  get windows() { return windowBridge(); },
  get audio() { return volumeBridge(); },
  agentPath: prebuilds.agentPath(),
  toAgentHandle,
  fromAgentHandle,
  encodeRequest,
  runAgent,
  AgentServer,
};
