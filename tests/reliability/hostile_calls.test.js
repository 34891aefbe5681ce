'use strict';
// Both addons called thousands of times with random argument vectors, in
// the renamed Windows host: wrong counts, every JavaScript type, the
// awkward numbers, BigInt and Symbol, Proxies whose every trap throws,
// revoked Proxies, throwing getters and conversions, strings of 1 MB, and
// odd receivers for the ProcessManager methods. The host must survive;
// volume_bridge may throw only its two TypeErrors, exactly where its
// argument rule says; window_bridge never throws and answers with the
// type each method gives, with its handle-0 answers whenever the handle is
// not a string, and closeHandle is true exactly for a text naming a handle
// that openProcess gave and that is still open.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const audio = require(path.join(process.env.ADDON_DIR, 'volume_bridge.node'));
const { ProcessManager } = require(path.join(process.env.ADDON_DIR, 'window_bridge.node'));

const SEED = Number(process.env.HOSTILE_SEED || 20261216);
const CALLS_EACH = Number(process.env.HOSTILE_CALLS || 2000);

// mulberry32: a small seeded generator, so that a failure can be replayed.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = generator(SEED);
const below = (n) => Math.floor(random() * n);
const pick = (list) => list[below(list.length)];

// Every trap of these throws; so does every conversion of the objects
// below them.
const trapsThrow = new Proxy({}, {
  get: (_, trap) => () => { throw new Error(`trap ${String(trap)}`); },
});
const revocable = Proxy.revocable({}, {});
revocable.revoke();
const throwingGetter = Object.defineProperty({}, 'length', {
  get() { throw new Error('getter'); },
});
const throwingConversions = {
  valueOf() { throw new Error('valueOf'); },
  toString() { throw new Error('toString'); },
  [Symbol.toPrimitive]() { throw new Error('toPrimitive'); },
};
const MB = 1 << 20;
const hugeStrings = [
  'F'.repeat(MB), '0'.repeat(MB - 1) + '1', ' '.repeat(MB), 'x'.repeat(MB),
  '\u00e9'.repeat(MB / 2), '\ud800'.repeat(MB / 2), `0x${'a'.repeat(MB)}`,
];

const FIXED = [
  undefined, null, true, false,
  0, -0, 1, -1, 4, 1234.9, NaN, Infinity, -Infinity, 2 ** 53, -(2 ** 53), 2 ** 53 + 2,
  2 ** 32, 2 ** 32 - 1, 2 ** 31, -(2 ** 31) - 1, Number.MAX_VALUE, Number.MIN_VALUE,
  Number.EPSILON, 0x7fffffff, 0xffffffff + 0.5,
  0n, 1n, -1n, 2n ** 53n, 2n ** 64n, -(2n ** 64n) - 1n,
  Symbol('hostile'), Symbol.iterator, Symbol.for('x'),
  '', '0', '1', '1A2B', '0x1A2B', ' \t0X1a2b', '-1', '+0x10', 'FFFFFFFFFFFFFFFFF', 'zz', '\u0000',
  '0000000000000000', 'FFFFFFFFFFFFFFFF', '\ud800', '\u65e5\u672c', 'true', '1234',
  {}, [], [1, 2], Object.create(null), new Number(1234), new Boolean(true), new String('1A2B'),
  new Date(0), /re/g, new Map(), new Set([1]), new WeakMap(), new Uint8Array(8), new ArrayBuffer(4),
  new DataView(new ArrayBuffer(2)), new Error('x'), new TypeError('y'), Promise.resolve(7),
  function named() {}, () => 1, class Klass {}, async () => {}, function* gen() {},
  Math, JSON, globalThis, Symbol, Proxy, ProcessManager,
  trapsThrow, new Proxy(function () {}, trapsThrow), revocable.proxy, throwingGetter,
  throwingConversions, Object.freeze({ a: 1 }),
  ...hugeStrings,
];

function randomString() {
  const alphabet = '0123456789abcdefABCDEFxX+- \t\n\u00e9\u65e5\ud83d\ude00\ud800\u0000,.';
  let s = '';
  for (let n = below(24); n > 0; n--) s += alphabet[below(alphabet.length)];
  return s;
}

function randomValue() {
  switch (below(8)) {
    case 0: return random() * 2 ** below(70) * (below(2) ? 1 : -1);
    case 1: return below(2 ** 32);
    case 2: return randomString();
    case 3: return BigInt(below(2 ** 31)) * (below(2) ? 1n : -1n);
    case 4: return [randomString(), below(100)];
    default: return pick(FIXED);
  }
}

const randomArgs = () => Array.from({ length: below(6) }, randomValue);

