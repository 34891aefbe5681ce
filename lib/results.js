'use strict';
// Result documents of action_agent, read back into typed results.
const { fromAgentHandle } = require('./handles');

const isString = (v) => typeof v === 'string';

// The typed result of a document's text, or null when the text is not (yet)
// a whole result document. Failed entries go back to the handle texts the
// caller gave: the request carried them in decimal.
function parseResult(text) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch {
    return null;
  }
  if (doc === null || typeof doc !== 'object' || Array.isArray(doc)) return null;
  if (doc.success === true) return { success: true };
  if (doc.success !== false || !isString(doc.code)) return null;
  if (Array.isArray(doc.failed) && doc.failed.every(isString)) {
    return { success: false, code: doc.code, failed: doc.failed.map(callerHandle) };
  }
  if (isString(doc.message)) return { success: false, code: doc.code, message: doc.message };
  return null;
}

function callerHandle(entry) {
  try {
    return fromAgentHandle(entry);
  } catch {
    return entry;  // not one of ours: left as the agent wrote it
  }
}

module.exports = { parseResult };
