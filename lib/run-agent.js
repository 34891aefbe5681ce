'use strict';
// One request, one agent process: the request on the command line, the
// answer in a result file of a private folder.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { encodeRequest } = require('./request');
const { parseResult } = require('./results');
const { checkLaunch, launchAgent, isAlive } = require('./launch');
const { agentError, exitText, abortError, timeoutError } = require('./errors');
const prebuilds = require('./prebuilds');

const PID_POLL_MS = 50;

// The end of a process the package does not own, seen by polling its pid.
function pidGone(pid) {
  return new Promise((resolve) => {
    const timer = setInterval(() => {
      if (!isAlive(pid)) {
        clearInterval(timer);
        resolve({ code: null, signal: null });
      }
    }, PID_POLL_MS);
  });
}

// Waits for `exited`, ending the agent when the time is up or the signal
// fires first.
function untilEnd(agent, { timeoutMs, signal }) {
  const exited = agent.exited || pidGone(agent.pid);
  let timer;
  let onAbort;
  const stopped = new Promise((resolve, reject) => {
    if (timeoutMs !== undefined) {
      timer = setTimeout(() => reject(timeoutError('action_agent', timeoutMs)), timeoutMs);
    }
    if (signal) {
      onAbort = () => reject(abortError(signal));
      if (signal.aborted) onAbort();
      else signal.addEventListener('abort', onAbort, { once: true });
    }
  });
  return Promise.race([exited, stopped]).then(
    (end) => end,
    (error) => {
      agent.kill();
      throw error;
    },
  ).finally(() => {
    clearTimeout(timer);
    if (signal) signal.removeEventListener('abort', onAbort);
  });
}

// The private folder and the answer are a few bytes on a local disk: they
// are made, read and removed at once rather than through the thread pool,
// whose round trips cost more than the work.
function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return undefined;
    throw error;
  }
}

// The typed result of a finished run: the document must be there, parse,
// and agree with the exit code (0 goes with success).
function finishedResult(text, code) {
  if (text === undefined) {
    throw agentError(`action_agent ended with ${exitText(code)} and wrote no result document`,
      'ERR_AGENT_NO_RESULT', code);
  }
  const result = parseResult(text);
  if (result === null) {
    throw agentError(`action_agent ended with ${exitText(code)} and a result document that does not parse: ${
      JSON.stringify(text.slice(0, 200))}`, 'ERR_AGENT_BAD_RESULT', code);
  }
  if (code !== null && (code === 0) !== result.success) {
    throw agentError(`action_agent ended with ${exitText(code)}, which does not agree with its result ${
      text.slice(0, 200)}`, 'ERR_AGENT_BAD_RESULT', code);
  }
  return result;
}

// The private folder holds the result file at most: two removals do, and
// the recursive one is there for anything else.
function removeFolder(folder, resultFile) {
  try {
    fs.rmSync(resultFile, { force: true });
    fs.rmdirSync(folder);
  } catch {
    try {
      fs.rmSync(folder, { recursive: true, force: true });
    } catch {
      // left for the system's temp cleaning
    }
  }
}

async function runAgent(request, { timeoutMs, launch = 'direct', signal } = {}) {
  const payload = encodeRequest(request).toString('base64');
  checkLaunch(launch);
  if (timeoutMs !== undefined && !(timeoutMs > 0)) throw new TypeError('timeoutMs must be a positive number');
  if (signal && signal.aborted) throw abortError(signal);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillane-'));
  const resultFile = path.join(folder, 'result.json');
  try {
    const agent = await launchAgent(prebuilds.agentPath(),
      ['--payloadBase64', payload, '--resultFile', resultFile], launch, { wait: true });
    const { code } = await untilEnd(agent, { timeoutMs, signal });
    return finishedResult(readText(resultFile), code);
  } finally {
    removeFolder(folder, resultFile);
  }
}

module.exports = { runAgent, readText, finishedResult };