// Only what the harness itself may do with a value: never a conversion.
function describe(value) {
  const type = typeof value;
  if (type === 'string') return value.length > 40 ? `string(${value.length})` : JSON.stringify(value);
  if (type === 'number' || type === 'boolean' || type === 'undefined') return String(value);
  if (type === 'bigint') return `${value}n`;
  if (value === null) return 'null';
  return type;
}
const shown = (args) => `(${args.map(describe).join(', ')}) seed ${SEED}`;

// --- volume_bridge ---------------------------------------------------------

const AUDIO_RULES = {
  initializeAudio: { types: [], result: 'boolean' },
  cleanupAudio: { types: [], result: 'undefined' },
  muteProcess: { types: ['number', 'boolean'], result: 'boolean' },
  hasActiveAudioSession: { types: ['number'], result: 'boolean' },
};

function expectedAudioError(name, args) {
  const { types } = AUDIO_RULES[name];
  if (args.length < types.length) return 'Wrong number of arguments';
  if (types.some((type, i) => typeof args[i] !== type)) return 'Wrong arguments';
  return null;
}

test('volume_bridge throws only its two TypeErrors, exactly where its rule says', () => {
  const counts = { calls: 0, typeErrors: 0 };
  // Run with stdout kept small: initializeAudio traces every call.
  for (const name of Object.keys(AUDIO_RULES)) {
    const calls = name === 'initializeAudio' || name === 'cleanupAudio' ? CALLS_EACH / 10 : CALLS_EACH;
    for (let i = 0; i < calls; i++) {
      const args = randomArgs();
      // Now and then the arguments the rule takes, so that calls get through.
      if (below(3) === 0) {
        AUDIO_RULES[name].types.forEach((type, k) => {
          args[k] = type === 'number' ? pick([randomValue(), 0, -0, NaN, Infinity, 2 ** 53, 1234.9, -1])
            : below(2) === 0;
          if (typeof args[k] !== type) args[k] = type === 'number' ? 7 : true;
        });
      }
      const expected = expectedAudioError(name, args);
      let result;
      let thrown = null;
      counts.calls++;
      try {
        result = audio[name](...args);
      } catch (error) {
        thrown = error;
      }
      if (expected === null) {
        assert.equal(thrown, null, `${name}${shown(args)} threw ${thrown && thrown.message}`);
        assert.equal(typeof result, AUDIO_RULES[name].result, `${name}${shown(args)}`);
      } else {
        assert.ok(thrown instanceof TypeError && thrown.constructor === TypeError,
          `${name}${shown(args)} gave ${describe(result)} / ${thrown}`);
        assert.equal(thrown.message, expected, `${name}${shown(args)}`);
        counts.typeErrors++;
      }
    }
  }
  audio.cleanupAudio();
  assert.equal(typeof audio.hasActiveAudioSession(1), 'boolean');
  console.log(`volume_bridge: ${counts.calls} calls, ${counts.typeErrors} TypeErrors, all as expected`);
});

// --- window_bridge ---------------------------------------------------------

// The handle a method reads from an argument: a string's first 63 UTF-8
// bytes, blanks, one sign, 0x before a digit, hex digits; past 64 bits all
// ones; anything but a string is 0.
function handleValue(argument) {
  if (typeof argument !== 'string') return 0n;
  const text = Buffer.from(argument, 'utf8').subarray(0, 63).toString('latin1');
  const match = /^[ \t\n\v\f\r]*([+-]?)(?:0[xX](?=[0-9a-fA-F]))?([0-9a-fA-F]*)/.exec(text);
  if (match[2] === '') return 0n;
  const value = BigInt(`0x${match[2]}`);
  if (value >= 2n ** 64n) return 2n ** 64n - 1n;
  return match[1] === '-' ? BigInt.asUintN(64, -value) : value;
}

const NO_THREAD = { threadId: 0, processId: 0 };
const HANDLE_TEXT = /^[0-9A-F]{16}$/;
const isUint32 = (n) => Number.isInteger(n) && n >= 0 && n <= 0xffffffff;

