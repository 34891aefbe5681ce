'use strict';
// One long-running agent serving a folder: requests go in as files,
// answers come back as files. The folder is the whole protocol.
const EventEmitter = require('node:events');
const fs = require('node:fs');
const fsp = require('node:fs/promises');
const os = require('node:os');
const path = require('node:path');
const { randomUUID } = require('node:crypto');
const { encodeRequest, quitRequest } = require('./request');
const { parseResult } = require('./results');
const { checkLaunch, launchAgent, isAlive } = require('./launch');
const { agentError, exitText, timeoutError } = require('./errors');
const prebuilds = require('./prebuilds');

// How often the folder is looked at. Change notifications are only a hint
// (watchers miss events, and some file systems have none), so a short poll
// runs while answers are awaited and a slow one keeps an eye on the agent
// otherwise.
const BUSY_POLL_MS = 10;
const MAX_BUSY_POLL_MS = 100;
const DIRECT_LOOKS = 4;  // answers looked up by name; beyond, the folder is listed
const IDLE_POLL_MS = 250;
const LIVENESS_CHECK_MS = 250;
// How long an answer nobody awaits any more is looked for, to delete it.
const FORGET_MS = 60000;
const READY_POLL_MS = 20;
// After "ready" goes, an agent the package started has this long to exit
// and tell its exit code.
const EXIT_GRACE_MS = 2000;
const DEFAULT_READY_TIMEOUT_MS = 15000;
const DEFAULT_ELEVATED_READY_TIMEOUT_MS = 120000;  // a person answers the prompt
const DEFAULT_SEND_TIMEOUT_MS = 30000;
const DEFAULT_CLOSE_TIMEOUT_MS = 10000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The promise's value, or `late` once `ms` have passed; the timer does not
// outlive the race.
function within(promise, ms, late = null) {
  let timer;
  const clock = new Promise((resolve) => { timer = setTimeout(() => resolve(late), ms); });
  return Promise.race([promise, clock]).finally(() => clearTimeout(timer));
}

async function exists(file) {
  try {
    await fsp.access(file);
    return true;
  } catch {
    return false;
  }
}

async function readIfThere(file) {
  try {
    return await fsp.readFile(file, 'utf8');
  } catch {
    return undefined;
  }
}

// Gives a complete request its name only once it is written: the agent
// reads a request file as soon as it sees one. The name comes as a second
// link to the staged file, since a rename keeps the file open for deletion
// for a moment after the new name shows, and an agent opening it then is
// refused. The staged name stays until the answer is in (see unstage);
// where links are not supported, a rename does. Requests and answers are a
// few bytes: they are written and read at once rather than through the
// thread pool, whose round trips cost more than the work.
function dropRequest(folder, name, bytes) {
  const staging = path.join(folder, `staging-${randomUUID()}`);
  const target = path.join(folder, name);
  fs.writeFileSync(staging, bytes);
  try {
    fs.linkSync(staging, target);
    return staging;
  } catch {
    try {
      fs.renameSync(staging, target);
      return null;
    } catch (error) {
      fs.rmSync(staging, { force: true });
      throw error;
    }
  }
}

function unstage(staging) {
  return staging ? fsp.rm(staging, { force: true }).catch(() => {}) : Promise.resolve();
}

class AgentServer extends EventEmitter {
  #folder;
  #ownsFolder;
  #launch;
  #readyTimeoutMs;
  #restart;

  #state = 'new';  // new | starting | running | ended | closing | closed
  #generation = 0;
  #agent = null;   // { pid, exited, kill } of the current agent
  #pid = null;
  #endCode = null;
  #endError = null;
  #starting = null;
  #closing = null;
  #ended = null;   // { promise, resolve } of the current agent's end
  #endSeen = 0;    // the generation whose end has been handled

  #pending = new Map();  // id -> { resolve, reject, timer }
  #forget = new Map();   // id -> until when its result file is looked for
  #hinted = new Set();   // ids a change notification named
  #hintQueued = false;
  #timer = null;
  #timerDue = Infinity;
  #ticking = false;
  #againFull = false;
  #againHints = false;
  #lastLivenessCheck = 0;
  #watcher = null;

  static async start(options = {}) {
    const server = new AgentServer(options);
    await server.#begin();
    return server;
  }

