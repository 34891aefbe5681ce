'use strict';
// Typed requests to the bytes action_agent reads. The agent does not parse
// JSON: it finds each "key" and takes the text between the next two quotes,
// with no escapes. So every value is written raw inside quotes, and a value
// that the agent would read back differently is refused up front.
const { isAddonHandle, toAgentHandle } = require('./handles');

const PRIORITY_MODES = new Set(['high', 'realtime', 'above', 'below', 'normal']);
const MAX_PID = 0xffffffff;

function fail(message) {
  throw new TypeError(message);
}

// A text the agent gets back byte for byte: no quote (it ends the value),
// no control byte, and no lone surrogate (it would turn into U+FFFD).
function rawText(field, value) {
  if (typeof value !== 'string') fail(`${field} must be a string, not ${typeof value}`);
  for (let i = 0; i < value.length; i++) {
    const unit = value.charCodeAt(i);
    if (unit === 0x22) fail(`${field} holds a double quote, which the agent cannot read`);
    if (unit < 0x20 || unit === 0x7f) {
      fail(`${field} holds the control character U+${unit.toString(16).toUpperCase().padStart(4, '0')}`);
    }
    if (unit >= 0xd800 && unit <= 0xdfff) {
      const paired = unit <= 0xdbff && i + 1 < value.length &&
        value.charCodeAt(i + 1) >= 0xdc00 && value.charCodeAt(i + 1) <= 0xdfff;
      if (!paired) fail(`${field} holds an unpaired surrogate`);
      i++;
    }
  }
  return value;
}

function pidText(pid) {
  if (typeof pid !== 'number' || !Number.isInteger(pid) || pid < 0 || pid > MAX_PID) {
    fail(`pid must be an integer from 0 to ${MAX_PID}: ${String(pid)}`);
  }
  return String(pid);
}

function handleTexts(hwnds) {
  if (!Array.isArray(hwnds)) fail('hwnds must be an array of window handle texts');
  return hwnds.map((h) => {
    if (!isAddonHandle(h)) fail(`not a window handle of 16 upper-case hexadecimal digits: ${String(h)}`);
    return toAgentHandle(h);
  });
}

// The agent takes the first place where "key" occurs, a value included. So
// a key goes before any value that spells it, and an optional field whose
// name some value spells is written empty (which the agent reads as absent)
// so that its lookup cannot land on that value.
function orderAgainstKeySearch(fields, optionalKeys) {
  const values = fields.map(([, value]) => value);
  const left = [...fields, ...optionalKeys
    .filter((key) => values.includes(key) && !fields.some(([k]) => k === key))
    .map((key) => [key, ''])];
  const ordered = [];
  while (left.length > 0) {
    const next = left.findIndex(([, value], i) =>
      !left.some(([key], j) => j !== i && key === value));
    if (next < 0) fail('field values that spell one another\'s names cannot be told apart by the agent');
    ordered.push(...left.splice(next, 1));
  }
  return ordered;
}

function autostartFields(request) {
  if (typeof request.enable !== 'boolean') fail('enable must be a boolean');
  const exePath = rawText('exePath', request.exePath);
  if (exePath === '') fail('exePath must not be empty');
  const fields = [['enable', request.enable ? 'true' : 'false'], ['exePath', exePath]];
  if (request.args !== undefined) fields.push(['args', rawText('args', request.args)]);
  if (request.name !== undefined) {
    if (rawText('name', request.name) === '') fail('name must not be empty (leave it out for the default)');
    fields.push(['name', request.name]);
  }
  return orderAgainstKeySearch(fields, ['args', 'name']);
}

function requestFields(request) {
  if (request === null || typeof request !== 'object') fail('a request must be an object');
  switch (request.action) {
    case 'hide-window':
    case 'show-window':
      return [['hwnds', handleTexts(request.hwnds).join(',')]];
    case 'kill-process':
      return [['pid', pidText(request.pid)]];
    case 'set-priority':
      if (!PRIORITY_MODES.has(request.mode)) fail(`unknown priority mode: ${String(request.mode)}`);
      return [['pid', pidText(request.pid)], ['mode', request.mode]];
    case 'set-autostart':
      return autostartFields(request);
    default:
      return fail(`unknown action: ${String(request.action)}`);
  }
}

function documentBytes(fields) {
  return Buffer.from('{' + fields.map(([k, v]) => `"${k}":"${v}"`).join(',') + '}', 'utf8');
}

// The exact bytes of the request document for action_agent.
function encodeRequest(request) {
  const fields = requestFields(request);
  return documentBytes([['action', request.action], ...fields]);
}

// The server's stop request, which is no action of the typed set.
function quitRequest() {
  return documentBytes([['action', 'quit']]);
}

module.exports = { encodeRequest, quitRequest, PRIORITY_MODES };
