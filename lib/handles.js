'use strict';
// Window handles cross two boundaries as text: window_bridge prints 16
// upper-case hexadecimal digits, action_agent reads decimal. Both forms cover
// the whole unsigned 64-bit range, so the conversion goes through BigInt.

const ADDON_FORM = /^[0-9A-F]{16}$/;
const AGENT_FORM = /^[0-9]+$/;
const MAX = (1n << 64n) - 1n;

function describe(value) {
  return typeof value === 'string' ? JSON.stringify(value) : typeof value;
}

function isAddonHandle(text) {
  return typeof text === 'string' && ADDON_FORM.test(text);
}

// Addon form (16 hexadecimal digits) to the agent's decimal text.
function toAgentHandle(addonText) {
  if (!isAddonHandle(addonText)) {
    throw new TypeError(`not a window handle of 16 upper-case hexadecimal digits: ${describe(addonText)}`);
  }
  return BigInt('0x' + addonText).toString(10);
}

// The agent's decimal text to the addon form.
function fromAgentHandle(decimalText) {
  if (typeof decimalText !== 'string' || !AGENT_FORM.test(decimalText) || BigInt(decimalText) > MAX) {
    throw new TypeError(`not a decimal window handle from 0 to ${MAX}: ${describe(decimalText)}`);
  }
  return BigInt(decimalText).toString(16).toUpperCase().padStart(16, '0');
}

module.exports = { isAddonHandle, toAgentHandle, fromAgentHandle };