// What each method gives: a check of its result's form, and where the
// handle is not a string (read as handle 0) the exact answer.
const WINDOW_RULES = {
  enumWindows: { form: (r) => Array.isArray(r) && r.every((w) =>
    Reflect.ownKeys(w).join() === 'hwnd,title,className,processId' && HANDLE_TEXT.test(w.hwnd)
    && typeof w.title === 'string' && typeof w.className === 'string' && isUint32(w.processId)) },
  showWindow: { form: (r) => typeof r === 'boolean', zero: false },
  isWindow: { form: (r) => typeof r === 'boolean', zero: false },
  isWindowVisible: { form: (r) => typeof r === 'boolean', zero: false },
  isHungAppWindow: { form: (r) => typeof r === 'boolean', zero: false },
  getWindowText: { form: (r) => typeof r === 'string', zero: '' },
  getClassName: { form: (r) => typeof r === 'string', zero: '' },
  getWindowThreadProcessId: {
    form: (r) => Reflect.ownKeys(r).join() === 'threadId,processId' && isUint32(r.threadId)
      && isUint32(r.processId),
    zero: NO_THREAD,
  },
  getExecutablePath: { form: (r) => typeof r === 'string', pidZero: '' },
  getWindowLongPtr: { form: (r) => typeof r === 'number' && !Number.isNaN(r), zero: 0 },
  getWindow: { form: (r) => r === null || HANDLE_TEXT.test(r), zero: null },
  openProcess: { form: (r) => r === null || HANDLE_TEXT.test(r) },
  closeHandle: { form: (r) => typeof r === 'boolean' },
  queryFullProcessImageName: { form: (r) => typeof r === 'string' },
};

// Processes that exist, so that some opens succeed: this host, and the
// small multiples of 4 that Wine hands out as ids.
const LIVE_PIDS = [process.pid, ...Array.from({ length: 64 }, (_, i) => 4 * (i + 1))];
const ACCESS = [0x1000, 0x400, 0x1, 0x1fffff, 0];

// The same handle written another way, as a caller might.
function variantOf(text) {
  return pick([text, text.toLowerCase(), `0x${text}`, ` \t${text}`, `${text}zz`, `+${text}`,
    text.replace(/^0+/, ''), `-${text}`]);
}

test('window_bridge never throws and answers in the form of each method', () => {
  const pm = new ProcessManager();
  const receivers = [pm, ProcessManager.prototype, undefined, null, 7, 'x', {}, trapsThrow,
    revocable.proxy, new ProcessManager(1, 'x', trapsThrow)];
  const opened = new Map();  // handle value -> text, while open
  let openings = 0;
  let closedByRandomCalls = 0;
  let calls = 0;
  let skipped = 0;
  for (const [name, rule] of Object.entries(WINDOW_RULES)) {
    const method = ProcessManager.prototype[name];
    for (let i = 0; i < CALLS_EACH; i++) {
      const args = randomArgs();
      if (name === 'openProcess' && below(2) === 0) {
        args.splice(0, 3, pick(ACCESS), pick([true, false, randomValue()]), pick(LIVE_PIDS));
      }
      if (name === 'closeHandle' && opened.size > 0 && below(3) === 0) {
        args[0] = variantOf(pick([...opened.values()]));
      }
      // Real windows are left alone: a random text may name one.
      if (name === 'showWindow' && pm.isWindow(args[0])) {
        skipped++;
        continue;
      }
      const receiver = below(2) === 0 ? pm : pick(receivers);
      let result;
      calls++;
      try {
        result = method.call(receiver, ...args);
      } catch (error) {
        assert.fail(`${name}${shown(args)} threw ${error}`);
      }
      assert.ok(rule.form(result), `${name}${shown(args)} gave ${describe(result)}`);
      if ('zero' in rule && typeof args[0] !== 'string') {
        assert.deepEqual(result, rule.zero, `${name}${shown(args)}`);
      }
      if ('pidZero' in rule && typeof args[0] !== 'number') {
        assert.equal(result, rule.pidZero, `${name}${shown(args)}`);
      }
      if (name === 'openProcess' && result !== null) {
        openings++;
        opened.set(BigInt(`0x${result}`), result);
      }
      if (name === 'closeHandle') {
        // Only what openProcess gave and is still open is closed.
        const value = handleValue(args[0]);
        assert.equal(result, opened.has(value), `${name}${shown(args)}`);
        if (opened.delete(value)) closedByRandomCalls++;
      }
    }
  }
  for (let i = 0; i < CALLS_EACH / 10; i++) {
    const instance = new ProcessManager(...randomArgs());
    assert.deepEqual(Reflect.ownKeys(instance), []);
  }
  // What is still open is closed once, by the text it came as.
  const stillOpen = opened.size;
  for (const handle of opened.values()) {
    assert.equal(pm.closeHandle(handle), true, handle);
    assert.equal(pm.closeHandle(handle), false, `${handle} closed twice`);
  }
  assert.ok(Array.isArray(pm.enumWindows()));
  console.log(`window_bridge: ${calls} calls (${skipped} showWindow calls on real windows left out), `
    + `${openings} process handles opened, ${closedByRandomCalls} closed by random closeHandle calls, `
    + `${stillOpen} at the end`);
});