  constructor({ folder, launch = 'direct', readyTimeoutMs, restart = true } = {}) {
    super();
    checkLaunch(launch);
    if (folder !== undefined && (typeof folder !== 'string' || folder === '')) {
      throw new TypeError('folder must be a non-empty path');
    }
    this.#folder = folder === undefined ? undefined : path.resolve(folder);
    this.#ownsFolder = folder === undefined;
    this.#launch = launch;
    this.#readyTimeoutMs = readyTimeoutMs ??
      (launch === 'elevated' ? DEFAULT_ELEVATED_READY_TIMEOUT_MS : DEFAULT_READY_TIMEOUT_MS);
    this.#restart = restart !== false;
  }

  get folder() { return this.#folder; }
  get pid() { return this.#pid; }

  async #begin() {
    if (this.#folder === undefined) {
      this.#folder = await fsp.mkdtemp(path.join(os.tmpdir(), 'quillane-server-'));
    } else {
      await fsp.mkdir(this.#folder, { recursive: true });
    }
    this.#watch();
    try {
      await this.#startAgent();
    } catch (error) {
      this.#stopWatching();
      if (this.#ownsFolder) await fsp.rm(this.#folder, { recursive: true, force: true }).catch(() => {});
      this.#state = 'closed';
      throw error;
    }
  }

  // Starts an agent on the folder and waits until it is ready.
  async #startAgent() {
    this.#state = 'starting';
    const generation = ++this.#generation;
    const ready = path.join(this.#folder, 'ready');
    await fsp.rm(ready, { force: true });  // a crashed agent's marker is no sign of life
    const deadline = Date.now() + this.#readyTimeoutMs;
    const launched = launchAgent(prebuilds.agentPath(), ['--server', this.#folder], this.#launch, { wait: false });
    const agent = await within(launched, this.#readyTimeoutMs);
    if (agent === null) {
      launched.then((late) => late.kill(), () => {});
      throw timeoutError('starting action_agent', this.#readyTimeoutMs);
    }
    if (agent.child) agent.child.unref();
    let exited = null;
    if (agent.exited) agent.exited.then((end) => { exited = end; });
    for (;;) {
      if ((await readIfThere(ready)) === '1') break;
      if (!agent.exited && !isAlive(agent.pid)) exited = { code: null };
      if (exited) {
        throw agentError(`action_agent ended with ${exitText(exited.code)} before it was ready`,
          'ERR_AGENT_ENDED', exited.code);
      }
      if (Date.now() > deadline) {
        agent.kill();
        throw timeoutError('starting action_agent', this.#readyTimeoutMs);
      }
      await sleep(READY_POLL_MS);
    }
    const pidText = await readIfThere(path.join(this.#folder, 'pid'));
    this.#pid = /^[0-9]+$/.test(pidText || '') ? Number(pidText) : agent.pid;
    this.#agent = agent;
    let resolveEnd;
    this.#ended = { promise: new Promise((resolve) => { resolveEnd = resolve; }), resolve: () => resolveEnd() };
    this.#state = 'running';
    if (agent.exited) agent.exited.then(({ code }) => this.#agentEnded(generation, code));
    this.#schedule(0);
  }

  // Sends one request and resolves with its typed result.
  async send(request, { timeoutMs = DEFAULT_SEND_TIMEOUT_MS } = {}) {
    const bytes = encodeRequest(request);
    if (!(timeoutMs > 0)) throw new TypeError('timeoutMs must be a positive number');
    await this.#readyToSend();
    const id = randomUUID();
    const answer = new Promise((resolve, reject) => {
      const timer = setTimeout(() => this.#timedOut(id, timeoutMs), timeoutMs);
      this.#pending.set(id, { resolve, reject, timer });
    });
    answer.catch(() => {});  // it may settle before the caller holds it
    let staging = null;
    try {
      staging = dropRequest(this.#folder, `request-${id}.json`, bytes);
    } catch (error) {
      this.#settle(id, null, error);
    }
    if (this.#pending.has(id)) {
      this.#pending.get(id).staging = staging;
    } else {
      // Settled while it was being written (the agent ended): not to be
      // carried out by a later agent.
      await fsp.rm(path.join(this.#folder, `request-${id}.json`), { force: true }).catch(() => {});
      await unstage(staging);
    }
    this.#schedule(BUSY_POLL_MS);
    return answer;
  }

  async #readyToSend() {
    for (;;) {
      if (this.#closing) throw agentError('the AgentServer is closed', 'ERR_SERVER_CLOSED');
      switch (this.#state) {
        case 'running':
          return;
        case 'starting':
          await this.#starting;
          break;
        case 'ended':
          if (this.#endError) throw this.#endError;
          if (this.#endCode !== 0 || !this.#restart) {
            throw agentError(`action_agent has ended with ${exitText(this.#endCode)}`, 'ERR_AGENT_ENDED',
              this.#endCode);
          }
          this.#starting = this.#startAgent().catch((error) => {
            this.#state = 'ended';
            this.#endError = error;
          }).finally(() => { this.#starting = null; });
          await this.#starting;
          break;
        default:
          throw agentError('the AgentServer is closed', 'ERR_SERVER_CLOSED');
      }
    }
  }

  #settle(id, result, error) {
    const entry = this.#pending.get(id);
    if (!entry) return;
    this.#pending.delete(id);
    clearTimeout(entry.timer);
    unstage(entry.staging);
    if (error) entry.reject(error);
    else entry.resolve(result);
  }

  async #timedOut(id, timeoutMs) {
    if (!this.#pending.has(id)) return;
    this.#settle(id, null, timeoutError('an answer from action_agent', timeoutMs));
    // Taken back if the agent has not picked it up yet; otherwise its
    // late answer is deleted when it comes.
    this.#forgetResult(id);
    await fsp.rm(path.join(this.#folder, `request-${id}.json`), { force: true }).catch(() => {});
  }

  // Folder scanning: answers, and the signs of the agent's end. A change
  // notification brings a look at the file it names at once; the poll is
  // the floor, since watchers miss events.
  #schedule(delay) {
    const due = Date.now() + delay;
    if (this.#timer !== null && this.#timerDue <= due) return;
    clearTimeout(this.#timer);
    this.#timerDue = due;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#timerDue = Infinity;
      this.#run(true);
    }, delay);
    // Idle watching must not keep the host alive; awaited answers do.
    if (this.#pending.size === 0 && this.#state !== 'closing') this.#timer.unref();
  }

  #hint(id) {
    this.#hinted.add(id);
    if (this.#hintQueued) return;
    this.#hintQueued = true;
    setImmediate(() => {
      this.#hintQueued = false;
      this.#run(false);
    });
  }

  // The poll slows down as more answers are awaited: one look at the folder
  // serves them all, and the agent answers one at a time anyway.
  #pollPeriod() {
    if (this.#pending.size === 0 && this.#state !== 'closing') return IDLE_POLL_MS;
    return Math.min(MAX_BUSY_POLL_MS, BUSY_POLL_MS * Math.ceil(Math.max(1, this.#pending.size) / DIRECT_LOOKS));
  }

  async #run(full) {
    if (this.#ticking) {
      if (full) this.#againFull = true;
      else this.#againHints = true;
      return;
    }
    this.#ticking = true;
    try {
      let pass = full;
      for (;;) {
        await this.#scan(pass);
        if (this.#againFull) pass = true;
        else if (this.#againHints) pass = false;
        else break;
        this.#againFull = false;
        this.#againHints = false;
      }
    } finally {
      this.#ticking = false;
    }
    if (full && this.#state !== 'closed' &&
        (this.#state === 'running' || this.#state === 'closing' || this.#pending.size > 0 || this.#forget.size > 0)) {
      this.#schedule(this.#pollPeriod());
    }
  }

  async #scan(full) {
    const ids = new Set(this.#hinted);
    this.#hinted.clear();
    if (full) for (const id of await this.#awaitedIds()) ids.add(id);
    for (const id of ids) this.#collect(id);
    if (!full || (this.#state !== 'running' && this.#state !== 'closing')) return;
    if (Date.now() - this.#lastLivenessCheck < LIVENESS_CHECK_MS) return;
    this.#lastLivenessCheck = Date.now();
    const generation = this.#generation;
    if (!(await exists(path.join(this.#folder, 'ready')))) {
      await this.#readyGone(generation);
    } else if (this.#pid !== null && !isAlive(this.#pid)) {
      this.#agentEnded(generation, null);
    }
  }

  // The ids whose result file may be there: each one looked up by name
  // while they are few, else those a listing of the folder shows.
  async #awaitedIds() {
    const wanted = [...this.#pending.keys(), ...this.#forget.keys()];
    if (wanted.length <= DIRECT_LOOKS) return wanted;
    let names;
    try {
      names = await fsp.readdir(this.#folder);
    } catch {
      return [];
    }
    return names.filter((n) => n.startsWith('result-') && n.endsWith('.json'))
      .map((n) => n.slice('result-'.length, -'.json'.length))
      .filter((id) => this.#pending.has(id) || this.#forget.has(id));
  }

  // Reads one answer; one still being written is read again on a later
  // pass. Answers nobody awaits any more are deleted when they come.
  #collect(id) {
    const file = path.join(this.#folder, `result-${id}.json`);
    if (this.#forget.has(id)) {
      try {
        fs.unlinkSync(file);
        this.#forget.delete(id);
      } catch {
        if (Date.now() > this.#forget.get(id)) this.#forget.delete(id);
      }
      return;
    }
    if (!this.#pending.has(id)) return;
    let text;
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch {
      return;
    }
    const result = parseResult(text);
    if (result === null) return;
    this.#settle(id, result);
    try {
      fs.unlinkSync(file);
    } catch {
      this.#forgetResult(id);  // the agent may still hold it for a moment
    }
  }

  #forgetResult(id) {
    this.#forget.set(id, Date.now() + FORGET_MS);
  }

  // "ready" went: the agent is on its way out. One that the package started
  // tells its exit code; without that, a vanished marker is the clean end
  // of an agent (quit or idle limit), which exits with 0.
  async #readyGone(generation) {
    const agent = this.#agent;
    if (agent.exited) {
      const end = await within(agent.exited, EXIT_GRACE_MS);
      if (end === null) {
        agent.kill();
        this.#agentEnded(generation, null);
      } else {
        this.#agentEnded(generation, end.code);
      }
    } else {
      this.#agentEnded(generation, 0);
    }
  }

  async #agentEnded(generation, code) {
    if (generation !== this.#generation || this.#endSeen === generation) return;
    if (this.#state !== 'running' && this.#state !== 'closing') return;
    this.#endSeen = generation;
    const closing = this.#state === 'closing';
    this.#state = 'ended';
    this.#endCode = code;
    this.#endError = null;
    // Answers written just before the end still count.
    const awaited = [...this.#pending.keys()];
    for (const id of awaited) this.#collect(id);
    const left = awaited.filter((id) => this.#pending.has(id));
    for (const id of left) {
      this.#settle(id, null, agentError(`action_agent ended with ${exitText(code)} before answering`,
        'ERR_AGENT_ENDED', code));
    }
    // Unanswered requests of this package are not left for a later agent.
    await Promise.all(left.map((id) =>
      fsp.rm(path.join(this.#folder, `request-${id}.json`), { force: true }).catch(() => {})));
    if (closing) this.#state = 'closing';
    this.#ended.resolve();
    this.emit('exit', code);
  }

  #watch() {
    try {
      this.#watcher = fs.watch(this.#folder, { persistent: false }, (event, name) => {
        if (typeof name !== 'string' || name === 'ready') {
          this.#lastLivenessCheck = 0;
          this.#schedule(0);
        } else if (name.startsWith('result-') && name.endsWith('.json')) {
          this.#hint(name.slice('result-'.length, -'.json'.length));
        }
      });
      this.#watcher.on('error', () => this.#stopWatching());
    } catch {
      this.#watcher = null;  // polling alone
    }
  }

  #stopWatching() {
    if (this.#watcher) this.#watcher.close();
    this.#watcher = null;
  }

  // Asks the agent to quit, waits for its end and removes the folder if the
  // package made it.
  close({ timeoutMs = DEFAULT_CLOSE_TIMEOUT_MS } = {}) {
    this.#closing ??= this.#close(timeoutMs);
    return this.#closing;
  }

  async #close(timeoutMs) {
    if (this.#state === 'starting') await this.#starting;
    if (this.#state === 'running') {
      this.#state = 'closing';
      const quitId = `quit-${randomUUID()}`;
      this.#forgetResult(quitId);
      this.#schedule(0);
      let staging = null;
      try {
        staging = dropRequest(this.#folder, `request-${quitId}.json`, quitRequest());
      } catch {
        // the folder is gone: the end is seen all the same
      }
      const ended = await within(this.#ended.promise.then(() => true), timeoutMs, false);
      await unstage(staging);
      if (!ended) {
        this.#agent.kill();
        await this.#agentEnded(this.#generation, null);
      }
      await fsp.rm(path.join(this.#folder, `result-${quitId}.json`), { force: true }).catch(() => {});
    }
    this.#state = 'closed';
    clearTimeout(this.#timer);
    this.#timer = null;
    this.#stopWatching();
    for (const id of [...this.#pending.keys()]) {
      this.#settle(id, null, agentError('the AgentServer is closed', 'ERR_SERVER_CLOSED'));
    }
    if (this.#ownsFolder) await fsp.rm(this.#folder, { recursive: true, force: true }).catch(() => {});
  }
}

module.exports = { AgentServer };
