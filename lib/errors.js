'use strict';
// Errors the package raises, each with a `code` a host can test.

function agentError(message, code, exitCode) {
  const error = new Error(message);
  error.code = code;
  if (exitCode !== undefined) error.exitCode = exitCode;
  return error;
}

function exitText(code) {
  return code === null || code === undefined ? 'an unknown exit code' : `exit code ${code}`;
}

function abortError(signal) {
  const error = new Error('The operation was aborted', { cause: signal.reason });
  error.name = 'AbortError';
  error.code = 'ABORT_ERR';
  return error;
}

function timeoutError(what, ms) {
  const error = new Error(`${what} took longer than ${ms} ms`);
  error.code = 'ETIMEDOUT';
  return error;
}

module.exports = { agentError, exitText, abortError, timeoutError };
