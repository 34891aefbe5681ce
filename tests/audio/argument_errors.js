'use strict';
// What volume_bridge publishes and how it refuses bad arguments: the same on
// every platform.
const assert = require('node:assert');

// Every argument error, as [function, arguments, message]. Kept as source
// so that a fresh host can build the very same values.
const ARGUMENT_ERRORS_SOURCE = `[
  ['muteProcess', [], 'Wrong number of arguments'],
  ['muteProcess', [1234], 'Wrong number of arguments'],
  ['muteProcess', ['1234'], 'Wrong number of arguments'],
  ['muteProcess', ['1234', true], 'Wrong arguments'],
  ['muteProcess', [1234, 1], 'Wrong arguments'],
  ['muteProcess', [1234, 0], 'Wrong arguments'],
  ['muteProcess', [1234, 'true'], 'Wrong arguments'],
  ['muteProcess', [1234, new Boolean(true)], 'Wrong arguments'],
  ['muteProcess', [new Number(1234), true], 'Wrong arguments'],
  ['muteProcess', [null, true], 'Wrong arguments'],
  ['muteProcess', [undefined, false], 'Wrong arguments'],
  ['muteProcess', [1234n, true], 'Wrong arguments'],
  ['muteProcess', [true, 1234], 'Wrong arguments'],
  ['muteProcess', [1234, undefined], 'Wrong arguments'],
  ['hasActiveAudioSession', [], 'Wrong number of arguments'],
  ['hasActiveAudioSession', [undefined], 'Wrong arguments'],
  ['hasActiveAudioSession', [null], 'Wrong arguments'],
  ['hasActiveAudioSession', ['1234'], 'Wrong arguments'],
  ['hasActiveAudioSession', [new Number(1234)], 'Wrong arguments'],
  ['hasActiveAudioSession', [{ valueOf: () => 1234 }], 'Wrong arguments'],
  ['hasActiveAudioSession', [true], 'Wrong arguments'],
]`;
const ARGUMENT_ERRORS = new Function(`return ${ARGUMENT_ERRORS_SOURCE}`)();

// For a fresh host: makes every bad call and records what each one threw.
const BAD_CALLS_SNIPPET = `
  const badCalls = (a) => ${ARGUMENT_ERRORS_SOURCE}.map(([fn, args]) => {
    try { return ['returned', a[fn](...args)]; } catch (e) { return [e.constructor.name, e.message]; }
  });`;

const NAMES = ['initializeAudio', 'cleanupAudio', 'muteProcess', 'hasActiveAudioSession'];

// Exactly the four functions, in order, without names of their own.
function assertExports(addon) {
  assert.deepStrictEqual(Object.getOwnPropertyNames(addon), NAMES);
  assert.deepStrictEqual(Object.getOwnPropertySymbols(addon), []);
  for (const name of NAMES) {
    assert.strictEqual(typeof addon[name], 'function', name);
    assert.strictEqual(addon[name].name, '', name);
  }
}

// Every bad call throws a TypeError with the fixed message and no code.
function assertArgumentErrors(addon) {
  for (const [fn, args, message] of ARGUMENT_ERRORS) {
    assert.throws(
      () => addon[fn](...args),
      (error) => {
        assert.strictEqual(Object.getPrototypeOf(error), TypeError.prototype, `${fn} ${args}`);
        assert.strictEqual(error.message, message, `${fn}(${args.map(String)})`);
        assert.strictEqual(error.code, undefined);
        return true;
      });
  }
}

module.exports = { ARGUMENT_ERRORS, BAD_CALLS_SNIPPET, NAMES, assertExports, assertArgumentErrors };
